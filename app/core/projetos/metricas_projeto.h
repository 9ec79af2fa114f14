#pragma once

// Live facts of a project folder: how many files and bytes it holds, the free space of
// its disk, its last edit, the system and architecture, and its local changes.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class ClienteSsh;

struct MetricasProjeto {
    std::optional<qint64> arquivos;
    std::optional<qint64> bytes;
    std::optional<qint64> bytesLivres;
    std::optional<qint64> ultimaEdicaoMs;
    std::optional<QString> sistema;
    std::optional<QString> arquitetura;
    std::optional<qint64> alteracoesLocais;
    bool parcial = false;

    // Nothing to show: no counts, no times and no system or architecture text.
    bool vazia() const;

    // The map a paired device reads: "ultima_edicao_ms", "arquivos", "bytes",
    // "bytes_livres", "sistema", "arquitetura", "mudancas" (only the known ones) and "parcial".
    Json paraMapa() const;
    // A value of the wrong type counts as unknown.
    static MetricasProjeto doMapa(const Json& mapa);
};

namespace metricas_projeto {

// Files counted before the totals are called partial.
inline constexpr qint64 kLimiteDeArquivos = 20'000;

// Collects the metrics of a local folder on a worker thread; none when it is not a folder.
QCoro::Task<std::optional<MetricasProjeto>> coletarMetricasProjetoLocal(QString caminho);
// The free bytes of the disk that holds a local folder, by "df -Pk <folder>" (4 s at most): the
// fourth field of its last line times 1024. None on a timeout, a failure or output it cannot read.
QCoro::Task<std::optional<qint64>> _espacoLivre(QString pasta);
// The free bytes in the output of "df -Pk": none with fewer than two non-blank lines, fewer than
// four fields on the last, or a fourth field that is no integer of 0 or more.
std::optional<qint64> _lerEspacoLivreDoDf(const QString& saida);
// The same facts of a folder on an SSH server, gathered by one command over `cliente` within
// `limiteMs` (files, bytes and the last edit counted up to kLimiteDeArquivos, outside ".git";
// free space; system and architecture). Git is not run there (a repository's own settings could
// run programs), so the local changes stay unknown. None when the folder is missing or the
// command did not answer.
QCoro::Task<std::optional<MetricasProjeto>> coletarMetricasProjetoRemoto(std::shared_ptr<ClienteSsh> cliente,
                                                                         QString caminho, qint64 limiteMs);
// Reads the command's output (lines "F files bytes last-ms", "D free", "S system", "A arch").
std::optional<MetricasProjeto> lerMetricasRemotas(const QByteArray& saida);
// One decimal and " TB", " GB", " MB" or " KB" at the first power of 1024 reached from the
// top, else the whole count and " B"; a negative count is 0.
QString formatarBytesProjeto(qint64 bytes);

} // namespace metricas_projeto
