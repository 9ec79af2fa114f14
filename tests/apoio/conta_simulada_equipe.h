/*
 * Answers for one person at a time from team state that all people share: a Vista ties that state
 * and the account server to whoever is asking, and turns stored teams, rooms and messages into
 * what that person may see. Membership is the base test: papel gives outsiders an empty role, ve
 * decides room visibility from it, and mapa, caixa, resumo and seqDaCaixa build on those. Stored
 * objects carry a change number, seq, which readers compare with the last one they got. After
 * editing a stored team or room, a route calls tocarEquipe or tocarSala so the edit gets a new
 * number.
 */
#pragma once

// What the team family of the account-server stand-in shares between its two sources
// (conta_simulada_equipe.cpp: the state, rooms and the shared AI queue;
// conta_simulada_equipe_gestao.cpp: teams, members and invitations): the rules of who sees
// and manages what, and the answers as one person sees them.

#include "apoio/conta_simulada.h"
#include "apoio/conta_simulada_comum.h"
#include "core/base/relogio.h"

#include <algorithm>

namespace apoio::conta_simulada_equipe {

using namespace conta_simulada;
using namespace Qt::StringLiterals;

inline constexpr qint64 kAnexoMaximo = 4 * 1024 * 1024;

// Whole seconds, with the remainder dropped (1999 ms gives 1). Stored times such as "quando" and
// "expira_em" use this unit, while presence keeps milliseconds in "ate_ms", so the two must not be
// compared directly.
inline qint64 agoraS() {
    return relogio::agoraMs() / 1000;
}

inline QString prefixoDaEquipe() {
    return ContaSimulada::prefixo() + u"/equipe"_s;
}

// The owner counts as an admin here. An empty role, which is what a non-member has, gives false,
// so this test alone also keeps outsiders out.
inline bool eAdmin(const QString& papel) {
    return papel == u"dono" || papel == u"admin";
}

// A missing list arrives as null and counts as containing nobody, so callers can pass a room that
// has no "membros".
inline bool contem(const Json& lista, const QString& valor) {
    if (!lista.is_array()) return false;
    return std::any_of(lista.begin(), lista.end(),
                       [&](const Json& v) { return json::formaDeTexto(v) == valor; });
}

// Takes its argument by value: the keys are erased from the copy and the stored object keeps its
// seq, which later comparisons need.
inline Json semInternos(Json m) {
    m.erase("seq");
    m.erase("pedido_id");
    return m;
}

inline Roteiro semAcesso() {
    return erro(403, "sem_acesso", u"Você não faz mais parte desta conversa."_s);
}

inline Roteiro salaNaoExiste() {
    return erro(404, "sala_nao_encontrada", u"Esta conversa não existe mais."_s);
}

inline Roteiro soAdmins() {
    return erro(403, "sem_permissao", u"Só quem administra a equipe pode fazer isso."_s);
}

// What the routes need of the state, for one person.
class Vista {
public:
    // Only references are kept, so a Vista must not outlive the state, the server or the person it
    // was built from. It is meant to be made per request.
    Vista(EquipesDaSimulada& e, ContaSimulada& c, const Titular& t) : eq(e), conta(c), eu(t) {}

    // Since this is a reference, the const methods below can still change the shared state, as
    // tocarEquipe and guardarLogo do.
    EquipesDaSimulada& eq;
    ContaSimulada& conta;
    const Titular& eu;

    // Gives a pointer into the team's own array, so a role can be changed in place. The pointer is
    // stale once "membros" is replaced or resized. Null means the person is not in the team.
    Json* membro(Json& equipe, const QString& usuario) const {
        for (Json& m : equipe["membros"])
            if (texto(m, "user_id") == usuario) return &m;
        return nullptr;
    }
    // An unknown team and a person outside the team both give an empty string, so isEmpty() on the
    // result serves everywhere as the membership test.
    QString papel(const QString& equipeId, const QString& usuario) const {
        Json* e = eq.equipe(equipeId);
        Json* m = e ? membro(*e, usuario) : nullptr;
        return m ? texto(*m, "papel") : QString();
    }
    QString meuPapel(const QString& equipeId) const { return papel(equipeId, eu.id); }
    // Team membership is checked first, so someone who left the team loses every room in it, even
    // rooms that still list their id in "membros". After that a channel or a "toda_equipe" room is
    // open to the whole team, and other rooms only to the people they list.
    bool ve(const Json& s, const QString& usuario) const {
        if (papel(texto(s, "equipe_id"), usuario).isEmpty()) return false;
        const QString tipo = texto(s, "tipo");
        // An AI chat whose sharing ended is its owner's alone again: the others lose it at once.
        if (tipo == u"ia" && s.value("compartilhamento_ativo", Json(true)) == false)
            return texto(s, s.contains("dono_conversa") ? "dono_conversa" : "criada_por") == usuario;
        return tipo == u"canal" || s.value("toda_equipe", Json(false)) == true ||
               contem(s.value("membros", Json()), usuario);
    }
    bool veEu(const Json& s) const { return ve(s, eu.id); }
    // Managing is wider than being an admin: the room's creator and the conversation's owner
    // qualify with a plain member role. It does not test visibility, which is the job of ve.
    bool gerencia(const Json& s) const {
        return eAdmin(meuPapel(texto(s, "equipe_id"))) || texto(s, "criada_por") == eu.id ||
               texto(s, "dono_conversa") == eu.id;
    }
    // Preferences are stored per person and room under the key "person|room". Someone who never
    // set one gets an empty object, so callers can read keys with defaults.
    Json preferencia(const QString& salaId) const {
        return eq.preferencias.value(eu.id + u'|' + salaId, Json::object());
    }
    // "ia" is an author id without an account behind it, so it gets a fixed name. An id the server
    // does not know is returned as the name itself.
    QString nomeDe(const QString& usuario) const {
        if (usuario == u"ia") return u"IA da equipe"_s;
        const Titular* t = conta.titularPorId(usuario);
        return t ? t->nome : usuario;
    }
    Json pessoa(const QString& usuario) const {
        const Titular* t = conta.titularPorId(usuario);
        return Json{{"id", json::js(usuario)},
                    {"nome", json::js(nomeDe(usuario))},
                    {"foto", json::js(t ? t->foto : QString())}};
    }
    // For open rooms the list comes from the team as it is now, so a newcomer appears without the
    // room being edited. For the others, ids listed in the room are kept only while they still
    // have a role in the team.
    QStringList pessoasDa(const Json& s) const {
        QStringList r;
        if (texto(s, "tipo") == u"canal" || s.value("toda_equipe", Json(false)) == true) {
            if (Json* e = eq.equipe(texto(s, "equipe_id")))
                for (const Json& m : (*e)["membros"])
                    r << texto(m, "user_id");
            return r;
        }
        for (const Json& id : s.value("membros", Json::array()))
            if (!papel(texto(s, "equipe_id"), json::formaDeTexto(id)).isEmpty()) r << json::formaDeTexto(id);
        return r;
    }
    qint64 vistaDe(const QString& salaId, const QString& usuario) const {
        return inteiro(eq.leituras.value(salaId, Json::object()).value(usuario.toStdString(), Json::object()),
                       "vista");
    }
    // The starting point is the later of two marks: the last message seen and the point up to
    // which the person cleared the room. With marks 10 and 14, only messages with "ordem" 15 and
    // up can count. Their own messages, system lines, prompts still queued and deleted messages
    // are left out.
    qint64 naoLidas(const QString& salaId) const {
        const qint64 vista = std::max(vistaDe(salaId, eu.id), inteiro(preferencia(salaId), "limpa_ate"));
        qint64 n = 0;
        for (const Json& m : eq.mensagens.value(salaId))
            if (inteiro(m, "ordem") > vista && texto(m, "autor_id") != eu.id &&
                texto(m, "tipo") != u"sistema" && texto(m, "estado") != u"na_fila" &&
                m.value("apagada", Json(false)) != true)
                ++n;
        return n;
    }
    // Walks back from the newest message, passing over deleted ones and prompts still waiting in
    // the queue. System lines do count here, unlike in naoLidas. The result is null when nothing
    // qualifies, and callers test for that.
    Json ultima(const QString& salaId) const {
        const QList<Json>& lista = eq.mensagens[salaId];
        for (qsizetype i = lista.size() - 1; i >= 0; --i) {
            const Json& m = lista[i];
            if (m.value("apagada", Json(false)) == true || texto(m, "estado") == u"na_fila") continue;
            return Json{{"id", m["id"]},
                        {"minha", texto(m, "autor_id") == eu.id},
                        {"autor", json::js(nomeDe(texto(m, "autor_id")))},
                        {"autor_id", m["autor_id"]},
                        {"texto", m["texto"]},
                        {"quando", m["criada_em"]}};
        }
        return Json();
    }
    // The room map as this person sees it.
    Json mapa(const Json& s) const {
        // Starts from a copy of the stored room, so a field not named below still reaches the
        // client. Something that must stay private has to be erased here or in semInternos.
        Json r = semInternos(s);
        const QString id = texto(s, "id");
        const QString equipeId = texto(s, "equipe_id");
        Json* e = eq.equipe(equipeId);
        r["equipe_nome"] = e ? (*e)["nome"] : Json("");
        r["pessoal"] = e ? e->value("pessoal", Json(false)) : Json(false);
        // The stored list may hold ids of people who have left and is absent for channels, so it
        // is dropped and rebuilt further down from pessoasDa.
        r.erase("membros");
        Json pessoas = Json::array();
        const QStringList ids = pessoasDa(s);
        for (const QString& u : ids)
            pessoas.push_back(pessoa(u));
        r["pessoas"] = pessoas;
        r["total_pessoas"] = ids.size();
        // The room's member ids and this person's role, which the room page reads.
        Json membros = Json::array();
        for (const QString& u : ids)
            membros.push_back(json::js(u));
        r["membros"] = membros;
        r["nao_lidas"] = naoLidas(id);
        const Json u = ultima(id);
        if (!u.is_null()) r["ultima"] = u;
        // caixa sorts by this value. A room with no message to show falls back to its creation
        // time and so still has a place in the order.
        r["atividade"] = u.is_null() ? s.value("criada_em", Json(0)) : u["quando"];
        const QString meu = meuPapel(equipeId);
        r["meu_papel_equipe"] = json::js(meu);
        // A "meu_papel" already stored on the room wins over the team role, which allows a room to
        // state a different one.
        if (!r.contains("meu_papel")) r["meu_papel"] = json::js(meu);
        r["pode_gerenciar"] = gerencia(s);
        r["pode_excluir"] = gerencia(s);
        r["sou_dono_conversa"] = texto(s, "dono_conversa") == eu.id;
        r["sou_host"] = texto(s, "host_id") == eu.id;
        // Who may stop the sharing of a personal AI chat, and the owner's name for the take-out.
        r["pode_parar_compartilhar"] = r["pessoal"] == true && texto(s, "tipo") == u"ia" && gerencia(s);
        if (s.contains("dono_conversa"))
            r["dono_conversa_nome"] = json::js(nomeDe(texto(s, "dono_conversa")));
        const Json pref = preferencia(id);
        r["fixada"] = pref.value("fixada", Json(false));
        r["arquivada"] = pref.value("arquivada", Json(false));
        const qint64 horas = inteiro(pref, "silenciar_horas");
        r["silenciada"] = horas != 0;
        // A direct room takes the other person as its contact, and their name when it has none of
        // its own, so each side sees the other's name. A direct room with only the reader in it
        // gets no "contato".
        if (texto(s, "tipo") == u"direta")
            for (const QString& u2 : ids)
                if (u2 != eu.id) {
                    r["contato"] = pessoa(u2);
                    if (texto(r, "nome").isEmpty()) r["nome"] = json::js(nomeDe(u2));
                }
        return r;
    }
    // Only waiting and running requests are listed, and only waiting ones are numbered. One
    // running followed by two waiting gives positions 0, 1 and 2. The numbers follow the order of
    // eq.pedidos and count this room alone.
    Json entradasDaFila(const QString& salaId) const {
        Json r = Json::array();
        int posicao = 0;
        for (const Json& p : eq.pedidos) {
            if (texto(p, "sala_id") != salaId) continue;
            const QString estado = texto(p, "estado");
            if (estado != u"na_fila" && estado != u"rodando") continue;
            Json entrada{{"id", p["id"]},
                         {"estado", p["estado"]},
                         {"mensagem_id", p["mensagem_id"]},
                         {"autor_id", p["autor_id"]},
                         {"autor_nome", json::js(nomeDe(texto(p, "autor_id")))},
                         {"resposta_id", p.value("resposta_id", Json(""))}};
            entrada["posicao"] = estado == u"na_fila" ? ++posicao : 0;
            r.push_back(entrada);
        }
        return r;
    }
    // The answer of GET /sala/{id}.
    Json respostaDaSala(const QString& salaId, qint64 desde, qint64 limite) const {
        const Json& s = eq.salas[salaId];
        Json mensagens = Json::array();
        const QList<Json>& todas = eq.mensagens[salaId];
        bool completo = false;
        // Without a starting mark this is a first load of the newest messages: 50 stored with a
        // limit of 20 starts at index 30 and "completo" is false. A limit of 0 or less sends
        // everything and "completo" is true.
        if (desde <= 0) {
            const qsizetype inicio = limite > 0 ? std::max<qsizetype>(0, todas.size() - limite) : 0;
            for (qsizetype i = inicio; i < todas.size(); ++i)
                mensagens.push_back(semInternos(todas[i]));
            completo = inicio == 0;
        } else {
            // With a mark, messages are chosen by change number and not by position, so an old
            // message that was edited or cancelled is sent again. "completo" stays false on this
            // path.
            for (const Json& m : todas)
                if (inteiro(m, "seq") > desde) mensagens.push_back(semInternos(m));
        }
        Json presenca = Json::array();
        const qint64 agoraMs = relogio::agoraMs();
        const Json quem = eq.presenca.value(salaId, Json::object());
        // The reader is left out of the list, and so is an entry whose time has passed, because
        // expired entries are filtered when read.
        for (auto it = quem.begin(); it != quem.end(); ++it)
            if (QString::fromStdString(it.key()) != eu.id && inteiro(it.value(), "ate_ms") > agoraMs) {
                Json e = it.value();
                e["id"] = it.key();
                // Time left in seconds and not a clock time, so the client needs no clock in step
                // with the server: 2500 ms left becomes 2.5.
                e["digitando_por"] = double(inteiro(it.value(), "ate_ms") - agoraMs) / 1000.0;
                e.erase("ate_ms");
                presenca.push_back(e);
            }
        Json vistas = Json::object();
        const Json leituras = eq.leituras.value(salaId, Json::object());
        for (auto it = leituras.begin(); it != leituras.end(); ++it)
            vistas[it.key()] = inteiro(it.value(), "vista");
        return Json{
            {"sala", mapa(s)},
            {"mensagens", mensagens},
            {"completo", completo},
            {"fila", entradasDaFila(salaId)},
            {"presenca", presenca},
            {"leituras", leituras},
            {"vistas", vistas},
            // A room may allow fewer message actions (its own "recursos_mensagens").
            {"recursos_mensagens",
             s.value("recursos_mensagens",
                     Json::array({"responder", "reagir", "fixar", "encaminhar", "apagar"}))},
            {"seq", eq.seq}};
    }
    // The highest change this person can see.
    qint64 seqDaCaixa() const {
        qint64 r = 0;
        for (const Json& s : std::as_const(eq.salas))
            if (veEu(s)) r = std::max(r, inteiro(s, "seq"));
        for (const Json& e : std::as_const(eq.equipes))
            if (!papel(texto(e, "id"), eu.id).isEmpty() || convidado(e)) r = std::max(r, inteiro(e, "seq"));
        return r;
    }
    bool convidado(const Json& e) const {
        for (const Json& c : e.value("convites", Json::array()))
            if (texto(c, "email").compare(eu.email, Qt::CaseInsensitive) == 0) return true;
        return false;
    }
    // Link invitations are skipped because they are not addressed to a person. The address is
    // compared without regard to case, and a team the person already belongs to is passed over.
    Json convitesPendentes() const {
        Json r = Json::array();
        for (const QString& id : eq.ordemDasEquipes) {
            const Json& e = eq.equipes[id];
            for (const Json& c : e.value("convites", Json::array()))
                if (texto(c, "tipo") != u"link" &&
                    texto(c, "email").compare(eu.email, Qt::CaseInsensitive) == 0 &&
                    papel(id, eu.id).isEmpty())
                    r.push_back(Json{{"id", c["id"]},
                                     {"equipe_nome", e["nome"]},
                                     {"convidado_por", c.value("convidado_por", Json(""))},
                                     {"token", c["token"]}});
        }
        return r;
    }
    Json caixa() const {
        QList<Json> lista;
        for (const Json& s : std::as_const(eq.salas)) {
            if (!veEu(s)) continue;
            const Json pref = preferencia(texto(s, "id"));
            const Json u = ultima(texto(s, "id"));
            // "Excluir para mim": the room comes back when a newer message arrives.
            if (pref.contains("limpa_ate") &&
                (u.is_null() || inteiro(pref, "limpa_ate") >= ultimaOrdem(texto(s, "id"))))
                continue;
            lista << mapa(s);
        }
        // The stable sort leaves rooms with equal activity in the order they were collected, so
        // ties do not shuffle within the list.
        std::stable_sort(lista.begin(), lista.end(), [](const Json& a, const Json& b) {
            return inteiro(a, "atividade") > inteiro(b, "atividade");
        });
        Json conversas = Json::array();
        qint64 total = 0;
        for (const Json& m : lista) {
            conversas.push_back(m);
            total += inteiro(m, "nao_lidas");
        }
        const Json convites = convitesPendentes();
        return Json{{"conversas", conversas},
                    {"convites", convites},
                    {"nao_lidas", total + qint64(convites.size())},
                    {"seq", eq.seq}};
    }
    // Reads just the final element, so it relies on messages being stored in rising "ordem". An
    // empty room gives 0.
    qint64 ultimaOrdem(const QString& salaId) const {
        const QList<Json>& lista = eq.mensagens[salaId];
        return lista.isEmpty() ? 0 : inteiro(lista.last(), "ordem");
    }
    Json resumo(const Json& e) const {
        const QString id = texto(e, "id");
        qint64 naoLidas = 0;
        for (const Json& s : std::as_const(eq.salas))
            if (texto(s, "equipe_id") == id && veEu(s)) naoLidas += this->naoLidas(texto(s, "id"));
        return Json{{"id", json::js(id)},
                    {"nome", e["nome"]},
                    {"papel", json::js(meuPapel(id))},
                    {"membros", e["membros"].size()},
                    {"ativa", true},
                    {"nao_lidas", naoLidas},
                    {"foto", e.value("foto", Json(""))},
                    {"cor", e.value("cor", Json(""))},
                    {"descricao", e.value("descricao", Json(""))},
                    {"online", 0},
                    {"permissoes", e.value("permissoes", Json::object())}};
    }
    Json detalhe(const Json& e) const {
        Json r = e;
        // These lists are not for the general team answer; invitations, tasks, memory and the log
        // are read through their own routes. "silencio" holds everybody's mute times, and only the
        // reader's own is put back below.
        for (const char* interno : {"convites", "tarefas", "memoria", "registro", "seq", "silencio"})
            r.erase(interno);
        Json membros = Json::array();
        for (const Json& m : e["membros"]) {
            const QString u = texto(m, "user_id");
            const Titular* t = conta.titularPorId(u);
            Json x = m;
            x["nome"] = json::js(nomeDe(u));
            x["email"] = json::js(t ? t->email : QString());
            x["foto"] = json::js(t ? t->foto : QString());
            x["online"] = false;
            membros.push_back(x);
        }
        r["membros"] = membros;
        r["papel"] = json::js(meuPapel(texto(e, "id")));
        Json bloq = Json::array();
        for (const QString& b : eq.bloqueados.value(eu.id))
            bloq.push_back(json::js(b));
        r["bloqueados"] = bloq;
        const qint64 ate =
            inteiro(e.value("silencio", Json::object()).value(eu.id.toStdString(), Json::object()), "ate");
        // -1 means muted with no end. Any other value is a time in seconds that mutes only while
        // it lies ahead, so 0 and a past time both read as not muted.
        r["silenciada"] = ate == -1 || ate > agoraS();
        r["silenciada_ate"] = ate;
        return r;
    }
    // One audit entry: who acted, the action key, whom or what it concerned, and a detail.
    void registrar(Json& e, const QString& acao, const QString& alvo, const QString& detalhe = {}) const {
        e["registro"].push_back(Json{{"id", json::js(eq.novoId("registro"))},
                                     {"acao", json::js(acao)},
                                     {"autor_id", json::js(eu.id)},
                                     {"ator", json::js(eu.nome)},
                                     {"alvo", json::js(alvo)},
                                     {"detalhe", json::js(detalhe)},
                                     {"quando", agoraS()}});
    }
    // A logo sent as {"base64", "tipo"}: kept as a photo the stand-in serves, under a new name
    // each time (the address changes with the picture). None when it is not a PNG.
    std::optional<QString> guardarLogo(const Json& foto, const QString& equipeId) const {
        if (!foto.is_object() || texto(foto, "tipo") != u"image/png") return std::nullopt;
        const QByteArray png = QByteArray::fromBase64(texto(foto, "base64").toLatin1());
        // The declared type is only the sender's word, so the decoded bytes must also begin with
        // the PNG signature. Nothing is stored when either test fails.
        if (!png.startsWith("\x89PNG")) return std::nullopt;
        const QString nome = u"logo-"_s + equipeId + u'-' + eq.novoId("logo") + u".png"_s;
        eq.fotos.insert(nome, png);
        return u"/zu/equipe/foto/"_s + nome;
    }
    void tocarEquipe(Json& e) const {
        // The number is written before mudou() runs, one above the current eq.seq. If the last
        // answer carried 41, the team and its rooms get 42, and a reader comparing with 41 finds
        // them newer.
        e["seq"] = eq.seq + 1;
        // The rooms of the team change for whoever sees them (a member came or went).
        for (Json& s : eq.salas)
            if (texto(s, "equipe_id") == texto(e, "id")) s["seq"] = eq.seq + 1;
        eq.mudou();
    }
    void tocarSala(Json& s) const {
        s["seq"] = eq.seq + 1;
        eq.mudou();
    }
};

} // namespace apoio::conta_simulada_equipe
