#pragma once

// A snapshot of everything under a local project folder: file contents, symbolic-link
// targets and permission bits, each by absolute path. Comparing two snapshots tells what a
// run outside the tool executor changed; an isolated work area compares the project before
// and after it was prepared. Links are recorded, never followed. Folders that only hold
// generated or fetched files are skipped.
//
// Local folders only: a remote project has no snapshot yet.

#include "core/projetos/checkpoint_runtime.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

struct FotoArquivosRuntime {
    // The captured folder as it was given, cleaned (the keys start with it).
    QString raiz;
    QMap<QString, QByteArray> conteudos;
    QMap<QString, QString> links;
    // The low nine mode bits of every captured file.
    QMap<QString, int> modos;

    static constexpr qint64 kLimiteDoArquivo = 8'388'608;
    static constexpr qint64 kLimiteTotal = 134'217'728;
    static constexpr int kLimiteDeArquivos = 30'000;
    static constexpr qint64 kPrazoMs = 45'000;
    // Folder levels below the root, and directory entries met (ignored ones included).
    static constexpr int kProfundidadeMaxima = 64;
    static constexpr int kLimiteDeEntradas = 60'000;

    // Captures `pasta` (absolute) on a worker thread. `validar` is asked on the calling thread
    // before the walk, every 20 ms while it runs and after it; a throw stops the walk and is
    // what this call throws.
    // Throws ErroDeEstado with a translated sentence when the folder is not absolute, is a
    // link or missing, passes the depth, entry, size, count or time limits, holds a special
    // file (a FIFO, a socket, a device), cannot be read whole, or changes under the walk.
    static QCoro::Task<FotoArquivosRuntime> capturar(QString pasta, std::function<void()> validar);
    static QCoro::Task<FotoArquivosRuntime> capturar(QString pasta);

    // Per path, sorted, whose content differs by SHA-256 or exists in only one snapshot.
    // Throws ErroDeEstado (translated) when the link maps differ.
    static QList<AlteracaoArquivoRuntime> diferencas(const FotoArquivosRuntime& antes,
                                                      const FotoArquivosRuntime& depois);

    // A relative path inside a skipped folder.
    static bool ignorar(const QString& relativo);
};
