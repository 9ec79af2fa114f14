// Writes of the messaging store. Every metadata write reads the current record, changes fields
// and stores it inside one transaction (_mudarConversa), which also merges what other writers own
// (the draft, the follow flag, the visitor profile): no write comes between the read and the
// write, so none is undone by a stale record (a customer's unread count, the reply window). A
// website-chat conversation deleted on the server stays deleted.

#include "mensagens/banco/banco_mensagens.h"

#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "mensagens/origem_mensagens.h"

#include <QRegularExpression>
#include <cmath>

using namespace Qt::StringLiterals;
using db_desktop::Linhas;
using db_desktop::parametros;
using registros_mensagens::truncado;
using registros_mensagens::verdade;

namespace {

// An empty function means the caller asked for no check. A check that throws ends the operation at
// that point, and inside a transaction also undoes what was written so far.
void conferirSe(const BancoMensagens::Conferir& conferir) {
    if (conferir) conferir();
}

ErroDeEstadoMensagens naoSalvou() {
    return ErroDeEstadoMensagens(idioma::t(u"Não foi possível salvar"_s));
}

// Orders the delivery steps so that a late report cannot move a message back. The values sending,
// uncertain and failed share 0 with unknown text, so the choice between those needs its own rules
// in _atualizarEstadoEnvioChatwoot.
int rank(const QString& status) {
    if (status == u"sent") return 1;
    if (status == u"delivered") return 2;
    if (status == u"read") return 3;
    return 0;
}

bool statusAceito(const QString& s) {
    return s == u"sending" || s == u"uncertain" || s == u"failed" || s == u"sent" || s == u"delivered" ||
           s == u"read";
}

// OR IGNORE turns a repeated account and id into zero changed rows instead of an error;
// _gravarMensagem reads that count to know whether the message is new.
const QString kInserirMensagem = QStringLiteral(
    "INSERT OR IGNORE INTO mensagens (conta_id, conversa_id, id, ts, minha, interna, status, dados_c) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");

// The order of the values must follow the column list of kInserirMensagem, since they are bound by
// position. The column minha means sent by the team, not by the current user.
db_desktop::Parametros parametrosDaMensagem(const MensagemMsg& m, const QString& dados) {
    return db_desktop::Parametros{QVariant(m.conta_id),
                                  QVariant(m.conversa_id),
                                  QVariant(m.id),
                                  QVariant(m.ts),
                                  QVariant(qint64(m.enviadaPelaEquipe() ? 1 : 0)),
                                  QVariant(qint64(m.interna ? 1 : 0)),
                                  QVariant(m.status),
                                  QVariant(dados)};
}

// Puts "perfil_visitante" where the metadata's key order has it: before "sugestao_ia".
void definirPerfil(Json& meta, const Json& perfil) {
    // The suggestion is taken out and added back last, because a newly assigned key goes to the
    // end. With keys nome and sugestao_ia the result is nome, perfil_visitante, sugestao_ia. A
    // perfil_visitante already present keeps its place and only changes value.
    std::optional<Json> sugestao;
    if (meta.contains("sugestao_ia")) {
        sugestao = meta["sugestao_ia"];
        meta.erase("sugestao_ia");
    }
    meta["perfil_visitante"] = perfil;
    if (sugestao) meta["sugestao_ia"] = *sugestao;
}

} // namespace

// Both parts must match: the account must be site:cw.2.3, site:cw.2.6 or site:cw.2.7, and the id
// must be cw-op: followed by a lower-case version 4 UUID. The account site:cw.2.4, or an id with
// upper-case digits, is treated as an ordinary message.
bool BancoMensagens::ehEnvioChatwoot(const QString& contaId, const QString& id) {
    static const QRegularExpression conta(QStringLiteral("^site:cw\\.2\\.(3|6|7)$"));
    static const QRegularExpression op(
        QStringLiteral("^cw-op:[a-f0-9]{8}-[a-f0-9]{4}-4[a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}$"));
    return conta.match(contaId).hasMatch() && op.match(id).hasMatch();
}

// Gives the plain columns only. The column meta_c is left out on purpose: each caller must add the
// sealed metadata before inserting, or the replaced row would lose it.
Linha BancoMensagens::_linhaDaConversa(const ConversaMsg& c) const {
    return Linha{{u"conta_id"_s, c.conta_id},
                 {u"conversa_id"_s, c.conversa_id},
                 {u"ultimo_em"_s, c.ultimo_em},
                 {u"nao_lidas"_s, c.nao_lidas},
                 {u"ultima_entrada_em"_s, c.ultima_entrada_em},
                 {u"ultima_entrada_id"_s, c.ultima_entrada_id}};
}

// Prepares metadata for a write that replaces the whole row, keeping what other writers put there.
// It must read through the caller's transaction: a read outside it could miss a draft or a follow
// flag saved just before.
QCoro::Task<QString> BancoMensagens::_metaComPerfil(db_desktop::Operacoes& ops, QString contaId,
                                                    QString conversaId, Json meta) {
    if (!meta.is_object()) meta = Json::object();
    const Linhas guardada =
        co_await ops.consultar(u"SELECT meta_c FROM conversas WHERE conta_id = ? AND conversa_id = ?"_s,
                               parametros(contaId, conversaId));
    std::optional<PerfilVisitanteSite> perfilGuardado;
    if (!guardada.isEmpty()) {
        // Metadata that does not open counts as empty: what it held cannot be read by anyone,
        // and refusing would block every later write to the conversation.
        const Json antes = _objetoSelado(guardada.first().valor(u"meta_c"));
        const Json* r = json::campo(antes, "rascunho");
        // The stored draft wins over the one in the record, so changing rascunho on a ConversaMsg
        // has no effect once the row exists; _guardarRascunho is the way to change it.
        meta["rascunho"] = r ? *r : Json("");
        // The flag is the OR of both sides: stored true and incoming false gives true. No write
        // passing through here can therefore stop following a conversation.
        const bool seguida = (meta.contains("acompanhada") && meta["acompanhada"].is_boolean() &&
                              meta["acompanhada"].get<bool>()) ||
                             (json::campo(antes, "acompanhada") && antes["acompanhada"].is_boolean() &&
                              antes["acompanhada"].get<bool>());
        meta["acompanhada"] = seguida;
        if (const Json* p = json::campo(antes, "perfil_visitante"))
            perfilGuardado = PerfilVisitanteSite::doCache(*p);
    }
    std::optional<PerfilVisitanteSite> novo;
    if (const Json* p = json::campo(meta, "perfil_visitante")) novo = PerfilVisitanteSite::doCache(*p);
    // The stored profile and the incoming one are merged rather than replaced. When a profile
    // results, its name also overwrites nome_perfil, even one the caller has just set.
    if (const auto perfil = PerfilVisitanteSite::mesclar(perfilGuardado, novo)) {
        definirPerfil(meta, perfil->toJson());
        meta["nome_perfil"] = json::js(perfil->nome);
    }
    co_return selaParaTeste(json::texto(meta));
}

// Runs a read, change and write cycle as one transaction. The record is read inside it, so `mudar`
// sees current values, and the row is replaced with the merged metadata. Callers are not told
// whether anything was written: a deleted website chat, a missing row without `criar`, and a
// `mudar` that answers false all end quietly.
QCoro::Task<> BancoMensagens::_mudarConversa(QString contaId, QString conversaId, Mudanca mudar,
                                             Conferir conferir, bool criar) {
    conferirSe(conferir);
    // Capturing by reference is sound because the parameters live in this coroutine's frame, which
    // stays alive until the awaited transaction ends.
    std::function<QCoro::Task<>(db_desktop::Transacao&)> passo =
        [&](db_desktop::Transacao& t) -> QCoro::Task<> {
        if (co_await _siteExcluida(t, contaId, conversaId)) co_return;
        std::optional<ConversaMsg> guardada = co_await _conversa(t, contaId, conversaId);
        if (!guardada && !criar) co_return;
        ConversaMsg c = guardada ? std::move(*guardada) : ConversaMsg::nova(contaId, conversaId);
        conferirSe(conferir);
        // The change is made on a copy, so refusing here leaves the stored row untouched.
        if (!mudar(c)) co_return;
        Linha linha = _linhaDaConversa(c);
        linha.definir(u"meta_c"_s, co_await _metaComPerfil(t, c.conta_id, c.conversa_id, c.metaJson()));
        conferirSe(conferir);
        co_await t.inserir(u"conversas"_s, linha, db_desktop::Conflito::Substituir);
    };
    co_await _db.transacao(std::move(passo));
}

QCoro::Task<> BancoMensagens::gravarConversaParaTeste(ConversaMsg c, Conferir conferir) {
    co_await gravarConversasParaTeste({std::move(c)}, std::move(conferir));
}

// Stores the given records over the rows without reading the counters first, so unread counts and
// times are replaced by the caller's; the draft, follow flag and profile are still merged. Deleted
// website chats are skipped one by one, while an error or a failed check undoes the whole batch.
QCoro::Task<> BancoMensagens::gravarConversasParaTeste(QList<ConversaMsg> conversas, Conferir conferir) {
    struct Pronta {
        // Points into the `conversas` list, which must not be changed or destroyed before the
        // transaction ends.
        const ConversaMsg* c;
        Linha linha;
        Json meta;
    };
    QList<Pronta> prontas;
    prontas.reserve(conversas.size());
    for (const ConversaMsg& c : std::as_const(conversas))
        prontas.append(Pronta{&c, _linhaDaConversa(c), c.metaJson()});
    conferirSe(conferir);
    std::function<QCoro::Task<>(db_desktop::Transacao&)> passo =
        [this, &prontas, &conferir](db_desktop::Transacao& t) -> QCoro::Task<> {
        for (Pronta& p : prontas) {
            const ConversaMsg& c = *p.c;
            if (co_await _siteExcluida(t, c.conta_id, c.conversa_id)) continue;
            p.linha.definir(u"meta_c"_s, co_await _metaComPerfil(t, c.conta_id, c.conversa_id, p.meta));
            conferirSe(conferir);
            co_await t.inserir(u"conversas"_s, p.linha, db_desktop::Conflito::Substituir);
        }
    };
    co_await _db.transacao(std::move(passo));
}

// Stores a message once and updates its conversation with it. The answer is true only when this
// call inserted the row; a missing id, a deleted website chat and a message already known all give
// false. For a known message only the status and error can change, whatever else the new copy
// holds.
QCoro::Task<bool> BancoMensagens::_gravarMensagem(MensagemMsg m, QString eu, Conferir conferir,
                                                  bool contarNaoLida, QString nomePerfil) {
    // `m` is this call's own copy: later changes by the caller never reach the store.
    conferirSe(conferir);
    if (m.id.isEmpty() || m.conversa_id.isEmpty()) co_return false;
    if (co_await siteExcluida(m.conta_id, m.conversa_id)) co_return false;
    // This lookup runs before the transaction, so another writer can still store the same message
    // afterwards; the ignored insert further down covers that case.
    const auto guardada = co_await mensagem(m.conta_id, m.id);
    conferirSe(conferir);
    if (guardada) {
        const bool chatwoot = ehEnvioChatwoot(m.conta_id, m.id);
        // A bridge send's status goes through its own rules; an empty one says nothing.
        if (!m.status.isEmpty() && (guardada->status != u"read" || chatwoot))
            co_await atualizarStatus(m.conta_id, m.id, m.status, m.erro, conferir);
        co_return false;
    }
    // The message is sealed before the transaction opens, so the connection is not held during
    // that work.
    const QString dados = selaParaTeste(json::texto(m.dadosJson()));
    conferirSe(conferir);
    const QString autor = m.autorEfetivo();
    const bool daEquipe = m.enviadaPelaEquipe();
    bool nova = false;
    // The message and what it changes in its conversation go in together, from the row as it
    // stands inside the transaction (another writer's unread count or window is never lost).
    std::function<QCoro::Task<>(db_desktop::Transacao&)> passo =
        [&](db_desktop::Transacao& t) -> QCoro::Task<> {
        // The chat may have been deleted since the first check, so the question is asked again
        // where no other write can come between.
        if (co_await _siteExcluida(t, m.conta_id, m.conversa_id)) co_return;
        conferirSe(conferir);
        // Stored meanwhile by another writer: it counted once already.
        if (co_await t.alterar(kInserirMensagem, parametrosDaMensagem(m, dados)) == 0) co_return;
        ConversaMsg c = co_await _conversaOuNova(t, m.conta_id, m.conversa_id);
        conferirSe(conferir);
        if (!nomePerfil.isEmpty()) c.nome_perfil = nomePerfil;
        // A visible message the current user wrote in person makes the conversation followed; an
        // internal note, or a reply by a colleague, does not.
        if (autor == u"humano" && !m.interna && !eu.isEmpty() && m.por_id == eu) c.acompanhada = true;
        // A website note may name the page the visitor came from. Only the first host found is
        // kept, so a later note does not replace the origin.
        if (m.interna && m.conta_id.startsWith(u"site:") && m.por_id == u"site") {
            const QString host = origem_mensagens::hostDaNotaDoSite(m.texto);
            if (!host.isEmpty() && c.origem_site.isEmpty()) c.origem_site = host;
        }
        // Messages can arrive out of order, so only one at least as recent becomes the preview.
        // With ultimo_em at 100, a message of second 100 replaces the preview and one of second 99
        // does not. Internal notes never reach the preview.
        if (!m.interna && m.ts >= c.ultimo_em) {
            c.ultimo_em = m.ts;
            c.previa = m.previa();
            c.previa_minha = daEquipe;
            c.previa_autor = autor;
            c.previa_por_id = m.por_id;
            c.previa_por_nome = m.por_nome;
        } else if (c.ultimo_em == 0) {
            // A conversation that begins with an internal note takes its time but no preview, so
            // it has a place in time order.
            c.ultimo_em = m.ts;
        }
        if (daEquipe || m.interna) {
            // The current user's own message clears the unread count, while a colleague's leaves
            // it as it was.
            if (daEquipe && !eu.isEmpty() && m.por_id == eu) c.nao_lidas = 0;
        } else {
            // The last entry only moves forward. If it stands at second 200, an older message of
            // second 150 leaves time and id alone, yet may still count as unread below.
            if (m.ts >= c.ultima_entrada_em) {
                c.ultima_entrada_em = m.ts;
                c.ultima_entrada_id = m.id;
            }
            // Only messages that came in live count as unread: from the webhook, or from the site
            // on a website account. With nao_lidas at 2 such a message makes it 3; other origins,
            // hidden content, or contarNaoLida set to false leave it at 2.
            const bool entrada =
                m.origem == u"webhook" || (m.conta_id.startsWith(u"site:") && m.origem == u"site");
            if (contarNaoLida && entrada && !m.conteudoOcultado()) c.nao_lidas += 1;
        }
        // A visible answer from the team makes the stored suggestion out of date; a note leaves it
        // in place.
        if (daEquipe && !m.interna) c.sugestao_ia.reset();
        Linha linha = _linhaDaConversa(c);
        linha.definir(u"meta_c"_s, co_await _metaComPerfil(t, c.conta_id, c.conversa_id, c.metaJson()));
        conferirSe(conferir);
        co_await t.inserir(u"conversas"_s, linha, db_desktop::Conflito::Substituir);
        // Set only after both writes, so each early return above leaves the answer false. If the
        // commit fails, the exception leaves the method before the value is used.
        nova = true;
    };
    co_await _db.transacao(std::move(passo));
    co_return nova;
}

// Applies a partial event: fields it lacks keep their stored value. Without an account or
// conversation it is ignored, and a conversation that has no row yet is created.
QCoro::Task<> BancoMensagens::atualizarEstado(Json e) {
    const QString contaId = registros_mensagens::textoDe(e, "conta");
    const QString conversaId = registros_mensagens::textoDe(e, "conversa");
    if (contaId.isEmpty() || conversaId.isEmpty()) co_return;
    const Mudanca mudar = [&e](ConversaMsg& c) {
        if (const Json* v = json::campo(e, "estado")) c.estado = json::formaDeTexto(*v);
        if (const Json* v = json::campo(e, "departamento")) c.departamento = json::formaDeTexto(*v);
        if (const Json* v = json::campo(e, "nome")) c.nome_perfil = json::formaDeTexto(*v);
        if (const Json* v = json::campo(e, "foto")) c.foto = json::formaDeTexto(*v);
        if (const Json* v = json::campo(e, "origem_site")) {
            const QString host = origem_mensagens::hostDaOrigem(json::formaDeTexto(*v));
            // An origin from which no host can be read does not erase the known one.
            if (!host.isEmpty()) c.origem_site = host;
        }
        if (const Json* v = json::campo(e, "etiquetas"); v && v->is_array()) {
            // The labels are replaced as a whole, so an empty list in the event removes them all.
            c.etiquetas.clear();
            for (const Json& item : *v)
                c.etiquetas << json::formaDeTexto(item);
        }
        // When the key is present, anything other than the boolean true clears the mark, null
        // included.
        if (e.contains("spam")) c.spam = e["spam"].is_boolean() && e["spam"].get<bool>();
        // A conversation marked as spam or concluded has nothing left to answer, so its unread
        // count goes to zero with the same write.
        if (c.spam || c.concluida()) c.nao_lidas = 0;
        return true;
    };
    co_await _mudarConversa(contaId, conversaId, mudar, {});
}

// Applies a website chat's state by revision. Other accounts, a missing conversation and a
// revision of zero or less are ignored before anything is read. The whole event is kept sealed
// beside its revision.
QCoro::Task<> BancoMensagens::aplicarEstadoSite(Json e) {
    const QString contaId = registros_mensagens::textoDe(e, "conta");
    const QString conversaId = registros_mensagens::textoDe(e, "conversa");
    const qint64 revisao = truncado(e, "revisao");
    if (!contaId.startsWith(u"site:") || conversaId.isEmpty() || revisao <= 0) co_return;
    const QString selado = selaParaTeste(json::texto(e));
    const bool excluida = e.contains("excluida") && e["excluida"].is_boolean() && e["excluida"].get<bool>();
    const Json* naoLidas = json::campo(e, "nao_lidas");
    // A missing or non-numeric count stays apart from zero: zero clears the unread messages, while
    // no count leaves them as they are.
    const std::optional<qint64> contagem =
        naoLidas && naoLidas->is_number() ? std::optional<qint64>(truncado(e, "nao_lidas")) : std::nullopt;
    std::function<QCoro::Task<>(db_desktop::Transacao&)> passo =
        [&](db_desktop::Transacao& t) -> QCoro::Task<> {
        const Linhas atual = co_await t.consultar(
            u"SELECT revisao, excluida FROM estados_site WHERE conta_id = ? AND conversa_id = ?"_s,
            parametros(contaId, conversaId));
        // Only a higher revision is applied: with 5 stored, 4 and 5 are dropped and 6 is used.
        // After a deletion no revision is accepted, so a late event cannot bring the chat back.
        if (!atual.isEmpty() && (atual.first().valor(u"revisao").toLongLong() >= revisao ||
                                 atual.first().valor(u"excluida").toLongLong() == 1))
            co_return;
        const Linha estado{{u"conta_id"_s, contaId},
                           {u"conversa_id"_s, conversaId},
                           {u"revisao"_s, revisao},
                           {u"excluida"_s, qint64(excluida ? 1 : 0)},
                           {u"dados_c"_s, selado}};
        // The state row is written even for a deletion and outlives the messages and the
        // conversation, because it is what records that the chat is gone.
        co_await t.inserir(u"estados_site"_s, estado, db_desktop::Conflito::Substituir);
        if (excluida) {
            co_await t.apagar(u"mensagens"_s, u"conta_id=? AND conversa_id=?"_s,
                              parametros(contaId, conversaId));
            co_await t.apagar(u"conversas"_s, u"conta_id=? AND conversa_id=?"_s,
                              parametros(contaId, conversaId));
        } else if (contagem) {
            // Only an existing conversation gets the count; the update matches no row otherwise,
            // and the event creates none.
            co_await t.alterar(u"UPDATE conversas SET nao_lidas = ? WHERE conta_id = ? AND conversa_id = ?"_s,
                               parametros(*contagem, contaId, conversaId));
        }
    };
    co_await _db.transacao(std::move(passo));
}

// Bridge sends follow their own stricter rules and are passed on. For the rest, a message the
// store does not hold is ignored.
QCoro::Task<> BancoMensagens::_atualizarStatus(QString contaId, QString id, QString status, QString erro,
                                               Conferir conferir) {
    if (ehEnvioChatwoot(contaId, id)) {
        co_await atualizarEstadoEnvioChatwoot(contaId, id, status, erro, conferir);
        co_return;
    }
    conferirSe(conferir);
    auto m = co_await mensagem(contaId, id);
    conferirSe(conferir);
    if (!m) co_return;
    // A message already read changes only to failed; repeated or late delivery reports stop here.
    if (m->status == u"read" && status != u"failed") co_return;
    m->status = status;
    // An empty error keeps the one stored earlier instead of clearing it.
    if (!erro.isEmpty()) m->erro = erro;
    const QString dados = selaParaTeste(json::texto(m->dadosJson()));
    conferirSe(conferir);
    co_await _db.alterar(u"UPDATE mensagens SET status = ?, dados_c = ? WHERE conta_id = ? AND id = ?"_s,
                         parametros(status, dados, contaId, id));
}

// Changes the status of a bridge send without a transaction: it reads the row, works out the
// result and writes only if the row is still the one read. It returns the stored message, or none
// when there is no such row, and throws for a foreign id, an unknown status or when the attempts
// run out.
QCoro::Task<std::optional<MensagemMsg>>
BancoMensagens::_atualizarEstadoEnvioChatwoot(QString contaId, QString id, QString status, QString erro,
                                              Conferir conferir) {
    if (!ehEnvioChatwoot(contaId, id) || !statusAceito(status)) throw naoSalvou();
    for (int tentativa = 0; tentativa < kTentativasDeStatus; ++tentativa) {
        conferirSe(conferir);
        const Linhas l = co_await _db.consultar(
            u"SELECT * FROM mensagens WHERE conta_id = ? AND id = ? LIMIT 1"_s, parametros(contaId, id));
        conferirSe(conferir);
        if (l.isEmpty()) co_return std::nullopt;
        // The status and sealed data are kept exactly as read, since the update compares against
        // them.
        const QString statusLido = l.first().formaDeTexto(u"status");
        const QString dadosLidos = l.first().formaDeTexto(u"dados_c");
        MensagemMsg m = _mensagemDe(l.first());
        conferirSe(conferir);
        const QString antigo = m.status;
        // A report is set aside when it would go backwards: sent after read (1 against 3), sending
        // or uncertain after failed, sending after uncertain. Failed followed by sent is accepted,
        // since the send did go through, and uncertain followed by failed is accepted too.
        const bool manter = rank(status) < rank(antigo) ||
                            (antigo == u"failed" && (status == u"sending" || status == u"uncertain")) ||
                            (antigo == u"uncertain" && status == u"sending");
        if (!manter) m.status = status;
        // A message that went out carries no error. Otherwise the error follows the status:
        // replaced when the new status is taken, kept when the old one stays.
        if (m.status == u"sent" || m.status == u"delivered" || m.status == u"read")
            m.erro.clear();
        else if (!manter)
            m.erro = erro;
        const QString dados = selaParaTeste(json::texto(m.dadosJson()));
        conferirSe(conferir);
        // The WHERE clause repeats the values read, so a write made in between by someone else
        // changes zero rows here, and the loop starts again from the new row instead of
        // overwriting it.
        const int mudou = co_await _db.alterar(
            u"UPDATE mensagens SET status = ?, dados_c = ? WHERE conta_id = ? AND id = ? AND status = ? AND dados_c = ?"_s,
            parametros(m.status, dados, contaId, id, statusLido, dadosLidos));
        conferirSe(conferir);
        // The row counts as changed when it matched, even if the status stayed the same, so a
        // set-aside report also ends here with the current message.
        if (mudou == 1) co_return m;
    }
    throw naoSalvou();
}

// Keeps two separate reactions, one from our side and one from the contact, and `minha` picks
// which is replaced. An empty emoji clears it, and a message that is not stored is ignored. The
// conversation row is not touched.
QCoro::Task<> BancoMensagens::_reagir(QString contaId, QString id, QString emoji, bool minha,
                                      Conferir conferir) {
    conferirSe(conferir);
    auto m = co_await mensagem(contaId, id);
    conferirSe(conferir);
    if (!m) co_return;
    (minha ? m->minha_reacao : m->reacao) = emoji;
    const QString dados = selaParaTeste(json::texto(m->dadosJson()));
    conferirSe(conferir);
    co_await _db.alterar(u"UPDATE mensagens SET dados_c = ? WHERE conta_id = ? AND id = ?"_s,
                         parametros(dados, contaId, id));
}

// The count is a plain column, so one statement is enough: no metadata is opened, and a
// conversation without a row is not created.
QCoro::Task<> BancoMensagens::zerarNaoLidas(QString contaId, QString conversaId) {
    co_await _db.alterar(u"UPDATE conversas SET nao_lidas = 0 WHERE conta_id = ? AND conversa_id = ?"_s,
                         parametros(contaId, conversaId));
}

QCoro::Task<> BancoMensagens::acompanhar(QString contaId, QString conversaId, Conferir conferir) {
    conferirSe(conferir);
    std::function<QCoro::Task<>(db_desktop::Transacao&)> passo =
        [&](db_desktop::Transacao& t) -> QCoro::Task<> {
        if (co_await _siteExcluida(t, contaId, conversaId)) co_return;
        const Linhas l =
            co_await t.consultar(u"SELECT meta_c FROM conversas WHERE conta_id = ? AND conversa_id = ?"_s,
                                 parametros(contaId, conversaId));
        // A conversation the store does not hold yet is left for its first message to create.
        if (l.isEmpty()) co_return;
        Json meta = _objetoSelado(l.first().valor(u"meta_c"));
        const Json* ja = json::campo(meta, "acompanhada");
        // Already followed means no write at all, so repeated calls do not seal the same metadata
        // again.
        if (ja && ja->is_boolean() && ja->get<bool>()) co_return;
        meta["acompanhada"] = true;
        const QString selado = selaParaTeste(json::texto(meta));
        conferirSe(conferir);
        // Only meta_c is written, so unread counts and times in the row stay untouched.
        co_await t.alterar(u"UPDATE conversas SET meta_c = ? WHERE conta_id = ? AND conversa_id = ?"_s,
                           parametros(selado, contaId, conversaId));
    };
    co_await _db.transacao(std::move(passo));
}

QCoro::Task<> BancoMensagens::fixarLocal(QString contaId, QString conversaId, QString mensagemId,
                                         Conferir conferir) {
    conferirSe(conferir);
    // Unpinning names no message, so it skips the lookup.
    if (!mensagemId.isEmpty()) {
        const auto m = co_await mensagem(contaId, mensagemId);
        conferirSe(conferir);
        // Ids are unique per account, so a message found by id can belong to another conversation
        // and must be compared with this one.
        if (!m || m->conversa_id != conversaId || m->interna || m->conteudoOcultado())
            throw ErroDeEstado(idioma::t(u"Mensagem indisponível para fixar."_s));
    }
    const Mudanca mudar = [&mensagemId](ConversaMsg& c) {
        c.fixada_local = mensagemId;
        return true;
    };
    co_await _mudarConversa(contaId, conversaId, mudar, conferir);
}

// Raises zero to 1 but never lowers a real count: 0 becomes 1 and 4 stays 4. A conversation
// without a row is not created.
QCoro::Task<> BancoMensagens::marcarNaoLida(QString contaId, QString conversaId) {
    co_await _db.alterar(
        u"UPDATE conversas SET nao_lidas = MAX(nao_lidas, 1) WHERE conta_id = ? AND conversa_id = ?"_s,
        parametros(contaId, conversaId));
}

// The address-book name is a field apart from nome_perfil, so the profile merge in _metaComPerfil
// does not overwrite it. The conversation is created when it has no row.
QCoro::Task<> BancoMensagens::nomeDaAgenda(QString contaId, QString conversaId, QString nome) {
    const Mudanca mudar = [&nome](ConversaMsg& c) {
        c.nome_agenda = nome;
        return true;
    };
    co_await _mudarConversa(contaId, conversaId, mudar, {});
}

// Writes the draft itself instead of going through _mudarConversa, where _metaComPerfil would put
// the stored draft back over the new text.
QCoro::Task<> BancoMensagens::_guardarRascunho(QString contaId, QString conversaId, QString textoNovo,
                                               std::optional<QString> textoEsperado, Conferir conferir) {
    conferirSe(conferir);
    std::function<QCoro::Task<>(db_desktop::Transacao&)> passo =
        [&](db_desktop::Transacao& t) -> QCoro::Task<> {
        const Linhas l =
            co_await t.consultar(u"SELECT meta_c FROM conversas WHERE conta_id = ? AND conversa_id = ?"_s,
                                 parametros(contaId, conversaId));
        conferirSe(conferir);
        // Metadata that does not open counts as empty (see _metaComPerfil).
        Json meta = l.isEmpty() ? ConversaMsg::nova(contaId, conversaId).metaJson()
                                : _objetoSelado(l.first().valor(u"meta_c"));
        conferirSe(conferir);
        const Json* atual = json::campo(meta, "rascunho");
        // Without an expected text the draft is replaced unconditionally. With one, it must equal
        // what is stored, a missing draft counting as empty: expecting an empty draft while "oi"
        // is stored throws, and the transaction leaves "oi" in place.
        if (textoEsperado && (atual ? json::formaDeTexto(*atual) : QString()) != *textoEsperado)
            throw ConflitoRascunhoConversa();
        meta["rascunho"] = json::js(textoNovo);
        const QString selado = selaParaTeste(json::texto(meta));
        conferirSe(conferir);
        // A draft can be the first thing stored for a conversation, so the row is made here; an
        // existing one has only its metadata replaced, which keeps the counters.
        if (l.isEmpty()) {
            Linha linha = _linhaDaConversa(ConversaMsg::nova(contaId, conversaId));
            linha.definir(u"meta_c"_s, selado);
            co_await t.inserir(u"conversas"_s, linha);
        } else {
            co_await t.alterar(u"UPDATE conversas SET meta_c = ? WHERE conta_id = ? AND conversa_id = ?"_s,
                               parametros(selado, contaId, conversaId));
        }
    };
    co_await _db.transacao(std::move(passo));
}

// Stores the suggestion only when it is a JSON object; none, or any other kind of value, removes
// the current one.
QCoro::Task<> BancoMensagens::_guardarSugestaoIa(QString contaId, QString conversaId,
                                                 std::optional<Json> sugestao, Conferir conferir) {
    const Mudanca mudar = [&sugestao](ConversaMsg& c) {
        if (sugestao && sugestao->is_object())
            c.sugestao_ia = sugestao;
        else
            c.sugestao_ia.reset();
        return true;
    };
    co_await _mudarConversa(contaId, conversaId, mudar, conferir);
}

// An event that yields no profile is ignored. The profile set on the record is not final:
// _metaComPerfil merges it with the stored one before sealing.
QCoro::Task<> BancoMensagens::atualizarPerfilVisitante(Json evento) {
    const auto perfil = PerfilVisitanteSite::deEvento(evento);
    if (!perfil) co_return;
    const Mudanca mudar = [&perfil](ConversaMsg& c) {
        c.perfil_visitante = perfil;
        return true;
    };
    co_await _mudarConversa(registros_mensagens::textoDe(evento, "conta"),
                            registros_mensagens::textoDe(evento, "conversa"), mudar, {});
}

// Moves the time of the last entry forward only: with 500 stored, 450 and 500 write nothing and
// 600 is kept. A conversation without a row is left alone, because `criar` is false.
QCoro::Task<> BancoMensagens::janelaDoServidor(QString contaId, QString conversaId, qint64 ts) {
    const Mudanca mudar = [ts](ConversaMsg& c) {
        if (c.ultima_entrada_em >= ts) return false;
        c.ultima_entrada_em = ts;
        return true;
    };
    co_await _mudarConversa(contaId, conversaId, mudar, {}, false);
}

// Returns the conversation's record and stores it only when it has no time yet, so opening an
// existing one writes nothing.
QCoro::Task<ConversaMsg> BancoMensagens::abrirConversa(QString contaId, QString conversaId) {
    // The starting value is what a deleted website chat returns: the change function is never
    // called for it, so the caller gets a fresh record that is not stored.
    ConversaMsg aberta = ConversaMsg::nova(contaId, conversaId);
    const Mudanca mudar = [&aberta](ConversaMsg& c) {
        const bool nova = c.ultimo_em == 0;
        // The clock gives milliseconds while the column holds seconds: 1700000000999 becomes
        // 1700000000. The time is set before the copy, so the caller sees the same value as the
        // row.
        if (nova) c.ultimo_em = relogio::agoraMs() / 1000;
        aberta = c;
        return nova;
    };
    co_await _mudarConversa(contaId, conversaId, mudar, {});
    co_return aberta;
}

// The first event with an id wins: a repeat is ignored, even with other content. The whole event
// is sealed, and only its id, account and time stay readable for queries.
QCoro::Task<> BancoMensagens::guardarAprendizadoProposto(Json evento) {
    const QString id = registros_mensagens::textoDe(evento, "id");
    if (id.isEmpty()) co_return;
    co_await _db.executar(
        u"INSERT OR IGNORE INTO aprendizados_propostos (id, conta_id, ts, dados_c) VALUES (?, ?, ?, ?)"_s,
        parametros(id, registros_mensagens::textoDe(evento, "conta"), truncado(evento, "ts"),
                   selaParaTeste(json::texto(evento))));
}

// Deleting an id that is not stored changes nothing, so repeating the call does no harm.
QCoro::Task<> BancoMensagens::apagarAprendizadoProposto(QString id) {
    co_await _db.apagar(u"aprendizados_propostos"_s, u"id = ?"_s, parametros(id));
}
