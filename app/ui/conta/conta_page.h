#pragma once

// The account page: sign in or create an account on the account server with e-mail and
// password, start a social sign-in, or ask for a link to set a new password. It is shown
// inside the sign-in dialog (entrar::abrirEntrar) or as a full page, and closes with true
// once an account session was entered.

#include "core/app_state/servicos.h"
#include "ui/base/servicos_da_interface.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <exception>

class BotaoLoginSocial;
class QAction;
class QVBoxLayout;
class LinhaDeTermos;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QFrame;

class ContaPage : public QWidget {
    Q_OBJECT
public:
    // Signs in and enters sessions through `sessao`.
    // `avisos`: the theme's changes, on which the page is built again.
    ContaPage(bool criando, bool noDialogo, SessaoDaConta& sessao = servicos::sessaoDaConta(),
              QWidget* pai = nullptr, tema::Avisos& avisos = servicos_ui::avisos());
    ~ContaPage() override;

    // Pushes the full page on the root navigator; true once signed in, false when left.
    static QCoro::Task<bool> abrir(bool criando, SessaoDaConta& sessao = servicos::sessaoDaConta());

    // Every run of white space removed, then lower case.
    static QString emailLimpo(const QString& texto);
    // The sentence a failed sign-in or sign-up shows.
    static QString mensagemDeFalha(std::exception_ptr falha);

    const bool noDialogo;
    bool criando() const { return _criando; }
    bool ocupado() const { return _ocupado; }
    const QString& erro() const { return _erro; }

    QCoro::Task<> enviarParaTeste();
    QCoro::Task<> entrarSocialParaTeste(QString provider);
    QCoro::Task<> esqueciParaTeste();

    QLineEdit* campoNome() const { return _nome; }
    QLineEdit* campoEmail() const { return _email; }
    QLineEdit* campoSenha() const { return _senha; }
    LinhaDeTermos* termos() const { return _termos; }

Q_SIGNALS:
    // Once: true after a session was entered, false when the page was left.
    void fechou(bool resultado);

private:
    void _montar();
    void _atualizar();
    void _definirErro(const QString& erro);
    // The social buttons, made again when the mode changes (they name it).
    void _criarSociais();

    SessaoDaConta& _sessao;
    bool _criando;
    bool _senhaOculta = true;
    bool _ocupado = false;
    bool _fechado = false;
    QString _erro;

    QLabel* _titulo = nullptr;
    QLabel* _intro = nullptr;
    QLineEdit* _nome = nullptr;
    QLineEdit* _email = nullptr;
    QLineEdit* _senha = nullptr;
    QAction* _olho = nullptr;
    QLabel* _notaDaSenha = nullptr;
    QFrame* _caixaDeErro = nullptr;
    QLabel* _textoDoErro = nullptr;
    LinhaDeTermos* _termos = nullptr;
    QPushButton* _botaoEnviar = nullptr;
    QProgressBar* _girando = nullptr;
    QVBoxLayout* _listaSocial = nullptr;
    QList<BotaoLoginSocial*> _sociais;
    QPushButton* _botaoModo = nullptr;
    QPushButton* _botaoEsqueci = nullptr;

    void _alternarModo();

    // Closes the page with `resultado`.
    void _fechar(bool resultado);
};
