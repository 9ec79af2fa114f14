#pragma once

// "IA do meu PC": where this device pairs with computers that offer their local AI, and where
// the paired computers show their live state (home network or internet, their local AI on or
// off, the model they serve), their cloud flag and a way to forget them. A computer is paired
// from the code its pairing dialog copies.

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

class PonteCelularApp;
struct PcPareado;
class QScrollArea;
class QVBoxLayout;

class IaDoMeuPcPage : public QWidget {
    Q_OBJECT
public:
    explicit IaDoMeuPcPage(PonteCelularApp& app, QWidget* pai = nullptr);
    ~IaDoMeuPcPage() override;

    // The state line of a computer and its colour, from its state and its engine's state text.
    static std::pair<QString, QColor> linhaDoEstado(const QString& estado, const QString& motor);

    bool pareando() const { return _pareando; }
    bool atualizando() const { return _atualizando; }
    const QString& erro() const { return _erro; }
    // Pairs with the invitation text; a blank text starts nothing.
    QCoro::Task<> parear(QString texto);
    // Asks every paired computer for its state; one refresh at a time.
    QCoro::Task<> atualizar();
    // The paste dialog, then the pairing with what was pasted.
    QCoro::Task<> colar();
    // Asks, then forgets the computer.
    QCoro::Task<> esquecer(QString pc);
    void reconstruir();

private:
    QWidget* _cartaoDoPc(const PcPareado& pc);

    PonteCelularApp& _app;
    QScrollArea* _rolagem = nullptr;
    bool _pareando = false;
    bool _atualizando = false;
    QString _erro;
};
