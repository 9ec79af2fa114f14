#pragma once

// The SSH connections of the settings' connections page: every SSH project registered on
// this device with its server and the state of the terminal aimed at it (connected,
// connecting, reconnecting, its last failure, or disconnected), and per connection
// "Conectar" (the SSH form filled with the server, at the side), "Testar" (the stored
// credentials tried without keeping the connection), "Terminal" (that terminal's view in a
// panel), "Editar" (the form filled, a test required) and "Excluir" (asked first: the stored
// password and key path are forgotten and the place removed; its conversations stay).
// "Nova conexão" opens the form with a required test on the terminal used without a
// conversation. With an account signed in, "Manter na nuvem" hands the connection's key to
// the account's cloud (the cloud host dialog first), and a connection the cloud holds
// ("ligada" in the account's cloud sessions) offers "Terminal na nuvem": the cloud terminal
// inside the account guard, in a panel. Names and servers are shown as plain text.

#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "core/projetos/projeto.h"
#include "core/terminal/terminal.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

class ListaDeConversas;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SessaoDaConta;

namespace conexoes_ssh {

// Asks "Excluir conexão?" (its conversations stay in the account); true for "Excluir".
QCoro::Task<bool> confirmarExclusao(QWidget* contexto);
// Forgets the stored password and key path of the connection's server, unless another
// listed SSH connection (a duplicate under another name) still uses that same server.
QCoro::Task<> esquecerCredencialSeSozinha(Projeto p);
// The SSH form on the terminal used without a conversation, filled with `pre` and requiring
// a test; asks first when that terminal is connected. True when it connected.
QCoro::Task<bool> novaConexao(QWidget* contexto, std::optional<Projeto> pre, SessaoDaConta& sessao);
// The terminal's view in a panel over the window.
QCoro::Task<> abrirTerminalEmPainel(QWidget* contexto, std::shared_ptr<Terminal> terminal, SessaoDaConta& sessao);

} // namespace conexoes_ssh

class ConexoesSsh : public QWidget {
    Q_OBJECT
public:
    ConexoesSsh(SessaoDaConta& sessao, ListaDeConversas& lista, QWidget* pai = nullptr,
                Provedores& provedores = servicos::provedores());
    ~ConexoesSsh() override;

    // The server of an SSH project.
    static Servidor servidorDe(const Projeto& p);
    // The state line of a connection: its terminal's state, or "Desconectado" without one.
    static QString estadoDe(const std::shared_ptr<Terminal>& terminal);
    // The record of the account's cloud sessions answer ({"data": [...]}) that holds the
    // connection: under its vault reference ("ssh-" + stable identity), else under its name,
    // and only when its "conexao_id" is not blank, its host (trimmed, any case), its user
    // (exactly) and its port (an integer) are the connection's.
    static std::optional<Json> sessaoNaNuvemDe(const Json& resposta, const Projeto& p);

    // The actions, also pressed by the rows' buttons.
    QCoro::Task<> conectar(Projeto p);
    QCoro::Task<> testar(Projeto p);
    QCoro::Task<> abrirTerminal(Projeto p);
    QCoro::Task<> nova(std::optional<Projeto> pre);
    QCoro::Task<> excluir(Projeto p);
    QCoro::Task<> porNaNuvem(Projeto p);
    QCoro::Task<> abrirTerminalNaNuvem(Projeto p);
    // Reads the account's cloud sessions again (none without an account) and rebuilds.
    QCoro::Task<> olharNuvem();

Q_SIGNALS:
    // A test ended (its line is shown under the connection).
    void testado(QString nome);

private:
    void _reconstruir();
    std::shared_ptr<Terminal> _terminalDe(const Projeto& p) const;

    SessaoDaConta& _sessao;
    ListaDeConversas& _lista;
    Provedores& _provedores;
    // The last cloud sessions answer of the signed-in account; none when unknown.
    std::optional<Json> _sessoesNaNuvem;
    quint64 _olhares = 0;
    QVBoxLayout* _linhas = nullptr;
    // The last test's line per connection name.
    QHash<QString, QString> _testes;
    QMetaObject::Connection _projetos;
    QMetaObject::Connection _terminais;
};
