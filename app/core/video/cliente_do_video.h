#pragma once

// The small HTTP client of generated videos on the house server: a job's state, cancel,
// retry, and the download of the finished video and its cover into the generated-videos
// folder. It keeps nothing but those files: every call reads the house provider's
// address and key anew.

#include "core/base/json.h"
#include "core/rede/transport_cancelamento.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>

class ClienteDoVideo {
public:
    // The house provider's base address (trimmed, without trailing "/") and its key.
    struct Acesso {
        QString base;
        QString chave;
    };

    static const ClienteDoVideo& instancia();

    // Cancelling `cancelamento` (when given) abandons the request in flight: the call then
    // fails as with no connection.

    // GET "/zu/video/{id}": the job record, a failure record {"falha", "status"} for an
    // HTTP failure with a JSON object body, or none (no house provider, an id that is not
    // safe, a body that is not an object). No connection, the 30 s limit and a body that
    // is not JSON are raised.
    QCoro::Task<std::optional<Json>> estado(QString id,
                                            std::shared_ptr<CancelamentoDaResposta> cancelamento = {}) const;
    // POST "/zu/video/{id}/cancelar" and ".../repetir" with "{}"; answers as `estado`.
    QCoro::Task<std::optional<Json>> cancelar(QString id) const;
    QCoro::Task<std::optional<Json>> repetir(QString id) const;
    // The local video file of the job: the one already downloaded, else "/arquivo", else
    // (when it fails and a library file id is given) "/zu/library/files/{idDaBiblioteca}".
    // None without a house provider or without a usable answer; failures of the
    // connection, the 180 s limit and of writing the file are raised.
    QCoro::Task<std::optional<QString>>
    baixar(QString id, std::optional<QString> idDaBiblioteca,
           std::shared_ptr<CancelamentoDaResposta> cancelamento = {}) const;
    // The local cover of the job (".webp"), fetched from "/capa" when missing; never raises.
    QCoro::Task<std::optional<QString>> capa(QString id,
                                             std::shared_ptr<CancelamentoDaResposta> cancelamento = {}) const;

    // The video and cover files of a job; a file counts only when it is longer than 0 bytes.
    static QString caminhoDoVideo(const QString& id);
    static QString caminhoDaCapa(const QString& id);
    static bool presente(const QString& caminho);

    static QCoro::Task<std::optional<Acesso>> acessoParaTeste();
    // "Authorization: Bearer <key>" only with a key; "X-Lumora-Client: parlatro-zu" always;
    // POST adds the JSON content type.
    static QList<QPair<QByteArray, QByteArray>> _cabecalhos(const Acesso& acesso, bool post);
    // The failure record of an HTTP status of 400 or more with a JSON object body.
    static Json registroDeFalha(const Json& corpo, int status);

private:
    ClienteDoVideo() = default;
    QCoro::Task<std::optional<Json>> _json(QByteArray metodo, QString id, QString acao,
                                           std::shared_ptr<CancelamentoDaResposta> cancelamento) const;
};
