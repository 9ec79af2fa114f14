#pragma once

// A stateful stand-in of the account server on top of ServidorSimulado: it keeps
// conversations with their revisions and messages, deletion records, links by client
// id, stored files, the workspace record, memories, share links and the cloud SSH
// sessions, and answers those paths under "/v1/zu" the way the account server does
// (revision preconditions, 404 and 409).
// Failures can be scripted per method and path, ahead of the normal answer.

#include "apoio/servidor_simulado.h"
#include "core/base/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace apoio {

class ContaSimulada {
public:
    ContaSimulada();

    // The base URL a sync provider profile carries ("http://127.0.0.1:<port>/v1").
    QString base() const { return servidor.url() + u"/v1"; }

    // Adds or replaces a conversation (a server JSON object with "id", "revision",
    // "updated_at", "messages"…); "message_count" follows its messages when absent.
    void por(Json conversa);
    bool tem(const QString& id) const { return _conversas.contains(id); }
    Json& conversa(const QString& id) { return _conversas[id]; }
    // Deletes a conversation as another device would; it is listed under "deleted".
    void apagar(const QString& id, qint64 deletedAt);
    // A stored file served at /library/files/{id}.
    void guardarArquivo(const QString& id, const QByteArray& bytes);
    // Every request of this method and path first gets these statuses, in order.
    void falhar(const QByteArray& metodo, const QString& caminho, QList<int> statuses,
                const QByteArray& corpo = R"({"error":{"message":"falha simulada"}})");
    // How many requests of this method reached this path.
    int pedidos(const QByteArray& metodo, const QString& caminho) const;

    // A 409 of a revision-checked write states the current revision in its message.
    bool dizerRevisaoNoConflito = true;
    // The image records of "/media" carry their "size" (a server may leave it out).
    bool tamanhoNasImagens = true;
    int tamanhoDaPagina = 50;
    QHash<QString, QString> vinculos; // client id -> server id
    QList<Json> deletadas;
    Json espaco = Json::object();
    int salvamentosDoEspaco = 0;
    // The "uploaded" answers of PUT .../files and the media of PUT .../media.
    QList<Json> arquivosRecebidos;
    // Server time in seconds for updated_at and deleted_at.
    qint64 agoraSeg = 1'700'000'000;

    // The account's memories, in the order the server lists them ("id", "texto", "ativa",
    // "automatica", "origem", "revisao", "created_at", "updated_at"). POST adds one with
    // the next id ("m1", "m2", …); PATCH needs If-Match equal to its "revisao" (else 409),
    // and bumps it. With `memoriasParciais` the list says more pages follow.
    QList<Json> memorias;
    bool memoriasParciais = false;
    // The cloud SSH sessions answer of "/ssh-nuvem/sessoes" (outside "/v1/zu"); POST
    // "/ssh-nuvem/ligar" adds an open session ("estado" "ligada") and keeps its key under
    // `chavesDaNuvem`, POST "/ssh-nuvem/desligar" removes both (404 for an unknown id).
    Json sessoesDaNuvem = Json{{"data", Json::array()}};
    // The account vault's SSH keys by connection id, answered at "/ssh-nuvem/chave" (outside
    // "/v1/zu") for the query "conexao_id"; another id gets 404.
    QHash<QString, Json> chavesDaNuvem;
    // Conversations with an open share link.
    QSet<QString> compartilhadas;

    // Turn plans by "<conversation>|<message>" (server ids): {"texto", "estado", "executor",
    // "aprovacao_id", "revision"}, the revision being the SHA-256 hex of the text. A metadata
    // push with a "plano" part records the plan; PUT .../plano/{m} and POST .../aprovar need
    // "expected_revision" equal to the stored revision (else 409). An approval answers
    // `idDeAprovacao` as "aprovacao_id"; `ajusteDaAprovacao` members then replace those of
    // the answer (a server that answers something else).
    QHash<QString, Json> planos;
    QString idDeAprovacao = QStringLiteral("aprovacao.lumora_0001:teste");
    Json ajusteDaAprovacao = Json::object();
    // The bodies of POST /plano/conversa and of the metadata pushes, in order; without
    // `metadadosComId` a push answers without "message_id".
    QList<Json> conversasDePlano;
    QList<Json> metadadosRecebidos;
    bool metadadosComId = true;

    ServidorSimulado servidor;

private:
    static QString prefixo() { return QStringLiteral("/v1/zu"); }
    void rotear(const QByteArray& metodo, const QString& caminho,
                std::function<Roteiro(const PedidoGravado&)> gerar);
    Roteiro resumoDaLista(const PedidoGravado& p);
    Roteiro conflitoOuNada(const PedidoGravado& p, const QString& id);
    Roteiro resposta(const QString& id);

    QHash<QString, Json> _conversas;
    QHash<QString, QList<std::pair<int, QByteArray>>> _falhas;
    int _proximoArquivo = 0;
    int _proximaMemoria = 0;
    int _proximaConversaDePlano = 0;
    Roteiro _rotaDaConversa(const PedidoGravado& p);
};

} // namespace apoio
