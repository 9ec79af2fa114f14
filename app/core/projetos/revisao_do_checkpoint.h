#pragma once

// Reviewing what a turn changed in one file: the file set against its before-state as a
// line diff, and accepting or undoing one hunk of it while the other hunks stay as they
// are. Also the before-state itself (kept in the entry or in the checkpoint vault) and the
// present state of a file, which undoing a whole file reads too.
//
// Accepted hunks are named by a key of their place in the before text and their lines, so
// the key survives other hunks being undone. The keys travel with the stored checkpoint
// (each file's "trechos_aceitos") and are handed in and out as `TrechosAceitos`.

#include "core/base/json.h"
#include "core/projetos/checkpoint.h"
#include "core/projetos/diff_profissional.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// One checkpoint file prepared for review.
struct ArquivoParaRevisao {
    ArquivoDoCheckpoint arquivo;
    // No line diff could be made (a side is not text, or the before-state is gone).
    bool binario = false;
    // The file is not in the state the checkpoint expects, or its before-state is gone.
    bool conflito = false;
    qint64 bytesAntes = 0;
    qint64 bytesDepois = 0;
    std::optional<DiffProfissional> diff;
    QString textoAtual;
    // Empty, "O arquivo mudou depois deste turno." with a conflict, or why the before-state
    // could not be read.
    QString aviso;
};

// Accepted hunk keys per file path.
using TrechosAceitos = QHash<QString, QStringList>;

class RevisaoDoCheckpoint {
public:
    // SHA-256 of the bytes as lower-case hex.
    static QString sha256(const QByteArray& bytes);
    // A file as it is now: none when absent; an unreadable file gives bytes that never match.
    static std::optional<QByteArray> lerAtual(const QString& caminho);
    // A before-state kept in the vault under `digest`; none when missing, a link or altered.
    static std::optional<QByteArray> lerDoCofre(const QString& checkpointId, const QString& digest);
    // The before bytes of a file that existed (empty for a file the turn created); throws
    // "O estado anterior de <path> não está mais no cofre." when they are gone.
    static QByteArray antes(const CheckpointDoTurno& checkpoint, const ArquivoDoCheckpoint& arquivo);

    // Strict UTF-8 without NUL bytes, a leading byte-order mark kept; none otherwise.
    static std::optional<QString> textoUtf8(const QByteArray& bytes);
    // The hunk's key: SHA-256 hex of the JSON [old start, old lines, new lines].
    static QString chaveDoTrecho(const HunkDoDiff& hunk);

    // The file (by path) against its before-state. Never fails on a lost before-state
    // (reported in `aviso`); fails when the path is not in the checkpoint.
    static ArquivoParaRevisao revisar(const CheckpointDoTurno& checkpoint, const QString& caminho);
    // Records one hunk as accepted (nothing is written): the file becomes "aceito" once every
    // hunk is, else "parcial".
    static void aceitarHunk(CheckpointDoTurno& checkpoint, TrechosAceitos& aceitos, const QString& caminho,
                            int hunkId);
    // Rewrites the file without that hunk (removing a file the turn created once nothing of it
    // is left). Refusals come back in the result, never as an exception, and a file changed
    // since the turn is left alone.
    static ResultadoDeRestauracao restaurarHunk(CheckpointDoTurno& checkpoint, TrechosAceitos& aceitos,
                                                const QString& caminho, int hunkId);

    // The keys read from / written into a stored checkpoint; restored files keep none.
    static TrechosAceitos trechosDoJson(const Json& checkpoint);
    static void gravarTrechos(Json& checkpoint, const CheckpointDoTurno& c, const TrechosAceitos& aceitos);
};
