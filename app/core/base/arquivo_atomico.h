#pragma once

// Atomic file writes: the new content goes into a temporary file beside the target,
// is flushed to disk and then renamed over the target, so no reader ever sees a
// half-written file. Also keeps an unreadable file aside before its owner starts
// afresh.

#include "core/base/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

// A failure of the file system: a message, the path it concerns and, when the
// operating system reported one, its error code.
class ErroDeArquivo : public std::runtime_error {
public:
    ErroDeArquivo(const QString& mensagem, const QString& caminho, std::optional<int> codigo = std::nullopt);

    const QString& mensagem() const { return _mensagem; }
    const QString& caminho() const { return _caminho; }
    std::optional<int> codigo() const { return _codigo; }

private:
    QString _mensagem;
    QString _caminho;
    std::optional<int> _codigo;
};

class ArquivoAtomico {
public:
    ArquivoAtomico() = delete;

    // Report hook for failures the caller does not see (or sees only as an
    // exception); the start-up points it at the local log. Its own errors are swallowed.
    using Relator = std::function<void(const QString& evento, const Json& dados)>;
    static Relator relator;

    struct Opcoes {
        // Permission bits (0..0777) the file has from the moment it exists under its name.
        std::optional<int> modoPosix;
        // Throws to abort; called before every step that touches the disk.
        std::function<void()> validar;
        // Throws to abort; awaited right before the replace.
        std::function<QCoro::Task<>()> validarAntesDeTrocar;
    };

    // UTF-8, no byte-order mark.
    static QCoro::Task<> gravarTexto(QString caminho, QString texto);
    static QCoro::Task<> gravarBytes(QString caminho, QByteArray bytes, Opcoes opcoes = {});

    // The same write, with no checks, done before this returns on the calling thread: the
    // form for a worker thread, so that flushing to disk never holds the interface thread.
    static void gravarBytesAgora(const QString& caminho, const QByteArray& bytes,
                                 std::optional<int> modoPosix = std::nullopt);

    // Puts the temporary in place of the destination (the last step of gravarBytes).
    static QCoro::Task<> substituir(QString temporario, QString destino, std::function<void()> validar = {},
                                    std::function<QCoro::Task<>()> validarAntesDeTrocar = {});

    // Sets a file's permission bits without following a symbolic link, and flushes
    // the change to disk.
    static void definirModoPosix(const QString& caminho, int modo);

    // Copies a file that could not be read aside ("<file>.corrupt-<µs>") and gives
    // the copy's path; the file itself stays where it is.
    static QCoro::Task<QString> preservarInvalido(QString arquivo);

private:
    static QString _nomeTemporario(const QString& alvo);
    static void _descartarTemporario(const QString& temporario, const QString& alvo, qint64 inicioMs);

    static void _relatar(const QString& evento, const Json& dados);
};
