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

// Files counted, and milliseconds spent walking, before the totals are called partial.
inline constexpr qint64 kLimiteDeArquivos = 100'000;
inline constexpr qint64 kLimiteDoPercursoMs = 6'000;

// Collects the metrics of a local folder on a worker thread (at most kLimiteDeArquivos files
// and kLimiteDoPercursoMs of walking, else partial), its local changes from git
// (git_do_projeto::mudancasLocais); none when it is not a folder. Every
// regular file counts, git's own under ".git" too, as the walk on an SSH host counts them.
QCoro::Task<std::optional<MetricasProjeto>> coletarMetricasProjetoLocal(QString caminho);
// The walk alone, synchronous, with its own bounds (what the worker runs).
MetricasProjeto percorrerPasta(const QString& caminho, qint64 itens, qint64 milissegundos);
// The free bytes of the disk that holds a local folder, by "df -Pk <folder>" (4 s at most): the
// fourth field of its last line times 1024. None on a timeout, a failure or output it cannot read.
QCoro::Task<std::optional<qint64>> espacoLivre(QString pasta);
// The free bytes in the output of "df -Pk": none with fewer than two non-blank lines, fewer than
// four fields on the last, or a fourth field that is no integer of 0 or more.
std::optional<qint64> lerEspacoLivreDoDfParaTeste(const QString& saida);

// The same facts of a folder on an SSH host, over `cliente`: one bounded script for the
// system ("/etc/os-release", else "uname -s"), architecture and free space, one for the files
// ("find"), and git through the project runner (the repository's own programs switched off).
// A script that fails or does not answer in time leaves its values absent and sets partial.
// Throws only for a last edit outside the dates that can be represented.
QCoro::Task<MetricasProjeto> coletarMetricasProjetoSsh(std::shared_ptr<ClienteSsh> cliente, QString caminho);
// The free bytes of a folder's disk on an SSH host (6 s); none when unknown. Never throws.
QCoro::Task<std::optional<qint64>> espacoLivreProjetoSsh(std::shared_ptr<ClienteSsh> cliente, QString caminho);
// The two scripts, as the host's "sh -c" receives them (the folder is "$1").
extern const QString kScriptSistemaSsh;
extern const QString kScriptArquivosSsh;
// The remote command that runs `script` under "timeout" with the folder as "$1".
QString comandoSsh(const QString& script, int segundos, const QString& pasta);
// Reads the scripts' "key=value" lines (a later key wins) into metrics with that partial
// flag. Throws ErroDeArgumento for a last edit outside the dates that can be represented.
MetricasProjeto lerMetricasSsh(const QString& saida, bool parcial);
// One decimal and " TB", " GB", " MB" or " KB" at the first power of 1024 reached from the
// top, else the whole count and " B"; a negative count is 0.
QString formatarBytesProjeto(qint64 bytes);

} // namespace metricas_projeto
