#pragma once

// The SSH steps the workspaces centre runs for a connection: the question before removing
// one and the forgetting of its stored credentials, the SSH form for a new, edited or
// duplicated connection, the stored credentials tried without keeping the connection, a
// terminal in a panel, and the cloud terminal of a connection the account's cloud holds,
// inside the account guard, in a panel.

#include "core/app_state/servicos.h"
#include "core/projetos/projeto.h"
#include "core/terminal/terminal.h"
#include "ui/terminal_view/sessao_ssh_da_conta.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class SessaoDaConta;

namespace conexoes_ssh {

// The server of an SSH project (its key path trimmed, its visible name as the nickname).
Servidor servidorDe(const Projeto& p);
// Asks "Excluir conexão?" (its conversations stay in the account); true for "Excluir".
QCoro::Task<bool> confirmarExclusao(QWidget* contexto);
// Forgets the stored password and key path of the connection's server, unless another
// listed SSH connection (a duplicate under another name) still uses that same server.
QCoro::Task<> esquecerCredencialSeSozinha(Projeto p, const Projetos& projetos = servicos::projetos(),
                                          Terminais& terminais = servicos::terminais());
// The SSH form on the terminal used without a conversation, filled with `pre` and requiring
// a test; asks first when that terminal is connected. True when it connected.
QCoro::Task<bool> novaConexao(QWidget* contexto, std::optional<Projeto> pre, SessaoDaConta& sessao,
                              Terminais& terminais = servicos::terminais());
// Tries the connection's stored password or key path without keeping the connection: none
// when it logged in, else the failure's text (translated).
QCoro::Task<std::optional<QString>> testar(Projeto p, Store& loja = servicos::store(),
                                           Terminais& terminais = servicos::terminais());
// The terminal's view in a panel over the window.
QCoro::Task<> abrirTerminalEmPainel(QWidget* contexto, std::shared_ptr<Terminal> terminal, SessaoDaConta& sessao,
                                    const Terminais& terminais = servicos::terminais());

struct TerminalNaNuvem {
    QString base;      // the account server's address (the page keeps its scheme, host and port)
    QString chave;     // the account's key
    QString conexaoId; // the cloud session's id
    QString titulo;    // user@host, shown as written
};
// The cloud terminal page for one cloud session inside the account guard, in a panel over
// the window; ends when the panel closes (which detaches: the session goes on on the server).
// `fonte` answers the account pair now, `capturado` is the pair taken when the action began.
QCoro::Task<> abrirTerminalNaNuvem(QWidget* contexto, SessaoDaConta& notificador,
                                   std::function<terminal_view::ParDaConta()> fonte,
                                   terminal_view::ParDaConta capturado, TerminalNaNuvem destino);

} // namespace conexoes_ssh
