#pragma once

// Social sign-in on the account screens: the buttons, the providers' marks, and the
// conversation around LoginSocial: the attempts, the terms when the login has no account
// yet, and the proof of ownership when its e-mail already belongs to an account the login
// is not linked to. Nothing is linked or created without that consent.

#include "core/conta/login_social.h"
#include "sync/zu_sync.h"
#include "ui/base/servicos_da_interface.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class QLineEdit;
class QProgressBar;

namespace login_social_ui {

inline constexpr int kTentativas = 6;

// The social providers offered on this device, in order.
QStringList provedoresDoAparelho();

// The provider's mark: "google" a bold "G" (18 pt), "facebook" its round "f" (20), any
// other the Apple mark (22); in `cor`, else the provider's own colour.
QPixmap iconeProvedor(const QString& provider, std::optional<QColor> cor = std::nullopt);

// The attempts of one press of a social button. None when the person refused a dialog,
// `pagina` went away, the attempts ran out, or the server only mailed a code. Failures the
// flow does not answer with a dialog reach the caller unchanged.
QCoro::Task<std::optional<ZuSessao>> fluxoLoginSocial(QWidget* pagina, QString base, QString provider,
                                                      bool aceitou, bool criando);

// The terms panel for a login without an account; true only from "Criar conta".
QCoro::Task<bool> pedirTermos(QWidget* contexto, QString email);

} // namespace login_social_ui

// A full-width social sign-in button, 46 high; without an action it is disabled.
class BotaoLoginSocial : public QPushButton {
    Q_OBJECT
public:
    // `avisos`: the theme's changes, on which it is painted again.
    BotaoLoginSocial(QString provider, std::function<void()> acao, bool criando, QWidget* pai = nullptr,
                     tema::Avisos& avisos = servicos_ui::avisos());
    const QString provider;
    // A page turns its buttons off while busy.
    void definirAcao(std::function<void()> acao);

private:
    void _pintar();
    std::function<void()> _acao;
    bool _criando;
};

// The proof-of-ownership panel's content. It closes its panel with {"senha": …} or
// {"codigo": …}, or with nothing from "Cancelar".
class ProvaDeDono : public QWidget {
    Q_OBJECT
public:
    using Mandar = std::function<QCoro::Task<>()>;
    ProvaDeDono(QString provider, QString emailMascarado, QStringList metodos, Mandar mandar,
                QString mensagem, QWidget* pai = nullptr);

    bool aceitaSenha() const { return metodos.contains(QStringLiteral("senha")); }
    // "Mandar código" / "Prefiro receber um código no e-mail".
    QCoro::Task<> mandarParaTeste();
    // The go action of each field and the confirm button, as the Part of each one says.
    void enviarSenhaPeloCampo();
    void enviarCodigoPeloCampo();
    void confirmar();

    const QString provider;
    const QString emailMascarado;
    const QStringList metodos;
    bool codigoEnviado = false;
    bool enviando = false;
    QString erro;

    QLineEdit* campoSenha() const { return _senha; }
    QLineEdit* campoCodigo() const { return _codigo; }

Q_SIGNALS:
    void concluiu(std::optional<QVariant> valor);

private:
    void _atualizar();
    Mandar _mandarCodigo;
    QLabel* _textoDoCodigo = nullptr;
    QLineEdit* _senha = nullptr;
    QLineEdit* _codigo = nullptr;
    QPushButton* _botaoMandar = nullptr;
    QProgressBar* _girando = nullptr;
    QLabel* _erro = nullptr;
    QPushButton* _confirmar = nullptr;
};
