#pragma once

// "Criar projeto": the new project's name, the folder it goes in (the home folder until another
// is chosen) and whether a git repository starts in it. It makes nothing itself: it gives what
// was asked, and only while the name can be a new folder there.

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

struct PedidoDeNovoProjeto {
    QString pai;
    QString nome;
    bool git = true;
};

class DialogoDeNovoProjeto : public QDialog {
    Q_OBJECT
public:
    using EscolherPasta = std::function<QCoro::Task<std::optional<QString>>(QWidget*)>;
    DialogoDeNovoProjeto(QString pai, EscolherPasta escolher, QWidget* janela = nullptr);

    // What "Criar" gave; none before it or after "Cancelar".
    const std::optional<PedidoDeNovoProjeto>& pedido() const { return _pedido; }
    // Why the name cannot be made now (translated); empty when it can.
    QString problema() const;
    // Chooses another parent folder (the picker's answer; none keeps the current one).
    QCoro::Task<> escolherOutraPasta();
    // Opens it modally; the request, or none when cancelled.
    static std::optional<PedidoDeNovoProjeto> pedir(QWidget* janela, QString pai, EscolherPasta escolher);

private:
    void _redesenhar();
    void _criar();

    QString _pai;
    EscolherPasta _escolher;
    QLineEdit* _nome = nullptr;
    QLabel* _onde = nullptr;
    QLabel* _previa = nullptr;
    QLabel* _erro = nullptr;
    QCheckBox* _git = nullptr;
    QPushButton* _criar_ = nullptr;
    std::optional<PedidoDeNovoProjeto> _pedido;
};
