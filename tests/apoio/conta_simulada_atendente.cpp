// The attendant and customer-service family of the account-server stand-in, under
// "/v1/zu/mensagens": the attendant's configuration ("/atendente": agents, the person's
// default, each inbox's own configuration, each conversation's mode, hand-over mark and
// labels, learnings) and the customer-service layer of an inbox ("/atendimento/conta/{id}":
// the snapshot, a conversation's record, canned replies and macros applied once per attempt
// key, teams, surveys and consents). A change to a conversation reaches everyone else who
// sees the inbox, as the server's events do; every request is checked for its method, body
// and the asker's role on the inbox.

#include "apoio/conta_simulada.h"

#include "apoio/conta_simulada_comum.h"
#include "core/base/relogio.h"

#include <QRegularExpression>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace apoio {

using namespace conta_simulada;

namespace {

// The asker's role on a channel account, empty when they do not see it.
QString papelEm(const MensagensDaConta& m, const QString& conta) {
    // An entry with no role of its own counts as "ver", so an empty result has a single meaning:
    // the inbox is not in this person's list. Callers rely on that and test isEmpty() to answer
    // "does not exist" before they look at permissions.
    for (const Json& c : m.contas)
        if (c.is_object() && texto(c, "id") == conta)
            return texto(c, "papel").isEmpty() ? u"ver"_s : texto(c, "papel");
    return {};
}

// The roles that may act on a conversation. "ver" and unknown role strings fail, and the callers
// then answer 403.
bool responde(const QString& papel) {
    return papel == u"dono" || papel == u"administrar" || papel == u"responder";
}

// A narrower set than responde(): someone with "responder" passes there and fails here, so they
// can set a conversation's mode but not the inbox's configuration.
bool administra(const QString& papel) {
    return papel == u"dono" || papel == u"administrar";
}

// Finds or creates the record at conversas → account → conversation. A level that is absent or not
// an object is replaced by an empty one, so the caller can write keys straight away. It also
// creates the attendant itself, so a caller that must leave a person without an attendant as they
// are has to test m.atendente first. The reference points into the stored tree, so use it before
// that tree is restructured.
Json& registroDoAtendente(MensagensDaConta& m, const QString& conta, const QString& conversa) {
    if (!m.atendente || !m.atendente->is_object()) m.atendente = Json::object();
    Json& conversas = (*m.atendente)["conversas"];
    if (!conversas.is_object()) conversas = Json::object();
    Json& daConta = conversas[conta.toStdString()];
    if (!daConta.is_object()) daConta = Json::object();
    Json& r = daConta[conversa.toStdString()];
    if (!r.is_object()) r = Json::object();
    return r;
}

// Returns a pointer into the stored list, so edits through it change the agent itself. It is null
// when there is no attendant, no list or no such id. The contains() test comes first because
// operator[] on a missing key would insert a null entry into the data during a mere lookup.
Json* agenteDe(MensagensDaConta& m, const QString& id) {
    if (!m.atendente || !m.atendente->contains("agentes")) return nullptr;
    for (Json& a : (*m.atendente)["agentes"])
        if (a.is_object() && texto(a, "id") == id) return &a;
    return nullptr;
}

// Anything but an array gives false. Callers pass a null Json as the default for a missing list,
// so an id checked against an absent list is refused.
bool temId(const Json& lista, const QString& id) {
    if (!lista.is_array()) return false;
    return std::any_of(lista.begin(), lista.end(),
                       [&](const Json& e) { return e.is_object() && texto(e, "id") == id; });
}

// Here the records are an array searched by id, unlike the attendant's, which are keyed by account
// and conversation. A missing record is added with its defaults, so a first change of
// {"prioridade": "alta"} leaves a record that is "aberta", "alta" and not postponed. The reference
// may dangle after a later push_back to the same array.
Json& registroDoAtendimento(Json& retrato, const QString& conversa) {
    Json& conversas = retrato["conversas"];
    if (!conversas.is_array()) conversas = Json::array();
    for (Json& r : conversas)
        if (r.is_object() && texto(r, "id") == conversa) return r;
    conversas.push_back(Json{{"id", json::js(conversa)},
                             {"estado", "aberta"},
                             {"prioridade", "normal"},
                             {"adiada", false},
                             {"atrasada", false},
                             {"etiquetas", Json::array()}});
    return conversas.back();
}

} // namespace

// Hands the callback the live data of each other person for whom the inbox has a role, even "ver".
// The callback changes that data in place.
void ContaSimulada::_outrosQueVeem(const Titular& t, const QString& conta,
                                   const std::function<void(MensagensDaConta&)>& fazer) {
    for (const Titular& outro : std::as_const(titulares)) {
        // The asker is left out because the callers apply the change to m themselves; visiting
        // them here would apply it twice and send them an event for their own action.
        if (outro.id == t.id) continue;
        MensagensDaConta& delas = dadosDe(outro.id)->mensagens;
        if (!papelEm(delas, conta).isEmpty()) fazer(delas);
    }
}

// Routes are tried from the personal ones (configuration, default, reports, agents) to those of
// one inbox, and the role is looked up only for the latter. Within a route the method is generally
// checked first and the body after it, and a change is made only once the checks have passed.
Roteiro ContaSimulada::_atendente(const PedidoGravado& p, const Titular& t, MensagensDaConta& m,
                                  const QStringList& partes) {
    const Json corpo = corpoDe(p);
    if (partes.size() == 1) {
        if (p.metodo != "GET") return erro(405, "metodo", u"Método não aceito."_s);
        // An account scripted without an attendant answers 404 here until a write creates one
        // through garantir().
        if (!m.atendente) return Roteiro::json(404, R"({"error":{"message":"sem atendente"}})");
        return comJson(200, *m.atendente);
    }
    // Creates the attendant on the asker's first write and returns a pointer to the stored tree,
    // so the assignments below land in m and not in a copy.
    const auto garantir = [&m] {
        if (!m.atendente || !m.atendente->is_object()) m.atendente = Json::object();
        return &*m.atendente;
    };
    // The body replaces the whole default; nothing from the earlier one is merged in.
    if (partes == QStringList{u"atendente"_s, u"padrao"_s}) {
        if (p.metodo != "PUT") return erro(405, "metodo", u"Método não aceito."_s);
        if (!corpo.is_object()) return erro(400, "atendente_corpo", u"Corpo inválido."_s);
        (*garantir())["padrao"] = corpo;
        return comJson(200, Json{{"ok", true}});
    }
    // The prefix match lets the report and its two file forms share the checks on method and
    // filters. Any other name with this prefix passes through the same checks and then ends in
    // naoExiste().
    if (partes.size() == 2 && partes[1].startsWith(u"relatorio")) {
        if (p.metodo != "GET") return erro(405, "metodo", u"Método não aceito."_s);
        const QUrlQuery q(p.consulta);
        // Only the period and the three filters are understood.
        for (const auto& [chave, valor] : q.queryItems())
            if (!QStringList{u"dias"_s, u"conta"_s, u"agente"_s, u"membro"_s}.contains(chave) ||
                valor.isEmpty())
                return erro(400, "atendente_relatorio", u"Filtro inválido."_s);
        // The period is mandatory: a query without "dias" yields an empty value, which is not in
        // the list and so gives 400.
        if (!QStringList{u"7"_s, u"30"_s, u"90"_s}.contains(q.queryItemValue(u"dias"_s)))
            return erro(400, "atendente_relatorio", u"Período inválido."_s);
        // The report scripted for the asked period wins, then the general one, then an empty
        // object, so a valid query gets a 200 even with nothing scripted.
        if (partes[1] == u"relatorio")
            return comJson(
                200, m.relatoriosDoAtendente.value(q.queryItemValue(u"dias"_s),
                                                   m.relatoriosDoAtendente.value(QString(), Json::object())));
        if (partes[1] != u"relatorio.pdf" && partes[1] != u"relatorio.csv") return naoExiste();
        // Both file forms return the same scripted bytes; only the content type follows the
        // extension.
        Roteiro r;
        r.tipo = partes[1].endsWith(u".pdf") ? "application/pdf" : "text/csv";
        r.corpo = m.arquivoDoRelatorio;
        return r;
    }
    // value() gives an empty string past the end of the list where operator[] would be out of
    // range, so a shorter path simply falls through to the next route.
    if (partes.value(1) == u"agentes") {
        const QString id = partes.value(2);
        if (partes.size() == 2) {
            if (p.metodo != "POST") return erro(405, "metodo", u"Método não aceito."_s);
            if (!corpo.is_object() || texto(corpo, "nome").trimmed().isEmpty())
                return erro(400, "atendente_corpo", u"Dê um nome ao agente."_s);
            // The id is written after the copy, so one sent by the client is overwritten. The
            // counter is shared with servers and learnings: if this agent takes "ag4", a server
            // added next is "mcp5" and a learning after it "ap6".
            Json agente = corpo;
            agente["id"] = json::js(u"ag"_s + QString::number(++_proximoAgente));
            Json& lista = (*garantir())["agentes"];
            if (!lista.is_array()) lista = Json::array();
            lista.push_back(agente);
            return comJson(200, agente);
        }
        // Every route below works on this agent. The pointer leads into the "agentes" array, so it
        // must not be used after that array gains or loses an element.
        Json* agente = agenteDe(m, id);
        if (!agente) return naoExiste();
        if (partes.size() == 3 && p.metodo == "PATCH") {
            // A partial update: keys in the body overwrite, keys left out keep their value.
            // Protected keys are skipped without an error, so {"id": "x", "nome": "Vendas"}
            // renames the agent, keeps its id and still answers 200.
            if (!corpo.is_object()) return erro(400, "atendente_corpo", u"Corpo inválido."_s);
            // The agent's id, servers, learnings and information flag are the server's own.
            for (auto it = corpo.begin(); it != corpo.end(); ++it)
                if (it.key() != "id" && it.key() != "mcps" && it.key() != "aprendizados" &&
                    it.key() != "tem_informacao")
                    (*agente)[it.key()] = *it;
            return comJson(200, *agente);
        }
        if (partes.size() == 3 && p.metodo == "DELETE") {
            Json& lista = (*m.atendente)["agentes"];
            for (auto it = lista.begin(); it != lista.end(); ++it)
                if (texto(*it, "id") == id) {
                    // Erasing invalidates the iterator and may invalidate the pointer found above,
                    // so the loop stops at once and the answer uses neither.
                    lista.erase(it);
                    break;
                }
            return comJson(200, Json{{"ok", true}});
        }
        if (partes.size() == 4 && partes[3] == u"testar" && p.metodo == "POST") {
            // The body must hold the question and nothing else. The text does not affect the
            // result, which is the scripted answer.
            if (!corpo.is_object() || corpo.size() != 1 || !corpo.value("pergunta", Json()).is_string())
                return erro(400, "atendente_corpo", u"Corpo inválido."_s);
            return comJson(200, m.respostaDoTeste);
        }
        if (partes.size() == 4 && partes[3] == u"ferramentas" && p.metodo == "GET") {
            Json proprios = Json::array();
            for (const Json& s : agente->value("mcps", Json::array())) {
                const QString sid = texto(s, "id");
                // Looked up by the server's address. An address with no script gets an error
                // entry, which still receives its id and list below, so an unreachable server
                // stays visible in the answer. The entry is a copy, so the additions do not leak
                // into the script.
                Json e = m.servidoresMcp.value(texto(s, "url"), Json{{"erro", "Servidor fora do ar."}});
                e["id"] = json::js(sid);
                // Released write tools are kept by server id, apart from the agent's own record. A
                // server for which none were released shows an empty list.
                Json escrita = Json::array();
                for (const QString& n : m.escritaDoMcp.value(sid))
                    escrita.push_back(json::js(n));
                e["escrita"] = escrita;
                proprios.push_back(e);
            }
            return comJson(200, Json{{"proprios", proprios}, {"conectores", m.catalogoDosConectores}});
        }
        if (partes.size() == 4 && partes[3] == u"mcp" && p.metodo == "POST") {
            // Exactly these three text fields: one extra key changes the size and fails the whole
            // body.
            const bool forma =
                corpo.is_object() && corpo.size() == 3 && corpo.value("url", Json()).is_string() &&
                corpo.value("token", Json()).is_string() && corpo.value("nome", Json()).is_string();
            // A bearer token goes only to an https address.
            if (!forma || !texto(corpo, "url").startsWith(u"https://"))
                return erro(400, "atendente_mcp", u"Endereço inválido."_s);
            // The token is required above but is not copied, so neither the stored record nor the
            // answer carries it.
            const Json novo{{"id", json::js(u"mcp"_s + QString::number(++_proximoAgente))},
                            {"nome", corpo["nome"]},
                            {"url", corpo["url"]}};
            Json& mcps = (*agente)["mcps"];
            if (!mcps.is_array()) mcps = Json::array();
            mcps.push_back(novo);
            return comJson(200, Json{{"mcp", novo}});
        }
        if (partes.size() == 5 && partes[3] == u"mcp") {
            const QString sid = partes[4];
            // Tested before operator[] for the same reason as in agenteDe(): asking about a server
            // must not leave a null "mcps" on the agent.
            if (!agente->contains("mcps")) return naoExiste();
            Json& mcps = (*agente)["mcps"];
            auto dele =
                std::find_if(mcps.begin(), mcps.end(), [&](const Json& s) { return texto(s, "id") == sid; });
            if (!mcps.is_array() || dele == mcps.end()) return naoExiste();
            if (p.metodo == "DELETE") {
                // The released tools live outside the agent, so they have to be removed together
                // with the server or they would remain under an id that no longer exists.
                m.escritaDoMcp.remove(sid);
                mcps.erase(dele);
                return comJson(200, Json{{"ok", true}});
            }
            if (p.metodo != "PATCH") return erro(405, "metodo", u"Método não aceito."_s);
            if (!corpo.is_object() || corpo.size() != 1 || !corpo.value("escrita", Json()).is_array())
                return erro(400, "atendente_corpo", u"Corpo inválido."_s);
            // Only the server's own write tools may be released.
            QStringList escritas;
            // A tool that does not say whether it is read-only counts as a write tool, and so
            // needs a release.
            for (const Json& f :
                 m.servidoresMcp.value(texto(*dele, "url")).value("ferramentas", Json::array()))
                if (f.is_object() && !f.value("leitura", false)) escritas << texto(f, "nome");
            // Built in full before it is stored, so one invalid name gives 422 and leaves the
            // earlier release untouched. The new list replaces the old one, which means an empty
            // array withdraws every tool.
            QStringList liberadas;
            for (const Json& n : corpo["escrita"]) {
                if (!n.is_string() || !escritas.contains(json::qs(n)))
                    return erro(422, "atendente_mcp", u"Ferramenta inválida."_s);
                liberadas << json::qs(n);
            }
            m.escritaDoMcp.insert(sid, liberadas);
            return comJson(200, Json{{"ok", true}});
        }
        // Other methods on a single learning fall through to the 405 at the end of this block.
        if (partes.size() == 5 && partes[3] == u"aprendizados" &&
            (p.metodo == "PATCH" || p.metodo == "DELETE")) {
            if (!agente->contains("aprendizados")) return naoExiste();
            Json& aprendizados = (*agente)["aprendizados"];
            auto este = std::find_if(aprendizados.begin(), aprendizados.end(),
                                     [&](const Json& a) { return texto(a, "id") == partes[4]; });
            if (!aprendizados.is_array() || este == aprendizados.end()) return naoExiste();
            if (p.metodo == "DELETE") {
                aprendizados.erase(este);
                return comJson(200, Json{{"ok", true}});
            }
            // Blank text is refused, so a learning cannot be emptied by an edit; removing it takes
            // a DELETE. The id stays the same.
            if (!corpo.is_object() || corpo.size() != 1 || texto(corpo, "texto").trimmed().isEmpty())
                return erro(400, "atendente_corpo", u"Corpo inválido."_s);
            (*este)["texto"] = corpo["texto"];
            return comJson(200, Json{{"ok", true}});
        }
        if (partes.size() == 4 && partes[3] == u"aprendizados" && p.metodo == "POST") {
            // "conta" has to be present, but the record made below keeps just the id and the text.
            if (!corpo.is_object() || texto(corpo, "texto").trimmed().isEmpty() || !corpo.contains("conta"))
                return erro(400, "atendente_corpo", u"Corpo inválido."_s);
            Json& aprendizados = (*agente)["aprendizados"];
            if (!aprendizados.is_array()) aprendizados = Json::array();
            aprendizados.push_back(Json{{"id", json::js(u"ap"_s + QString::number(++_proximoAgente))},
                                        {"texto", corpo["texto"]}});
            return comJson(200, Json{{"ok", true}});
        }
        // Reached when the agent exists but no pair of path and method matched, so an unknown
        // action under an agent also answers 405.
        return erro(405, "metodo", u"Método não aceito."_s);
    }
    if (partes.value(1) != u"conta" || partes.size() < 3) return semRoteiro();
    const QString conta = partes[2];
    // The order of the two refusals matters: an inbox the asker does not see answers as if it did
    // not exist, and only someone who sees it can be told that their role is too low.
    const QString papel = papelEm(m, conta);
    if (papel.isEmpty()) return naoExiste();
    if (partes.size() == 3) {
        if (p.metodo != "PUT") return erro(405, "metodo", u"Método não aceito."_s);
        if (!administra(papel)) return erro(403, "atendente_papel", u"Sem permissão."_s);
        if (!corpo.is_object()) return erro(400, "atendente_corpo", u"Corpo inválido."_s);
        // Only the "config" key of this account is replaced, so whatever else is kept beside it
        // survives.
        Json& contas = (*garantir())["contas"];
        if (!contas.is_object()) contas = Json::object();
        contas[conta.toStdString()]["config"] = corpo;
        // The inbox has one configuration: everyone else who sees it reads the same.
        _outrosQueVeem(t, conta, [&](MensagensDaConta& delas) {
            // Unlike the asker, for whom garantir() creates an attendant, another person without
            // one is left without it.
            if (!delas.atendente || !delas.atendente->is_object()) return;
            Json& delasContas = (*delas.atendente)["contas"];
            if (!delasContas.is_object()) delasContas = Json::object();
            delasContas[conta.toStdString()]["config"] = corpo;
        });
        return comJson(200, Json{{"ok", true}});
    }
    // The remaining path has six parts: atendente, conta, the inbox, conversa, the conversation
    // and the action.
    if (partes.size() != 6 || partes[3] != u"conversa") return semRoteiro();
    const QString conversa = partes[4], acao = partes[5];
    if (!responde(papel)) return erro(403, "atendente_papel", u"Sem permissão."_s);
    // Kept by everyone who sees the inbox and has an attendant (a stand-in scripted without
    // one answers the write and keeps nothing).
    const auto porTodos = [&](const std::function<void(MensagensDaConta&)>& fazer, const Json& evento) {
        // State goes first and the event second, so a recipient who reads again on the event finds
        // the new value. The asker gets no event and learns the result from the answer. People
        // without an attendant still receive the event, though nothing is stored for them.
        if (m.atendente) fazer(m);
        _outrosQueVeem(t, conta, [&](MensagensDaConta& delas) {
            if (delas.atendente) fazer(delas);
            // Each recipient gets a separate copy, completed here with the inbox and the
            // conversation, so the callers supply only the fields particular to their event.
            Json e = evento;
            e["conta"] = json::js(conta);
            e["conversa"] = json::js(conversa);
            delas.chegar(e);
        });
    };
    if (acao == u"modo" && p.metodo == "PUT") {
        const QString modo = texto(corpo, "modo");
        // "padrao" is accepted as a request but not stored as a value; see how it is applied
        // below.
        static const QStringList modos{u"padrao"_s, u"desligado"_s, u"sugerir"_s, u"automatico"_s};
        if (!corpo.is_object() || corpo.size() != 1 || !modos.contains(modo))
            return erro(400, "atendente_modo", u"Modo inválido."_s);
        porTodos(
            [&](MensagensDaConta& x) {
                // "padrao" is represented by the absence of "modo". After "sugerir" and then
                // "padrao" the key is gone, and the conversation's record no longer overrides
                // anything.
                Json& r = registroDoAtendente(x, conta, conversa);
                if (modo == u"padrao")
                    r.erase("modo");
                else
                    r["modo"] = json::js(modo);
            },
            Json{{"t", "atendente_mudou"}});
        // The scripted notice is added only when there is one; otherwise the answer is an empty
        // object.
        return comJson(200,
                       m.avisoDoModo.isEmpty() ? Json::object() : Json{{"aviso", json::js(m.avisoDoModo)}});
    }
    if ((acao == u"assumir" || acao == u"devolver") && p.metodo == "POST") {
        // Both an absent body and {} are accepted. The raw bytes are tested first, so an empty
        // request is not refused for failing to parse as an object.
        if (!p.corpo.trimmed().isEmpty() && corpo != Json::object())
            return erro(400, "atendente_corpo", u"Sem corpo."_s);
        const bool assumir = acao == u"assumir";
        // Read once, so the stored mark and the event carry the same time. The division cuts
        // milliseconds down to whole seconds: 1999 becomes 1.
        const qint64 em = relogio::agoraMs() / 1000;
        porTodos(
            [&](MensagensDaConta& x) {
                Json& r = registroDoAtendente(x, conta, conversa);
                // "assumir" sets the mark and "devolver" removes it. Repeating either does no
                // harm: the mark is rewritten with a new time, and erasing a missing key does
                // nothing.
                if (assumir)
                    r["precisa"] = Json{{"motivo", "manual"}, {"em", em}};
                else
                    r.erase("precisa");
            },
            assumir ? Json{{"t", "precisa_humano"}, {"motivo", "manual"}, {"ts", em}}
                    : Json{{"t", "precisa_resolvido"}});
        return comJson(200, Json{{"ok", true}});
    }
    if (acao == u"etiquetas" && p.metodo == "PUT") {
        if (!corpo.is_object() || !corpo.contains("etiquetas") || !corpo["etiquetas"].is_array())
            return erro(400, "atendente_corpo", u"Corpo inválido."_s);
        // The server keeps the labels trimmed.
        Json guardadas = Json::array();
        // Entries that are not text are dropped without an error, so [" vip ", 3] is stored as
        // ["vip"]. Duplicates are kept as sent.
        for (const Json& e : corpo["etiquetas"])
            if (e.is_string()) guardadas.push_back(json::js(json::qs(e).trimmed()));
        porTodos(
            [&](MensagensDaConta& x) { registroDoAtendente(x, conta, conversa)["etiquetas"] = guardadas; },
            Json{{"t", "estado"}, {"etiquetas", guardadas}});
        // Returns the list as stored, so the asker, who gets no event, can show the same labels as
        // everyone else.
        return comJson(200, Json{{"etiquetas", guardadas}});
    }
    return erro(405, "metodo", u"Método não aceito."_s);
}

// Answers the snapshot, consents and conversation routes here and passes the other parts of an
// inbox to _gestaoDoAtendimento. The inbox must both be visible to the asker and have a
// customer-service layer in their data; otherwise it does not exist.
Roteiro ContaSimulada::_atendimento(const PedidoGravado& p, const Titular& t, MensagensDaConta& m,
                                    const QStringList& partes) {
    const QString conta = partes[2];
    const QString papel = papelEm(m, conta);
    // Another account's inbox does not exist for the asker.
    if (papel.isEmpty() || !m.atendimento.contains(conta)) return naoExiste();
    const Json corpo = corpoDe(p);
    if (partes.size() == 3) {
        if (p.metodo != "GET") return erro(405, "metodo", u"Método não aceito."_s);
        // Works on a copy because the flag depends on who asks. Written into the stored layer, it
        // would stay there as if it were part of the inbox.
        Json r = m.atendimento.value(conta);
        r["pode_administrar"] = administra(papel);
        return comJson(200, r);
    }
    // Everyone who sees the inbox reads the same layer afterwards.
    const auto porTodos = [&](const std::function<void(Json&)>& fazer) {
        fazer(m.atendimento[conta]);
        // The contains() test keeps operator[] from creating an empty layer for someone who sees
        // the inbox but has no customer service scripted. The asker needs no such test, since the
        // entry check has already made it.
        _outrosQueVeem(t, conta, [&](MensagensDaConta& delas) {
            if (delas.atendimento.contains(conta)) fazer(delas.atendimento[conta]);
        });
    };
    // A copy taken before any change, used to validate ids. It does not follow what porTodos
    // writes.
    const Json retrato = m.atendimento.value(conta);
    if (partes.size() == 4 && partes[3] == u"consentimentos") {
        if (p.metodo != "POST") return erro(405, "metodo", u"Método não aceito."_s);
        if (!administra(papel)) return erro(403, "atendimento_papel", u"Sem permissão."_s);
        // The five fields are exact, the purpose is fixed and the two texts have limits of 120 and
        // 500, both inclusive. The type of inbox is tested separately and gives the same 422.
        const bool forma =
            corpo.is_object() && corpo.size() == 5 && corpo.value("contato", Json()).is_string() &&
            corpo.value("finalidade", Json()) == "campanha_whatsapp" &&
            corpo.value("fonte", Json()).is_string() && corpo.value("evidencia", Json()).is_string() &&
            corpo.value("consentido", Json()).is_boolean() && texto(corpo, "fonte").size() <= 120 &&
            texto(corpo, "evidencia").size() <= 500;
        if (!forma || !conta.startsWith(u"whatsapp:"))
            return erro(422, "atendimento_consentimento", u"Consentimento inválido."_s);
        // The consent is recorded as received. It does not add the contact to "destinatarios", the
        // list campaigns are checked against.
        m.consentimentos << corpo;
        return comJson(200, Json{{"ok", true}});
    }
    // Any fourth part other than "conversa" is management. The role goes along so that it is not
    // looked up again.
    if (partes.size() >= 4 && partes[3] != u"conversa") return _gestaoDoAtendimento(p, t, m, partes, papel);
    if (partes.size() < 5) return semRoteiro();
    // Reading the snapshot above is open to every role; from here on the request acts on a
    // conversation.
    if (!responde(papel)) return erro(403, "atendimento_papel", u"Sem permissão."_s);
    const QString conversa = partes[4];
    if (partes.size() == 5) {
        if (p.metodo != "PATCH") return erro(405, "metodo", u"Método não aceito."_s);
        static const QStringList prioridades{u"baixa"_s, u"normal"_s, u"alta"_s, u"urgente"_s};
        static const QStringList estados{u"aberta"_s, u"resolvida"_s, u"adiada"_s};
        if (!corpo.is_object() || corpo.empty()) return erro(400, "atendimento_corpo", u"Corpo inválido."_s);
        // Each key must be known and valid, and the whole body is checked before anything changes,
        // so one bad field leaves the record intact. {"estado": "resolvida", "adiar_ate": 5} is
        // refused because a date needs the state "adiada"; "adiada" without a date is accepted.
        // Labels must exist in the inbox's own list.
        for (auto it = corpo.begin(); it != corpo.end(); ++it) {
            const bool valido =
                (it.key() == "prioridade" && prioridades.contains(texto(corpo, "prioridade"))) ||
                (it.key() == "estado" && estados.contains(texto(corpo, "estado"))) ||
                (it.key() == "adiar_ate" && texto(corpo, "estado") == u"adiada" && it->is_number_integer() &&
                 it->get<qint64>() >= 0) ||
                (it.key() == "etiquetas" && it->is_array() &&
                 std::all_of(it->begin(), it->end(), [&](const Json& e) {
                     return e.is_string() && temId(retrato.value("etiquetas", Json()), json::qs(e));
                 }));
            if (!valido) return erro(422, "atendimento_corpo", u"Revise os campos."_s);
        }
        porTodos([&](Json& r) {
            // Creates the record if needed and then copies the fields. "adiar_ate" is validated
            // but not kept.
            Json& registro = registroDoAtendimento(r, conversa);
            for (auto it = corpo.begin(); it != corpo.end(); ++it)
                if (it.key() != "adiar_ate") registro[it.key()] = *it;
            // "adiada" is derived from the state, so the two must change together: moving to
            // "aberta" clears it. A body without a state, such as a change of priority, leaves it
            // alone.
            if (corpo.contains("estado")) registro["adiada"] = texto(corpo, "estado") == u"adiada";
        });
        return comJson(200, Json{{"ok", true}});
    }
    // Paths of up to five parts have already returned, so index 5 exists here.
    const QString acao = partes[5];
    if (partes.size() != 6 || p.metodo != "POST") return erro(405, "metodo", u"Método não aceito."_s);
    if (acao == u"abrir") {
        // Opening a conversation only makes its record when it has none.
        porTodos([&](Json& r) { registroDoAtendimento(r, conversa); });
        return comJson(200, Json{{"ok", true}});
    }
    if (acao == u"resposta" || acao == u"macro") {
        static const QRegularExpression forma(u"^[a-f0-9]{24}$"_s);
        const QString chave = texto(corpo, "chave");
        // Macros and replies are looked up in separate lists, so the id of one does not serve for
        // the other. A malformed attempt key and an unknown id give the same 404.
        if (!corpo.is_object() || !forma.match(chave).hasMatch() ||
            !temId(retrato.value(acao == u"macro" ? "macros" : "respostas", Json()), texto(corpo, "id")))
            return erro(404, "atendimento_recurso", u"Recurso indisponível."_s);
        // The same attempt sent again is recognised, not applied twice.
        if (!m.chavesAplicadas.contains(conta + u'|' + conversa + u'|' + chave)) {
            // The key is stored with its inbox and conversation, so the same key counts again in
            // another conversation. The action and the resource are not part of it: within one
            // conversation, a macro sent with a key already used by a reply is taken as a repeat.
            // Both cases answer 200, and only the counter shows the difference.
            m.chavesAplicadas.insert(conta + u'|' + conversa + u'|' + chave);
            ++m.recursosAplicados;
        }
        return comJson(200, Json{{"ok", true}});
    }
    if (acao == u"distribuir") {
        // The team must be in the inbox's configuration. With no configuration or no teams the
        // list is null and every team is refused. The conversation's record does not change.
        if (!temId(retrato.value("config", Json::object()).value("equipes", Json()), texto(corpo, "equipe")))
            return erro(404, "atendimento_equipe", u"Equipe indisponível."_s);
        return comJson(200, Json{{"ok", true}});
    }
    if (acao == u"csat") {
        const Json canais = retrato.value("config", Json::object()).value("csat_canais", Json::array());
        // The channel is the part of the account id before the first colon, so "whatsapp:123" is
        // searched as "whatsapp". A survey is refused unless the configuration lists that channel.
        if (std::find(canais.begin(), canais.end(), json::js(conta.section(u':', 0, 0))) == canais.end())
            return erro(409, "atendimento_csat", u"Pesquisa indisponível."_s);
        return comJson(200, Json{{"ok", true}});
    }
    return semRoteiro();
}

// Relies on _atendimento having checked that the inbox is visible and has a layer, so operator[]
// on the asker's data finds an existing entry.
Roteiro ContaSimulada::_gestaoDoAtendimento(const PedidoGravado& p, const Titular& t, MensagensDaConta& m,
                                            const QStringList& partes, const QString& papel) {
    const QString conta = partes[2];
    const QString acao = partes[3];
    const Json corpo = corpoDe(p);
    // Passes the person's whole data and not just the layer, so each callback indexes the account
    // itself. People without a layer for this inbox are skipped.
    const auto porTodos = [&](const std::function<void(MensagensDaConta&)>& fazer) {
        fazer(m);
        _outrosQueVeem(t, conta, [&](MensagensDaConta& delas) {
            if (delas.atendimento.contains(conta)) fazer(delas);
        });
    };
    const auto metodo = [&](const char* esperado) { return p.metodo == esperado; };
    // Placed ahead of the administrator check, so any role that sees the inbox can read the
    // report.
    if (acao == u"relatorio" && partes.size() == 4) {
        if (!metodo("GET")) return erro(405, "metodo", u"Método não aceito."_s);
        return comJson(200, m.relatoriosDoAtendimento.value(conta, Json::object()));
    }
    // Everything else is for whoever administers the inbox.
    if (!administra(papel)) return erro(403, "atendimento_papel", u"Sem permissão."_s);
    const Json retrato = m.atendimento.value(conta);
    if (acao == u"destinatarios" && partes.size() == 4) {
        if (!metodo("GET")) return erro(405, "metodo", u"Método não aceito."_s);
        return comJson(200, Json{{"destinatarios", m.destinatarios.value(conta, Json::array())}});
    }
    static const QStringList tipos{u"respostas"_s, u"macros"_s, u"etiquetas"_s, u"artigos"_s};
    if (tipos.contains(acao) && partes.size() == 4) {
        if (!metodo("POST")) return erro(405, "metodo", u"Método não aceito."_s);
        // A missing optional field passes, a missing mandatory one fails. A mandatory text must
        // also hold more than spaces. The length is counted in UTF-16 units, so a character
        // outside the basic plane counts as two.
        const auto textoCom = [&](const char* k, qsizetype maximo, bool obrigatorio) {
            const auto it = corpo.find(k);
            if (it == corpo.end()) return !obrigatorio;
            if (!it->is_string()) return false;
            const QString v = json::qs(*it);
            return v.size() <= maximo && (!obrigatorio || !v.trimmed().isEmpty());
        };
        // A body that carries "idioma" is refused here, whereas the configuration route requires
        // it.
        bool valido = corpo.is_object() && !corpo.contains("idioma") && textoCom("nome", 120, true);
        if (acao == u"respostas") {
            valido = valido && textoCom("atalho", 40, true) && textoCom("texto", 4000, false);
            // Attachments are optional, but each id must already be in the inbox's list, so a file
            // has to be uploaded before a reply can refer to it.
            if (const auto it = corpo.find("anexos"); valido && it != corpo.end())
                valido = it->is_array() && std::all_of(it->begin(), it->end(), [&](const Json& e) {
                             return e.is_string() && temId(retrato.value("anexos", Json()), json::qs(e));
                         });
        } else if (acao == u"macros") {
            const Json acoes = corpo.value("acoes", Json());
            // Between one and ten actions, each of a known type, with "resolver" allowed only at
            // the end. In [resolver, responder] the first has i = 0 and size 2, and since 0 + 1 is
            // not 2 the macro is refused.
            valido = valido && acoes.is_array() && !acoes.empty() && acoes.size() <= 10;
            for (size_t i = 0; valido && i < acoes.size(); ++i) {
                const QString tipo = texto(acoes[i], "tipo");
                valido = acoes[i].is_object() &&
                         QStringList{u"etiquetar"_s, u"atribuir"_s, u"responder"_s, u"resolver"_s}.contains(
                             tipo) &&
                         (tipo != u"resolver" || i + 1 == acoes.size());
            }
        } else if (acao == u"etiquetas") {
            // Needs the hash sign and six digits in either case: "#1a2B3c" passes and "#fff" does
            // not.
            static const QRegularExpression cor(u"^#[0-9A-Fa-f]{6}$"_s);
            valido = valido && cor.match(texto(corpo, "cor")).hasMatch();
        } else {
            // What remains is "artigos", since the list of types admits just four.
            valido = valido && textoCom("texto", 20'000, true) &&
                     (!corpo.contains("publicado") || corpo["publicado"].is_boolean());
        }
        if (!valido) return erro(422, "atendimento_corpo", u"Revise os campos."_s);
        QString id = texto(corpo, "id");
        const std::string k = acao.toStdString();
        // An id in the body means an edit and must already exist; a client cannot create a
        // resource under an id of its choice.
        if (!id.isEmpty() && !temId(retrato.value(k, Json()), id))
            return erro(404, "atendimento_recurso", u"Recurso indisponível."_s);
        // With two replies stored, a new one becomes "res3-" followed by the current milliseconds.
        // The id is computed once, outside the callback, so everyone stores the same one.
        if (id.isEmpty())
            id = acao.left(3) + QString::number(retrato.value(k, Json::array()).size() + 1) + u'-' +
                 QString::number(relogio::agoraMs());
        // The body becomes the whole record, so an edit that leaves out a field drops it.
        Json registro = corpo;
        registro["id"] = json::js(id);
        porTodos([&](MensagensDaConta& x) {
            Json& lista = x.atendimento[conta][k];
            if (!lista.is_array()) lista = Json::array();
            // The return leaves only the callback for this person; the others are still visited.
            // Someone whose list lacks the id gets the record appended, which also brings their
            // copy into line on an edit.
            for (Json& e : lista)
                if (e.is_object() && texto(e, "id") == id) {
                    e = registro;
                    return;
                }
            lista.push_back(registro);
        });
        return comJson(200, Json{{"ok", true}, {"id", json::js(id)}});
    }
    if (acao == u"config" && partes.size() == 4) {
        if (!metodo("PUT")) return erro(405, "metodo", u"Método não aceito."_s);
        static const QStringList canais{u"whatsapp"_s,  u"site"_s, u"messenger"_s,
                                        u"instagram"_s, u"line"_s, u"telegram"_s};
        static const QStringList prioridades{u"baixa"_s, u"normal"_s, u"alta"_s, u"urgente"_s};
        // Both ends are included. The type test runs first, so text or a fraction is refused
        // before get() is called on it.
        const auto inteiroEntre = [](const Json& v, qint64 de, qint64 ate) {
            return v.is_number_integer() && v.get<qint64>() >= de && v.get<qint64>() <= ate;
        };
        // These five fields are mandatory, while "sla" and "limite_diario" are checked further
        // down only when present. Each later block depends on this result, because it walks
        // containers whose types are established here.
        bool valido = corpo.is_object() && corpo.value("idioma", Json()).is_string() &&
                      !texto(corpo, "fuso").trimmed().isEmpty() && texto(corpo, "fuso").size() <= 80 &&
                      corpo.value("horarios", Json()).is_object() &&
                      corpo.value("equipes", Json()).is_array() &&
                      corpo.value("csat_canais", Json()).is_array();
        if (valido)
            for (auto it = corpo["horarios"].begin(); valido && it != corpo["horarios"].end(); ++it) {
                // toInt() returns 0 for text that is not a number, so without this flag a key such
                // as "abc" would pass as day 0. Keys "0" to "6" are accepted; "7" is refused.
                bool ok = false;
                const int dia = QString::fromStdString(it.key()).toInt(&ok);
                valido = ok && dia >= 0 && dia <= 6 && it->is_array() && it->size() <= 4;
                for (const Json& par : *it)
                    valido = valido && par.is_array() && par.size() == 2 && inteiroEntre(par[0], 0, 1440) &&
                             inteiroEntre(par[1], 0, 1440);
            }
        if (valido)
            for (const Json& e : corpo["equipes"]) {
                // Members may be missing, but each one listed needs an integer capacity from 1 to
                // 100; no default is assumed.
                valido = valido && e.is_object() && !texto(e, "id").isEmpty();
                for (const Json& membro : e.value("membros", Json::array()))
                    valido = valido && membro.is_object() &&
                             inteiroEntre(membro.value("capacidade", Json()), 1, 100);
            }
        if (valido)
            for (const Json& c : corpo["csat_canais"])
                valido = valido && c.is_string() && canais.contains(json::qs(c));
        // Each priority takes exactly two integers: the first from 60 to 604800 and the second
        // from 60 to 2592000. Priorities may be left out, but an unknown one fails the
        // configuration.
        if (valido && corpo.contains("sla")) {
            valido = corpo["sla"].is_object();
            for (auto it = corpo["sla"].begin(); valido && it != corpo["sla"].end(); ++it)
                valido = prioridades.contains(QString::fromStdString(it.key())) && it->is_array() &&
                         it->size() == 2 && inteiroEntre((*it)[0], 60, 10'080 * 60) &&
                         inteiroEntre((*it)[1], 60, 43'200 * 60);
        }
        if (valido && corpo.contains("limite_diario")) valido = inteiroEntre(corpo["limite_diario"], 1, 100);
        if (!valido) return erro(422, "atendimento_corpo", u"Revise os campos."_s);
        // "idioma" is required in the request and then removed from what is stored. The rest
        // replaces the previous configuration whole, so leaving out "sla" or "limite_diario"
        // clears the earlier value.
        Json config = corpo;
        config.erase("idioma");
        porTodos([&](MensagensDaConta& x) { x.atendimento[conta]["config"] = config; });
        return comJson(200, Json{{"ok", true}});
    }
    if (acao == u"empresa" && partes.size() == 4) {
        if (!metodo("PUT")) return erro(405, "metodo", u"Método não aceito."_s);
        if (!corpo.is_object() || corpo.size() != 1 || !corpo.value("equipe", Json()).is_string())
            return erro(400, "atendimento_corpo", u"Corpo inválido."_s);
        // Holds a copy, because the array being walked is a temporary that ends with the loop and
        // a pointer into it would dangle.
        std::optional<Json> empresa;
        for (const Json& e : retrato.value("empresas", Json::array()))
            if (e.is_object() && texto(e, "id") == texto(corpo, "equipe")) empresa = e;
        if (!empresa) return erro(404, "atendimento_recurso", u"Recurso indisponível."_s);
        porTodos([&](MensagensDaConta& x) {
            x.atendimento[conta]["empresa"] =
                Json{{"nome", empresa->value("nome", Json(""))}, {"caixas", Json::array({json::js(conta)})}};
        });
        return comJson(200, Json{{"ok", true}});
    }
    if (acao == u"anexos" && partes.size() == 4) {
        if (!metodo("POST")) return erro(405, "metodo", u"Método não aceito."_s);
        const bool forma =
            corpo.is_object() && corpo.size() == 4 && corpo.value("nome", Json()).is_string() &&
            corpo.value("tipo", Json()).is_string() && corpo.value("dados", Json()).is_string() &&
            corpo.value("uso", Json()) == "resposta_pronta";
        if (!forma) return erro(400, "atendimento_corpo", u"Corpo inválido."_s);
        // With this option a stray character makes the result test false. The default decoding
        // would skip it and accept damaged data.
        const auto bytes = QByteArray::fromBase64Encoding(texto(corpo, "dados").toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes) return erro(400, "atendimento_corpo", u"Corpo inválido."_s);
        // The limit applies to the decoded bytes, not to the longer Base64 text. A file of exactly
        // 5242880 bytes is accepted.
        if ((*bytes).size() > 5'242'880) return erro(413, "atendimento_anexo", u"Arquivo grande demais."_s);
        // Made of the current count plus one and a hash of the content: the first file is "anx-1-"
        // and its hash. The count goes down after a deletion, so the hash is what separates
        // different files given the same number.
        const QString id = u"anx-"_s + QString::number(retrato.value("anexos", Json::array()).size() + 1) +
                           u'-' + QString::number(qHash(*bytes));
        // Only the description is stored, with "tipo" renamed to "mime"; the bytes are not kept.
        const Json anexo{{"id", json::js(id)}, {"nome", corpo["nome"]}, {"mime", corpo["tipo"]}};
        porTodos([&](MensagensDaConta& x) {
            Json& lista = x.atendimento[conta]["anexos"];
            if (!lista.is_array()) lista = Json::array();
            lista.push_back(anexo);
        });
        return comJson(200, Json{{"ok", true}, {"id", json::js(id)}});
    }
    if (acao == u"anexos" && partes.size() == 5) {
        if (!metodo("DELETE")) return erro(405, "metodo", u"Método não aceito."_s);
        // Existence is judged on the asker's copy. In the other copies a missing id is simply not
        // found, and nothing is removed.
        if (!temId(retrato.value("anexos", Json()), partes[4])) return naoExiste();
        porTodos([&](MensagensDaConta& x) {
            Json& lista = x.atendimento[conta]["anexos"];
            for (auto it = lista.begin(); it != lista.end(); ++it)
                if (it->is_object() && texto(*it, "id") == partes[4]) {
                    lista.erase(it);
                    break;
                }
        });
        return comJson(200, Json{{"ok", true}});
    }
    if (acao == u"campanhas" && partes.size() == 4) {
        if (!metodo("POST")) return erro(405, "metodo", u"Método não aceito."_s);
        static const QRegularExpression forma(u"^[a-f0-9]{24}$"_s);
        const Json contatos = corpo.value("contatos", Json());
        // Exactly four fields, an attempt key of 24 lowercase hexadecimal digits and from 1 to 100
        // contacts.
        const bool bem =
            corpo.is_object() && corpo.size() == 4 && forma.match(texto(corpo, "chave")).hasMatch() &&
            corpo.value("modelo", Json()).is_string() && corpo.value("idioma", Json()).is_string() &&
            contatos.is_array() && !contatos.empty() && contatos.size() <= 100;
        if (!bem) return erro(400, "atendimento_corpo", u"Corpo inválido."_s);
        // Only opted-in recipients of a WhatsApp inbox.
        const Json optIn = m.destinatarios.value(conta, Json::array());
        // Each contact must be in the inbox's list of recipients. A single one outside it refuses
        // the whole campaign; none are sent in part.
        const bool autorizado = conta.startsWith(u"whatsapp:") &&
                                std::all_of(contatos.begin(), contatos.end(), [&](const Json& c) {
                                    return c.is_string() && temId(optIn, json::qs(c));
                                });
        if (!autorizado)
            return erro(409, "atendimento_campanha_nao_autorizada", u"Campanha não autorizada."_s);
        // Has to come before the limit: a campaign that used up the allowance would otherwise get
        // 429 when the same attempt is sent again, instead of being recognised as already
        // accepted.
        for (const Json& c : m.campanhas)
            if (texto(c, "conta") == conta && texto(c, "chave") == texto(corpo, "chave"))
                return comJson(200, Json{{"ok", true}, {"repetida", true}});
        qint64 enviados = 0;
        // The limit counts contacts, not campaigns, so the sizes of the contact lists are added up
        // for this inbox.
        for (const Json& c : m.campanhas)
            if (texto(c, "conta") == conta)
                enviados += static_cast<qint64>(c.value("contatos", Json::array()).size());
        const Json config = retrato.value("config", Json::object());
        // Without an integer limit in the configuration, 50 applies. With 30 contacts already
        // counted, 20 more make 50 and pass, while 21 make 51 and give 429.
        const Json* limite = json::campo(config, "limite_diario");
        if (enviados + static_cast<qint64>(contatos.size()) >
            (limite && limite->is_number_integer() ? limite->get<qint64>() : 50))
            return erro(429, "atendimento_limite_diario", u"Limite diário."_s);
        // The inbox is added to the stored copy because the checks for repeats and for the limit
        // filter by it.
        Json campanha = corpo;
        campanha["conta"] = json::js(conta);
        m.campanhas << campanha;
        // This is the report that the "relatorio" route returns, so a campaign accepted now
        // appears in the asker's next read. The type checks let the first campaign build the
        // object and its list.
        Json& relatorio = m.relatoriosDoAtendimento[conta];
        if (!relatorio.is_object()) relatorio = Json::object();
        if (!relatorio["campanhas"].is_array()) relatorio["campanhas"] = Json::array();
        relatorio["campanhas"].push_back(Json{{"caixa", json::js(conta)},
                                              {"campanha", corpo["chave"]},
                                              {"estado", "enviado"},
                                              {"total", contatos.size()}});
        return comJson(200, Json{{"ok", true}});
    }
    return semRoteiro();
}

} // namespace apoio
