// The message actions of the chat (edit and resend, regenerate, delete, correct a text
// block of an answer). Editing and
// regenerating never rewrite history: what followed is deleted and the prompt is sent or
// answered again, so every rule of sending applies to them too.

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/escuta.h"
#include "core/base/depuracao.h"
#include "core/conversas/modo_codigo.h"
#include "core/registros/ids.h"
#include "core/texto/bloco_texto_editavel.h"
#include "core/texto/idioma.h"
#include "data/db.h"

namespace {

// The parts kept when a prompt is sent again: never its text, and in a shared chat never
// its author either (the room marks the new one).
QList<ContentPart> partesMantidas(const QList<ContentPart>& partes, bool semAutor) {
    QList<ContentPart> ficam;
    for (const ContentPart& p : partes)
        if (p.type() != u"text" && !(semAutor && p.type() == u"autor")) ficam << p;
    return ficam;
}

bool naFila(const Message& m) {
    return m.status == QLatin1String(models::statusNaFila);
}

// No shared-chat service runs on this desktop yet, so this member has no id.
QString idDoMembroCompartilhado() {
    return {};
}

} // namespace

QCoro::Task<> ConversaAberta::editarEReenviar(Message mensagem, QString novoTexto) {
    const QList<ContentPart> mantidas = partesMantidas(mensagem.parts, false);
    if (_anfitriao.filaCompartilhadaVinculada(mensagem.conversationId)) {
        // The shared queue takes the prompt as it is; nothing here is deleted.
        const auto lida = co_await servicos::db().getConversation(mensagem.conversationId);
        if (lida) co_await _anfitriao.enviarEm(lida->id, novoTexto, mantidas);
        co_return;
    }
    if (!_atual || _anfitriao.streaming() || !_anfitriao.filaVazia(_atual->id)) co_return;
    const Conversation conversa = *_atual;
    if (_anfitriao.ehCompartilhada(conversa.id)) {
        co_await _anfitriao.enviar(novoTexto, partesMantidas(mensagem.parts, true));
        co_return;
    }
    // A send that will be refused must not cost the history: nothing is deleted then, and
    // the send still runs so its refusal reaches the person as it would from the composer.
    if (const auto recusa = _anfitriao.envioRecusadoEm(conversa, novoTexto)) {
        depuracao::escrever(u"[edicao] reenvio recusado (%1); historico mantido"_qs.arg(*recusa));
        co_await _anfitriao.enviar(novoTexto, mantidas);
        co_return;
    }
    co_await servicos::db().deleteFrom(conversa.id, mensagem.createdAt);
    if (ehAberta(conversa.id))
        mudarMensagens([&](QList<Message>& lista) {
            lista.removeIf([&](const Message& m) { return m.createdAt >= mensagem.createdAt; });
        });
    else
        Q_EMIT mudou();
    co_await _anfitriao.enviar(novoTexto, mantidas);
}

QCoro::Task<> ConversaAberta::regenerar(QString respostaId) {
    if (!_atual || _anfitriao.streaming() || !_anfitriao.filaVazia(_atual->id)) co_return;
    const Conversation conversa = *_atual;
    if (_anfitriao.filaCompartilhadaVinculada(conversa.id)) {
        for (qsizetype i = _mensagens.size() - 1; i >= 0; --i) {
            const Message m = _mensagens[i];
            if (m.role != u"user" || naFila(m)) continue;
            co_await _anfitriao.enviar(m.text(), partesMantidas(m.parts, false));
            co_return;
        }
        co_return;
    }
    if (_anfitriao.ehCompartilhada(conversa.id)) {
        const QString eu = idDoMembroCompartilhado();
        for (qsizetype i = _mensagens.size() - 1; i >= 0; --i) {
            const Message m = _mensagens[i];
            if (m.role != u"user" || naFila(m)) continue;
            const auto autor = m.autor();
            if (autor && autor->texto("id") != eu) continue;
            co_await _anfitriao.enviar(m.text(), partesMantidas(m.parts, true));
            co_return;
        }
        co_return;
    }
    QList<Message> guardadas = co_await servicos::db().listMessages(conversa.id);
    if (!respostaId.isEmpty()) {
        qsizetype k = 0;
        while (k < guardadas.size() && guardadas[k].id != respostaId)
            ++k;
        if (k == guardadas.size() || guardadas[k].role != u"assistant") co_return;
        // The answers it continues go with it, and so does everything after it.
        while (k > 0 && guardadas[k - 1].role == u"assistant")
            --k;
        bool comPedido = false;
        for (qsizetype i = 0; i < k && !comPedido; ++i)
            comPedido = guardadas[i].role == u"user" && !naFila(guardadas[i]);
        if (!comPedido) co_return;
        while (guardadas.size() > k) {
            co_await servicos::db().excluirMensagem(guardadas.last().id);
            guardadas.removeLast();
        }
    }
    // Several trailing answers (an answer continued by another) go together.
    while (!guardadas.isEmpty() && guardadas.last().role == u"assistant") {
        co_await servicos::db().excluirMensagem(guardadas.last().id);
        guardadas.removeLast();
    }
    if (guardadas.isEmpty()) co_return;
    if (ehAberta(conversa.id))
        mudarMensagens(guardadas);
    else
        Q_EMIT mudou();
    for (qsizetype i = guardadas.size() - 1; i >= 0; --i) {
        if (guardadas[i].role != u"user" || naFila(guardadas[i])) continue;
        co_await _anfitriao.responderDeNovo(conversa, guardadas[i]);
        co_return;
    }
}

QCoro::Task<> ConversaAberta::excluirMensagem(QString id) {
    co_await servicos::db().excluirMensagem(id);
    mudarMensagens(
        [&](QList<Message>& lista) { lista.removeIf([&](const Message& m) { return m.id == id; }); });
}

QCoro::Task<bool> ConversaAberta::editarBlocoDeTextoDaMensagem(QString antigo, QString conversaId,
                                                               QString mensagemId, QString novo, int indice) {
    if (novo == antigo) co_return true;
    if (const auto viva = _anfitriao.mensagemViva(conversaId); viva && viva->id == mensagemId)
        co_return false;
    const bool aberta = ehAberta(conversaId);
    // Read apart from the conditional: a co_await inside ?: loses its temporary here.
    QList<Message> lista;
    if (aberta)
        lista = _mensagens;
    else
        lista = co_await servicos::db().listMessages(conversaId);
    std::optional<Message> achada;
    for (const Message& m : lista)
        if (m.id == mensagemId) {
            achada = m;
            break;
        }
    if (!achada || achada->role != u"assistant" || achada->status == u"streaming") co_return false;
    const auto texto =
        bloco_texto_editavel::substituirBlocoDeTextoEditavel(antigo, achada->text(), novo, indice);
    if (!texto) co_return false;
    Message m = *achada;
    m.parts = app_state::combinarTextoEMidias(*texto, m.parts);
    m.updatedAt = app_state::nowMs();
    m.syncState = QStringLiteral("local");
    co_await servicos::db().upsertMessage(m);
    std::optional<Conversation> conversa;
    if (ehAberta(conversaId))
        conversa = _atual;
    else
        conversa = co_await servicos::db().getConversation(conversaId);
    if (conversa) co_await _anfitriao.arquivarLocalmente(*conversa);
    if (!substituirMensagem(m)) Q_EMIT mudou();
    co_return true;
}
