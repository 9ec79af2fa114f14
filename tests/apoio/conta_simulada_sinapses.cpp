// The companions family of the account-server stand-in ("/v1/zu/sinapses"): the account's
// sinapses with their goals, routines and activity, the preferences, revision conflicts
// (409 "sinapses_revisao"), reports waiting to be confirmed, routines run now, activity
// uploads and the registration and import of a sinapse's conversation.

#include "apoio/conta_simulada.h"

#include "apoio/conta_simulada_comum.h"
#include "core/base/relogio.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace apoio {

using namespace conta_simulada;

namespace {

Roteiro conflito() {
    return erro(409, "sinapses_revisao", u"Essa sinapse mudou em outro aparelho. Tente de novo."_s);
}

// A revision sent that is not the stored one is a conflict; a write without one is refused.
bool revisaoConfere(const Json& corpo, qint64 guardada) {
    // The key is tested before it is read, and the type before the conversion. With 3 stored, 3
    // passes; 2, a missing key or the text "3" all fail and lead to the 409.
    return corpo.contains("revisao") && corpo["revisao"].is_number_integer() &&
           corpo["revisao"].get<qint64>() == guardada;
}

} // namespace

// One wildcard route covers the family for every method; _sinapses then chooses by method and by
// the number of path segments.
void ContaSimulada::_rotasDasSinapses() {
    rotearNaConta(
        "*", prefixo() + u"/sinapses*",
        [this](const PedidoGravado& p, const Titular& t, DadosDaConta& d) { return _sinapses(p, t, d); });
}

Roteiro ContaSimulada::_sinapses(const PedidoGravado& p, const Titular&, DadosDaConta& d) {
    // The segments after the family's prefix: "sin-3/rotinas/r1/agora" gives four parts, with the
    // sinapse's id first, while the bare list path gives none.
    const QStringList partes = segmentosDepois(p, prefixo() + u"/sinapses/");
    const QString m = QString::fromLatin1(p.metodo);
    const Json corpo = corpoDe(p);
    // Runs ahead of every branch, because the contains() and value() lookups below rely on corpo
    // being an object.
    if (!corpo.is_object()) return erro(400, "sinapses_corpo", u"Corpo inválido."_s);
    // Whole seconds: the division drops the milliseconds, so 1999 becomes 1.
    const qint64 agora = relogio::agoraMs() / 1000;
    if (partes.isEmpty() && m == u"GET") {
        Json lista = Json::array();
        for (const Json& s : std::as_const(d.sinapses))
            lista.push_back(s);
        return comJson(200, Json{{"sinapses", lista},
                                 {"preferencias", d.preferenciasDasSinapses},
                                 {"relatorios_no_chat", d.relatoriosNoChat}});
    }
    if (partes.isEmpty() && m == u"POST") {
        const QString nome = texto(corpo, "nome").trimmed();
        if (nome.isEmpty()) return erro(400, "sinapses_nome", u"Dê um nome à sinapse."_s);
        // The counter goes up before it is used, and deleting does not lower it, so a removed
        // sinapse's id is not handed out again. "revisao" starts at 1, the value the first edit
        // has to send.
        Json s{{"id", json::js(u"sin-"_s + QString::number(++d._proximaSinapse))},
               {"nome", json::js(nome)},
               {"aparencia", corpo.value("aparencia", Json::object())},
               {"estado", "ativa"},
               {"ativa_desde", agora},
               {"criada", agora},
               {"revisao", 1},
               {"objetivos", Json::array()},
               {"rotinas", Json::array()},
               {"atividade", Json::array()}};
        if (corpo.contains("fuso")) s["fuso"] = corpo["fuso"];
        d.sinapses.append(s);
        return comJson(200, Json{{"sinapse", s}});
    }
    // Has to come before the lookup by id, which would take "preferencias" for a sinapse's id and
    // answer 404.
    if (partes == QStringList{u"preferencias"_s} && m == u"PATCH") {
        if (!revisaoConfere(corpo, inteiro(d.preferenciasDasSinapses, "revisao"))) return conflito();
        // A merge: keys absent from the body keep their stored value. "revisao" is skipped because
        // it only proves what the caller had read; the next line counts it up, 4 to 5 for example.
        for (auto it = corpo.begin(); it != corpo.end(); ++it)
            if (it.key() != "revisao") d.preferenciasDasSinapses[it.key()] = it.value();
        d.preferenciasDasSinapses["revisao"] = inteiro(d.preferenciasDasSinapses, "revisao") + 1;
        return comJson(200, Json{{"preferencias", d.preferenciasDasSinapses}});
    }
    // From here on partes[0] exists, which the lookup below needs.
    if (partes.isEmpty()) return semRoteiro();
    // Points into d.sinapses so that the branches edit the stored sinapse in place. It holds only
    // while that list is neither grown nor shrunk.
    Json* sinapse = nullptr;
    for (Json& s : d.sinapses)
        if (texto(s, "id") == partes[0]) sinapse = &s;
    if (!sinapse) return erro(404, "sinapses_nao_encontrada", u"Essa sinapse não existe mais."_s);
    const QString id = partes[0];
    if (partes.size() == 1 && m == u"PATCH") {
        // The time zone alone is no edit of the sinapse and needs no revision.
        const bool soFuso = corpo.size() == 1 && corpo.contains("fuso");
        if (!soFuso && !revisaoConfere(corpo, inteiro(*sinapse, "revisao"))) return conflito();
        // "id" is left out because every route finds the sinapse by it, and "revisao" because the
        // server does the counting.
        for (auto it = corpo.begin(); it != corpo.end(); ++it)
            if (it.key() != "revisao" && it.key() != "id") (*sinapse)[it.key()] = it.value();
        // A time zone change leaves the number alone, so a revision another device holds stays
        // good for its next edit.
        if (!soFuso) (*sinapse)["revisao"] = inteiro(*sinapse, "revisao") + 1;
        return comJson(200, Json{{"sinapse", *sinapse}});
    }
    if (partes.size() == 1 && m == u"DELETE") {
        // After this removal the sinapse pointer is no longer valid; the id copied from the path
        // is what the rest of the branch uses.
        d.sinapses.removeIf([&](const Json& s) { return texto(s, "id") == id; });
        d.relatorios.remove(id);
        return comJson(200, Json{{"ok", true}});
    }
    const QString sub = partes.value(1);
    // Goals and activity are emptied and the active time starts over, while routines and reports
    // stay. It asks for no revision but raises it, so an edit based on the earlier number gets the
    // 409.
    if (partes.size() == 2 && sub == u"reiniciar" && m == u"POST") {
        (*sinapse)["objetivos"] = Json::array();
        (*sinapse)["atividade"] = Json::array();
        (*sinapse)["ativa_desde"] = agora;
        (*sinapse)["revisao"] = inteiro(*sinapse, "revisao") + 1;
        return comJson(200, Json{{"ok", true}});
    }
    // The size is tested first, which makes reading partes[2] and partes[3] valid.
    if (partes.size() == 4 && sub == u"rotinas" && partes[3] == u"agora" && m == u"POST") {
        bool tem = false;
        for (const Json& r : sinapse->value("rotinas", Json::array()))
            tem = tem || texto(r, "id") == partes[2];
        if (!tem) return erro(404, "sinapses_rotina", u"Essa rotina não existe mais."_s);
        // The request is only recorded, in order and with repeats; no routine runs here and no
        // report is produced.
        d.rotinasPedidas[id] << partes[2];
        return comJson(200, Json{{"ok", true}});
    }
    if (partes.size() == 2 && sub == u"atividade" && m == u"POST") {
        // A missing "itens" counts as an empty list and succeeds without adding anything; 21 items
        // are refused as a whole.
        const Json itens = corpo.value("itens", Json::array());
        if (!itens.is_array() || itens.size() > 20)
            return erro(400, "sinapses_atividade", u"Mande até 20 itens de atividade por vez."_s);
        for (const Json& i : itens) {
            // Each item is kept twice: in this log by sinapse id and in the sinapse's own
            // "atividade". A restart empties only the second. The revision does not move.
            d.atividades[id] << i;
            (*sinapse)["atividade"].push_back(i);
        }
        return comJson(200, Json{{"ok", true}});
    }
    // Reading removes nothing, so a report is returned again until its id is confirmed.
    if (partes.size() == 2 && sub == u"relatorios" && m == u"GET") {
        Json lista = Json::array();
        for (const Json& r : d.relatorios.value(id))
            lista.push_back(r);
        return comJson(200, Json{{"relatorios", lista}});
    }
    if (partes.size() == 3 && sub == u"relatorios" && partes[2] == u"confirmar" && m == u"POST") {
        QStringList ids;
        for (const Json& x : corpo.value("ids", Json::array()))
            ids << json::formaDeTexto(x);
        // Ids that match no report are ignored, so confirming the same ones twice also succeeds.
        d.relatorios[id].removeIf([&](const Json& r) { return ids.contains(texto(r, "id")); });
        return comJson(200, Json{{"ok", true}});
    }
    if (partes.size() == 2 && sub == u"conversa" && m == u"POST") {
        const QString conversa = texto(corpo, "conversa_id");
        if (conversa.isEmpty()) return erro(400, "sinapses_conversa", u"Falta a conversa."_s);
        // The body decides between two jobs: with "mensagens" it imports a batch, without it only
        // the conversation's id is registered.
        if (corpo.contains("mensagens")) {
            const Json mensagens = corpo["mensagens"];
            if (!mensagens.is_array() || mensagens.size() > 50)
                return erro(400, "sinapses_importacao", u"Mande até 50 mensagens por vez."_s);
            // Each item as the import gives it; one the account holds already (by id) is
            // replaced, never held twice.
            for (const Json& x : mensagens) {
                const QString papel = x.is_object() ? texto(x, "papel") : QString();
                if (!x.is_object() || texto(x, "id").isEmpty() ||
                    (papel != u"user" && papel != u"assistant") || !x.contains("texto") ||
                    !x["texto"].is_string() || !x.contains("quando") || !x["quando"].is_number_integer())
                    return erro(400, "sinapses_importacao", u"Mensagem importada inválida."_s);
            }
            QList<Json>& guardadas = d.mensagensImportadas[id];
            for (const Json& x : mensagens) {
                const auto igual = std::find_if(guardadas.begin(), guardadas.end(), [&](const Json& g) {
                    return texto(g, "id") == texto(x, "id");
                });
                // A match is overwritten in its place, which keeps the order. Two items with the
                // same id inside one batch also end as one, with the later content.
                if (igual == guardadas.end())
                    guardadas << x;
                else
                    *igual = x;
            }
            // An import fills in the conversation only when none is set; it does not move a
            // sinapse to another one.
            if (texto(*sinapse, "conversa_id").isEmpty()) (*sinapse)["conversa_id"] = json::js(conversa);
            // The items land in the account's conversation with that client id (made when there
            // is none), so the account's other computers see them with their next sync.
            QString remota;
            // The account's conversations are keyed by the server's id, so the client's id has to
            // be searched for among the values.
            for (auto it = d._conversas.cbegin(); it != d._conversas.cend(); ++it)
                if (texto(it.value(), "client_id") == conversa) remota = it.key();
            if (remota.isEmpty()) {
                // The server's id is derived from the client's: "c7" becomes "srv-c7".
                remota = u"srv-"_s + conversa;
                d.por(Json{{"id", json::js(remota)},
                           {"client_id", json::js(conversa)},
                           {"title", (*sinapse)["nome"]},
                           {"revision", 1},
                           {"created_at", agora},
                           {"updated_at", agora},
                           {"messages", Json::array()}});
            }
            Json& daConta = d._conversas[remota];
            Json& lista = daConta["messages"];
            // Reading a missing "messages" yields null, which the loops below could not treat as a
            // list, so anything but an array is replaced by an empty one.
            if (!lista.is_array()) lista = Json::array();
            for (const Json& x : mensagens) {
                // Translates the import's keys into the conversation's: "papel" to "role", "texto"
                // to "content", "quando" to "created_at". Other keys of the item survive only in
                // mensagensImportadas.
                Json m{{"id", x["id"]},
                       {"role", x["papel"]},
                       {"content", x["texto"]},
                       {"created_at", x["quando"]}};
                bool trocou = false;
                // The same replace-or-append rule as above: with a and b held, importing b and c
                // leaves a, the new b and c, a count of 3.
                for (Json& y : lista)
                    if (texto(y, "id") == texto(x, "id")) {
                        y = m;
                        trocou = true;
                    }
                if (!trocou) lista.push_back(std::move(m));
            }
            daConta["message_count"] = lista.size();
            // One step per batch, however many messages it brought and even if all of them were
            // replacements.
            daConta["revision"] = inteiro(daConta, "revision") + 1;
            daConta["updated_at"] = agora;
            return comJson(200, Json{{"conversa_remota", json::js(remota)}});
        }
        (*sinapse)["conversa_id"] = json::js(conversa);
        // Registration overwrites any earlier "conversa_id", creates no conversation and leaves
        // "revisao" unchanged.
        return comJson(200, Json{{"sinapse", *sinapse}});
    }
    return semRoteiro();
}

} // namespace apoio
