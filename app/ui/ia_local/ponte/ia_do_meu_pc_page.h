#pragma once

// "IA do meu PC": where this device pairs with computers that offer their local AI, and where
// the paired computers show their live state (home network or internet, their local AI on or
// off, the model they serve), their cloud flag and a way to forget them. A computer is paired
// by reading its pairing dialog's QR code with the camera, or from the code the dialog copies.

#include "ui/base/servicos_da_interface.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class LeitorDoQrDaPonte;
class LogosDaIaLocal;
class PonteCelularApp;
class QImage;
struct PcPareado;
class QScrollArea;
class QVBoxLayout;

class IaDoMeuPcPage : public QWidget {
    Q_OBJECT
public:
    // `avisos`: the theme's changes, on which the page is built again.
    IaDoMeuPcPage(PonteCelularApp& app, LogosDaIaLocal& logos, QWidget* pai = nullptr,
                  tema::Avisos& avisos = servicos_ui::avisos());
    ~IaDoMeuPcPage() override;

    // The state line of a computer and its colour, from its state and its engine's state text.
    static std::pair<QString, QColor> linhaDoEstado(const QString& estado, const QString& motor);

    bool pareando() const { return _pareando; }
    bool atualizando() const { return _atualizando; }
    const QString& erro() const { return _erro; }
    // Pairs with the invitation text, or with the one the QR reader returns when none is given;
    // a blank text (or a reader left without one) starts nothing.
    QCoro::Task<> parear(std::optional<QString> texto = std::nullopt);
    // Opens the QR reader as a page above this one and answers the invitation text it read, or
    // none when the person left it.
    QCoro::Task<std::optional<QString>> abrirLeitor();
    // The open QR reader, if any.
    LeitorDoQrDaPonte* leitor() const;
    // Where the reader gets its frames (tests give a camera of their own); this computer's
    // camera by default.
    using AbrirCamera = std::function<QObject*(QObject* dono, std::function<void(const QImage&)> aoQuadro,
                                               std::function<void(const QString&)> aoFalhar)>;
    void definirCamera(AbrirCamera abrir) { _abrirCamera = std::move(abrir); }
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
    LogosDaIaLocal& _logos;
    AbrirCamera _abrirCamera;
    QPointer<LeitorDoQrDaPonte> _leitor;
    QScrollArea* _rolagem = nullptr;
    bool _pareando = false;
    bool _atualizando = false;
    QString _erro;
};
