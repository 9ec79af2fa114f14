#pragma once

// The one form for SSH connections: server, port, user, password (the one saved on this
// device offered for a pre-filled server), an optional key file (chosen at any time) and its
// passphrase, filled by hand or from this computer's ~/.ssh; "Testar" tries the data without keeping the
// connection, "Conectar" connects the terminal. The form belongs to the account signed in
// when it opened: an account change closes it and the call answers false.
//
// Not yet: no parallel-tasks panel hosts the terminal view.

#include "core/app_state/servicos.h"
#include "core/ssh/ssh_config.h"
#include "core/terminal/terminal.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class CaixaDeAviso;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SessaoDaConta;

namespace terminal_view {

struct OpcoesDoFormularioSsh {
    // "Conectar" waits for a test that succeeded with the fields as they are.
    bool exigirTeste = false;
    // A side panel instead of a dialog.
    bool lateral = false;
    // The known server filled in.
    std::optional<Servidor> pre;
};

class FormularioSsh : public QWidget {
    Q_OBJECT
public:
    // `conta` runs the account check: false once the account changed (the form then blanks
    // itself and stays dead).
    // The test connection is made through the host of `terminais`.
    FormularioSsh(OpcoesDoFormularioSsh opcoes, std::optional<QString> senhaSalva,
                  std::function<bool()> conta, QWidget* pai = nullptr,
                  Terminais& terminais = servicos::terminais());

    // The raw texts of server, user, port, key, password and passphrase, joined with NUL.
    QString assinatura() const;
    // The server the fields name; its nickname is the pre-filled server's while the fields
    // name that one, else the ~/.ssh alias picked while they name its host, user and port.
    Servidor montar() const;
    // The typed password; else the saved one while the fields name the pre-filled server.
    std::optional<QString> senhaEscolhida() const;
    std::optional<QString> senhaDaChave() const;
    bool mesmoDestino() const;
    QString status() const { return _status; }
    bool testando() const { return _testando; }
    // The account changed: every field blank, the saved password forgotten.
    void morrer();
    // Fills server, user, port and key from a choice of the ~/.ssh picker.
    void preencher(const HostSsh& escolha);

    QLineEdit* campoServidor = nullptr;
    QLineEdit* campoPorta = nullptr;
    QLineEdit* campoUsuario = nullptr;
    QLineEdit* campoSenha = nullptr;
    QLineEdit* campoChave = nullptr;
    QLineEdit* campoSenhaDaChave = nullptr;
    QPushButton* botaoTestar = nullptr;
    QPushButton* botaoCancelar = nullptr;
    QPushButton* botaoConectar = nullptr;
    QPushButton* botaoDoSsh = nullptr;
    // "Escolher arquivo": the key file, through `seletorDeArquivo` (the system's file dialog
    // opened at ~/.ssh; tests put their own), whose empty answer changes nothing.
    QPushButton* botaoEscolherChave = nullptr;
    std::function<QString(QWidget*)> seletorDeArquivo;

Q_SIGNALS:
    // The form closes with this answer.
    void respondeu(bool conectar);

private:
    void _atualizar();
    void _definirStatus(const QString& texto);
    void _conectar();
    QCoro::Task<> _testar();
    QCoro::Task<> _escolherDoSsh();

    OpcoesDoFormularioSsh _opcoes;
    std::optional<QString> _senhaSalva;
    // The last ~/.ssh choice, for its alias.
    std::optional<HostSsh> _escolhaDoSsh;
    std::function<bool()> _conta;
    Terminais& _terminais;
    QString _status;
    bool _testando = false;
    std::optional<QString> _assinaturaTestada;
    // The passphrase's group and the button that drops the key: shown once there is a key.
    QWidget* _linhaDaChave = nullptr;
    QToolButton* _semChave = nullptr;
    QLabel* _rotuloDaSenha = nullptr;
    CaixaDeAviso* _caixaDoStatus = nullptr;
    QWidget* _girador = nullptr;
};

// Asks for the server and its credentials and connects `terminal`; true when it connected
// and the account did not change meanwhile. A failed connection shows one top notice. `loja`
// gives the store of the local account and the server's saved password; it is asked at each
// check, as the store may be replaced while the form is open.
QCoro::Task<bool> conectarSsh(QWidget* contexto, std::shared_ptr<Terminal> terminal, OpcoesDoFormularioSsh opcoes,
                              SessaoDaConta& sessao, std::function<Store&()> loja = &servicos::store);
// The picker of this computer's ~/.ssh: a host of the config or a key alone; none when
// dismissed, or when there is nothing (a top notice says so).
QCoro::Task<std::optional<HostSsh>> escolherDoSsh(QWidget* contexto);

} // namespace terminal_view
