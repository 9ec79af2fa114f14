#pragma once

// Checkpoints of agent edits: the turn checkpoint a tool call extends before and after
// each write, its private store (the vault: before-states named by their digest, owner
// only), undoing and accepting its files, and the error of a turn whose runtime checkpoint
// could not be confirmed (the checkpoint context's guard travels in the zone). Undo reaches
// the files through an access of where they live; accepting reads this computer's files.

#include "core/base/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>
#include <variant>

// Raised when a turn's runtime checkpoint was not confirmed. Its cause is another
// such error, a code text ("task_drain_timeout", …) or any other failure.
class CheckpointRuntimeIncompleto : public std::exception {
public:
    explicit CheckpointRuntimeIncompleto(QString codigo);
    explicit CheckpointRuntimeIncompleto(std::exception_ptr causa);

    const char* what() const noexcept override { return _texto.constData(); }
    const std::variant<QString, std::exception_ptr>& causa() const { return _causa; }

private:
    std::variant<QString, std::exception_ptr> _causa;
    QByteArray _texto;
};

// One file changed by a turn.
struct ArquivoDoCheckpoint {
    QString caminho;
    bool existia = false;
    // Before-bytes held in memory; empty for what `guardarAntes` records, whose before-state
    // is written to the vault under `sha256Antes` as it is taken (none when the file did not
    // exist) and read back from there (RevisaoDoCheckpoint::antes), as for a checkpoint read
    // back from its stored form.
    QByteArray antes;
    // SHA-256 (lower-case hex) of the bytes written last; empty until written.
    QString sha256Depois;
    // "pendente" until reviewed, then "aceito" or "restaurado".
    QString estado = QStringLiteral("pendente");
    // False once the turn removed the file.
    bool existeDepois = true;
    QString sha256Antes;
    // Where the file of an isolated work area really belongs; empty until known.
    QString destino;

    // The turn wrote it, or removed a file that was there (a file it made and removed again
    // is no change).
    bool mudou() const { return !sha256Depois.isEmpty() || (!existeDepois && existia); }
};

// The checkpoint of one turn: its id is the turn's answer id.
struct CheckpointDoTurno {
    QString id;
    qint64 criadoEm = 0;
    QString estado = QStringLiteral("ativo");
    QList<ArquivoDoCheckpoint> arquivos;
    // When a file was last restored; 0 when never.
    qint64 restauradoEm = 0;

    // Active, and some changed file is not restored yet whose before-state is still at hand
    // (a turn whose vault folder was cleaned up offers no undo it could not do).
    bool podeDesfazer() const;
    ArquivoDoCheckpoint* arquivo(const QString& caminho);

    // The stored form (the "checkpoint" of a message's task record): no file bytes, only
    // their digests. `deJson` answers none for anything that is not such an object.
    Json paraJson() const;
    static std::optional<CheckpointDoTurno> deJson(const Json& objeto);
};

// What undoing gave.
struct ResultadoDeRestauracao {
    QStringList restaurados;
    // Files left as they are because they changed after the turn.
    QStringList naoSobrescritos;
    QStringList pendencias;

    bool concluiu() const { return naoSobrescritos.isEmpty() && pendencias.isEmpty(); }
};

// How undo reaches the files of a checkpoint: this computer's, or an SSH server's.
struct AcessoAosArquivos {
    // The file's bytes; none when there is no file (an unreadable one gives bytes that
    // never match a digest).
    std::function<QCoro::Task<std::optional<QByteArray>>(QString)> ler;
    // Writes the whole file (its folders made when missing); throws when it cannot.
    std::function<QCoro::Task<>(QString, QByteArray)> gravar;
    std::function<QCoro::Task<>(QString)> remover;

    // The files of this computer.
    static AcessoAosArquivos local();
};

// Owner-only modes on the vault's own entries, set on the opened entry itself so a
// symbolic link is never followed.
class PermissoesPosixDoCofre {
public:
    // Opens the entry (never through a link; a folder only as a folder), sets 0700 on a
    // folder or 0600 on a file, closes it; true only when all three succeeded.
    static bool proteger(const QString& caminho, bool pasta);
};

class Checkpoints {
public:
    // Files larger than this are not kept for undo.
    static constexpr qint64 kLimiteDeBytes = 8'388'608;
    // Turn folders the vault keeps: recording a turn removes the oldest beyond these.
    static constexpr int kTurnosGuardados = 40;

    // The checkpoint with the before-state of `chave` recorded the first time that key is
    // seen; created (state "ativo") when there is none. Refuses a file above the limit.
    static CheckpointDoTurno guardarAntes(std::optional<CheckpointDoTurno> checkpoint,
                                          const QByteArray& antes, const QString& chave, bool existia,
                                          const QString& turnoId);
    // Records the after-state of an entry; fails when the path has no entry.
    static void guardarDepois(CheckpointDoTurno& checkpoint, const QString& caminho,
                              const QByteArray& depois);
    // Records that the file no longer exists after the turn; none when the path has no entry.
    static void guardarAusenciaDepois(CheckpointDoTurno& checkpoint, const QString& caminho);
    // The requested path when it is absolute and names the same file as the resolved one,
    // else the resolved path.
    static QString caminhoDoManifesto(const std::optional<QString>& pedido, const QString& resolvido);

    // Whether two paths name the same file by their spelling: repeated separators, "."
    // and ".." folded (no link followed, nothing made absolute); a Windows-looking path
    // also splits at "/" and compares without letter case.
    static bool mesmoCaminho(const QString& a, const QString& b);
    static QString identidadeDoCaminho(const QString& caminho);

    // The vault: "checkpoints" in Application Support, owner only (0700 folders, 0600
    // copies). The before-bytes stay there in clear, also of secret files (.env), until
    // their turn folder is one of the oldest beyond 40: the modes are their only guard.
    static QString pastaDoCofre();
    // Whether `caminho` is selected by `somente` (none selects every file).
    static bool contemCaminho(const std::optional<QStringList>& somente, const QString& caminho);
    // Puts back the before-state of the selected changed files that are not restored yet.
    // A file whose present bytes are not what the turn left (the person edited it since)
    // is never overwritten: it is reported in `naoSobrescritos`. A before-state missing
    // from the vault is a pending note.
    static ResultadoDeRestauracao restaurar(CheckpointDoTurno& checkpoint,
                                            const std::optional<QStringList>& somente = std::nullopt);
    // The same through `acesso` (the files where the change happened). `checkpoint` must
    // outlive the call.
    static QCoro::Task<ResultadoDeRestauracao>
    restaurarEm(AcessoAosArquivos acesso, CheckpointDoTurno& checkpoint, std::optional<QStringList> somente);
    // Marks the file's change accepted; returns the path it lives under (its destination
    // when known).
    static QString aceitar(CheckpointDoTurno& checkpoint, const QString& caminho);
    // Accepts every changed file that is not restored.
    static void aceitarTodos(CheckpointDoTurno& checkpoint);
};
