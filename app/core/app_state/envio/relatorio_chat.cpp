// Report orders written in a conversation: carried out on the MCP events service and
// answered in the chat as an ordinary exchange, with no model turn, then mirrored to the
// account server when the conversation syncs.

#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/mcp/mcp_relatorio_chat.h"
#include "core/registros/ids.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "sync/zu_sync.h"

namespace {

// The account guard first, then the local-account generation: an account switched in the
// middle never receives the rest of the exchange.
void conferirConta(const ContextoDaContaApi::Captura& captura, qint64 geracao) {
    ContextoDaContaApi().conferir(captura);
    if (servicos::store().geracaoContaLocal() != geracao)
        throw ErroDeEstado(idioma::t(QStringLiteral("A conta mudou durante o envio.")));
}

// Builds a message that is already complete: one text part, the concluded status, and the same
// instant for creation and update, since nothing will stream into it later.
Message mensagemDoRelatorio(const QString& conversaId, const QString& papel, const QString& texto,
                            qint64 criadaEm) {
    Message m(app_state::newId(), conversaId, papel, {ContentPart::text(texto)}, criadaEm, criadaEm);
    m.status = QString::fromLatin1(models::statusConcluida);
    return m;
}

} // namespace

// Returns false when the text is not a report order, before anything is stored or awaited, so the
// caller can still treat it as an ordinary send. True means both messages of the exchange were
// stored. A change of account ends it with an exception instead, leaving whatever was already
// written. The parameters are taken by value because they must outlive the suspensions.
QCoro::Task<bool> FilaDeEnvio::relatorioPeloChat(Conversation conversa, QString texto) {
    QSet<QString> permitidos = _anfitriao.mcpsCravadosDe(conversa);
    for (const QString& slug : servicos::store().mcpsPorConversa().value(conversa.id))
        permitidos.insert(slug);
    // The pinned and the per-conversation selections are merged first. An empty union is passed as
    // nullopt, which keeps "nothing selected" distinct from a set that allows nothing.
    const auto relatorio = mcp_relatorio_chat::reconhecerRelatorioNoChat(
        texto, permitidos.isEmpty() ? std::nullopt : std::optional(permitidos),
        [](const ServidorMcp& s) { return servicos::mcp().nomesDasFerramentasDe(s); },
        servicos::mcp().servidores());
    if (!relatorio) co_return false;

    // Both marks are taken before the first suspension. Each later check compares against the
    // account that gave the order, and it is repeated after awaits because the account can change
    // while this coroutine is suspended.
    const ContextoDaContaApi::Captura captura = ContextoDaContaApi().capturar();
    const qint64 geracao = servicos::store().geracaoContaLocal();
    Db& db = servicos::db();

    // Written only when missing, so that an existing row is not overwritten by the caller's copy.
    if (!co_await db.conversationExists(conversa.id)) co_await db.upsertConversation(conversa);
    conferirConta(captura, geracao);
    QList<Message> guardadas = co_await db.listMessages(conversa.id);
    conferirConta(captura, geracao);
    const Message pedido =
        mensagemDoRelatorio(conversa.id, QStringLiteral("user"), texto, instanteDepoisDe(guardadas));
    co_await db.upsertMessage(pedido);
    conferirConta(captura, geracao);

    _anfitriao.acrescentarMensagemAberta(pedido);
    co_await _anfitriao.tituloProvisorio(conversa, texto);
    Q_EMIT mudou();

    QString resposta;
    try {
        QString fuso;
        // Only "criar" needs the device's zone; other actions pass an empty string. A failure here
        // is also turned into the chat reply below.
        if (relatorio->pedido.acao == u"criar") fuso = mcp_eventos_fuso::fusoDoAparelhoMcp();
        conferirConta(captura, geracao);
        // The person confirms the change before it reaches the account (the conversation's
        // zone, so the prompt is marked on it).
        resposta = co_await mcp_relatorio_chat::executarRelatorioNoChat(
            servicos::mcp().anfitriao(), *relatorio, fuso, Zona{}.comConversa(conversa.id));
    } catch (...) {
        // The order is already in the conversation, so a failure becomes its answer instead of
        // leaving it without one.
        resposta = idioma::t(QStringLiteral("Não consegui atualizar o relatório. Tente novamente."));
    }

    // The catch above also swallows the exception of the check inside the try. Repeating the check
    // here stops the exchange before that reply is stored under another account.
    conferirConta(captura, geracao);
    // Read again because messages may have been stored while the order ran, and the answer's
    // instant is derived from this list.
    guardadas = co_await db.listMessages(conversa.id);
    conferirConta(captura, geracao);
    Message respostaDoRelatorio =
        mensagemDoRelatorio(conversa.id, QStringLiteral("assistant"), resposta, instanteDepoisDe(guardadas));
    respostaDoRelatorio.parentId = pedido.id;
    co_await db.upsertMessage(respostaDoRelatorio);
    conferirConta(captura, geracao);

    // The stored row, not the caller's copy: the provisional title was written meanwhile.
    if (auto linha = co_await db.getConversation(conversa.id)) conversa = *linha;
    conversa.updatedAt = app_state::nowMs();
    co_await db.upsertConversation(conversa);
    conferirConta(captura, geracao);

    // Only the time is changed on the open conversation, so its other in-memory fields stay as
    // they are.
    _anfitriao.mudarConversaAberta(conversa.id,
                                   [&](Conversation& aberta) { aberta.updatedAt = conversa.updatedAt; });
    _anfitriao.acrescentarMensagemAberta(respostaDoRelatorio);
    co_await arquivarLocalmente(conversa);
    co_await _anfitriao.recarregarLista();
    conferirConta(captura, geracao);
    Q_EMIT mudou();

    if (conversa.sincroniza && _anfitriao.provedorDaSincronia() && _anfitriao.conta()) {
        // The list was read before the answer was stored, so the answer is added by hand for the
        // mirror to carry both sides.
        guardadas.append(respostaDoRelatorio);
        _anfitriao.acompanharFinalizacao([this, conversa, guardadas, captura, geracao] {
            return _espelharRelatorioNoChat(conversa, guardadas, captura, geracao);
        });
    }
    co_return true;
}

// Runs after the exchange is stored locally, so a failure here costs only the mirroring and shows
// up as a sync error. Arguments are copies, since the coroutine that scheduled this may have
// ended.
QCoro::Task<> FilaDeEnvio::_espelharRelatorioNoChat(Conversation conversa, QList<Message> mensagens,
                                                    ContextoDaContaApi::Captura captura, qint64 geracao) {
    try {
        const auto perfil = _anfitriao.provedorDaSincronia();
        if (!perfil) throw ErroDeEstado(QStringLiteral("sem provedor de sincronia"));
        const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
        conferirConta(captura, geracao);
        const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);

        // A conversation with no remote copy goes under its local id. Otherwise the id comes from
        // the server's copy: local "a" with remote "r1", whose copy says "b", is sent as client_id
        // "b" and remote_id "r1".
        QString clientId = conversa.id;
        const QString remoto = conversa.remoteId.value_or(QString()).trimmed();
        if (!remoto.isEmpty()) {
            const ZuConversation copia = co_await cliente.get(remoto);
            conferirConta(captura, geracao);
            clientId = copia.clientId.trimmed();
            if (clientId.isEmpty()) throw json::ErroDeFormato("Conversa sem origem canônica.");
        }

        Json lista = Json::array();
        for (const Message& m : mensagens) {
            if (m.role != u"user" && m.role != u"assistant") continue;
            // The integer division drops the remainder of created_at: 1999 is sent as 1.
            lista.push_back({{"id", json::js(_anfitriao.idRemotoDaMensagem(conversa, m))},
                             {"role", json::js(m.role)},
                             {"content", json::js(m.text())},
                             {"created_at", m.createdAt / 1000}});
        }
        Json corpo = {{"client_id", json::js(clientId)}};
        if (conversa.remoteId) corpo["remote_id"] = json::js(*conversa.remoteId);
        corpo["title"] = json::js(conversa.title);
        corpo["model"] = json::js(conversa.model);
        corpo["messages"] = std::move(lista);

        const Json resposta = co_await cliente.garantirConversaDoPlano(corpo);
        conferirConta(captura, geracao);
        if (resposta.is_object() && resposta.contains("conversation_id") &&
            resposta["conversation_id"].is_string()) {
            const QString novoRemoto = json::qs(resposta["conversation_id"]);
            // The row is read again so that only the remote id changes on what is stored now; a
            // conversation deleted meanwhile is not written back.
            auto linha = co_await servicos::db().getConversation(conversa.id);
            conferirConta(captura, geracao);
            if (linha) {
                linha->remoteId = novoRemoto;
                co_await servicos::db().upsertConversation(*linha);
            }
            _anfitriao.mudarConversaAberta(conversa.id,
                                           [&](Conversation& aberta) { aberta.remoteId = novoRemoto; });
        }
    } catch (...) {
        // Compares directly instead of calling conferirConta, which would throw out of this
        // handler. After an account switch the failure is dropped, so the new account does not see
        // it.
        if (ContextoDaContaApi().atual(captura) && servicos::store().geracaoContaLocal() == geracao) {
            _anfitriao.definirErroDeSincronia(
                idioma::t(QStringLiteral("Não foi possível sincronizar agora")));
            Q_EMIT mudou();
        }
    }
}
