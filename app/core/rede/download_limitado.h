#pragma once

// One bounded GET for bytes that must come whole and small (an attachment, a picture): no
// redirect followed, status 200, a body of 1 to `limite` bytes, declared and received, the
// caller's own checks passed after the head, before every piece and with the whole body, and
// everything (the caller's preparation included) within one time limit. Every failure is
// none, never an error: callers show their own placeholder.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace download_limitado {

struct PedidoDeDownload {
    QUrl endereco;
    QList<std::pair<QByteArray, QByteArray>> cabecalhos;
    // The largest body taken.
    qint64 limite = 0;
};

// What the caller checks on the way; an empty function lets everything through. None of them
// runs again once the download has ended (time limit, refusal or answer).
struct Conferencias {
    // After a 200 head, before any byte is kept.
    std::function<QCoro::Task<bool>()> aposCabecalho;
    // Before each piece is kept.
    std::function<bool()> aCadaPedaco;
    // With the whole body.
    std::function<QCoro::Task<bool>(QByteArray)> noFim;
};

// A declared "content-length": digits only, at most `limite`.
bool comprimentoAceito(const QByteArray& declarado, qint64 limite);

// `preparar` gives the request (none refuses the download) and runs inside the time limit.
// `cliente`, when given, is used and left open; else one is made for the download and closed
// once its steps let go of it. However the download ends, the open body is dropped.
QCoro::Task<std::optional<QByteArray>>
baixar(std::function<QCoro::Task<std::optional<PedidoDeDownload>>()> preparar, Conferencias conferencias,
       qint64 prazoMs, QNetworkAccessManager* cliente);

} // namespace download_limitado
