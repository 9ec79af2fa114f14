// The business inbox family of the account-server stand-in ("/v1/zu/mensagens"): the
// channel accounts, device registration, the sealed event queue and its long poll,
// confirmations, sends, reads, typing, the helpdesk bridge's operations, the attendant's
// routes, website chats ("/site"), bot channels ("/bots") and Meta connections ("/meta").

#include "apoio/conta_simulada.h"

#include "apoio/conta_simulada_comum.h"
#include "core/base/cifra.h"
#include "core/base/relogio.h"
#include "core/portas/chaves_da_fila.h"

#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace apoio {

using namespace conta_simulada;

// Seals one event for one device. Each call makes a new ephemeral key pair, so the same event
// polled twice gives two different envelopes. The device name enters both the key derivation and
// the sealing call, so an envelope made for one name does not open under another. A caller must
// pass a usable public key; _lote checks the length before it gets here.
QString MensagensDaConta::selar(const QByteArray& publicaDoAparelho, const QString& aparelho,
                                const QByteArray& claro) {
    // The private half lives only in this call. Its public half has to travel in the envelope,
    // because the device needs it to reach the same shared secret with its own private key.
    const QByteArray efemera = cifra::aleatorios(32);
    const QByteArray publica = ChavesDaFila::publicaX25519(efemera);
    const QByteArray compartilhado = ChavesDaFila::x25519(efemera, publicaDoAparelho);
    const QByteArray chave = ChavesDaFila::hkdfSha256(compartilhado, "quabix-tolverund/v2",
                                                      "lumora-mensagens-evento/v1|" + aparelho.toUtf8(), 32);
    const QByteArray nonce = cifra::aleatorios(12);
    // The layout is fixed and has no length fields: bytes 0 to 31 are the ephemeral public key, 32
    // to 43 the nonce, and the sealed data starts at 44. A reader cuts at these offsets, so
    // changing a size or the order here breaks every reader.
    return ChavesDaFila::b64(publica + nonce + cifra::selarAesGcm(chave, nonce, aparelho.toUtf8(), claro));
}

// Wakes whoever waits on the current gate. The gate is swapped for a new one before the old one
// opens, so a poll that comes back while the old gate is opening waits on the new one and is not
// released by a call that is already over.
void MensagensDaConta::_tocar() {
    // The held polls answer on the next turn of the event loop, so that what arrives together
    // (several events in one go) goes out in one batch.
    std::shared_ptr<Comporta> tocado = std::exchange(_sino, std::make_shared<Comporta>());
    // The lambda holds its own reference to the old gate, which keeps it alive until the timer
    // fires. The server is the timer's context, so nothing runs if it is destroyed first. Without
    // an owner there is no server to hang the timer on, and the gate opens at once.
    if (dono)
        QTimer::singleShot(0, &dono->servidor, [tocado] { tocado->abrir(); });
    else
        tocado->abrir();
}

// Queues the event in the clear. It is sealed only when _lote builds an answer, since the key
// depends on which device asks. The id is the caller's and does not move _proximoId. The item
// stays in the queue, and goes out again on each poll, until its id is confirmed.
void MensagensDaConta::enfileirar(qint64 id, const Json& evento) {
    fila.append(Json{{"id", id}, {"_evento", evento}});
    _tocar();
}

// The item is delivered exactly as given, with no envelope. The queue entry has no id of its own,
// even if the item inside has one, so a confirmation does not remove it. While it is there the
// queue is not empty and polls are answered without waiting.
void MensagensDaConta::enfileirarCru(const Json& item) {
    fila.append(Json{{"_cru", item}});
    _tocar();
}

// Looks like a normal event to the poll, with id and envelope, but _lote seals it for a random
// key, so the device cannot open it. The id still travels outside the envelope, so the device can
// confirm the item and have it removed.
void MensagensDaConta::enfileirarForjado(qint64 id, const Json& evento) {
    fila.append(Json{{"id", id}, {"_evento", evento}, {"_forjado", true}});
    _tocar();
}

// Takes the next id and returns it, so that the caller can match it later against the confirmed
// ids. The count is raised before use: from 0, the first event gets id 1.
qint64 MensagensDaConta::chegar(const Json& evento) {
    const qint64 id = ++_proximoId;
    enfileirar(id, evento);
    return id;
}

// Scripts failures for a path inside this family; the prefix is added here, so the caller passes
// only the rest of the path. Does nothing while there is no owner.
void MensagensDaConta::falhar(const QByteArray& metodo, const QString& caminho, QList<int> statuses,
                              const QByteArray& corpo) {
    if (dono) dono->falhar(metodo, prefixo() + caminho, std::move(statuses), corpo);
}

// Picks, from the requests the server recorded under this path, those made with the given method.
// Without an owner the list is empty, which reads the same as no request made.
QList<PedidoGravado> MensagensDaConta::pedidos(const QByteArray& metodo, const QString& caminho) const {
    QList<PedidoGravado> r;
    if (!dono) return r;
    for (const PedidoGravado& p : dono->servidor.pedidosEm(prefixo() + caminho))
        if (p.metodo == metodo) r << p;
    return r;
}

// Builds the bridge's answer for one operation. Only the state "confirmada" carries a message and
// raises confirmadasNaPonte; any other state returns just the operation's id and state, still with
// "ok" true.
Json MensagensDaConta::relatorio(const QString& estado, const QString& operacao, const QString& conta,
                                 const QString& conversa) {
    Json op = {{"id", json::js(operacao)}, {"estado", json::js(estado)}};
    Json r = {{"ok", true}};
    if (estado == u"confirmada") {
        // The id uses what follows the last dot of the account. For account "a.b", conversation
        // "55" and the first confirmation it is "cw.2.b.55.1". The message below has a different
        // id, made from the operation, so the two must not be compared.
        op["mensagem_id"] = json::js(u"cw.2."_s + conta.section(u'.', -1) + u'.' + conversa + u'.' +
                                     QString::number(++confirmadasNaPonte));
        r["mensagem"] = Json{{"id", json::js(u"cw-op:"_s + operacao)},
                             {"conta", json::js(conta)},
                             {"conversa", json::js(conversa)},
                             {"minha", true},
                             {"status", "sent"}};
    }
    r["operacao"] = op;
    return r;
}

// Builds the whole answer of a poll for the device named in the query: events, live presence and
// version. It does not take anything off the queue, so an unconfirmed event is repeated. It runs
// once when the poll arrives and again when a held poll is answered, so it must read the state as
// it is at that moment.
Roteiro MensagensDaConta::_lote(const PedidoGravado& p) {
    const QString aparelho = consulta(p, u"aparelho"_s);
    Json eventos = Json::array();
    QByteArray publica;
    // An unknown device leaves the key empty. The 32-byte check in the loop then sends it down the
    // same path as a forged item, so it still sees the ids but can open nothing.
    if (const QString registrada = aparelhos.value(aparelho); !registrada.isEmpty()) {
        try {
            publica = ChavesDaFila::deB64(registrada);
        } catch (const std::exception&) {
            // A key registered unreadable seals for nobody, as one never registered.
        }
    }
    for (const Json& item : std::as_const(fila)) {
        if (item.contains("_cru")) {
            // Raw items skip the sealing and go out in their queue position, among the sealed
            // ones.
            eventos.push_back(item["_cru"]);
            continue;
        }
        const QByteArray claro = json::bytes(item["_evento"]);
        // A forged item, or one for a device that never registered, is sealed for a key nobody holds.
        const QByteArray chave = item.contains("_forjado") || publica.size() != 32
                                     ? ChavesDaFila::publicaX25519(cifra::aleatorios(32))
                                     : publica;
        eventos.push_back(Json{{"id", item["id"]}, {"envelope", json::js(selar(chave, aparelho, claro))}});
    }
    // "Who answers" entries that ran out are dropped; entries without "ate" stay.
    const double agora = double(relogio::agoraMs()) / 1000.0;
    // The live entries are copied into a new object instead of being erased in place, which would
    // disturb the iteration. An entry whose "ate" equals the present second is already over, since
    // only a later time is kept. Values that are not objects pass through as they are.
    Json vivas = Json::object();
    for (auto conta = presenca.begin(); conta != presenca.end(); ++conta) {
        if (!conta.value().is_object()) {
            vivas[conta.key()] = conta.value();
            continue;
        }
        Json conversas = Json::object();
        for (auto c = conta.value().begin(); c != conta.value().end(); ++c)
            if (!c.value().is_object() || !c.value().contains("ate") || !c.value()["ate"].is_number() ||
                c.value()["ate"].get<double>() > agora)
                conversas[c.key()] = c.value();
        // An account left with no live conversation disappears from the answer altogether, so a
        // reader does not meet an empty object for it.
        if (!conversas.empty()) vivas[conta.key()] = conversas;
    }
    // Stored back, so what ran out is gone for later polls as well. This makes the function change
    // state although it mostly reads.
    presenca = vivas;
    return Roteiro::json(200,
                         json::bytes(Json{{"versao", versao}, {"presenca", presenca}, {"eventos", eventos}}));
}

// ---- Routes

void ContaSimulada::_rotasDasMensagens() {
    // One wildcard route takes the whole family, whatever the method. Telling paths and methods
    // apart is left to _mensagens and the functions it calls.
    rotearNaConta(
        "*", MensagensDaConta::prefixo() + u"*",
        [this](const PedidoGravado& p, const Titular& t, DadosDaConta& d) { return _mensagens(p, t, d); });
}

// Dispatches on the path segments after the prefix. The order of the tests matters: the narrower
// website routes come before the general one, and the two-segment account PATCH before the longer
// account paths. What matches nothing ends as semRoteiro.
Roteiro ContaSimulada::_mensagens(const PedidoGravado& p, const Titular& t, DadosDaConta& d) {
    MensagensDaConta& m = d.mensagens;
    const QStringList partes = segmentosDepois(p, MensagensDaConta::prefixo() + u"/");
    const QString primeiro = partes.value(0);
    if (partes.isEmpty() && p.metodo == "GET") {
        const QString aparelho = consulta(p, u"aparelho"_s);
        Json contas = Json::array();
        // Each account is copied by value. The followed conversations are added to the copy, so
        // the stored account keeps only what was put there and repeated reads do not pile up
        // entries.
        for (Json c : m.contas) {
            // The followed conversations the server keeps join the account they belong to.
            if (c.is_object()) {
                // The keys are "account|conversation". The first part selects the account and
                // everything after the first bar is the conversation, so "line:9|a|b" means
                // conversation "a|b" of account "line:9".
                const QString id = texto(c, "id");
                Json acompanhadas = c.value("acompanhadas", Json::array());
                for (const QString& chave : std::as_const(m.acompanhadas))
                    if (chave.section(u'|', 0, 0) == id) {
                        const Json conversa = json::js(chave.section(u'|', 1));
                        // A conversation may already be listed in the account itself; the search
                        // keeps it from appearing twice.
                        if (std::find(acompanhadas.begin(), acompanhadas.end(), conversa) ==
                            acompanhadas.end())
                            acompanhadas.push_back(conversa);
                    }
                if (!acompanhadas.empty()) c["acompanhadas"] = acompanhadas;
            }
            contas.push_back(c);
        }
        Json r = {{"contas", contas}};
        // The request to register appears only when it is switched on and this device has no key
        // yet, so it stops after the device's registration.
        if (m.pedirRegistro && !m.aparelhos.contains(aparelho))
            r["bridge_chatwoot_registro_necessario"] = true;
        return comJson(200, r);
    }
    if (partes == QStringList{u"aparelho"_s} && p.metodo == "POST") {
        const Json corpo = corpoDe(p);
        // A second registration of the same device replaces its key, and envelopes of later polls
        // use the new one. A body without both fields stores nothing but is still answered 200.
        if (corpo.is_object() && corpo.contains("aparelho") && corpo.contains("chave_publica"))
            m.aparelhos.insert(json::qs(corpo.at("aparelho")), json::qs(corpo.at("chave_publica")));
        return Roteiro::json(200, "{}");
    }
    if (partes == QStringList{u"fila"_s} && p.metodo == "GET") {
        Roteiro r = m._lote(p);
        const QString espera = consulta(p, u"espera"_s);
        // The device may shorten the wait but not lengthen it. With esperaDaFilaMs at 25000,
        // "espera=10" gives 10000 and "espera=60" gives 25000. Text that is not a number reads as
        // 0, so that poll is answered at once.
        const qint64 segurar =
            espera.isEmpty() ? m.esperaDaFilaMs : std::min(m.esperaDaFilaMs, espera.toLongLong() * 1000);
        // Only queued events make the poll answer right away. Presence alone does not, since a
        // change in presence calls _tocar and wakes the poll by itself.
        if (m.fila.isEmpty() && segurar > 0) {
            // Held until something arrives for this account, or until the wait is over.
            r.segurarCabecaMs = segurar;
            // The poll holds the gate that is current now. The next _tocar opens exactly this one
            // and leaves a new gate for later polls.
            r.acordar = m._sino;
            // The account is looked up again by id, because it may be gone by the time the poll is
            // answered and a reference kept from now would dangle. The request is captured by
            // value for the same reason. The batch is rebuilt so that it contains what arrived
            // during the wait.
            r.refazer = [this, id = t.id, p] {
                DadosDaConta* ainda = dadosDe(id);
                return ainda ? ainda->mensagens._lote(p) : semRoteiro();
            };
        }
        return r;
    }
    if (partes == QStringList{u"fila"_s, u"confirmar"_s} && p.metodo == "POST") {
        const Json corpo = corpoDe(p);
        if (!corpo.is_object()) return erro(400, "mensagens_corpo", u"Corpo inválido."_s);
        // Ids that are not integers are skipped without an error. An integer id is noted in
        // confirmados even if it is unknown or repeated, so that list tells what the device sent
        // and not what was removed. All queue items with the same id leave together.
        for (const Json& id : corpo.value("ids", Json::array())) {
            if (!id.is_number_integer()) continue;
            m.confirmados << id.get<qint64>();
            m.fila.removeIf([&](const Json& item) { return item.contains("id") && item["id"] == id; });
        }
        return Roteiro::json(200, "{}");
    }
    // Changing the account itself has only two segments, so it must be caught here; the next test
    // wants at least three.
    if (primeiro == u"conta" && partes.size() == 2 && p.metodo == "PATCH")
        return _equipeDaCaixa(p, t, partes[1], {});
    if (primeiro == u"conta" && partes.size() >= 3) return _contaDasMensagens(p, t, m);
    if (primeiro == u"atendente") return _atendente(p, t, m, partes);
    if (primeiro == u"atendimento" && partes.value(1) == u"conta" && partes.size() >= 3)
        return _atendimento(p, t, m, partes);
    // Conversation and transfer paths are picked out first. Otherwise _sites would receive them
    // and read "conversas" as the id of a chat.
    if (primeiro == u"site" && (partes.value(1) == u"conversas" || partes.value(2) == u"conversa" ||
                                partes.value(2) == u"transferencias"))
        return _acoesDoSite(p, t, m, partes);
    if (primeiro == u"site" || primeiro == u"bots" || primeiro == u"meta") return _sites(p, m, partes);
    return semRoteiro();
}

// "/conta/<account>/<rest>": the account is one decoded segment.
Roteiro ContaSimulada::_contaDasMensagens(const PedidoGravado& p, const Titular& t, MensagensDaConta& m) {
    // The caller has checked that there are at least three segments, which makes partes[1] and
    // partes.last() valid here.
    const QStringList partes = segmentosDepois(p, MensagensDaConta::prefixo() + u"/");
    const QString conta = partes[1];
    // For "conta/X/conversa/Y/texto" the action is "conversa/Y/texto", the conversation "Y" and
    // the last segment "texto". This is why the tests below compare whole actions for account
    // routes and endings for conversation routes.
    const QString acao = partes.mid(2).join(u'/');
    const QString conversa = partes.value(2) == u"conversa" ? partes.value(3) : QString();
    const QString ultimo = partes.last();
    const Json corpo = corpoDe(p);
    if (acao == u"atribuicoes") return comJson(200, m.atribuicoes.value(conta, Json::object()));
    if (acao == u"janelas") return comJson(200, m.janelas.value(conta, Json::object()));
    if (acao == u"site-conversas")
        return comJson(200, Json{{"eventos", m.eventosDoSite.value(conta, Json::array())}});
    // A scripted list of people wins over the one worked out from the inbox. The assignment below
    // uses the same choice, so it accepts the people that a read of the list would show.
    const auto pessoasDa = [&]() -> Json {
        return m.pessoas.contains(conta) ? m.pessoas.value(conta) : _pessoasDaCaixa(conta);
    };
    if (partes.value(2) == u"pessoas") {
        // A scripted list answers the reads as it stands.
        if (acao == u"pessoas" && p.metodo == "GET" && m.pessoas.contains(conta))
            return comJson(200, m.pessoas.value(conta));
        return _equipeDaCaixa(p, t, conta, partes.mid(2));
    }
    if (acao == u"conversas" && p.metodo == "POST") {
        // Everything but digits is dropped, so "+55 (11) 9" becomes "55119". A number with no
        // digit at all is refused.
        const QString numero = texto(corpo, "numero").remove(QRegularExpression(u"[^0-9]"_s));
        if (numero.isEmpty()) return erro(400, "mensagens_numero", u"Informe um número com DDI."_s);
        return comJson(200, Json{{"conversa", json::js(numero)}});
    }
    if (!conversa.isEmpty() && partes.size() == 5 && ultimo == u"lida" && p.metodo == "POST") {
        // One mark is kept per conversation; a later read replaces the earlier one, without
        // checking which message is newer.
        m.lidas.insert(conta + u'|' + conversa, texto(corpo, "ultima"));
        return comJson(200, Json{{"ok", true}});
    }
    if (!conversa.isEmpty() && partes.size() == 5 && ultimo == u"acompanhar" && p.metodo == "POST") {
        // Kept as a set, so following twice leaves one entry. The account list of _mensagens is
        // where it shows up again.
        m.acompanhadas.insert(conta + u'|' + conversa);
        return comJson(200, Json{{"ok", true}});
    }
    if (!conversa.isEmpty() && partes.size() == 5 && ultimo == u"respondendo" && p.metodo == "POST") {
        // Everyone else who sees this inbox learns who answers; the person's own entry is not
        // sent back to them.
        const bool ativo = corpo.is_object() && corpo.value("ativo", Json(false)) == true;
        // The entry lives for six seconds. It must be renewed by another call to last longer;
        // otherwise the next _lote after that time drops it, even if the person never says they
        // stopped.
        const Json entrada{
            {"nome", json::js(t.nome)},
            {"estado", json::js(texto(corpo, "estado").isEmpty() ? u"digitando"_s : texto(corpo, "estado"))},
            {"ate", double(relogio::agoraMs()) / 1000.0 + 6.0}};
        for (const Titular& outro : std::as_const(titulares)) {
            if (outro.id == t.id) continue;
            MensagensDaConta& delas = dadosDe(outro.id)->mensagens;
            const bool ve = std::any_of(delas.contas.begin(), delas.contas.end(),
                                        [&](const Json& c) { return texto(c, "id") == conta; });
            if (!ve) continue;
            if (ativo) {
                delas.presenca[conta.toStdString()][conversa.toStdString()] = entrada;
            } else if (delas.presenca.contains(conta.toStdString())) {
                // The account is tested first because indexing a missing key would create it, and
                // stopping would then leave an entry that was not there before.
                delas.presenca[conta.toStdString()].erase(conversa.toStdString());
            }
            // Nothing joins the queue for presence, so the gate has to be rung by hand. The held
            // poll then answers with the new presence and possibly no events.
            delas._tocar();
        }
        return comJson(200, Json{{"ok", true}});
    }
    if (!conversa.isEmpty() && partes.size() == 5 && ultimo == u"atribuir" && p.metodo == "POST") {
        // Only a person of the inbox who may answer; the empty id removes the assignment. Who
        // else sees the inbox learns it as the assignment event.
        if (!corpo.is_object() || !corpo.contains("user_id") || !corpo.at("user_id").is_string())
            return erro(400, "mensagens_corpo", u"Corpo inválido."_s);
        const QString usuario = texto(corpo, "user_id");
        // Stays null when the empty id was sent, and null is what means "remove" in the record,
        // the event and the answer below. An id that was sent but not found also leaves it null,
        // which is why that case is refused inside the branch.
        Json para;
        if (!usuario.isEmpty()) {
            const Json lista = pessoasDa().value("pessoas", Json::array());
            for (const Json& pessoa : lista) {
                if (!pessoa.is_object()) continue;
                // An entry may name the person by "user_id" or only by "id"; the first one is
                // preferred when it is filled.
                const QString id =
                    texto(pessoa, "user_id").isEmpty() ? texto(pessoa, "id") : texto(pessoa, "user_id");
                const QString papel = texto(pessoa, "papel");
                // Someone who only views the inbox is on the list but does not match here, and so
                // gets the same 403 as a stranger.
                if (id == usuario && (papel == u"dono" || papel == u"administrar" || papel == u"responder"))
                    para = Json{{"id", json::js(id)}, {"nome", pessoa.value("nome", Json(""))}};
            }
            if (para.is_null()) return erro(403, "mensagens_pessoa", u"Esta pessoa não atende esta caixa."_s);
        }
        // Every account's answer of "/atribuicoes" reads the same afterwards.
        const auto registrar = [&](MensagensDaConta& x) {
            // Missing levels, or ones scripted with another type, are replaced by empty objects
            // before the write. Without this the erase or the indexing below would throw on a
            // value that is not an object.
            Json& registro = x.atribuicoes[conta];
            if (!registro.is_object()) registro = Json::object();
            if (!registro.contains("atribuicoes") || !registro["atribuicoes"].is_object())
                registro["atribuicoes"] = Json::object();
            if (para.is_null())
                registro["atribuicoes"].erase(conversa.toStdString());
            else
                registro["atribuicoes"][conversa.toStdString()] = para;
        };
        registrar(m);
        for (const Titular& outro : std::as_const(titulares)) {
            if (outro.id == t.id) continue;
            MensagensDaConta& delas = dadosDe(outro.id)->mensagens;
            if (!std::any_of(delas.contas.begin(), delas.contas.end(),
                             [&](const Json& c) { return texto(c, "id") == conta; }))
                continue;
            registrar(delas);
            // The other person's record is already updated when the event is queued, so a client
            // that reads "/atribuicoes" on receiving it finds the new state. The person who made
            // the change gets no event, only the answer. A null "para" announces a removal.
            delas.chegar(Json{{"t", "atribuicao"},
                              {"conta", json::js(conta)},
                              {"conversa", json::js(conversa)},
                              {"para", para}});
        }
        return comJson(200, Json{{"ok", true}, {"para", para}});
    }
    // A text with an operation id goes through the bridge. This must stay ahead of the plain
    // "/texto" case below, which would also match. The report is stored so that a later query
    // repeats this state, even if estadoDaOperacao changes meanwhile. Nothing is added to envios
    // and the other members get no event.
    if (acao.endsWith(u"/texto") && corpo.is_object() && corpo.contains("operacao_id")) {
        const QString op = json::qs(corpo.at("operacao_id"));
        m.operacoes.insert(op, m.relatorio(m.estadoDaOperacao, op, conta, conversa));
        return comJson(200, m.operacoes.value(op));
    }
    if (acao.contains(u"/operacao/")) {
        // The last segment is the operation id. It is known only after a send has stored its
        // report.
        if (!m.operacoes.contains(ultimo))
            return Roteiro::json(404, R"({"error":{"message":"operação desconhecida"}})");
        return comJson(200, m.operacoes.value(ultimo));
    }
    // Common end of text, attachment and template sends: records the message, delivers a copy to
    // each other member whose list has this account, and answers the sender. The additions for the
    // team go into the copy, so the sender's answer has neither "t" nor "por".
    const auto enviada = [&](Json mensagem) {
        m.envios.append(
            Json{{"conta", json::js(conta)}, {"conversa", json::js(conversa)}, {"mensagem", mensagem}});
        // The others who answer this inbox receive what was sent, as theirs to read.
        for (const Titular& outro : std::as_const(titulares)) {
            if (outro.id == t.id) continue;
            MensagensDaConta& delas = dadosDe(outro.id)->mensagens;
            if (!std::any_of(delas.contas.begin(), delas.contas.end(),
                             [&](const Json& c) { return texto(c, "id") == conta; }))
                continue;
            Json evento = mensagem;
            evento["t"] = "msg";
            evento["minha"] = true;
            // Who of the team sent it, in the event's own shape.
            evento["por"] = Json{{"id", json::js(t.id)}, {"nome", json::js(t.nome)}};
            delas.chegar(evento);
        }
        return comJson(200, Json{{"mensagem", mensagem}});
    };
    // An internal note: the team's own, answered as the stored note and delivered to the others
    // who see the inbox; it never joins what was sent to the customer.
    if (acao.endsWith(u"/nota") && p.metodo == "POST" && !conversa.isEmpty()) {
        // A note made only of spaces counts as empty and is refused before the counter moves.
        if (!corpo.is_object() || texto(corpo, "texto").trimmed().isEmpty())
            return Roteiro::json(400, R"({"error":{"type":"mensagens_corpo","message":"nota vazia"}})");
        // Notes share the counter with sent messages, so after two sends the first note is
        // "nota-3". Notes and sent messages all carry the same fixed time, so their order cannot
        // be told from "ts".
        const Json nota = {{"t", "nota"},
                           {"id", json::js(u"nota-"_s + QString::number(++m.enviados))},
                           {"conta", json::js(conta)},
                           {"conversa", json::js(conversa)},
                           {"ts", 1'700'000'000},
                           {"minha", true},
                           {"interna", true},
                           {"origem", "app"},
                           {"texto", corpo.value("texto", Json(""))}};
        m.notas.append(Json{{"conta", json::js(conta)}, {"conversa", json::js(conversa)}, {"nota", nota}});
        for (const Titular& outro : std::as_const(titulares)) {
            if (outro.id == t.id) continue;
            MensagensDaConta& delas = dadosDe(outro.id)->mensagens;
            if (!std::any_of(delas.contas.begin(), delas.contas.end(),
                             [&](const Json& c) { return texto(c, "id") == conta; }))
                continue;
            Json evento = nota;
            // For the others the note is not their own, unlike a sent message, which enviada
            // delivers with "minha" true. "por" tells who wrote it.
            evento["minha"] = false;
            evento["por"] = Json{{"id", json::js(t.id)}, {"nome", json::js(t.nome)}};
            delas.chegar(evento);
        }
        return comJson(200, Json{{"nota", nota}});
    }
    if (acao.endsWith(u"/anexo") || acao.endsWith(u"/modelo")) {
        const bool anexo = acao.endsWith(u"/anexo");
        const QString mime = texto(corpo, "tipo");
        // The counter is raised here and read again for the media id, so both numbers agree: the
        // third send is "wamid.enviada3" with "midia-3". Another increment between the two would
        // separate them.
        Json msg = {{"id", json::js(u"wamid.enviada"_s + QString::number(++m.enviados))},
                    {"conta", json::js(conta)},
                    {"conversa", json::js(conversa)},
                    {"ts", 1'700'000'000},
                    {"minha", true},
                    {"origem", "app"}};
        if (anexo) {
            // The decoded bytes are what is kept and measured, so "tamanho" is the size of the
            // file and not of the base64 text, which is about a third longer.
            const QByteArray bytes = QByteArray::fromBase64(texto(corpo, "dados").toLatin1());
            m.anexosRecebidos << bytes;
            // Only the start of the type counts: "image/png" gives "image" and "audio/ogg" gives
            // "audio". Anything else, a missing type included, becomes "document".
            msg["tipo"] = mime.startsWith(u"image/")   ? "image"
                          : mime.startsWith(u"audio/") ? "audio"
                                                       : "document";
            msg["texto"] = corpo.value("legenda", Json(""));
            msg["midia"] = Json{{"id", json::js(u"midia-"_s + QString::number(m.enviados))},
                                {"mime", json::js(mime)},
                                {"nome", corpo.value("nome", Json(""))},
                                {"tamanho", bytes.size()},
                                {"voz", corpo.value("voz", Json(false))}};
        } else {
            // A template send has no text of its own here, so the preview that the client sent
            // stands in as the message text.
            msg["texto"] = corpo.value("previa", Json(""));
        }
        return enviada(msg);
    }
    if (acao.endsWith(u"/reacao")) return comJson(200, Json{{"ok", m.reacaoOk}});
    if (acao == u"modelos" || acao.startsWith(u"modelos/")) return _modelosDaConta(p, m, conta, acao);
    if (acao == u"midia") {
        const QString id = consulta(p, u"id"_s);
        if (!m.midias.contains(id))
            return Roteiro::json(404, R"({"error":{"message":"mídia desconhecida"}})");
        // Media is answered as raw bytes under a generic type; the real type is not told here.
        // Only ids present in midias are served.
        Roteiro r;
        r.tipo = "application/octet-stream";
        r.corpo = m.midias.value(id);
        return r;
    }
    if (acao.endsWith(u"/texto")) {
        Json msg = {{"id", json::js(u"wamid.enviada"_s + QString::number(++m.enviados))},
                    {"conta", json::js(conta)},
                    {"conversa", json::js(conversa)},
                    {"ts", 1'700'000'000},
                    {"minha", true},
                    {"origem", "app"},
                    // The AI's only when the send says so.
                    {"pela_ia", corpo.is_object() && corpo.value("pela_ia", Json(false)) == true},
                    {"texto", corpo.is_object() ? corpo.value("texto", Json("")) : Json("")}};
        return enviada(msg);
    }
    // An account path that no test above recognised succeeds with an empty object, so a mistyped
    // action does not show up as an error here.
    return Roteiro::json(200, "{}");
}

// A channel account's templates: as scripted for the account, else the server's own list,
// which whoever sees the account reads and only its owners and administrators change.
Roteiro ContaSimulada::_modelosDaConta(const PedidoGravado& p, MensagensDaConta& m, const QString& conta,
                                       const QString& acao) {
    // With a scripted account the answers are fixed: creating or deleting succeeds but leaves the
    // scripted list as it was. No role is checked on this path.
    if (m.modelos.contains(conta)) {
        if (acao == u"modelos" && p.metodo == "GET") return comJson(200, m.modelos.value(conta));
        if (acao == u"modelos" && p.metodo == "POST")
            return Roteiro::json(200, R"({"id":"modelo-1","estado":"PENDING"})");
        if (acao.startsWith(u"modelos/") && p.metodo == "DELETE") return Roteiro::json(200, R"({"ok":true})");
        return semRoteiro();
    }
    const auto daConta = std::find_if(m.contas.begin(), m.contas.end(),
                                      [&](const Json& c) { return texto(c, "id") == conta; });
    // The account must be in the asker's own list. One that belongs only to others is answered
    // like one that does not exist.
    if (daConta == m.contas.end()) return naoExiste();
    const QString papel = texto(*daConta, "papel");
    const bool administra = papel == u"dono" || papel == u"administrar";
    // The list hangs on the account id and not on the person, so all who share the account see the
    // same templates. Indexing creates an empty list on first use.
    QList<Json>& lista = modelosDasContas[conta];
    if (acao == u"modelos" && p.metodo == "GET") {
        const bool todos = consulta(p, u"todos"_s) == u"1";
        Json r = Json::array();
        for (const Json& modelo : std::as_const(lista))
            if (todos || texto(modelo, "estado") == u"APPROVED") r.push_back(modelo);
        return comJson(200, Json{{"modelos", r}});
    }
    // The role is tested before the body, so someone without permission gets 403 even for an
    // invalid template. Reading has been dealt with above and needs no role.
    if (!administra && (p.metodo == "POST" || p.metodo == "DELETE"))
        return erro(403, "sem_permissao", u"Só quem administra a conta mexe nos modelos."_s);
    if (acao == u"modelos" && p.metodo == "POST") {
        const Json corpo = corpoDe(p);
        // A lowercase letter followed by up to 511 lowercase letters, digits or underscores, so
        // 512 characters at most. "promo_1" passes, "Promo" and "1promo" do not.
        static const QRegularExpression nome(u"^[a-z][a-z0-9_]{0,511}$"_s);
        const QString categoria = texto(corpo, "categoria");
        if (!corpo.is_object() || !nome.match(texto(corpo, "nome")).hasMatch() ||
            texto(corpo, "idioma").isEmpty() || texto(corpo, "texto").trimmed().isEmpty() ||
            (categoria != u"UTILITY" && categoria != u"MARKETING" && categoria != u"AUTHENTICATION") ||
            !corpo.value("exemplos", Json()).is_array())
            return erro(400, "modelo_invalido", u"Modelo inválido."_s);
        // The fields sent are kept as they came, but id and state are overwritten, so a client
        // cannot choose its own id or create a template already approved.
        Json novo = corpo;
        novo["id"] = json::js(u"modelo-"_s + QString::number(++_proximoModelo));
        novo["estado"] = "PENDING";
        // Name and language together identify a template. Sending the same pair again replaces the
        // old one, which returns to pending under a new id; the same name in another language
        // stays.
        lista.removeIf([&](const Json& x) {
            return texto(x, "nome") == texto(corpo, "nome") && texto(x, "idioma") == texto(corpo, "idioma");
        });
        lista.append(novo);
        return comJson(200, Json{{"id", novo["id"]}, {"estado", "PENDING"}});
    }
    if (acao.startsWith(u"modelos/") && p.metodo == "DELETE") {
        const QStringList partes = segmentosDepois(p, MensagensDaConta::prefixo() + u"/"_s);
        // Exactly "conta", the account, "modelos" and the name. A longer path is not taken for a
        // name.
        if (partes.size() != 4) return semRoteiro();
        // Every language of the name.
        if (lista.removeIf([&](const Json& x) { return texto(x, "nome") == partes[3]; }) == 0)
            return naoExiste();
        return comJson(200, Json{{"ok", true}});
    }
    return semRoteiro();
}

// ---- Website chats, bot channels and Meta connections

namespace {

// The argument counts bytes, and each one becomes two characters: 16 gives a text of 32.
QString hexAleatorio(int bytes) {
    return QString::fromLatin1(cifra::aleatorios(bytes).toHex());
}

// Rebuilds the list without the account, keeping the order of the rest. An unknown id changes
// nothing, so callers that must report "not found" compare sizes or check beforehand. References
// into the old list are no longer valid afterwards.
void tirarConta(Json& contas, const QString& id) {
    Json novas = Json::array();
    for (const Json& c : contas)
        if (texto(c, "id") != id) novas.push_back(c);
    contas = novas;
}

} // namespace

// Finds a chat and the role the asker has on it. The asker's own chats come first, as "dono";
// otherwise the asker must hold the account "site:<id>", and the chat is then searched for among
// the others. An empty result, with no owner, covers both a chat not shared and one whose owner no
// longer has it.
ContaSimulada::ChatAlcancado ContaSimulada::_chatAlcancado(MensagensDaConta& m, const QString& id) {
    // Returns a pointer into the list itself, so that callers can edit the chat in place. Adding
    // to or removing from that list can make the pointer invalid.
    const auto chatEm = [&id](MensagensDaConta& dados) -> Json* {
        for (Json& s : dados.sites)
            if (texto(s, "id") == id) return &s;
        return nullptr;
    };
    if (Json* proprio = chatEm(m)) return {&m, proprio, u"dono"_s};
    const QString conta = u"site:"_s + id;
    const auto copia = std::find_if(m.contas.begin(), m.contas.end(),
                                    [&](const Json& c) { return c.is_object() && texto(c, "id") == conta; });
    if (copia == m.contas.end()) return {};
    // Shared with the asker: the chat itself lives with whoever owns it.
    for (const Titular& alguem : std::as_const(titulares)) {
        MensagensDaConta& delas = dadosDe(alguem.id)->mensagens;
        if (&delas == &m) continue;
        // The role is taken from the asker's own copy of the account, not from the owner's. A copy
        // without a role falls back to viewing, the least it can be.
        if (Json* chat = chatEm(delas))
            return {&delas, chat, texto(*copia, "papel").isEmpty() ? u"ver"_s : texto(*copia, "papel")};
    }
    return {};
}

Roteiro ContaSimulada::_sites(const PedidoGravado& p, MensagensDaConta& m, const QStringList& partes) {
    const Json corpo = corpoDe(p);
    // Checked once for all three families, because the value() calls further down throw on JSON
    // that is not an object.
    if (!corpo.is_object()) return erro(400, "mensagens_corpo", u"Corpo inválido."_s);
    const QString familia = partes[0];
    const QString id = partes.value(1);
    if (familia == u"site") {
        if (partes.size() == 1 && p.metodo == "GET") {
            // The asker's own chats, then those shared with them, from their owners' lists.
            Json chats = Json::array();
            for (const Json& s : std::as_const(m.sites))
                chats.push_back(s);
            for (const Json& c : std::as_const(m.contas)) {
                const QString conta = texto(c, "id");
                if (!conta.startsWith(u"site:"_s)) continue;
                // Cutting five characters removes "site:" and leaves the chat id. The owner is
                // compared with the asker because own chats also have such an account and would be
                // listed twice.
                const ChatAlcancado a = _chatAlcancado(m, conta.mid(5));
                if (a.dono && a.dono != &m) chats.push_back(*a.chat);
            }
            return comJson(200, Json{{"chats", chats}});
        }
        const bool criar = partes.size() == 1 && p.metodo == "POST";
        // For a creation there is no chat to look up, so the asker is taken as owner with a null
        // chat. This lets creating and editing share the code below.
        const ChatAlcancado alcancado = criar ? ChatAlcancado{&m, nullptr, u"dono"_s} : _chatAlcancado(m, id);
        const bool gere = alcancado.papel == u"dono" || alcancado.papel == u"administrar";
        const auto soQuemGere = [] {
            return erro(403, "mensagens_papel",
                        u"Só o dono ou administrador da caixa muda o chat do site."_s);
        };
        if (criar || (partes.size() == 2 && p.metodo == "PATCH")) {
            // An unreachable chat is answered as missing before the role is judged; its role is
            // empty and would otherwise give a 403.
            if (!criar && !alcancado.dono) return naoExiste();
            if (!gere) return soQuemGere();
            if (texto(corpo, "nome").trimmed().isEmpty())
                return erro(400, "site_nome", u"Dê um nome ao chat."_s);
            MensagensDaConta& dono = *alcancado.dono;
            Json* antigo = alcancado.chat;
            // The count is filled with zeros to 16 digits, so 1 becomes "w0000000000000001". An
            // edit keeps the id from the path.
            const QString novoId =
                criar ? u"w"_s + QString::number(++dono._proximoSite).rightJustified(16, u'0') : id;
            // An edit replaces the whole chat with the body sent, so a field left out is lost. The
            // id, the code and the preview address are set again here whatever the body says.
            Json s = corpo;
            s["id"] = json::js(novoId);
            s["codigo"] = json::js(u"<script src=\"https://lumora.example/chat.js\" data-chat=\""_s + novoId +
                                   u"\" async></script>"_s);
            s["previa_url"] = json::js(u"https://lumora.example/chat/"_s + novoId + u"/previa"_s);
            // The logo has its own route, so its two fields are carried over from the old chat.
            // Without this each edit would lose the logo.
            s["logo"] = antigo ? antigo->value("logo", Json(false)) : Json(false);
            s["logo_url"] = antigo ? antigo->value("logo_url", Json("")) : Json("");
            if (antigo)
                *antigo = s;
            else
                dono.sites.append(s);
            // The chat is an inbox of its own: its conversations arrive under "site:<id>". Its
            // name and domains reach everyone who holds it, each keeping their own role.
            const QString contaId = u"site:"_s + novoId;
            // Tells whether the owner already has the inbox account. Finding it with another
            // member does not count, so the owner still gets one when it is missing.
            bool ja = false;
            const auto renovar = [&](MensagensDaConta& delas) {
                for (Json& c : delas.contas)
                    if (c.is_object() && texto(c, "id") == contaId) {
                        c["apelido"] = json::js(texto(s, "nome"));
                        c["dominios"] = s.value("dominios", Json::array());
                        ja = ja || &delas == &dono;
                    }
            };
            renovar(dono);
            // The owner was renewed just above and is skipped here. Only name and domains are
            // written, which is what leaves each member's role alone.
            for (const Titular& alguem : std::as_const(titulares))
                if (MensagensDaConta& delas = dadosDe(alguem.id)->mensagens; &delas != &dono) renovar(delas);
            if (!ja)
                dono.contas.push_back(Json{{"id", json::js(contaId)},
                                           {"canal", "site"},
                                           {"apelido", json::js(texto(s, "nome"))},
                                           {"dominios", s.value("dominios", Json::array())},
                                           {"papel", "dono"}});
            Json r{{"id", json::js(novoId)}};
            if (!dono.avisoDaIaDoSite.isEmpty()) r["aviso_ia"] = json::js(dono.avisoDaIaDoSite);
            return comJson(200, r);
        }
        if (!alcancado.dono) return naoExiste();
        // Stands before the test of who manages the chat, since a member who only answers may also
        // set this.
        if (partes.size() == 3 && partes[2] == u"notificacoes" &&
            (p.metodo == "GET" || p.metodo == "PATCH")) {
            // Each member who answers the chat keeps a choice of their own, in their own data;
            // one who only views answers nothing and is not notified. A time that is not HH:MM
            // is refused, as the server does.
            if (alcancado.papel == u"ver")
                return erro(403, "mensagens_papel", u"Quem só vê a caixa não recebe avisos dela."_s);
            if (p.metodo == "PATCH") {
                static const QRegularExpression hora(u"^([01][0-9]|2[0-3]):[0-5][0-9]$"_s);
                const QString modo = texto(corpo, "modo");
                // The quiet period must be present as an object, though it may be empty: a missing
                // one reads as null and is refused.
                const Json silencio = corpo.value("silencio", Json());
                if ((modo != u"humano" && modo != u"tudo" && modo != u"nada") || !silencio.is_object())
                    return erro(400, "site_notificacoes", u"Escolha inválida."_s);
                // Only the times that were sent are checked, so one may come without the other.
                // "07:30" passes; "7:30" and "24:00" do not.
                for (const char* chave : {"inicio", "fim"})
                    if (silencio.contains(chave) && !hora.match(texto(silencio, chave)).hasMatch())
                        return erro(400, "site_notificacoes_hora", u"Use o formato HH:MM."_s);
                // Written to the asker's data even when the chat belongs to someone else, so
                // members do not overwrite each other's choice.
                m.notificacoesDoSite[id] = Json{{"modo", json::js(modo)}, {"silencio", silencio}};
                return comJson(200, Json{{"ok", true}});
            }
            return comJson(200, m.notificacoesDoSite.value(id, Json::object()));
        }
        // The report is read by everyone who sees the chat.
        if (partes.size() == 3 && partes[2] == u"analytics" && p.metodo == "GET")
            return comJson(200, alcancado.dono->analyticsDoSite.value(
                                    id, Json{{"conversas", 0}, {"dias", Json::array()}}));
        // Separates a path that does not exist from one that is not allowed: an unknown one ends
        // as semRoteiro for any role, and only a known one can give 403.
        const bool conhecida =
            (partes.size() == 2 && p.metodo == "DELETE") ||
            (partes.size() == 3 && partes[2] == u"logo" && (p.metodo == "POST" || p.metodo == "DELETE")) ||
            (partes.size() == 3 && partes[2] == u"credenciais" && p.metodo == "POST");
        if (!conhecida) return semRoteiro();
        if (!gere) return soQuemGere();
        Json* site = alcancado.chat;
        // The owner loses the chat, and each member then loses the "site:<id>" account that
        // pointed to it. The pointer to the chat is invalid after the first step, so nothing may
        // use it before the return.
        if (partes.size() == 2 && p.metodo == "DELETE") {
            alcancado.dono->sites.removeIf([&](const Json& s) { return texto(s, "id") == id; });
            for (const Titular& alguem : std::as_const(titulares))
                tirarConta(dadosDe(alguem.id)->mensagens.contas, u"site:"_s + id);
            tirarConta(m.contas, u"site:"_s + id);
            return comJson(200, Json{{"ok", true}});
        }
        const QString sub = partes.value(2);
        if (sub == u"logo" && p.metodo == "POST") {
            // The image is decoded only to see that it is not empty. The bytes are not stored; the
            // chat just records that it has a logo and where.
            if (QByteArray::fromBase64(texto(corpo, "dados").toLatin1()).isEmpty())
                return erro(400, "site_logo", u"A imagem veio vazia."_s);
            (*site)["logo"] = true;
            (*site)["logo_url"] = json::js(u"https://lumora.example/chat/"_s + id + u"/logo.png"_s);
            return comJson(200, Json{{"ok", true}});
        }
        if (sub == u"logo" && p.metodo == "DELETE") {
            (*site)["logo"] = false;
            (*site)["logo_url"] = "";
            return comJson(200, Json{{"ok", true}});
        }
        // Only "credenciais" can still reach this point, as the other known paths have returned.
        // Each valid call gives a new random value.
        const QString tipo = texto(corpo, "tipo");
        if (tipo != u"api" && tipo != u"webhook" && tipo != u"identidade")
            return erro(400, "site_credencial", u"Tipo de credencial desconhecido."_s);
        return comJson(200,
                       Json{{"tipo", json::js(tipo)}, {"segredo", json::js(u"seg_"_s + hexAleatorio(16))}});
    }
    if (familia == u"bots") {
        if (partes.size() == 1 && p.metodo == "GET") {
            Json contas = Json::array();
            for (const Json& b : std::as_const(m.bots))
                contas.push_back(b);
            return comJson(200, Json{{"canais", m.canaisDeBot}, {"contas", contas}});
        }
        if (partes.size() == 3 && partes[2] == u"conectar" && p.metodo == "POST") {
            const QString canal = partes[1];
            // The channel must be one of the two and also switched on in canaisDeBot. One that is
            // missing there counts as off.
            if ((canal != u"line" && canal != u"telegram") ||
                m.canaisDeBot.value(canal.toStdString(), false) != true)
                return erro(404, "bot_canal", u"Esse canal não está disponível."_s);
            if (texto(corpo, "token").trimmed().isEmpty())
                return erro(400, "bot_token", u"Informe o token."_s);
            if (canal == u"line" &&
                (texto(corpo, "channel_id").isEmpty() || texto(corpo, "channel_secret").isEmpty()))
                return erro(400, "bot_line", u"Informe o Channel ID e o Channel secret."_s);
            // With no bot connected, "line" gives "line:9000000001". The webhook address below
            // takes the part after the colon.
            const QString contaId = canal + u':' + QString::number(9'000'000'000LL + m.bots.size() + 1);
            const Json bot{{"id", json::js(contaId)},
                           {"apelido", corpo.value("apelido", Json(""))},
                           {"canal", json::js(canal)}};
            m.bots.append(bot);
            // A connected bot is kept twice, in the bot list and as an inbox account with the same
            // id. Disconnecting has to clear both.
            m.contas.push_back(Json{{"id", json::js(contaId)},
                                    {"canal", json::js(canal)},
                                    {"apelido", bot["apelido"]},
                                    {"papel", "dono"}});
            Json r{{"ok", true}};
            if (canal == u"line")
                r["webhook"] = json::js(u"https://lumora.example/webhook/line/"_s + contaId.section(u':', 1));
            return comJson(200, r);
        }
        if (partes.size() == 3 && partes[1] == u"conta" && p.metodo == "DELETE") {
            // The size before and after tells whether the id was a bot. If not, the account list
            // is left untouched, so this route does not remove accounts of other channels.
            const qsizetype antes = m.bots.size();
            m.bots.removeIf([&](const Json& b) { return texto(b, "id") == partes[2]; });
            if (m.bots.size() == antes) return naoExiste();
            tirarConta(m.contas, partes[2]);
            return comJson(200, Json{{"ok", true}});
        }
        return semRoteiro();
    }
    // Meta: start, wait for the consent and the code, choose the pages, connect.
    if (partes.size() == 2 && partes[1] == u"iniciar" && p.metodo == "POST") {
        const QString estado = hexAleatorio(16);
        // The remainder is taken before the sum, so the code stays between 1000 and 9999, four
        // digits. With no connection open it is 1000.
        const QString codigo = QString::number(1000 + m.conexoesMeta.size() % 9000);
        m.conexoesMeta.insert(estado, Json{{"status", "pending"}, {"codigo", json::js(codigo)}});
        return comJson(200, Json{{"state", json::js(estado)},
                                 {"url", json::js(u"https://lumora.example/meta/"_s + estado)},
                                 {"codigo", json::js(codigo)}});
    }
    if (partes.size() == 2 && partes[1] == u"estado" && p.metodo == "GET") {
        const QString estado = consulta(p, u"state"_s);
        if (!m.conexoesMeta.contains(estado))
            return erro(404, "meta_estado", u"Essa conexão expirou. Comece de novo."_s);
        // Taken by reference, so the change of status below is stored and the next query finds it.
        Json& c = m.conexoesMeta[estado];
        // The first look finds the person past the consent.
        if (texto(c, "status") == u"pending") {
            // Only a pending connection takes the scripted state. Once it has changed, a later
            // change of estadoDaMeta does not touch it. The pages are included only when there is
            // something to choose.
            c["status"] = json::js(m.estadoDaMeta);
            if (m.estadoDaMeta == u"escolher") c["paginas"] = m.paginasDaMeta;
        }
        return comJson(200, c);
    }
    if (partes.size() == 2 && partes[1] == u"conectar" && p.metodo == "POST") {
        const QString estado = texto(corpo, "state");
        if (!m.conexoesMeta.contains(estado))
            return erro(404, "meta_estado", u"Essa conexão expirou. Comece de novo."_s);
        // The state must have been queried at least once, because that query is what moves it from
        // pending to "escolher". Connecting straight after starting gives 409.
        if (texto(m.conexoesMeta[estado], "status") != u"escolher")
            return erro(409, "meta_estado", u"A Meta ainda não liberou as Páginas."_s);
        Json criadas = Json::array();
        for (const Json& e : corpo.value("escolhas", Json::array())) {
            const QString pagina = texto(e, "page_id");
            Json info = Json::object();
            for (const Json& pg : m.paginasDaMeta)
                if (texto(pg, "page_id") == pagina) info = pg;
            // A page not on the list, or one marked "casa", is passed over without an error, so
            // the answer can hold fewer accounts than were asked for, or none.
            if (info.empty() || info.value("casa", Json(false)) == true) continue;
            for (const char* canal : {"messenger", "instagram"}) {
                if (e.value(canal, Json(false)) != true) continue;
                // Messenger uses the page's own id and Instagram the "ig_id" of the page. Page 10
                // with "ig_id" 20 and both chosen gives "messenger:10" and "instagram:20"; without
                // an "ig_id" only the first is made.
                const QString alvo =
                    QString::fromLatin1(canal) == u"messenger" ? pagina : texto(info, "ig_id");
                if (alvo.isEmpty()) continue;
                const QString contaId = QString::fromLatin1(canal) + u':' + alvo;
                // Removing the account first makes connecting again a replacement, so the list
                // does not hold the same id twice.
                tirarConta(m.contas, contaId);
                const Json conta{{"id", json::js(contaId)},
                                 {"canal", canal},
                                 {"apelido", info.value("nome", Json(""))},
                                 {"papel", "dono"}};
                m.contas.push_back(conta);
                criadas.push_back(conta);
            }
        }
        // The state serves for one connection only. A second attempt with it gets 404, even if the
        // first one created no account.
        m.conexoesMeta.remove(estado);
        return comJson(200, Json{{"contas", criadas}});
    }
    if (partes.size() == 3 && partes[1] == u"conta" && p.metodo == "DELETE") {
        // tirarConta does not say whether it found anything, so the sizes are compared to tell a
        // removal from an unknown id.
        const qsizetype antes = m.contas.size();
        tirarConta(m.contas, partes[2]);
        if (qsizetype(m.contas.size()) == antes) return naoExiste();
        return comJson(200, Json{{"ok", true}});
    }
    return semRoteiro();
}

} // namespace apoio
