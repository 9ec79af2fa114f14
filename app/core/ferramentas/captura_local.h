#pragma once

// A picture of a page being developed on this computer: a loopback address or an HTML
// file of the open local project, taken by an installed Chromium-family browser run
// headless with a throw-away profile. Public sites are the page reader's business.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The outcome of one capture.
struct CapturaDePagina {
    std::optional<QByteArray> bytes;
    std::optional<QString> erro;
    bool semSandbox = false;
    bool sandboxIndisponivel = false;
};

namespace CercaDeCapturaLocal {
// The refusal for an address that may not be captured, or none. `naCerca` is the folder
// fence; `pastaDoProjeto` the open local project's folder.
std::optional<QString> recusa(const QString& endereco, const std::function<bool(const QString&)>& naCerca,
                              const std::optional<QString>& pastaDoProjeto);
} // namespace CercaDeCapturaLocal

namespace CapturaLocal {

inline constexpr int kLarguraPadrao = 1280;
inline constexpr int kAlturaPadrao = 800;
inline constexpr qint64 kMaiorEspera = 15'000;
inline constexpr qint64 kFolgaDoNavegadorMs = 30'000;

// The browsers tried, in order: LUMORA_NAVEGADOR, the application bundles, then each PATH
// entry with the known program names.
QStringList candidatos(const QMap<QString, QString>& ambiente);
// The first candidate that exists, from the process environment.
std::optional<QString> localizar();
// Never throws for a failed capture.
QCoro::Task<CapturaDePagina> capturar(QString navegador, QString url, int largura, int altura,
                                      qint64 esperarMs);
QCoro::Task<CapturaDePagina> rodar(QString navegador, QString url, int largura, int altura, qint64 esperarMs,
                                   qint64 tempoPermitidoMs, bool semSandbox);
QString ultimasLinhasParaTeste(const QString& texto);

} // namespace CapturaLocal
