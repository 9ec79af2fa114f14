// The team family of the account-server stand-in ("/v1/zu/equipe"): its state, the access
// answer and the inbox, invitations by token, blocks, personal shares, rooms and their
// messages, read marks, presence and personal preferences, the one prompt queue of each shared
// AI room with its turn, pulses and end, attachments, message actions, and the long polls of
// the inbox, the rooms and the turn. Teams themselves: conta_simulada_equipe_gestao.cpp.

#include "apoio/conta_simulada.h"

#include "apoio/conta_simulada_comum.h"
#include "apoio/conta_simulada_equipe.h"
#include "core/base/relogio.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace apoio {

using namespace conta_simulada;
using namespace conta_simulada_equipe;

// ---- State

QString EquipesDaSimulada::novoId(const char* tipo) {
    // Hashes the type and a counter shared by all types, for example "equipe|1" and then "sala|2".
    // The ids look random, yet the same sequence of calls gives the same ids on each run.
    const QByteArray semente = QByteArray(tipo) + '|' + QByteArray::number(++_proximoId);
    return QString::fromLatin1(QCryptographicHash::hash(semente, QCryptographicHash::Md5).toHex());
}

// Ends each change to the teams. Whoever changes something stamps it with seq + 1 first and calls
// this afterwards, so the stamp equals the new seq: at 10, the room is marked 11 and the counter
// becomes 11. The gate is replaced before the old one opens, so a request that waits again
// attaches to the new one.
void EquipesDaSimulada::mudou() {
    ++seq;
    // The held long polls look again on the next turn of the event loop: a change made of
    // several steps is seen whole.
    std::shared_ptr<Comporta> tocado = std::exchange(_sino, std::make_shared<Comporta>());
    // The server is the timer's context, so the call is dropped if the server is destroyed first.
    // The lambda holds the old gate by shared pointer, which keeps it alive until it opens.
    // Without an owner the gate opens at once.
    if (dono)
        QTimer::singleShot(0, &dono->servidor, [tocado] { tocado->abrir(); });
    else
        tocado->abrir();
    _agendarNuvem();
}

// Returns a pointer into the hash, or null for an unknown id. Inserting or removing teams can move
// the entries, so a pointer taken before criar must be looked up again.
Json* EquipesDaSimulada::equipe(const QString& id) {
    const auto it = equipes.find(id);
    return it == equipes.end() ? nullptr : &it.value();
}

// The same contract as equipe: null when unknown, and not to be kept across an insertion or
// removal in salas.
Json* EquipesDaSimulada::sala(const QString& id) {
    const auto it = salas.find(id);
    return it == salas.end() ? nullptr : &it.value();
}

// Takes a partly filled team and completes it. An id that is given is kept, so a seed can use
// fixed ids; otherwise one is generated. An existing team with that id is replaced.
QString EquipesDaSimulada::criar(Json e, const QList<std::pair<QString, QString>>& membros) {
    const QString id = texto(e, "id").isEmpty() ? novoId("equipe") : texto(e, "id");
    e["id"] = json::js(id);
    // Defaults go in only where the key is absent, so values from the seed or the route stay.
    // Other code reads such fields directly and relies on their presence.
    for (const char* chave : {"descricao", "foto", "cor", "ponte_user_id"})
        if (!e.contains(chave)) e[chave] = "";
    if (!e.contains("permissoes")) e["permissoes"] = Json::object();
    if (!e.contains("equipe_paga")) e["equipe_paga"] = false;
    if (!e.contains("teto_membro_tokens")) e["teto_membro_tokens"] = 0;
    if (!e.contains("criada_em")) e["criada_em"] = agoraS();
    // The member list comes from the argument alone and replaces any "membros" in the team; the
    // joining time is now and the usage times start at 0.
    Json lista = Json::array();
    for (const auto& [usuario, papel] : membros)
        lista.push_back(Json{{"user_id", json::js(usuario)},
                             {"papel", json::js(papel)},
                             {"entrou_em", agoraS()},
                             {"visto_em", 0},
                             {"ultimo_uso", 0}});
    e["membros"] = lista;
    for (const char* chave : {"convites", "tarefas", "memoria", "registro"})
        if (!e.contains(chave)) e[chave] = Json::array();
    e["seq"] = seq + 1;
    equipes.insert(id, e);
    // A team created again under the same id keeps its place in the order instead of being listed
    // twice.
    if (!ordemDasEquipes.contains(id)) ordemDasEquipes.append(id);
    mudou();
    return id;
}

// Completes a room, stores it and opens its message list. The team is not checked here: the caller
// passes an existing id.
QString EquipesDaSimulada::criarSala(const QString& equipeId, Json s, const QString& criadaPor) {
    const QString id = texto(s, "id").isEmpty() ? novoId("sala") : texto(s, "id");
    s["id"] = json::js(id);
    s["equipe_id"] = json::js(equipeId);
    // Callers may send "titulo" or "nome"; "nome" wins, and afterwards the room carries "nome"
    // alone.
    if (!s.contains("nome")) s["nome"] = s.value("titulo", Json(""));
    s.erase("titulo");
    if (!s.contains("criada_em")) s["criada_em"] = agoraS();
    s["criada_por"] = json::js(criadaPor);
    if (!s.contains("membros")) s["membros"] = Json::array();
    // These fields exist in AI rooms only. Whoever creates the room owns the conversation unless
    // the caller says otherwise.
    if (texto(s, "tipo") == u"ia") {
        if (!s.contains("compartilhamento_ativo")) s["compartilhamento_ativo"] = true;
        if (!s.contains("dono_conversa")) s["dono_conversa"] = json::js(criadaPor);
        if (!s.contains("modo")) s["modo"] = "chat";
        if (!s.contains("ajustes")) s["ajustes"] = Json::object();
    }
    s["seq"] = seq + 1;
    salas.insert(id, s);
    // Indexing the hash creates an empty list for a new room and leaves the messages of a reused
    // id in place.
    mensagens[id];
    mudou();
    return id;
}

// Appends one message and returns its id, or an empty id when the room is unknown, in which case
// nothing changes. The new message is last in the list, which callers rely on to fill in further
// fields.
QString EquipesDaSimulada::mensagemNaSala(const QString& salaId, const QString& autorId, const QString& txt,
                                          const QString& tipo) {
    Json* s = sala(salaId);
    if (!s) return {};
    QList<Json>& lista = mensagens[salaId];
    const Titular* t = dono ? dono->titularPorId(autorId) : nullptr;
    const QString id = novoId("mensagem");
    // An explicit type wins; otherwise an AI room gets "prompt" and any other room "texto".
    const QString tipoFinal = !tipo.isEmpty() ? tipo : texto(*s, "tipo") == u"ia" ? u"prompt"_s : u"texto"_s;
    // The order number is one more than the last message's, starting at 1: after 1, 2 and 3 comes
    // 4. A message of type "ia" is signed by the AI whatever author was passed, and an author who
    // is no holder gets an empty name.
    lista.append(Json{{"id", json::js(id)},
                      {"cid", ""},
                      {"ordem", lista.isEmpty() ? 1 : inteiro(lista.last(), "ordem") + 1},
                      {"tipo", json::js(tipoFinal)},
                      {"estado", "ok"},
                      {"autor_id", json::js(tipoFinal == u"ia" ? u"ia"_s : autorId)},
                      {"autor_nome", json::js(tipoFinal == u"ia" ? u"IA da equipe"_s
                                              : t                ? t->nome
                                                                 : QString())},
                      {"autor_foto", json::js(t ? t->foto : QString())},
                      {"texto", json::js(txt)},
                      {"anexos", Json::array()},
                      {"reacoes", Json::object()},
                      {"extra", Json::object()},
                      {"criada_em", agoraS()},
                      {"apagada", false},
                      {"seq", seq + 1}});
    (*s)["seq"] = seq + 1;
    // With an owner the waiting polls wake only on the next turn of the event loop, so a caller
    // can still complete the message after this returns and they will see it finished.
    mudou();
    return id;
}

// Returns the room's requests in every state, in the order they were queued, as copies.
QList<Json> EquipesDaSimulada::filaDe(const QString& salaId) const {
    QList<Json> r;
    for (const Json& p : pedidos)
        if (texto(p, "sala_id") == salaId) r << p;
    return r;
}

// ---- Routes

void ContaSimulada::_rotasDasEquipes() {
    // All methods and all paths under the prefix come here, already tied to the holder who made
    // the request.
    rotearNaConta("*", prefixoDaEquipe() + u"*",
                  [this](const PedidoGravado& p, const Titular& t, DadosDaConta&) { return _equipe(p, t); });
}

// Tries the families in turn: inbox, invitations, blocks, shares, rooms, queue and messages. A
// path that matches none of them goes to _gestaoDaEquipe, while an unknown action under "convite",
// "sala", "fila" or "mensagem" ends in semRoteiro.
Roteiro ContaSimulada::_equipe(const PedidoGravado& p, const Titular& t) {
    EquipesDaSimulada& eq = equipes;
    Vista v(eq, *this, t);
    const QStringList partes = segmentosDepois(p, prefixoDaEquipe() + u"/");
    const QString m = QString::fromLatin1(p.metodo);
    const Json corpo = corpoDe(p);
    if (!corpo.is_object()) return erro(400, "corpo_invalido", u"Corpo inválido."_s);
    const QString primeiro = partes.value(0);
    // The query gives seconds and the server holds in milliseconds: "espera=20" becomes 20000, cut
    // to esperaMaximaMs. A missing or unreadable value reads as 0, which means no holding.
    const qint64 espera = std::min<qint64>(consulta(p, u"espera"_s).toLongLong() * 1000, eq.esperaMaximaMs);
    const qint64 desde = consulta(p, u"desde"_s).toLongLong();
    // Turns a ready answer into a held one: how long, which gate to wait on and how to compute the
    // answer again. The refazer function runs after this method has returned, so it must capture
    // ids and values and not references to locals.
    const auto segurar = [&](Roteiro r, std::function<Roteiro()> refazer) {
        r.segurarCabecaMs = espera;
        r.acordar = eq._sino;
        r.refazer = std::move(refazer);
        return r;
    };
    const QString eu = t.id;

    // The team inbox and the access state.
    if (partes.isEmpty() && m == u"POST") {
        // The length is measured after trimming, so a single letter surrounded by spaces is
        // refused.
        const QString nome = texto(corpo, "nome").trimmed();
        if (nome.size() < 2) return erro(400, "equipe_nome", u"Dê um nome à equipe."_s);
        Json e{{"nome", json::js(nome)}};
        for (const char* chave : {"descricao", "cor"})
            if (corpo.contains(chave)) e[chave] = corpo[chave];
        // A null photo counts as no photo. A logo that is refused ends the request before the team
        // is created.
        if (corpo.contains("foto") && !corpo["foto"].is_null()) {
            const std::optional<QString> foto = v.guardarLogo(corpo["foto"], u"nova"_s);
            if (!foto) return erro(400, "equipe_foto", u"A logo precisa ser uma imagem PNG."_s);
            e["foto"] = json::js(*foto);
        }
        // The creator is the only member and has the role "dono". The log entry comes second
        // because it needs the stored team.
        const QString id = eq.criar(e, {{eu, u"dono"_s}});
        v.registrar(*eq.equipe(id), u"criou"_s, {});
        return comJson(200, Json{{"id", json::js(id)}});
    }
    if (partes == QStringList{u"acesso"_s} && m == u"GET") {
        // Only teams in which the caller has a role are listed, in creation order.
        Json lista = Json::array();
        for (const QString& id : std::as_const(eq.ordemDasEquipes))
            if (!v.meuPapel(id).isEmpty()) lista.push_back(v.resumo(eq.equipes[id]));
        return comJson(200, Json{{"visivel", true},
                                 {"pode_criar", true},
                                 {"equipes", lista},
                                 {"convites", v.convitesPendentes()}});
    }
    if (partes == QStringList{u"caixa"_s} && m == u"GET") {
        // The inbox is held only when it has nothing newer than the caller knows: with "desde" 12,
        // an inbox at 12 waits and one at 13 is answered at once.
        Roteiro r = comJson(200, v.caixa());
        if (espera > 0 && v.seqDaCaixa() <= desde) {
            // Keeps the holder's id and looks the holder up again on waking, because the reference
            // t belongs to the request that is already over.
            return segurar(r, [this, id = eu] {
                const Titular* ainda = titularPorId(id);
                return ainda ? comJson(200, Vista(equipes, *this, *ainda).caixa()) : semRoteiro();
            });
        }
        return r;
    }
    if (primeiro == u"foto" && partes.size() == 2 && m == u"GET") {
        const auto f = eq.fotos.constFind(partes[1]);
        if (f == eq.fotos.constEnd()) return erro(404, "foto_nao_encontrada", u"Foto não encontrada."_s);
        Roteiro r;
        r.tipo = "image/png";
        r.corpo = *f;
        return r;
    }
    if (partes == QStringList{u"conhecidos"_s} && m == u"GET") {
        // Collects the members of the caller's teams once each, so someone who shares two teams
        // with the caller appears a single time, and the caller not at all.
        QStringList ids;
        for (const Json& e : std::as_const(eq.equipes))
            if (!v.meuPapel(texto(e, "id")).isEmpty())
                for (const Json& mb : e["membros"])
                    if (texto(mb, "user_id") != eu && !ids.contains(texto(mb, "user_id")))
                        ids << texto(mb, "user_id");
        Json dados = Json::array();
        for (const QString& id : ids)
            dados.push_back(v.pessoa(id));
        return comJson(200, Json{{"data", dados}});
    }
    if (primeiro == u"convite") {
        // Looking at an invitation sends the token in the query; accepting or refusing sends it in
        // the body.
        const QString token = partes.size() == 1 ? consulta(p, u"token"_s) : texto(corpo, "token");
        // Searches every team, since the path does not name one. The test for an empty token keeps
        // a request without a token from matching an invitation that has none.
        Json* alvo = nullptr;
        Json* convite = nullptr;
        for (Json& e : eq.equipes)
            for (Json& c : e["convites"])
                if (!token.isEmpty() && texto(c, "token") == token) {
                    alvo = &e;
                    convite = &c;
                }
        // An expired invitation gets the same answer as an unknown one. One that expires in the
        // current second is still accepted.
        if (!convite || inteiro(*convite, "expira_em") < agoraS())
            return erro(404, "convite_invalido", u"Esse convite não vale mais."_s);
        if (partes.size() == 1 && m == u"GET")
            return comJson(200, Json{{"convidado_por", convite->value("convidado_por", Json(""))},
                                     {"equipe_nome", (*alvo)["nome"]},
                                     {"equipe_id", (*alvo)["id"]}});
        if (partes.size() == 2 && partes[1] == u"aceitar" && m == u"POST") {
            const QString equipeId = texto(*alvo, "id");
            // Worked out before the invitation can be removed, because convite points into the
            // array that is replaced below.
            const QString pelo = texto(*convite, "tipo") == u"link" ? u"link"_s : u"email"_s;
            // Someone who already belongs to the team gets the same success, but is not added
            // twice and does not use up the invitation.
            if (v.meuPapel(equipeId).isEmpty()) {
                (*alvo)["membros"].push_back(Json{{"user_id", json::js(eu)},
                                                  {"papel", convite->value("papel", Json("membro"))},
                                                  {"entrou_em", agoraS()},
                                                  {"visto_em", 0},
                                                  {"ultimo_uso", 0}});
                (*convite)["usos"] = inteiro(*convite, "usos") + 1;
                // An e-mail invitation, or a link that reached its uses, is used up.
                if (texto(*convite, "tipo") != u"link" ||
                    (inteiro(*convite, "max_usos") > 0 &&
                     inteiro(*convite, "usos") >= inteiro(*convite, "max_usos"))) {
                    // With "max_usos" 3, the third acceptance raises "usos" to 3 and the link goes
                    // away; with 0 there is no limit and it stays. The id is copied first because
                    // replacing the array leaves convite dangling.
                    const QString cid = texto(*convite, "id");
                    Json resto = Json::array();
                    for (const Json& c : (*alvo)["convites"])
                        if (texto(c, "id") != cid) resto.push_back(c);
                    (*alvo)["convites"] = resto;
                }
                v.registrar(*alvo, u"entrou"_s, {}, pelo);
                v.tocarEquipe(*alvo);
            }
            return comJson(200, Json{{"equipe_id", json::js(equipeId)}});
        }
        if (partes.size() == 2 && partes[1] == u"recusar" && m == u"POST") {
            const QString cid = texto(*convite, "id");
            Json resto = Json::array();
            for (const Json& c : (*alvo)["convites"])
                if (texto(c, "id") != cid) resto.push_back(c);
            (*alvo)["convites"] = resto;
            v.tocarEquipe(*alvo);
            return comJson(200, Json{{"ok", true}});
        }
        return semRoteiro();
    }
    if (partes == QStringList{u"bloqueio"_s} && m == u"POST") {
        const QString alvo = texto(corpo, "user_id");
        if (alvo.isEmpty() || alvo == eu) return erro(400, "bloqueio", u"Escolha outra pessoa."_s);
        // The person is removed before being added again, so the list holds each one at most once,
        // and "bloquear" false or absent simply unblocks.
        QStringList& lista = eq.bloqueados[eu];
        lista.removeAll(alvo);
        if (corpo.value("bloquear", Json(false)) == true) lista << alvo;
        eq.mudou();
        Json bloq = Json::array();
        for (const QString& b : std::as_const(lista))
            bloq.push_back(json::js(b));
        return comJson(200, Json{{"ok", true}, {"bloqueados", bloq}});
    }
    if (partes == QStringList{u"compartilhar"_s} && m == u"POST") {
        // A personal share: the person's own small team holds the room.
        QString equipeId;
        // Looks for a team marked "pessoal" that the caller owns, so later shares reuse it instead
        // of creating another.
        for (const QString& id : std::as_const(eq.ordemDasEquipes))
            if (eq.equipes[id].value("pessoal", Json(false)) == true && v.meuPapel(id) == u"dono")
                equipeId = id;
        // The sharer is always first, and repeated ids or the sharer's own id in the request do
        // not count twice.
        QStringList pessoas{eu};
        for (const Json& id : corpo.value("pessoas", Json::array()))
            if (!pessoas.contains(json::formaDeTexto(id))) pessoas << json::formaDeTexto(id);
        // The limit includes the sharer: three other people pass, four are refused. The check
        // comes before the team is created, so a refusal leaves nothing behind.
        if (pessoas.size() > 4)
            return erro(409, "limite_pessoas", u"Uma conversa compartilhada tem até 4 pessoas."_s);
        if (equipeId.isEmpty())
            equipeId = eq.criar(Json{{"nome", json::js(u"Compartilhadas de "_s + t.nome)}, {"pessoal", true}},
                                {{eu, u"dono"_s}});
        // Looked up after the possible criar, whose insertion could have moved the entries. People
        // who are new to the personal team join it before the room is created.
        Json& e = *eq.equipe(equipeId);
        for (const QString& u : std::as_const(pessoas))
            if (!v.membro(e, u))
                e["membros"].push_back(Json{{"user_id", json::js(u)},
                                            {"papel", "membro"},
                                            {"entrou_em", agoraS()},
                                            {"visto_em", 0},
                                            {"ultimo_uso", 0}});
        Json s{{"tipo", "ia"},
               {"titulo", corpo.value("titulo", Json(""))},
               {"modelo", corpo.value("modelo", Json(""))},
               {"modo", corpo.value("modo", Json("chat"))},
               {"origem", corpo.value("origem", Json(""))},
               {"limite", 4}};
        Json membros = Json::array();
        for (const QString& u : std::as_const(pessoas))
            membros.push_back(json::js(u));
        s["membros"] = membros;
        const QString salaId = eq.criarSala(equipeId, s, eu);
        // The shared history is replayed as messages: "assistant" becomes an AI answer and any
        // other role a prompt.
        for (const Json& h : corpo.value("mensagens", Json::array())) {
            const bool ia = texto(h, "papel") == u"assistant";
            const QString mid = eq.mensagemNaSala(salaId, eu, texto(h, "texto"), ia ? u"ia"_s : u"prompt"_s);
            // mensagemNaSala stores an empty client id, so the original one is set on the message
            // it has just appended.
            eq.mensagens[salaId].last()["cid"] = json::js(texto(h, "cid"));
            (void)mid;
        }
        eq.mensagemNaSala(salaId, eu, t.nome + u" compartilhou esta conversa."_s, u"sistema"_s);
        return comJson(200, Json{{"sala", v.mapa(*eq.sala(salaId))}, {"equipe_id", json::js(equipeId)}});
    }

    // A room and what hangs on it.
    if (primeiro == u"sala" && partes.size() >= 2) {
        const QString salaId = partes[1];
        // Existence and access are settled here once for all the actions below. The pointer stays
        // valid because none of them adds a room; only DELETE removes it.
        Json* s = eq.sala(salaId);
        if (!s) return salaNaoExiste();
        if (!v.veEu(*s)) return semAcesso();
        const QString sub = partes.value(2);
        if (partes.size() == 2 && m == u"GET") {
            const qint64 limite =
                consulta(p, u"limite"_s).isEmpty() ? 0 : consulta(p, u"limite"_s).toLongLong();
            Roteiro r = comJson(200, v.respostaDaSala(salaId, desde, limite));
            // A first load has "desde" 0 and is answered at once. Later calls wait while the
            // room's seq has not passed the number the caller already has.
            if (espera > 0 && desde > 0 && inteiro(*s, "seq") <= desde)
                return segurar(r, [this, salaId, id = eu, desde, limite] {
                    // While the request was held the room may have been deleted or the person
                    // taken out of it, so both are checked again and can turn the held answer into
                    // a refusal.
                    const Titular* ainda = titularPorId(id);
                    Json* sala = equipes.sala(salaId);
                    if (!ainda || !sala) return salaNaoExiste();
                    Vista vv(equipes, *this, *ainda);
                    if (!vv.veEu(*sala)) return semAcesso();
                    return comJson(200, vv.respostaDaSala(salaId, desde, limite));
                });
            return r;
        }
        if (partes.size() == 2 && m == u"PATCH") {
            // Two separate permissions: the AI settings belong to the owner or creator of the
            // conversation, while name, description and photo belong to whoever manages the room.
            // A request that touches both groups needs both.
            const bool soDoDono = corpo.contains("modo") || corpo.contains("ajustes") ||
                                  corpo.contains("modelo") || corpo.contains("onde");
            if (soDoDono && texto(*s, "dono_conversa") != eu && texto(*s, "criada_por") != eu)
                return erro(403, "sem_permissao", u"Só quem é dono da conversa muda os ajustes dela."_s);
            if ((corpo.contains("nome") || corpo.contains("descricao") || corpo.contains("foto")) &&
                !v.gerencia(*s))
                return soAdmins();
            // A room photo: PNG, JPEG or WebP of at most 4 MiB, its type as declared.
            if (corpo.contains("foto")) {
                const Json& f = corpo["foto"];
                const QString tipo = texto(f, "tipo");
                const QByteArray bytes = QByteArray::fromBase64(texto(f, "base64").toLatin1());
                if (!f.is_object() ||
                    !QStringList{u"image/png"_s, u"image/jpeg"_s, u"image/webp"_s}.contains(tipo) ||
                    bytes.isEmpty())
                    return erro(400, "foto_invalida", u"Essa imagem não serve."_s);
                if (bytes.size() > kAnexoMaximo)
                    return erro(413, "anexo_grande", u"Anexo grande demais (até 4 MB)."_s);
                // Each upload gets a fresh name through novoId, so a changed photo has a new
                // address and a client that caches by address loads it.
                const QString nome = u"sala-"_s + salaId + u'-' + eq.novoId("foto");
                eq.fotos.insert(nome, bytes);
                (*s)["foto"] = json::js(u"/zu/equipe/foto/"_s + nome);
                (*s)["foto_tipo"] = json::js(tipo);
            }
            // Only the listed keys are copied; anything else in the body is ignored. The refusals
            // all come earlier, so a refused request does not change the room's settings.
            for (const char* chave : {"nome", "modo", "ajustes", "modelo", "onde", "descricao"})
                if (corpo.contains(chave)) (*s)[chave] = corpo[chave];
            v.tocarSala(*s);
            return comJson(200, v.mapa(*s));
        }
        if (partes.size() == 2 && m == u"DELETE") {
            if (!v.gerencia(*s)) return soAdmins();
            // Messages and queued requests live in their own containers and have to be removed
            // along with the room. After this line s no longer points to anything valid and is not
            // used again.
            eq.salas.remove(salaId);
            eq.mensagens.remove(salaId);
            // A request still waiting for its turn then finds its entry gone and is told
            // "cancelado".
            eq.pedidos.removeIf([&](const Json& x) { return texto(x, "sala_id") == salaId; });
            eq.mudou();
            return comJson(200, Json{{"ok", true}});
        }
        if (sub == u"mensagens" && partes.size() == 3 && m == u"POST") {
            if (s->value("arquivada_sala", Json(false)) == true)
                return erro(409, "sala_arquivada", u"Este canal está arquivado."_s);
            const bool ia = texto(*s, "tipo") == u"ia";
            if (ia && s->value("compartilhamento_ativo", Json(true)) == false)
                return erro(409, "compartilhamento_encerrado",
                            u"O compartilhamento desta conversa terminou."_s);
            const QString txt = texto(corpo, "texto");
            const Json anexosPedidos = corpo.value("anexos", Json::array());
            // Blank text is accepted only together with at least one attachment.
            if (txt.trimmed().isEmpty() && (!anexosPedidos.is_array() || anexosPedidos.empty()))
                return erro(400, "mensagem_vazia", u"Escreva alguma coisa."_s);
            // A resend of the same client id is the same message.
            const QString cid = texto(corpo, "cid");
            // This reference stays usable after mensagemNaSala, because the entry for the room
            // already exists and appending does not move the list object itself.
            QList<Json>& lista = eq.mensagens[salaId];
            if (!cid.isEmpty())
                for (const Json& x : lista)
                    if (texto(x, "cid") == cid && texto(x, "autor_id") == eu) {
                        // The match needs both client id and author, so two people using the same
                        // cid do not collide. The queue id is looked up again, so a resent prompt
                        // leads back to its original request instead of queueing a second one.
                        Json r{{"id", x["id"]}, {"ordem", x["ordem"]}, {"mensagem", semInternos(x)}};
                        for (const Json& pd : eq.pedidos)
                            if (texto(pd, "mensagem_id") == texto(x, "id")) r["fila_id"] = pd["id"];
                        return comJson(200, r);
                    }
            Json anexos = Json::array();
            // Attachments are decoded and measured before the message is created, so one that is
            // too large means no message at all.
            for (const Json& a : anexosPedidos) {
                const QByteArray bytes = QByteArray::fromBase64(texto(a, "base64").toLatin1());
                if (bytes.size() > kAnexoMaximo)
                    return erro(413, "anexo_grande", u"Anexo grande demais (até 4 MB)."_s);
                // Bytes are stored under their SHA-256, so the same file sent twice takes one
                // entry, and the hash is also the id the client uses to fetch it.
                const QString sha =
                    QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
                eq.anexos.insert(sha, bytes);
                anexos.push_back(
                    Json{{"id", json::js(sha)},
                         {"nome", json::js(texto(a, "nome").isEmpty() ? u"arquivo"_s : texto(a, "nome"))},
                         {"tipo", json::js(texto(a, "tipo").isEmpty() ? u"application/octet-stream"_s
                                                                      : texto(a, "tipo"))}});
            }
            // No type is passed, so the kind of room decides it. The remaining fields are filled
            // in through nova before the waiting polls wake.
            const QString mid = eq.mensagemNaSala(salaId, eu, txt);
            Json& nova = lista.last();
            nova["cid"] = json::js(cid);
            nova["anexos"] = anexos;
            nova["mencoes"] = corpo.value("mencoes", Json::array());
            nova["responde_a"] = corpo.value("responde_a", Json(""));
            Json resposta{{"id", json::js(mid)}, {"ordem", nova["ordem"]}};
            if (ia) {
                // The room's one queue: the sender's desktop answers when its turn comes.
                nova["estado"] = "na_fila";
                const QString filaId = eq.novoId("pedido");
                // The request links message, author and room. It starts as "na_fila" with no
                // answer id; that id is given only when the turn is granted.
                eq.pedidos.append(Json{{"id", json::js(filaId)},
                                       {"sala_id", json::js(salaId)},
                                       {"mensagem_id", json::js(mid)},
                                       {"autor_id", json::js(eu)},
                                       {"estado", "na_fila"},
                                       {"executor", corpo.value("executor", Json(""))},
                                       {"resposta_id", ""},
                                       {"criado_em", agoraS()}});
                resposta["fila_id"] = json::js(filaId);
            }
            // Sending a message also counts as use for the member's record in the team; a room
            // whose team is gone simply skips this.
            if (Json* e = eq.equipe(texto(*s, "equipe_id")))
                if (Json* mb = v.membro(*e, eu)) (*mb)["ultimo_uso"] = agoraS();
            resposta["mensagem"] = semInternos(nova);
            v.tocarSala(*s);
            return comJson(200, resposta);
        }
        if (sub == u"anexo" && partes.size() == 3 && m == u"GET") {
            const QString id = consulta(p, u"id"_s);
            // An attachment is served only through a room that refers to it. Knowing the hash of a
            // file from another room is not enough and gets the same 404 as an unknown one.
            bool daSala = false;
            for (const Json& x : eq.mensagens.value(salaId))
                for (const Json& a : x.value("anexos", Json::array()))
                    daSala = daSala || texto(a, "id") == id;
            // Media produced by an AI answer is named inside the actions in "extra", at no fixed
            // depth, so the serialized action is searched for the hash.
            for (const Json& x : eq.mensagens.value(salaId))
                for (const Json& acao : x.value("extra", Json::object()).value("acoes", Json::array()))
                    daSala = daSala || json::bytes(acao).contains(id.toUtf8());
            if (!eq.anexos.contains(id) || !daSala)
                return erro(404, "anexo_nao_encontrado", u"Esse anexo não existe."_s);
            // The JSON helper is used only to build the reply around raw bytes; the content type
            // is then corrected.
            Roteiro r = Roteiro::json(200, eq.anexos.value(id));
            r.tipo = "application/octet-stream";
            return r;
        }
        if (sub == u"presenca" && partes.size() == 3 && m == u"POST") {
            Json& quem = eq.presenca[salaId];
            if (!quem.is_object()) quem = Json::object();
            // The typing sign carries its own expiry, six seconds ahead: set at 100000 ms it holds
            // until 106000. A client that keeps typing has to repeat the call, while "digitando"
            // false removes the sign at once.
            if (corpo.value("digitando", Json(false)) == true)
                quem[eu.toStdString()] =
                    Json{{"digitando", true},
                         {"estado", json::js(texto(corpo, "estado").isEmpty() ? u"digitando"_s
                                                                              : texto(corpo, "estado"))},
                         {"nome", json::js(t.nome)},
                         {"ate_ms", relogio::agoraMs() + 6'000}};
            else
                quem.erase(eu.toStdString());
            v.tocarSala(*s);
            return comJson(200, Json{{"ok", true}});
        }
        if (sub == u"vista" && partes.size() == 3 && m == u"POST") {
            Json& leituras = eq.leituras[salaId];
            if (!leituras.is_object()) leituras = Json::object();
            Json& minha = leituras[eu.toStdString()];
            // The mark cannot pass the last message: in a room whose last order is 7, a client
            // that sends 20 is recorded at 7.
            const qint64 ordem = std::min(inteiro(corpo, "ordem"), v.ultimaOrdem(salaId));
            // Read marks only move forward. A late call with 5 after 7 changes nothing and wakes
            // nobody.
            if (ordem > inteiro(minha, "vista")) {
                minha["vista"] = ordem;
                // A message that was read was also delivered, so "entregue" is kept at or above
                // "vista".
                minha["entregue"] = std::max(ordem, inteiro(minha, "entregue"));
                v.tocarSala(*s);
            }
            return comJson(200, Json{{"ok", true}});
        }
        if (sub == u"prefs" && partes.size() == 3 && m == u"POST") {
            // Preferences are personal, so the key joins person and room, as in "person|room".
            Json& pref = eq.preferencias[eu + u'|' + salaId];
            if (!pref.is_object()) pref = Json::object();
            for (const char* chave : {"fixada", "silenciar_horas", "arquivada"})
                if (corpo.contains(chave)) pref[chave] = corpo[chave];
            // Clearing removes no messages; it records the last order number at this moment for
            // this person only.
            if (corpo.value("limpar", Json(false)) == true) pref["limpa_ate"] = v.ultimaOrdem(salaId);
            v.tocarSala(*s);
            return comJson(200, Json{{"ok", true}});
        }
        if (sub == u"arquivar" && partes.size() == 3 && m == u"POST") {
            // Archiving affects everyone, so it asks for an admin role in the team and not merely
            // for managing the room.
            if (!eAdmin(v.meuPapel(texto(*s, "equipe_id")))) return soAdmins();
            if (texto(*s, "tipo") != u"canal")
                return erro(409, "so_canal", u"Só canais são arquivados para todos."_s);
            (*s)["arquivada_sala"] = corpo.value("arquivar", Json(false)) == true;
            v.tocarSala(*s);
            return comJson(200, Json{{"ok", true}, {"sala", v.mapa(*s)}});
        }
        if (sub == u"tirar" && partes.size() == 3 && m == u"POST") {
            if (!v.gerencia(*s)) return soAdmins();
            (*s)["compartilhamento_ativo"] = false;
            // The system message raises the room's seq and calls mudou itself, so no separate
            // tocarSala is needed for the flag changed above.
            eq.mensagemNaSala(salaId, eu, t.nome + u" parou de compartilhar esta conversa."_s, u"sistema"_s);
            return comJson(200, v.respostaDaSala(salaId, 0, 0));
        }
        if (sub == u"levar" && partes.size() == 3 && m == u"POST") {
            const QString destino = texto(corpo, "equipe_id");
            // The caller must manage the room and also belong to the team it is moved to.
            if (!v.gerencia(*s) || v.meuPapel(destino).isEmpty()) return soAdmins();
            (*s)["equipe_id"] = json::js(destino);
            // The request's list replaces the old members, and the person moving the room is
            // always included. With an empty list the room is opened to the whole destination
            // team.
            Json membros = Json::array();
            for (const Json& x : corpo.value("membros", Json::array()))
                membros.push_back(json::js(json::formaDeTexto(x)));
            if (!contem(membros, eu)) membros.push_back(json::js(eu));
            (*s)["membros"] = membros;
            (*s)["toda_equipe"] = corpo.value("membros", Json::array()).empty();
            v.tocarSala(*s);
            return comJson(200, Json{{"ok", true}, {"sala", v.mapa(*s)}});
        }
        if (sub == u"sair" && partes.size() == 3 && m == u"POST") {
            Json membros = Json::array();
            for (const Json& x : s->value("membros", Json::array()))
                if (json::formaDeTexto(x) != eu) membros.push_back(x);
            (*s)["membros"] = membros;
            (*s)["toda_equipe"] = false;
            eq.mensagemNaSala(salaId, eu, t.nome + u" saiu da conversa."_s, u"sistema"_s);
            return comJson(200, Json{{"ok", true}, {"saiu", true}});
        }
        // POST applies the changes and then continues into the listing below, so both methods
        // answer with the same description of the room.
        if (sub == u"pessoas" && partes.size() == 3) {
            if (m == u"POST") {
                if (!v.gerencia(*s)) return soAdmins();
                // The changes are made on a copy that is written back at the end, so a refused
                // person leaves the room's own member list as it was.
                Json membros = s->value("membros", Json::array());
                const auto tirar = [&membros](const QString& u) {
                    Json r = Json::array();
                    for (const Json& x : membros)
                        if (json::formaDeTexto(x) != u) r.push_back(x);
                    membros = r;
                };
                const QString equipeId = texto(*s, "equipe_id");
                // Entering, swapping in and, for someone outside the conversation, becoming its
                // owner all require a role in the room's team.
                const auto naEquipe = [&](const QString& u) { return !v.papel(equipeId, u).isEmpty(); };
                if (corpo.contains("entrar"))
                    for (const Json& x : corpo["entrar"]) {
                        const QString u = json::formaDeTexto(x);
                        if (!naEquipe(u))
                            return erro(409, "fora_da_equipe", u"Essa pessoa não está na equipe."_s);
                        if (!contem(membros, u)) membros.push_back(json::js(u));
                    }
                if (corpo.contains("tirar")) {
                    // A room the whole team saw keeps everyone who saw it, one by one.
                    if (s->value("toda_equipe", Json(false)) == true) {
                        // With A, B and C in the team and B to be taken out, the list is first
                        // filled with A, B and C and ends as A and C. Without this step the
                        // removal would work on a list that names few or none of them.
                        membros = Json::array();
                        for (const QString& u : v.pessoasDa(*s))
                            membros.push_back(json::js(u));
                    }
                    for (const Json& x : corpo["tirar"])
                        tirar(json::formaDeTexto(x));
                    (*s)["toda_equipe"] = false;
                }
                if (corpo.contains("trocar")) {
                    const QString de = texto(corpo["trocar"], "de");
                    const QString para = texto(corpo["trocar"], "para");
                    if (!naEquipe(para))
                        return erro(409, "fora_da_equipe", u"Essa pessoa não está na equipe."_s);
                    // Removing before adding leaves "para" in the list even when "de" and "para"
                    // are the same person.
                    tirar(de);
                    if (!contem(membros, para)) membros.push_back(json::js(para));
                }
                if (corpo.contains("dono")) {
                    const QString novo = texto(corpo, "dono");
                    if (!contem(membros, novo) && !naEquipe(novo))
                        return erro(409, "fora_da_conversa", u"Essa pessoa não está na conversa."_s);
                    (*s)["dono_conversa"] = json::js(novo);
                }
                if (corpo.value("todos", Json(false)) == true) (*s)["toda_equipe"] = true;
                (*s)["membros"] = membros;
                v.tocarSala(*s);
            }
            Json pessoas = Json::array();
            const QString equipeId = texto(*s, "equipe_id");
            const QStringList ids = v.pessoasDa(*s);
            // Nobody's connection is tracked here, so each person is reported offline and unseen.
            // The two roles are separate: one in the conversation, one in the team.
            for (const QString& u : ids) {
                Json x = v.pessoa(u);
                x["online"] = false;
                x["visto_em"] = 0;
                x["papel_conversa"] = texto(*s, "dono_conversa") == u ? "dono" : "membro";
                x["papel_equipe"] = json::js(v.papel(equipeId, u));
                pessoas.push_back(x);
            }
            // Candidates are the team's members who are not in the room yet, which are the people
            // "entrar" would accept.
            Json candidatos = Json::array();
            if (Json* e = eq.equipe(equipeId))
                for (const Json& mb : (*e)["membros"])
                    if (!ids.contains(texto(mb, "user_id")))
                        candidatos.push_back(v.pessoa(texto(mb, "user_id")));
            // Link invitations are left out, since they are not addressed to one person.
            Json convites = Json::array();
            if (Json* e = eq.equipe(equipeId))
                for (const Json& c : (*e)["convites"])
                    if (texto(c, "tipo") != u"link")
                        convites.push_back(Json{{"id", c["id"]}, {"email", c["email"]}});
            Json* e = eq.equipe(equipeId);
            Json r{{"tipo", (*s)["tipo"]},
                   {"pessoal", e ? e->value("pessoal", Json(false)) : Json(false)},
                   {"toda_equipe", s->value("toda_equipe", Json(false))},
                   {"pode_gerenciar", v.gerencia(*s)},
                   {"dono", s->value("dono_conversa", (*s)["criada_por"])},
                   {"limite", s->value("limite", Json(0))},
                   {"equipe_id", json::js(equipeId)},
                   {"compartilhamento_ativo", s->value("compartilhamento_ativo", Json(true))},
                   {"pode_parar_compartilhar", v.gerencia(*s)},
                   {"pessoas", pessoas},
                   {"convites", convites},
                   {"candidatos", candidatos}};
            // After the edits the caller may no longer see the room, for example after removing
            // themselves; the client is told so in the answer.
            if (m == u"POST" && !v.veEu(*s)) r["saiu"] = true;
            return comJson(200, r);
        }
        return semRoteiro();
    }

    // The shared AI queue: the turn, the pulses, the end, the media and the cancel.
    if (primeiro == u"fila" && partes.size() >= 2) {
        const QString filaId = partes[1];
        const auto achar = [&eq](const QString& id) -> Json* {
            for (Json& x : eq.pedidos)
                if (texto(x, "id") == id) return &x;
            return nullptr;
        };
        // Follows the request to its room and checks access there, because the path carries only
        // the queue id.
        Json* pedido = achar(filaId);
        if (!pedido) return erro(404, "fila_nao_encontrada", u"Esse pedido não está mais na fila."_s);
        Json* s = eq.sala(texto(*pedido, "sala_id"));
        if (!s) return salaNaoExiste();
        if (!v.veEu(*s)) return semAcesso();
        const QString sub = partes.value(2);
        const bool meu = texto(*pedido, "autor_id") == eu;
        const auto mensagem = [&eq](const QString& salaId, const QString& id) -> Json* {
            for (Json& x : eq.mensagens[salaId])
                if (texto(x, "id") == id) return &x;
            return nullptr;
        };
        // The author or a manager may cancel, and only while the request waits. One that is
        // running gives 409; one that is finished or already cancelled gives 404.
        if (partes.size() == 2 && m == u"DELETE") {
            if (!meu && !v.gerencia(*s)) return semAcesso();
            const QString estado = texto(*pedido, "estado");
            if (estado == u"rodando")
                return erro(409, "fila_rodando", u"Esse pedido já está sendo respondido."_s);
            if (estado != u"na_fila")
                return erro(404, "fila_nao_encontrada", u"Esse pedido não está mais na fila."_s);
            (*pedido)["estado"] = "cancelado";
            // The prompt's own message takes the same state, with a new change number so that
            // polling clients fetch it again.
            if (Json* x = mensagem(texto(*pedido, "sala_id"), texto(*pedido, "mensagem_id"))) {
                (*x)["estado"] = "cancelado";
                (*x)["seq"] = eq.seq + 1;
            }
            v.tocarSala(*s);
            return comJson(200, Json{{"ok", true}});
        }
        // From here on only the author passes: the turn, the pulses, the end and the media come
        // from the desktop of whoever wrote the prompt.
        if (!meu) return erro(403, "fila_de_outra_pessoa", u"Esse pedido é de outra pessoa."_s);
        if (sub == u"vez" && m == u"POST") {
            // Evaluated now, and again when something changes while the request is held.
            const auto vez = [this, filaId, id = eu]() -> std::pair<Json, bool> {
                // Request and room are looked up again on each run, since this may run long after
                // the first call and the lists may have changed. It returns the answer and whether
                // the turn was granted.
                EquipesDaSimulada& e = equipes;
                Json* pd = nullptr;
                for (Json& x : e.pedidos)
                    if (texto(x, "id") == filaId) pd = &x;
                // A request that vanished while it was held, as when its room is deleted, reads as
                // cancelled.
                if (!pd)
                    return {
                        Json{{"vez", false}, {"estado", "cancelado"}, {"posicao", 0}, {"resposta_id", ""}},
                        false};
                const QString salaId = texto(*pd, "sala_id");
                Json* sl = e.sala(salaId);
                const QString estado = texto(*pd, "estado");
                const qint64 agoraMs = relogio::agoraMs();
                // Another answer blocks the room only while its pulse is fresh. With a validity of
                // 60 seconds, a pulse 60000 ms old still blocks and one of 60001 ms does not, so a
                // desktop that died cannot stop the queue for good.
                const auto rodandoOutro = [&] {
                    for (const Json& x : e.pedidos)
                        if (texto(x, "sala_id") == salaId && texto(x, "id") != filaId &&
                            texto(x, "estado") == u"rodando" &&
                            agoraMs - inteiro(x, "pulso_ms") <= e.validadeDaVezSeg * 1000)
                            return true;
                    return false;
                };
                if (estado == u"rodando") {
                    // One answer: the turn is held while its desktop keeps pulsing.
                    if (agoraMs - inteiro(*pd, "pulso_ms") <= e.validadeDaVezSeg * 1000)
                        return {Json{{"vez", false},
                                     {"estado", "rodando"},
                                     {"posicao", 0},
                                     {"resposta_id", (*pd)["resposta_id"]}},
                                false};
                    (*pd)["pulso_ms"] = agoraMs;
                    // The pulse had expired, so the turn is given again with the same answer id.
                    // The retry then writes into the existing message instead of adding a second
                    // answer.
                    return {Json{{"vez", true},
                                 {"estado", "rodando"},
                                 {"posicao", 0},
                                 {"resposta_id", (*pd)["resposta_id"]}},
                            true};
                }
                // Finished states are passed on as they are, so the desktop learns that there is
                // nothing left to wait for.
                if (estado != u"na_fila")
                    return {Json{{"vez", false},
                                 {"estado", json::js(estado)},
                                 {"posicao", 0},
                                 {"resposta_id", ""}},
                            false};
                // Positions start at 1 and count only the waiting requests of this room: after one
                // finished request and one waiting request, the next one is at position 2.
                int posicao = 0;
                bool primeiro = false;
                for (const Json& x : e.pedidos)
                    if (texto(x, "sala_id") == salaId && texto(x, "estado") == u"na_fila") {
                        ++posicao;
                        if (texto(x, "id") == filaId) {
                            primeiro = posicao == 1;
                            break;
                        }
                    }
                const bool pausada = sl && sl->value("pausada", Json(false)) == true;
                // The turn needs all of these: first in line, queue not paused, nobody else
                // running and the room still there. Otherwise the position is reported and nothing
                // changes.
                if (!primeiro || pausada || rodandoOutro() || !sl)
                    return {Json{{"vez", false},
                                 {"estado", pausada ? "pausada" : "na_fila"},
                                 {"posicao", posicao},
                                 {"resposta_id", ""}},
                            false};
                // The turn: the prompt leaves the queue and its answer begins, empty.
                const QString resposta = e.novoId("resposta");
                (*pd)["estado"] = "rodando";
                (*pd)["resposta_id"] = json::js(resposta);
                (*pd)["pulso_ms"] = agoraMs;
                // The prompt is no longer waiting, so its message goes from "na_fila" to "ok" and
                // polling clients see it change.
                for (Json& x : e.mensagens[salaId])
                    if (texto(x, "id") == texto(*pd, "mensagem_id")) {
                        x["estado"] = "ok";
                        x["seq"] = e.seq + 1;
                    }
                QList<Json>& lista = e.mensagens[salaId];
                // The empty answer is stored right away, so the room shows it as being written and
                // later pulses have a message to fill. "pedido_id" ties it to its request.
                lista.append(Json{{"id", json::js(resposta)},
                                  {"cid", ""},
                                  {"ordem", lista.isEmpty() ? 1 : inteiro(lista.last(), "ordem") + 1},
                                  {"tipo", "ia"},
                                  {"estado", "escrevendo"},
                                  {"autor_id", "ia"},
                                  {"autor_nome", "IA da equipe"},
                                  {"autor_foto", ""},
                                  {"texto", ""},
                                  {"anexos", Json::array()},
                                  {"reacoes", Json::object()},
                                  {"extra", Json::object()},
                                  {"responde_a", ""},
                                  {"criada_em", agoraMs / 1000},
                                  {"apagada", false},
                                  {"seq", e.seq + 1},
                                  {"pedido_id", json::js(filaId)}});
                (*sl)["seq"] = e.seq + 1;
                // Others in the queue wake as well and recompute their positions.
                e.mudou();
                (void)id;
                return {Json{{"vez", true},
                             {"estado", "rodando"},
                             {"posicao", 0},
                             {"resposta_id", json::js(resposta)}},
                        true};
            };
            const auto [agora, deu] = vez();
            // Here the wait comes in the body and not in the query; it is also in seconds and
            // under the same limit.
            const qint64 esperaDaVez = std::min<qint64>(inteiro(corpo, "espera") * 1000, eq.esperaMaximaMs);
            Roteiro r = comJson(200, agora);
            // Holding makes sense only while the request can still get its turn. When it was
            // granted, is running elsewhere or has ended, the answer goes out at once.
            if (!deu && esperaDaVez > 0 &&
                (texto(agora, "estado") == u"na_fila" || texto(agora, "estado") == u"pausada")) {
                r.segurarCabecaMs = esperaDaVez;
                r.acordar = eq._sino;
                // Waking runs the whole decision again, so it can grant the turn and not merely
                // report it. The lambda keeps its own copy of vez, because the local one is gone
                // by then.
                r.refazer = [vez] { return comJson(200, vez().first); };
            }
            return r;
        }
        // All that follows needs a running request; "vez" is handled earlier because it is what
        // starts one.
        if (texto(*pedido, "estado") != u"rodando") {
            if (sub == u"fim" && texto(*pedido, "estado") == u"concluido") {
                // The end is taken once; a repeated end (a retry after a lost answer) changes nothing.
                ++eq.finsRecebidos[filaId];
                return comJson(200, Json{{"ok", true}, {"repetido", true}});
            }
            return erro(409, "fila_sem_vez", u"Esse pedido não está sendo respondido."_s);
        }
        // Can be null when the answer's message is gone; the pulse and the end check for that
        // before writing.
        Json* resposta = mensagem(texto(*s, "id"), texto(*pedido, "resposta_id"));
        if (sub == u"pulso" && m == u"POST") {
            (*pedido)["pulso_ms"] = relogio::agoraMs();
            // A bare pulse only renews the turn: no change number, nobody woken. Text replaces
            // what was there, so each pulse carries the whole answer so far and not just the new
            // piece.
            if (resposta && (corpo.contains("texto") || corpo.contains("extra"))) {
                if (corpo.contains("texto")) (*resposta)["texto"] = corpo["texto"];
                if (corpo.contains("extra") && corpo["extra"].is_object())
                    (*resposta)["extra"] = corpo["extra"];
                (*resposta)["seq"] = eq.seq + 1;
                v.tocarSala(*s);
            }
            return comJson(200, Json{{"ok", true}});
        }
        if (sub == u"fim" && m == u"POST") {
            // Counted on each arrival, the repeated ones above included, so a test can tell how
            // many times the desktop sent its end.
            ++eq.finsRecebidos[filaId];
            (*pedido)["estado"] = "concluido";
            if (resposta) {
                // Without quota the empty answer is hidden as deleted and the prompt is marked
                // "recusado", although the request itself ends as "concluido" and frees the queue.
                if (corpo.value("sem_cota", Json(false)) == true) {
                    (*resposta)["apagada"] = true;
                    if (Json* prompt = mensagem(texto(*s, "id"), texto(*pedido, "mensagem_id"))) {
                        (*prompt)["estado"] = "recusado";
                        (*prompt)["seq"] = eq.seq + 1;
                    }
                } else {
                    (*resposta)["estado"] = "ok";
                    (*resposta)["texto"] = corpo.value("texto", Json(""));
                    // An "extra" that is not an object is dropped, so that "erro" can always be
                    // added as a field of it.
                    Json extra = corpo.value("extra", Json::object());
                    if (!extra.is_object()) extra = Json::object();
                    if (corpo.contains("erro")) extra["erro"] = corpo["erro"];
                    (*resposta)["extra"] = extra;
                    (*resposta)["tokens"] = corpo.value("tokens", Json(0));
                }
                (*resposta)["seq"] = eq.seq + 1;
            }
            // Wakes the room's readers and also the next request in line, which can now be granted
            // its turn.
            v.tocarSala(*s);
            return comJson(200, Json{{"ok", true}});
        }
        if (sub == u"midia" && m == u"POST") {
            // The hash is computed here and compared with the declared one. toHex writes lower
            // case, so a declared hash in upper case does not match.
            const QByteArray bytes = QByteArray::fromBase64(texto(corpo, "base64").toLatin1());
            const QString sha =
                QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
            if (bytes.isEmpty() || sha != texto(corpo, "sha256"))
                return erro(400, "midia_invalida", u"O conteúdo não confere com o hash."_s);
            // What the answering desktop declares is what the bytes are: a raster image under
            // its own type, a plain file name, never a sensitive medium.
            const QString tipo = texto(corpo, "tipo");
            const QString nome = texto(corpo, "nome");
            // Compares the declared type with the first bytes of the file. WebP needs two checks:
            // "RIFF" at the start and "WEBP" at offset 8, after the four size bytes, hence the
            // minimum of 12 bytes.
            const bool raster =
                (tipo == u"image/png" && bytes.startsWith("\x89PNG\r\n\x1a\n")) ||
                (tipo == u"image/jpeg" && bytes.startsWith("\xff\xd8\xff")) ||
                (tipo == u"image/gif" && (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))) ||
                (tipo == u"image/webp" && bytes.size() >= 12 && bytes.startsWith("RIFF") &&
                 bytes.mid(8, 4) == "WEBP");
            // "sensivel" must be present and false: when it is absent it reads as null, which
            // differs from false and is refused.
            if (!raster || nome.isEmpty() || nome.contains(u'/') || nome.contains(u'\\') ||
                corpo.value("sensivel", Json()) != false)
                return erro(400, "midia_invalida", u"Mídia inválida."_s);
            if (bytes.size() > kAnexoMaximo) return erro(413, "midia_grande", u"Mídia grande demais."_s);
            eq.anexos.insert(sha, bytes);
            // Keeps a record per request of what was uploaded, in order of arrival, apart from the
            // bytes themselves.
            eq.midiasRecebidas[filaId].push_back(
                Json{{"sha256", json::js(sha)}, {"tipo", json::js(tipo)}, {"nome", json::js(nome)}});
            // The address returned is the room's "anexo" route, which serves the file once a
            // message of that room refers to the hash, for example in the actions of the answer's
            // "extra".
            return comJson(200, Json{{"fonte", json::js(u"/zu/equipe/sala/"_s + texto(*s, "id") +
                                                        u"/anexo?id="_s + sha)}});
        }
        return semRoteiro();
    }

    // Message actions: the room is not in the path.
    if (primeiro == u"mensagem" && partes.size() >= 2) {
        // Looks through the rooms until the message turns up and takes the room from the key of
        // the list that held it, since a message does not store it.
        Json* alvo = nullptr;
        Json* s = nullptr;
        for (auto it = eq.mensagens.begin(); it != eq.mensagens.end() && !alvo; ++it)
            for (Json& x : it.value())
                if (texto(x, "id") == partes[1]) {
                    alvo = &x;
                    s = eq.sala(it.key());
                }
        if (!alvo || !s) return erro(404, "mensagem_nao_encontrada", u"Essa mensagem não existe mais."_s);
        if (!v.veEu(*s)) return semAcesso();
        const QString sub = partes.value(2);
        // The entry stays in the list, emptied and marked, so the order numbers of the other
        // messages and the read marks keep their meaning.
        if (partes.size() == 2 && m == u"DELETE") {
            if (texto(*alvo, "autor_id") != eu && !v.gerencia(*s))
                return erro(403, "message_forbidden", u"Só quem escreveu pode apagar esta mensagem."_s);
            (*alvo)["apagada"] = true;
            (*alvo)["texto"] = "";
            (*alvo)["anexos"] = Json::array();
        } else if (sub == u"reacao" && m == u"POST") {
            const QString emoji = texto(corpo, "emoji");
            if (emoji.isEmpty()) return erro(400, "reacao_invalida", u"Escolha um emoji."_s);
            // Reactions map each emoji to the ids of the people who chose it.
            Json& reacoes = (*alvo)["reacoes"];
            if (!reacoes.is_object()) reacoes = Json::object();
            Json& quem = reacoes[emoji.toStdString()];
            // The same call adds and removes: a second one by the same person takes the reaction
            // back.
            if (contem(quem, eu)) {
                Json resto = Json::array();
                for (const Json& x : quem)
                    if (json::formaDeTexto(x) != eu) resto.push_back(x);
                quem = resto;
                // The last person leaving removes the emoji's key. The reference quem is no longer
                // valid after this and is not used again.
                if (quem.empty()) reacoes.erase(emoji.toStdString());
            } else {
                if (!quem.is_array()) quem = Json::array();
                quem.push_back(json::js(eu));
            }
        } else if (sub == u"fixar" && m == u"POST") {
            // Assigning a field needs an object here. A call without "fixada" pins the message;
            // false unpins it.
            if (!(*alvo)["extra"].is_object()) (*alvo)["extra"] = Json::object();
            (*alvo)["extra"]["fixada"] = corpo.value("fixada", Json(true)) == true;
        } else if (sub == u"encaminhar" && m == u"POST") {
            Json* destino = eq.sala(texto(corpo, "destino"));
            // The caller must see both rooms: the source was checked above and the destination is
            // checked here.
            if (!destino || !v.veEu(*destino)) return semAcesso();
            const QString nova = eq.mensagemNaSala(texto(*destino, "id"), eu, texto(*alvo, "texto"));
            Json& copia = eq.mensagens[texto(*destino, "id")].last();
            copia["cid"] = corpo.value("cid", Json(""));
            copia["anexos"] = alvo->value("anexos", Json::array());
            copia["extra"] = Json{{"encaminhada", true}};
            v.tocarSala(*destino);
            return comJson(200, Json{{"ok", true}, {"id", json::js(nova)}});
        } else if (sub == u"denunciar" && m == u"POST") {
            // A report leaves the message untouched, so this branch answers on its own and gives
            // no new change number. The team's log keeps the author's name and the reason.
            eq.denuncias.append(Json{{"mensagem_id", (*alvo)["id"]},
                                     {"por", json::js(eu)},
                                     {"motivo", corpo.value("motivo", Json(""))}});
            if (Json* e = eq.equipe(texto(*s, "equipe_id")))
                v.registrar(*e, u"denunciou"_s, v.nomeDe(texto(*alvo, "autor_id")), texto(corpo, "motivo"));
            return comJson(200, Json{{"ok", true}});
        } else {
            return semRoteiro();
        }
        (*alvo)["seq"] = eq.seq + 1;
        // Shared ending of delete, reaction and pin: the message already has its new change
        // number, and this makes the room newer too, so its pollers receive it.
        v.tocarSala(*s);
        return comJson(200, Json{{"ok", true}, {"mensagem", semInternos(*alvo)}});
    }

    // Paths outside these families, such as those of a single team, are handled there with the
    // same request and holder.
    return _gestaoDaEquipe(p, t);
}

} // namespace apoio
