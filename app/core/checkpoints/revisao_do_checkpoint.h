#pragma once

// Reviewing what a turn changed in one file: the file set against its before-state as a
// line diff, accepting one file or the whole turn (for a file of an isolated work area,
// accepting copies it to its real destination), and accepting or undoing one hunk while the
// other hunks stay as they are. Every write goes through the guarded writes of `Checkpoints`
// and, where two files change together, its all-or-nothing batch; the writing operations run
// one after another with the restores of the process.
//
// Accepted hunks are named by a key of their place in the before text and their lines, so
// the key survives other hunks being undone; the keys live in the file's `trechosAceitos`.

#include "core/checkpoints/checkpoint.h"
#include "core/texto/diff_profissional.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

// One checkpoint file prepared for review.
struct ArquivoParaRevisao {
    ArquivoDoCheckpoint arquivo;
    // No line diff could be made (a side is not text, or the before-state is gone).
    bool binario = false;
    // The file (or its destination) is not in the state the checkpoint expects, or its
    // before-state is gone.
    bool conflito = false;
    qint64 bytesAntes = 0;
    qint64 bytesDepois = 0;
    std::optional<DiffProfissional> diff;
    QString textoAtual;
    // Empty, "O arquivo mudou depois deste turno." with a conflict, or why the before-state
    // could not be read.
    QString aviso;
};

class RevisaoDoCheckpoint {
public:
    // SHA-256 of the bytes as lower-case hex.
    static QString sha256(const QByteArray& bytes);
    // Strict UTF-8 without NUL bytes, a leading byte-order mark kept; none otherwise.
    static std::optional<QString> textoUtf8(const QByteArray& bytes);
    // The hunk's key: SHA-256 hex of the JSON [old start, old lines, new lines].
    static QString chaveDoTrecho(const HunkDoDiff& hunk);
    // The state the destination of an area file must hold now.
    static QString esperadoDestino(const ArquivoDoCheckpoint& arquivo);

    // The file against its before-state. Never fails on a lost before-state (reported in
    // `aviso`, with `conflito` and `binario`); reading the present state may fail.
    static QCoro::Task<ArquivoParaRevisao> revisar(AcessoAosArquivos acesso, ArquivoDoCheckpoint arquivo);
    // Accepts the file's change; an area file is copied to its destination first and its entry
    // then names the real file. The path the file lives under.
    static QCoro::Task<QString> aceitar(AcessoAosArquivos acesso, ArquivoDoCheckpoint& arquivo);
    // Accepts every changed file that is not restored, all or nothing.
    static QCoro::Task<> aceitarTodos(AcessoAosArquivos acesso, CheckpointDoTurno& checkpoint);
    // Records one hunk as accepted. An ordinary file is not written: it becomes "aceita" once
    // every hunk is, else "parcial". An area file's destination is rewritten to the before
    // content with exactly the accepted hunks applied.
    static QCoro::Task<> aceitarHunk(AcessoAosArquivos acesso, ArquivoDoCheckpoint& arquivo, int hunkId);
    // Rewrites the file without that hunk (removing a file the turn created once nothing of it
    // is left; for an area file, its destination too when the hunk was accepted). Refusals
    // come back in the result and in the file's `erro`.
    static QCoro::Task<ResultadoDeRestauracao> restaurarHunk(AcessoAosArquivos acesso,
                                                             CheckpointDoTurno& checkpoint,
                                                             ArquivoDoCheckpoint& arquivo, int hunkId);

    // The before text with exactly the accepted hunks applied, as UTF-8.
    static QByteArray reconstruirAceitos(const QByteArray& antes, const DiffProfissional& diff,
                                         const QStringList& aceitos);
    static bool destinoDeveExistir(const ArquivoDoCheckpoint& arquivo, const DiffProfissional& diff,
                                   const QStringList& aceitos);
    // Fails when the destination's recorded state does not match the recorded accepted hunks.
    static void conferirAceitosDoDestino(const ArquivoDoCheckpoint& arquivo, const QByteArray& antes,
                                         const DiffProfissional& diff);
};
