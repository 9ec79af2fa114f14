#pragma once

// A stand-in of the account server's messaging API ("/v1/zu/mensagens") on top of
// ServidorSimulado. It keeps the connected channel accounts, the devices registered with
// their X25519 public keys, and a queue of events per device that it seals for the device's
// key at delivery (X25519 + HKDF-SHA-256 + AES-256-GCM, as the server does). A poll with
// nothing queued is held `esperaDaFilaMs` on the system clock (the manual one in tests)
// before an empty batch. Items can be forged (sealed for another key), replayed, huge or
// malformed, and every route can be made to fail ahead of its normal answer.

#include "apoio/servidor_simulado.h"
#include "core/base/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace apoio {

class MensagensSimuladas {
public:
    MensagensSimuladas();

    // The base URL a sync provider profile carries ("http://127.0.0.1:<port>/v1").
    QString base() const { return servidor.url() + u"/v1"; }
    static QString prefixo() { return QStringLiteral("/v1/zu/mensagens"); }

    // The server's own sealing of an event for a device's public key.
    static QString selar(const QByteArray& publicaDoAparelho, const QString& aparelho,
                         const QByteArray& claro);

    // A queued item: "id" and the event, sealed when delivered; or a raw item sent as it is.
    void enfileirar(qint64 id, const Json& evento);
    void enfileirarCru(const Json& item);
    // An item sealed for a key that is not the device's.
    void enfileirarForjado(qint64 id, const Json& evento);
    // Every request of this method and path (under the prefix) first gets these statuses.
    void falhar(const QByteArray& metodo, const QString& caminho, QList<int> statuses,
                const QByteArray& corpo = R"({"error":{"message":"falha simulada"}})");
    QList<PedidoGravado> pedidos(const QByteArray& metodo, const QString& caminho) const;

    // The account list answered at "/"; "papel" and friends as the server sends them.
    Json contas = Json::array();
    // "bridge_chatwoot_registro_necessario" while the asking device is not registered.
    bool pedirRegistro = false;
    // Device id -> base64url public key, as registered.
    QHash<QString, QString> aparelhos;
    // Confirmed ids, in order.
    QList<qint64> confirmados;
    // Items delivered by each poll stay queued until confirmed.
    QList<Json> fila;
    qint64 versao = 7;
    Json presenca = Json::object();
    qint64 esperaDaFilaMs = 25'000;
    // Per account id: the answers of "/atribuicoes" and "/janelas".
    QHash<QString, Json> atribuicoes;
    QHash<QString, Json> janelas;
    // The "eventos" answered by "/site-conversas" per account id.
    QHash<QString, Json> eventosDoSite;
    // The "mensagem" answered by ".../texto" (its "id" given per send: "wamid.enviada<n>").
    int enviados = 0;
    // The bytes of each attachment received by ".../anexo", decoded, in order.
    QList<QByteArray> anexosRecebidos;
    // The "ok" answered by ".../reacao".
    bool reacaoOk = true;
    // Per account id: the answer of GET "/conta/{account}/modelos" (with or without "todos").
    QHash<QString, Json> modelos;
    // Media id -> the bytes GET "/conta/{account}/midia?id=" answers (404 for any other id).
    QHash<QString, QByteArray> midias;
    // A bridged website chat's send: the state the operation reaches ("confirmada",
    // "em_envio", "incerta" or "recusada"), and each operation's report as a consult gets it.
    QString estadoDaOperacao = QStringLiteral("confirmada");
    QHash<QString, Json> operacoes;
    // The helpdesk's message id a confirmed operation reports (its last part counts up).
    int confirmadasNaPonte = 0;
    // The answer of GET "/atendente" (404 when none).
    std::optional<Json> atendente;
    // The "aviso" answered by PUT ".../modo" (none: no notice).
    QString avisoDoModo;
    // A report of an operation in the state given, consistent with the record sent.
    Json relatorio(const QString& estado, const QString& operacao, const QString& conta,
                   const QString& conversa);

    ServidorSimulado servidor;

private:
    Roteiro _lote(const PedidoGravado& p);
    QHash<QString, QList<std::pair<int, QByteArray>>> _falhas;
    void rotear(const QByteArray& metodo, const QString& caminho,
                std::function<Roteiro(const PedidoGravado&)> gerar);
};

} // namespace apoio
