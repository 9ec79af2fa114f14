// What a person does to one message of a shared AI chat: react, pin, forward, delete for
// everybody, reply to it, and withdraw a prompt still waiting in the room's queue.

#include "core/base/erros.h"
#include "core/rede/transport_erro.h"
#include "data/db.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/chat_compartilhado_apoio.h"
#include "equipe/equipe_estado.h"
#include "sync/zu_sync.h"

#include <QPointer>

using namespace Qt::StringLiterals;
using namespace chat_compartilhado_apoio;

// Acts on messages through the ids in their author map: sid for a message the room holds, fid for
// a prompt in its queue. React, pin, forward and delete go through _agir, which edits nothing
// locally: it sends the request and then pulls the room with sincronizar. A chosen reply stays in
// memory in _respostasPendentes until it is cancelled or a prompt is posted with it. Withdrawing a
// prompt takes its own path and deletes the local row once the queue request is settled.
std::optional<Json> ChatCompartilhado::estadoDe(const QString& conversaId) const {
    const std::optional<QString> sala = salaDe(conversaId);
    return sala ? estadoDeSala(*sala) : std::nullopt;
}

// Without a room state, or when the list is not an array, the result is empty, so _agir refuses an
// action that names a required resource.
QStringList ChatCompartilhado::recursosDe(const QString& conversaId) const {
    QStringList r;
    const std::optional<Json> estado = estadoDe(conversaId);
    const Json* lista = estado ? json::campo(*estado, "recursos_mensagens") : nullptr;
    if (lista && lista->is_array())
        for (const Json& x : *lista)
            if (x.is_string()) r << json::formaDeTexto(x);
    return r;
}

// An unsynced message or an unavailable resource throws, while a signed-out account ends the task
// quietly with no request sent.
QCoro::Task<> ChatCompartilhado::_agir(Message mensagem, QString sufixo, Json corpo, QByteArray metodo,
                                       QString exigida) {
    const std::optional<QString> sala = salaDe(mensagem.conversationId);
    const QString sid = textoDe(autorDe(mensagem), "sid");
    if (!sala || sid.isEmpty()) throw ErroDeEstado(u"message_not_synced"_s);
    if (!exigida.isEmpty() && !recursosDe(mensagem.conversationId).contains(exigida))
        throw ErroDeEstado(u"message_action_unavailable"_s);
    const ContaDaSala conta(_store);
    if (!conta.assinada()) co_return;
    const QPointer<ChatCompartilhado> eu = this;
    auto pedido =
        EquipeApi::pedir(metodo, u"/mensagem/"_s + ZuSync::segmento(sid) + sufixo, std::move(corpo));
    co_await std::move(pedido);
    // The engine may be gone or the account switched while the request was out, and the pull must
    // not run under another account.
    if (!eu || !conta.mesma()) co_return;
    auto puxando = sincronizar(*sala);
    co_await std::move(puxando);
}

QCoro::Task<> ChatCompartilhado::reagir(Message mensagem, QString emoji) {
    return _agir(std::move(mensagem), u"/reacao"_s, Json{{"emoji", json::utf8(emoji)}});
}

QCoro::Task<> ChatCompartilhado::fixar(Message mensagem) {
    // Read before mensagem is moved into the call below. The action toggles: a message marked
    // fixada sends false, one without the flag sends true.
    const bool fixada = verdadeiro(autorDe(mensagem), "fixada");
    return _agir(std::move(mensagem), u"/fixar"_s, Json{{"fixada", !fixada}}, "POST", u"fixar"_s);
}

QCoro::Task<> ChatCompartilhado::encaminhar(Message mensagem, QString sala, QString cid) {
    return _agir(std::move(mensagem), u"/encaminhar"_s,
                 Json{{"destino", json::utf8(sala)}, {"cid", json::utf8(cid)}}, "POST", u"encaminhar"_s);
}

QCoro::Task<> ChatCompartilhado::apagarParaTodos(Message mensagem) {
    // A message without a sid passes this check so that _agir reports message_not_synced instead
    // of message_forbidden.
    if (!textoDe(autorDe(mensagem), "sid").isEmpty() && !podeApagar(mensagem))
        throw ErroDeEstado(u"message_forbidden"_s);
    co_await _agir(std::move(mensagem), QString(), Json::object(), "DELETE");
}

bool ChatCompartilhado::podeApagar(const Message& mensagem) const {
    const QString conta = _chaveDaConta();
    const Json autor = autorDe(mensagem);
    if (conta.isEmpty() || textoDe(autor, "sid").isEmpty()) return false;
    // People may delete their own prompts whatever their role; other messages, AI answers
    // included, need the role read below.
    if (mensagem.role == u"user" && textoDe(autor, "id") == conta) return true;
    const std::optional<Json> estado = estadoDe(mensagem.conversationId);
    const Json* mapa = estado ? json::campo(*estado, "sala") : nullptr;
    QString papel = mapa ? textoDe(*mapa, "meu_papel_equipe") : QString();
    // The team role wins and the room role fills in when it is empty: meu_papel_equipe "membro"
    // with meu_papel "dono" gives false.
    if (papel.isEmpty() && mapa) papel = textoDe(*mapa, "meu_papel");
    return papel == u"dono" || papel == u"admin";
}

void ChatCompartilhado::responderAMensagem(const Message& mensagem) {
    const QString sid = textoDe(autorDe(mensagem), "sid");
    const QString conta = _chaveDaConta();
    if (sid.isEmpty() || conta.isEmpty() || !salaDe(mensagem.conversationId)) return;
    // One reply per conversation, so a later choice replaces the earlier one. The account is kept
    // beside it because respostaPendente hides it from any other account.
    _respostasPendentes.insert(mensagem.conversationId, {conta, sid});
    Q_EMIT mudou();
}

QString ChatCompartilhado::respostaPendente(const QString& conversaId) const {
    const auto it = _respostasPendentes.constFind(conversaId);
    if (it == _respostasPendentes.constEnd() || it->first != _chaveDaConta()) return {};
    return it->second;
}

void ChatCompartilhado::cancelarResposta(const QString& conversaId) {
    if (_respostasPendentes.remove(conversaId) > 0) Q_EMIT mudou();
}

QCoro::Task<bool> ChatCompartilhado::cancelarPedido(Message mensagem) {
    const QString fid = textoDe(autorDe(mensagem), "fid");
    const ContaDaSala conta(_store);
    const QPointer<ChatCompartilhado> eu = this;
    // A prompt that never got a fid has no queue entry to withdraw, so it just loses its local
    // row.
    if (!fid.isEmpty()) {
        try {
            auto pedido = EquipeApi::pedir("DELETE", u"/fila/"_s + ZuSync::segmento(fid));
            co_await std::move(pedido);
        } catch (const LlmException& e) {
            // Already gone from the queue: withdrawn all the same.
            if (e.status != 404) co_return false;
        } catch (...) {
            co_return false;
        }
        if (!eu || !conta.mesma()) co_return false;
    }
    _posicoesNaFila.remove(fid);
    co_await _db().excluirMensagem(mensagem.id);
    // The row is already deleted, so the result is true even when the account changed meanwhile;
    // what is skipped is the refresh.
    if (!eu || !conta.mesma()) co_return true;
    if (_anfitriao) co_await _anfitriao->recarregarConversaExterna(mensagem.conversationId);
    if (eu) Q_EMIT eu->mudou();
    co_return true;
}
