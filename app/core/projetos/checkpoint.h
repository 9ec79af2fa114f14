#pragma once

// Checkpoints of agent edits: the turn checkpoint a tool call extends before and after
// each write, and the error of a turn whose runtime checkpoint could not be confirmed (the
// checkpoint context's guard travels in the zone). So far the before-states are kept in
// memory with the checkpoint record; the private store, review and restoring are missing.

#include <QByteArray>
#include <QList>
#include <QString>
#include <exception>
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
    QByteArray antes;
    // SHA-256 (lower-case hex) of the bytes written last; empty until written.
    QString sha256Depois;
    // "pendente" until reviewed.
    QString estado = QStringLiteral("pendente");
    // False once the turn removed the file.
    bool existeDepois = true;
};

// The checkpoint of one turn: its id is the turn's answer id.
struct CheckpointDoTurno {
    QString id;
    qint64 criadoEm = 0;
    QString estado = QStringLiteral("ativo");
    QList<ArquivoDoCheckpoint> arquivos;
};

class Checkpoints {
public:
    // Files larger than this are not kept for undo.
    static constexpr qint64 kLimiteDeBytes = 8'388'608;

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
};
