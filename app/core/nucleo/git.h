#pragma once

// The one way this program runs git on this computer, on the process runner. A run gets the
// base environment (no GIT_ variable of this program reaches it) with a few fixed variables
// that keep git from stopping to ask (no prompt, an editor that accepts, no pager), plus only
// what its caller adds (an index file, a private store's folder, an askpass). The
// repository's own programs never run: hooks, the file-system monitor, the pager, signature
// programs, credential helpers are switched off by fixed options; filters, merge drivers, its
// ssh command and its programs for a remote's other end (receive and upload programs, remote
// helpers), which have names of the repository's choosing, are asked for first and switched
// off by name; external diff programs and text conversions are switched off on the commands
// that would start them. Remotes are reached over HTTPS and SSH only (no "ext::" command, no
// remote helper), and a repository on this disk only by the commands that read one (whose
// hooks a push would run), whatever transport the repository allows itself; a command that talks to a remote
// does not run at all in a repository that names its own program for a remote's other end. Each output
// channel has the ceiling the caller gives and the whole call a limit of time: past either, the whole tree is
// stopped and the result says so.

#include "core/nucleo/processo.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

namespace nucleo {

// The options put before every git command.
QStringList opcoesFixasDoGit();
// The configuration query whose answer (names split by NUL) names the repository's filters,
// merge drivers and ssh command, and the options that switch off the ones it names.
QStringList perguntaDosProgramasDoGit();
QStringList neutralizadoresDoGit(const QString& nomes);
// `argumentos` (global options, then the command and its own) with the options that keep a
// diff, log, show or blame from starting an external diff program or a text conversion put
// right after the command's name.
QStringList semProgramasNoComando(const QStringList& argumentos);
// The command (after git's global options) talks to a remote: push, fetch, pull, clone,
// ls-remote, remote, archive, submodule.
bool falaComRemoto(const QStringList& argumentos);
// The options that let the command reach a repository on this disk: fetch, pull, ls-remote
// and clone read one (its upload program runs no program of that repository); a push never
// writes to one, where that repository's own hooks would run. Put after the switches.
QStringList transportesDoComando(const QStringList& argumentos);
// The configuration names of the programs for a remote's other end that `neutralizadores`
// switch off ("remote.origin.receivepack"…), in their order.
QStringList programasDoRemotoEm(const QStringList& neutralizadores);

// The absolute path of `nome` on the PATH of `ambiente` (links resolved, a regular file with
// an execute bit); empty when none qualifies.
QString localizarPrograma(const QString& nome, const QMap<QString, QString>& ambiente);

// The base environment, the fixed variables of every git run, then `adicoes` (theirs win).
QMap<QString, QString> ambienteDoGit(const QMap<QString, QString>& adicoes = {});

struct PedidoGit {
    QStringList argumentos;
    // Empty: the program's own working folder.
    QString pasta;
    // Added over ambienteDoGit's base and fixed variables. The configuration query sees only
    // those of them that choose the repository or its configuration (GIT_DIR, GIT_CONFIG_…).
    QMap<QString, QString> ambiente;
    // Empty: git found on the base environment's PATH.
    QString programa;
    // The ceiling of each output channel of the run; the time of the whole call (the
    // configuration query included), on app/core/relogio.
    Limites limites;
    // Written to standard input, which is then closed; null: standard input is /dev/null.
    QByteArray entrada;
    // Sees the run's standard output as it comes.
    std::function<void(const QByteArray&)> aoPedaco;
    // The switches for the repository's programs when the caller already asked (one runner
    // that makes several runs in the same repository); none: asked before the run, or the
    // last answer for the same folder, program and environment while nothing it was read
    // from changed (the configuration files, the folders that tell which repository it is).
    std::optional<QStringList> neutralizadores;
};

enum class FalhaDoGit {
    nenhuma,
    // No git on the PATH.
    ausente,
    // The program could not start (erroDeInicio says why).
    naoIniciou,
    // The configuration query failed (its exit code and error are in the result) or gave
    // more than it may: nothing else ran.
    configuracao,
    // An output channel passed the ceiling: the tree was stopped, the output is not whole.
    saidaExcedeu,
    // The time ran out: the tree was stopped.
    prazoEsgotado,
    // The command talks to a remote and the repository names its own program for the remote's
    // other end (`programasDoRemoto`): nothing ran.
    programaDoRemoto,
};

struct ResultadoGit {
    FalhaDoGit falha = FalhaDoGit::nenhuma;
    QString erroDeInicio;
    // The run's pid once it started.
    qint64 pid = 0;
    // The run's exit code; -1 unless it ended on its own.
    int codigo = -1;
    QByteArray saida;
    QByteArray erro;
    // The switches the run was given (to hand to the next run in the same repository).
    QStringList neutralizadores;
    // With programaDoRemoto, the configuration names that refused the run.
    QStringList programasDoRemoto;
    // How the last run's tree ended (all gone when nothing ran).
    ResultadoDaParada parada;
    bool ok() const { return falha == FalhaDoGit::nenhuma; }
};

QCoro::Task<ResultadoGit> executarGit(PedidoGit pedido);

// The command line that runs git on an SSH server, for its exec channel: in `raiz`, with a
// clean environment (the server's PATH, variables that keep git from asking, that ignore
// replacement objects and that give no pager, then `ambiente`), and `argumentos`, each
// quoted as one word. The caller puts the fixed options and the switches for the
// repository's programs at the head of `argumentos`, as it asked the server for them.
QString linhaDoGitRemoto(const QString& raiz, const QMap<QString, QString>& ambiente,
                         const QStringList& argumentos);

// `git version` of the git on the base environment's PATH, blocking, for a worker thread
// without an event loop (see execucao_bloqueante.h): the fixed options and variables, run in
// the system's root folder so that no repository is read and nothing of one needs switching
// off. Not started (`iniciou` false) when no git is on the PATH. `desistiu` (may be null)
// gives the run up.
Resultado versaoDoGitBloqueando(Limites limites, const std::atomic<bool>* desistiu = nullptr);

} // namespace nucleo
