#pragma once

// Command checkpoints: what one shell command the AI ran changed in a local git project.
// Before the command a ticket is taken against the project's snapshot (a commit of the
// whole work tree under "refs/lumora/checkpoints/…", see snapshots_projeto.h); when its
// exit code arrives the files that differ from that snapshot become a turn checkpoint (their
// before-states in the checkpoint vault) kept in a record under Application Support /
// "command-checkpoints" / the scope's key. A command runs under the checkpoint scope of its
// turn; without an open scope nothing is recorded. So far: scopes, tickets and capture on
// this computer; no listing or restore of the records, and SSH projects get no ticket.

#include "core/base/json.h"
#include "core/projetos/projeto.h"
#include "core/projetos/snapshots_projeto.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The scope of one turn's command checkpoints.
struct EscopoCheckpointComando {
    QString turno;
    QString conversa;
    // The local account (trimmed, lower case).
    QString conta;
    qint64 geracao = 0;
    Projeto projeto;
    // Throws when the session the scope belongs to is no longer valid.
    std::function<void()> validar;
    // Whether command checkpoints may run for this scope now.
    std::function<bool()> permitido;

    // SHA-256 (lower-case hex) of the account, NUL and the project's catalogue identity.
    QString chave() const;
    // Runs `validar`, then requires an account and `permitido`, else the state error
    // "command_checkpoint_not_authorized".
    void conferir() const;
};

// A command that waits for its exit code: the key `finalizarComando` takes and the id its
// exit marker carries.
struct TicketDeComando {
    QString chave;
    QString id;
};

class CheckpointsComandos {
public:
    static CheckpointsComandos& instance();

    // Checks the scope, then keeps it for its turn (replacing an earlier one).
    void abrirEscopo(std::shared_ptr<EscopoCheckpointComando> escopo);
    void encerrarEscopo(const QString& turno);
    // Checks that the session of the scope open for that turn is still valid; nothing when
    // none is open.
    void validarEscopo(const QString& turno) const;

    // The ticket of a command about to run in `pasta` for `turno`; none without an open
    // scope, without a git snapshot, when the scope does not allow checkpoints now, when
    // the folder is not the project's root, or for a project that is not on this computer.
    // Writes the record (state "aguardando_codigo_final") before answering. Fails with
    // "invalid_command_checkpoint" for a bad command id or ref and with
    // "command_checkpoint_pending_limit" when 100 tickets already wait.
    QCoro::Task<std::optional<TicketDeComando>> antes(QString idDoComando, QString turno, QString pasta,
                                                      std::optional<SnapshotDoProjeto> snapshot);
    // The command of that ticket ended: its changes are captured (the record becomes
    // "capturado" with the turn checkpoint of the changed files, or "sem_delta_publico");
    // a failure there is only a debug line. The ticket is dropped in every case.
    QCoro::Task<> finalizarComando(QString chave);
    // Drops the ticket of a command whose exit code will never be read (the terminal went on
    // to another command): its record stays waiting, and it no longer counts as pending.
    void abandonar(const QString& chave) { _tickets.remove(chave); }

    // The folder of a scope's records.
    static QString pastaDosRegistros(const EscopoCheckpointComando& escopo);
    // The project-relative path a checkpoint may keep: normalised, not ".lumora" nor under
    // it, without control characters and not sensitive (ArquivosDoExecutor::sensivel, the
    // rule mentions and the review use); none otherwise.
    static std::optional<QString> caminhoSeguro(const QString& relativo);
    int pendentes() const { return int(_tickets.size()); }

    // Test-only.
    void reiniciarParaTeste();

private:
    struct Pendente {
        std::shared_ptr<EscopoCheckpointComando> escopo;
        QString registro;
        QString raiz;
        QString baseline;
        Json campos;
    };
    CheckpointsComandos() = default;
    QCoro::Task<> _capturar(Pendente p);

    QHash<QString, std::shared_ptr<EscopoCheckpointComando>> _escopos;
    QHash<QString, Pendente> _tickets;
};
