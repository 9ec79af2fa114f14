#pragma once

// Command checkpoints: what one shell command the AI ran changed in a local git project.
// Before the command a ticket is taken against the project's snapshot (a commit of the
// whole work tree under "refs/lumora/checkpoints/…", see snapshots_projeto.h); when its
// exit code arrives the files that differ from that snapshot become a turn checkpoint (their
// before-states in the checkpoint vault) kept in a record under Application Support /
// "command-checkpoints" / the scope's key. A command runs under the checkpoint scope of its
// turn; without an open scope nothing is recorded. The capture runs in an authorised write
// scope of the project and hands the changed files to the scope's turn (`aoCapturar`), so
// what a command changed is undone with the rest of the turn. A capture holds at most 100
// files and 33,554,432 bytes of before and after contents ("command_checkpoint_total_limit");
// a link or a submodule among the changes, before or after, leaves the command without a
// checkpoint ("command_checkpoint_not_file"), as do more than 100 changed files
// ("command_checkpoint_file_count"), a snapshot file above 8,388,608 bytes
// ("command_checkpoint_file_limit") or one whose bytes cannot be read
// ("command_checkpoint_blob_failed"), and a listing of the changes that fails
// ("command_checkpoint_tree_failed", "command_checkpoint_diff_failed"). Captured records are listed and
// restored by scope. A project on an SSH server is handled the same way through its connection: git runs on
// the server (ComandoProjeto) and its files are read and restored over SFTP; a project of a paired device
// gets no ticket.
//
// Not yet: no journal for a restore cut short by the end of the process (a later restore reports
// its files as conflicts); pre-command snapshots of git folders only (a folder outside git is
// marked as having no command undo); command checkpoints of an SSH project need its connection in
// the turn's scope (a project of a paired device gets none); tickets of commands handed to
// background tasks live in memory only, so a task stopped by the person or the turn's end (outside
// a mission), or still running when the program closes, leaves its record waiting and undoing that
// turn says its change was not undone; SSH projects hand no command to a task; a turn in an
// isolated or parallel area opens no command scope.

#include "core/base/json.h"
#include "core/checkpoints/checkpoint.h"
#include "core/checkpoints/filas_dos_pontos_git.h"
#include "core/checkpoints/checkpoint_runtime.h"
#include "core/checkpoints/snapshots_projeto.h"
#include "core/checkpoints/ticket_de_comando.h"
#include "core/git/comando_projeto.h"
#include "core/projetos/projeto.h"
#include "core/registros/zona.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Permissoes;

// The scope of one turn's command checkpoints.
struct EscopoCheckpointComando {
    QString turno;
    QString conversa;
    // The local account (trimmed, lower case).
    QString conta;
    qint64 geracao = 0;
    Projeto projeto;
    // The SSH connection of an SSH project (git runs there, its files are read and restored
    // over SFTP); without one such a project gets no ticket. None for a local project.
    std::shared_ptr<ClienteSsh> cliente;
    // Throws when the session the scope belongs to is no longer valid.
    std::function<void()> validar;
    // Whether command checkpoints may run for this scope now.
    std::function<bool()> permitido;
    // The context the scope's captures and restores run in (its permission scope, edit
    // context and fence); the authorised write scope is opened on top of it.
    Zona zona;
    // Told the changed files of every capture (absolute paths, sorted), after the record
    // is written: the turn's own checkpoint takes them. Its failure is the capture's.
    std::function<QCoro::Task<>(QList<AlteracaoArquivoRuntime>)> aoCapturar;
    // Makes the scope a command handed to a background task moves to when this scope's turn
    // closes (`manterAposOTurno`): same turn, account, project and zone, checked against the
    // session rather than the live turn, whose capture goes to the turn's stored message.
    // None: such tickets are dropped with the turn, as every other one.
    std::function<std::shared_ptr<EscopoCheckpointComando>()> aposOTurno;

    // SHA-256 (lower-case hex) of the account, NUL and the project's catalogue identity.
    QString chave() const;
    // Runs `validar`, then requires an account and `permitido`, else the state error
    // "command_checkpoint_not_authorized".
    void conferir() const;
    // The project's command runner, validated by `conferir`.
    ComandoProjeto comando() const;
    // The project's root as its own side writes it (a real path on this computer).
    QString raiz() const;
    // The present bytes of a file of the project (an absolute path inside it), none when it is
    // absent (ComandoProjeto::lerLimitado: links refused, 8 MiB at most). The path must lie
    // in the write scope `permissoes` holds for the zone (checked before the read begins).
    QCoro::Task<std::optional<QByteArray>> lerAtual(Permissoes& permissoes, Zona zona,
                                                    QString absoluto) const;
};

// A captured command checkpoint: the record id and the turn checkpoint of its files.
struct RegistroCheckpointComando {
    QString id;
    CheckpointDoTurno checkpoint;
};

// What the commands' checkpoints use of the rest of the program: the permission doors (the
// write scope a capture or a restore runs in) and what the files they capture and restore are
// reached through. The root answers it with its process objects as they are at each call (a
// test that replaces one is seen at once).
class AnfitriaoDosCheckpoints : public virtual AnfitriaoDosPontosGit {};

class CheckpointsComandos {
public:
    // The program's checkpoints are the root's, made on the root's host
    // (core/app_state/raiz/objetos_dos_checkpoints.cpp) and handed down: the wings reach them
    // through their host, the screens through servicos.h.
    explicit CheckpointsComandos(AnfitriaoDosCheckpoints& anfitriao);

    // Checks the scope, then keeps it for its turn (replacing an earlier one).
    void abrirEscopo(std::shared_ptr<EscopoCheckpointComando> escopo);
    // Closes the turn's scope and drops the tickets still waiting under it (a command that
    // ended without an exit code would otherwise hold a pending slot for good), except those
    // kept after the turn: they move to the scope's `aposOTurno` (dropped without one).
    std::shared_ptr<EscopoCheckpointComando> encerrarEscopo(const QString& turno);
    // Checks that the session of the scope open for that turn is still valid; nothing when
    // none is open.
    void validarEscopo(const QString& turno) const;
    // Whether a command of `turno` would keep a checkpoint: a scope is open for it and may
    // write now.
    bool guardaComandosDe(const QString& turno) const;

    // The ticket of a command about to run in `pasta` for `turno`; none without an open
    // scope, without a git snapshot, when the scope does not allow checkpoints now, when
    // the folder is not the project's root, for a paired device's project or for an SSH
    // project whose scope has no connection.
    // The snapshot's ref is deleted when no ticket comes of it, and a ticket's once its
    // command ended (captured or not); with it go those of commands no ticket waits for.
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
    // The ticket belongs to a command handed to a background task, which may end after its
    // turn: closing the turn keeps it (see `encerrarEscopo`). Nothing for an unknown key.
    void manterAposOTurno(const QString& chave);
    // The tickets of that turn still waiting for their command's end.
    int pendentesDoTurno(const QString& turno) const;
    // The commands of that turn whose record stays "aguardando_codigo_final" with no ticket
    // waiting in this process: they ended without a capture (stopped, or the program closed
    // while they ran), so what they changed is in no checkpoint. The records of the scope's
    // folder are read as `listar` reads them (names, size, keys, account and project).
    int semCapturaDoTurno(const EscopoCheckpointComando& escopo, const QString& turno) const;
    // The project-relative paths the captured commands of that turn changed but kept no
    // checkpoint of: a file whose content holds a secret, a sensitive path, a file git
    // ignores (never in a snapshot). Their undo cannot put them back. Sorted, each once.
    QStringList naoGuardadosDoTurno(const EscopoCheckpointComando& escopo, const QString& turno) const;

    // The captured records of the scope's folder (nothing created), newest file first: at
    // most 100, only
    // files named by 64 hex digits and ".json" of at most 262,144 bytes whose keys, version,
    // account, project and state ("capturado") hold; others are passed over. A captured
    // file outside the project, with an unsafe path or a foreign store reference fails with
    // "invalid_command_checkpoint"; a scope that stops being authorised, with
    // "command_checkpoint_not_authorized".
    QCoro::Task<QList<RegistroCheckpointComando>> listar(std::shared_ptr<EscopoCheckpointComando> escopo);
    // Restores one listed record inside an authorised write scope of the project: files
    // edited again since the capture are conflicts, a file that changes between that
    // comparison and its write fails with "command_checkpoint_restore_conflict"; the record
    // is rewritten with the checkpoint as the restore left it. "unknown_command_checkpoint"
    // for an id not listed.
    QCoro::Task<ResultadoDeRestauracao> restaurar(std::shared_ptr<EscopoCheckpointComando> escopo, QString id);

    // The folder of a scope's records.
    static QString pastaDosRegistros(const EscopoCheckpointComando& escopo);
    // The project-relative path a checkpoint may keep: normalised, not ".lumora" nor under
    // it, without control characters and not sensitive (ArquivosDoExecutor::sensivel, the
    // rule mentions and the review use); none otherwise.
    static std::optional<QString> caminhoSeguro(const QString& relativo);
    int pendentes() const { return int(_tickets.size()); }

private:
    struct Pendente {
        std::shared_ptr<EscopoCheckpointComando> escopo;
        QString registro;
        // The repository's top folder, and where the project lies inside it ("" at the top).
        QString raiz;
        QString prefixo;
        QString baseline;
        Json campos;
        // Kept when its turn closes.
        bool aposOTurno = false;
        // The entries git ignored before the command (a folder it collapses ends in "/"), by
        // path relative to the project, with what they were (on this computer: time and
        // size; over SSH only the names are known).
        QHash<QString, QString> ignoradosAntes;
    };
    AnfitriaoDosCheckpoints& _anfitriao;
    QCoro::Task<std::optional<TicketDeComando>> _antes(QString idDoComando, QString turno, QString pasta,
                                                       std::optional<SnapshotDoProjeto> snapshot);
    // Deletes the snapshot refs ("refs/lumora/checkpoints/…") of the scope's repository that
    // no waiting ticket holds, `manter` aside: the checkpoint of their command ended, or
    // expired with an earlier run of the program. A failure is only a debug line.
    QCoro::Task<> _podarSnapshots(std::shared_ptr<EscopoCheckpointComando> escopo, QString manter,
                                  QString descartar = {});
    QCoro::Task<> _capturar(Pendente p);
    QCoro::Task<> _capturarAutorizado(Pendente p, Zona zona);
    QCoro::Task<ResultadoDeRestauracao> _restaurarAutorizado(std::shared_ptr<EscopoCheckpointComando> escopo,
                                                             QString id, Zona zona);
    // `listar`, or, with `soId`, the one record of that id read as `listar` reads it.
    QCoro::Task<QList<RegistroCheckpointComando>> _lerRegistros(std::shared_ptr<EscopoCheckpointComando> escopo,
                                                                std::optional<QString> soId);

    QHash<QString, std::shared_ptr<EscopoCheckpointComando>> _escopos;
    QHash<QString, Pendente> _tickets;
};
