// The account-server stand-in's control routes ("/_controle", with their own key: scripted
// failures, events put into an inbox, the whole state, the recorded requests, the marks two
// processes wait on), its seed and the state kept in a folder.

#include "apoio/conta_simulada.h"

#include "apoio/conta_simulada_comum.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrlQuery>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace apoio {

using namespace conta_simulada;

namespace {

// Builds the array in list order. An empty list gives [] and not null, so a reader of the snapshot
// finds an array in either case.
Json textos(const QStringList& l) {
    Json r = Json::array();
    for (const QString& s : l)
        r.push_back(json::js(s));
    return r;
}

// Inverse of textos. Anything that is not an array, such as the null of an absent value, gives an
// empty list instead of an error.
QStringList deTextos(const Json& a) {
    QStringList r;
    if (a.is_array())
        for (const Json& s : a)
            r << json::formaDeTexto(s);
    return r;
}

// Wraps each element with push_back, so an element that is itself an array stays one entry.
Json lista(const QList<Json>& l) {
    Json r = Json::array();
    for (const Json& x : l)
        r.push_back(x);
    return r;
}

// Inverse of lista, with the same tolerance as deTextos: a value that is not an array reads as an
// empty list.
QList<Json> deLista(const Json& a) {
    QList<Json> r;
    if (a.is_array())
        for (const Json& x : a)
            r << x;
    return r;
}

// Turns a hash into an object, passing each value through conv. QHash has no stable iteration
// order, so the keys are sorted first and equal states are always built in the same order.
template <typename Valor, typename Conversao> Json mapa(const QHash<QString, Valor>& h, Conversao conv) {
    Json r = Json::object();
    QStringList chaves = h.keys();
    std::sort(chaves.begin(), chaves.end());
    for (const QString& k : chaves)
        r[k.toStdString()] = conv(h.value(k));
    return r;
}

// Inverse of mapa. Valor cannot be deduced from the arguments, so callers name it, as in
// deMapa<QString>(o, conv). Anything that is not an object gives an empty hash.
template <typename Valor, typename Conversao> QHash<QString, Valor> deMapa(const Json& o, Conversao conv) {
    QHash<QString, Valor> r;
    if (o.is_object())
        for (auto it = o.begin(); it != o.end(); ++it)
            r.insert(QString::fromStdString(it.key()), conv(it.value()));
    return r;
}

// The conversion for hashes whose values are already Json; it serves both mapa and deMapa.
const auto identidade = [](const Json& j) { return j; };

// Writes one account as JSON. Conversations and files come in as separate arguments because
// retrato, a member function, reads those fields itself. The keys used here are the ones restaurar
// reads: a name changed on one side only comes back as its default, without an error.
Json dadosParaJson(const DadosDaConta& d, const QHash<QString, Json>& conversas,
                   const QHash<QString, QByteArray>& arquivos) {
    // Conversations go out as a list sorted by id, because each one is put back through por and
    // needs no outer key.
    QStringList ids = conversas.keys();
    std::sort(ids.begin(), ids.end());
    Json cs = Json::array();
    for (const QString& id : ids)
        cs.push_back(conversas.value(id));
    const MensagensDaConta& m = d.mensagens;
    Json fila = Json::array();
    for (const Json& item : m.fila)
        fila.push_back(item);
    // A set has no order of its own, so it is sorted to keep two snapshots of the same state
    // equal.
    QStringList acompanhadas = m.acompanhadas.values();
    std::sort(acompanhadas.begin(), acompanhadas.end());
    const FilasDePrompts& f = d.filas;
    // A nested list whose entries are all pairs starting with a string becomes a JSON object,
    // which is how "mensagens", "filas" and "sinapses" get their named fields. File bytes travel
    // as base64 because JSON strings must be valid text.
    return Json{
        {"conversas", cs},
        {"deletadas", lista(d.deletadas)},
        {"vinculos", mapa(d.vinculos, [](const QString& s) { return json::js(s); })},
        {"espaco", d.espaco},
        {"memorias", lista(d.memorias)},
        {"arquivos", mapa(arquivos, [](const QByteArray& b) { return Json(b.toBase64().toStdString()); })},
        {"mensagens",
         {{"contas", m.contas},
          {"fila", fila},
          {"aparelhos", mapa(m.aparelhos, [](const QString& s) { return json::js(s); })},
          {"pessoas", mapa(m.pessoas, identidade)},
          {"acompanhadas", textos(acompanhadas)},
          {"lidas", mapa(m.lidas, [](const QString& s) { return json::js(s); })},
          {"sites", lista(m.sites)},
          {"bots", lista(m.bots)},
          {"envios", lista(m.envios)},
          {"notas", lista(m.notas)},
          {"atendente", m.atendente ? *m.atendente : Json()},
          {"atendimento", mapa(m.atendimento, identidade)}}},
        {"filas",
         {{"pareamentos", mapa(f.pareamentos, identidade)},
          {"vinculos", mapa(f.vinculos, identidade)},
          {"aparelhos", mapa(f.aparelhos, identidade)},
          {"envelopes", lista(f.envelopes)}}},
        {"sinapses",
         {{"lista", lista(d.sinapses)},
          {"preferencias", d.preferenciasDasSinapses},
          {"relatorios_no_chat", d.relatoriosNoChat},
          {"relatorios", mapa(d.relatorios, lista)}}}};
}

} // namespace

// ---- The whole state

Json ContaSimulada::retrato() const {
    // Copies the whole state into one value, which feeds both the "estado" route and the file
    // written by _mudou. restaurar is its inverse.
    Json titularesJ = Json::array();
    Json contas = Json::object();
    for (const Titular& t : titulares) {
        titularesJ.push_back(Json{{"id", json::js(t.id)},
                                  {"email", json::js(t.email)},
                                  {"nome", json::js(t.nome)},
                                  {"chave", json::js(t.chave)},
                                  {"foto", json::js(t.foto)}});
        // The first holder's data is this object itself, seen through its base class; the other
        // holders' data sits in _outras. Looking up an id that is absent there gives a null
        // pointer, and that holder then gets no entry under "contas".
        const DadosDaConta* d =
            t.id == titulares.first().id ? static_cast<const DadosDaConta*>(this) : _outras.value(t.id).get();
        if (d) contas[t.id.toStdString()] = dadosParaJson(*d, d->_conversas, d->_arquivos);
    }
    const EquipesDaSimulada& e = equipes;
    // Teams are written in the order of ordemDasEquipes and as an array, so their display order
    // survives a restart, which a hash would lose.
    Json eqs = Json::array();
    for (const QString& id : e.ordemDasEquipes)
        eqs.push_back(e.equipes.value(id));
    Json salas = Json::array();
    for (const Json& s : e.salas)
        salas.push_back(s);
    // Messages stay keyed by room id, since a message does not name its room.
    Json mensagensDasSalas = Json::object();
    for (auto it = e.mensagens.cbegin(); it != e.mensagens.cend(); ++it)
        mensagensDasSalas[it.key().toStdString()] = lista(it.value());
    // "seq" and "proximo_id" are saved with the teams so that change numbers and generated ids go
    // on from where they stopped instead of repeating.
    return Json{
        {"titulares", titularesJ},
        {"contas", contas},
        {"equipes",
         {{"equipes", eqs},
          {"salas", salas},
          {"mensagens", mensagensDasSalas},
          {"pedidos", lista(e.pedidos)},
          {"preferencias", mapa(e.preferencias, identidade)},
          {"leituras", mapa(e.leituras, identidade)},
          {"bloqueados", mapa(e.bloqueados, textos)},
          {"anexos", mapa(e.anexos, [](const QByteArray& b) { return Json(b.toBase64().toStdString()); })},
          {"seq", e.seq},
          {"proximo_id", e._proximoId}}}};
}

// Replaces the state with a snapshot made by retrato. Each missing section reads as an empty one,
// so restaurar of an empty object works as a reset, which is how semear starts.
void ContaSimulada::restaurar(const Json& r) {
    titulares.clear();
    _outras.clear();
    for (const Json& t : r.value("titulares", Json::array()))
        titulares.append(Titular{texto(t, "id"), texto(t, "email"), texto(t, "nome"), texto(t, "chave"),
                                 texto(t, "foto")});
    // There must be at least one holder: titulares.first() is used just below and again in
    // retrato.
    if (titulares.isEmpty())
        titulares.append(Titular{u"conta-principal"_s, u"pessoa@lumora.test"_s, u"Pessoa"_s, {}, {}});
    mensagens.idDoTitular = titulares.first().id;
    const Json contas = r.value("contas", Json::object());
    for (const Titular& t : std::as_const(titulares)) {
        DadosDaConta& d = *dadosDe(t.id);
        const Json c = contas.value(t.id.toStdString(), Json::object());
        // The old conversations go first, then each saved one passes through por, so they are
        // stored the same way as live ones.
        d._conversas.clear();
        for (const Json& x : c.value("conversas", Json::array()))
            d.por(x);
        d.deletadas = deLista(c.value("deletadas", Json::array()));
        d.vinculos = deMapa<QString>(c.value("vinculos", Json::object()),
                                     [](const Json& j) { return json::formaDeTexto(j); });
        d.espaco = c.value("espaco", Json::object());
        d.memorias = deLista(c.value("memorias", Json::array()));
        // Undoes the base64 of dadosParaJson; a value that is not a string becomes an empty file.
        d._arquivos = deMapa<QByteArray>(c.value("arquivos", Json::object()), [](const Json& j) {
            return QByteArray::fromBase64(
                QByteArray::fromStdString(j.is_string() ? j.get<std::string>() : std::string()));
        });
        const Json m = c.value("mensagens", Json::object());
        d.mensagens.contas = m.value("contas", Json::array());
        d.mensagens.fila = deLista(m.value("fila", Json::array()));
        d.mensagens.aparelhos = deMapa<QString>(m.value("aparelhos", Json::object()),
                                                [](const Json& j) { return json::formaDeTexto(j); });
        d.mensagens.pessoas = deMapa<Json>(m.value("pessoas", Json::object()), identidade);
        const QStringList acompanhadas = deTextos(m.value("acompanhadas", Json::array()));
        d.mensagens.acompanhadas = QSet<QString>(acompanhadas.begin(), acompanhadas.end());
        d.mensagens.lidas = deMapa<QString>(m.value("lidas", Json::object()),
                                            [](const Json& j) { return json::formaDeTexto(j); });
        d.mensagens.sites = deLista(m.value("sites", Json::array()));
        d.mensagens.bots = deLista(m.value("bots", Json::array()));
        d.mensagens.envios = deLista(m.value("envios", Json::array()));
        d.mensagens.notas = deLista(m.value("notas", Json::array()));
        // An account without an attendant is saved as null. The is_object test keeps that null
        // from being stored as if it were an attendant.
        if (const Json a = m.value("atendente", Json()); a.is_object()) d.mensagens.atendente = a;
        d.mensagens.atendimento = deMapa<Json>(m.value("atendimento", Json::object()), identidade);
        // Raises the event counter to the highest id still in the queue: with ids 4, 9 and 7 it
        // ends at 9 or more, so it does not fall behind an event that was already delivered.
        for (const Json& item : d.mensagens.fila)
            d.mensagens._proximoId =
                std::max(d.mensagens._proximoId,
                         item.value("id", Json(0)).is_number() ? item["id"].get<qint64>() : qint64(0));
        const Json f = c.value("filas", Json::object());
        d.filas.pareamentos = deMapa<Json>(f.value("pareamentos", Json::object()), identidade);
        d.filas.vinculos = deMapa<Json>(f.value("vinculos", Json::object()), identidade);
        d.filas.aparelhos = deMapa<Json>(f.value("aparelhos", Json::object()), identidade);
        d.filas.envelopes = deLista(f.value("envelopes", Json::array()));
        const Json s = c.value("sinapses", Json::object());
        d.sinapses = deLista(s.value("lista", Json::array()));
        d.preferenciasDasSinapses = s.value("preferencias", Json{{"revisao", 0}});
        // Only a real JSON true switches this on; 1 or "true" compare as different types and leave
        // it off.
        d.relatoriosNoChat = s.value("relatorios_no_chat", Json(false)) == true;
        d.relatorios = deMapa<QList<Json>>(s.value("relatorios", Json::object()), deLista);
        // The synapse counter is not saved; it starts again from the number of synapses restored.
        d._proximaSinapse = int(d.sinapses.size());
    }
    EquipesDaSimulada& e = equipes;
    const Json q = r.value("equipes", Json::object());
    e.equipes.clear();
    e.ordemDasEquipes.clear();
    // One array fills both the lookup by id and the order list, so the two must be cleared and
    // filled together.
    for (const Json& x : q.value("equipes", Json::array())) {
        e.equipes.insert(texto(x, "id"), x);
        e.ordemDasEquipes << texto(x, "id");
    }
    e.salas.clear();
    for (const Json& x : q.value("salas", Json::array()))
        e.salas.insert(texto(x, "id"), x);
    e.mensagens = deMapa<QList<Json>>(q.value("mensagens", Json::object()), deLista);
    e.pedidos = deLista(q.value("pedidos", Json::array()));
    e.preferencias = deMapa<Json>(q.value("preferencias", Json::object()), identidade);
    e.leituras = deMapa<Json>(q.value("leituras", Json::object()), identidade);
    e.bloqueados = deMapa<QStringList>(q.value("bloqueados", Json::object()), deTextos);
    e.anexos = deMapa<QByteArray>(q.value("anexos", Json::object()), [](const Json& j) {
        return QByteArray::fromBase64(
            QByteArray::fromStdString(j.is_string() ? j.get<std::string>() : std::string()));
    });
    // The change number never drops below 1. The call to mudou at the end adds one more: a
    // snapshot with seq 41 leaves the teams at 42.
    e.seq = std::max<qint64>(1, inteiro(q, "seq"));
    // novoId hashes this counter, so starting again from 0 would hand out ids that restored rooms
    // and messages already have.
    e._proximoId = int(inteiro(q, "proximo_id"));
    // Called last, so the held long polls that it wakes find the restored state complete.
    e.mudou();
}

// ---- The seed: accounts, their conversations and inboxes, teams and rooms

void ContaSimulada::semear(const Json& semente) {
    // The reset clears teams, rooms and inboxes as well, so a second seed does not mix with the
    // first.
    restaurar(Json::object());
    // The reset leaves the stand-by holder in the list; it is removed here so that the seed's
    // first account becomes the main one.
    titulares.clear();
    _outras.clear();
    for (const Json& c : semente.value("contas", Json::array()))
        titulares.append(Titular{texto(c, "id"), texto(c, "email"), texto(c, "nome"), texto(c, "chave"),
                                 texto(c, "foto")});
    if (titulares.isEmpty())
        titulares.append(Titular{u"conta-principal"_s, u"pessoa@lumora.test"_s, u"Pessoa"_s, {}, {}});
    mensagens.idDoTitular = titulares.first().id;
    for (const Json& c : semente.value("contas", Json::array())) {
        DadosDaConta& d = *dadosDe(texto(c, "id"));
        // Each conversation is taken by value, so the defaults filled in below do not change the
        // caller's seed.
        for (Json conversa : c.value("conversas", Json::array())) {
            if (!conversa.contains("updated_at")) conversa["updated_at"] = agoraSeg;
            if (!conversa.contains("revision")) conversa["revision"] = 1;
            d.por(conversa);
        }
        d.memorias = deLista(c.value("memorias", Json::array()));
        d.mensagens.contas = c.value("canais", Json::array());
        // The account's website chats and the report figures the server holds for each.
        d.mensagens.sites = deLista(c.value("sites", Json::array()));
        d.mensagens.analyticsDoSite = deMapa<Json>(c.value("relatorios_do_site", Json::object()), identidade);
        if (const Json a = c.value("atendente", Json()); a.is_object()) d.mensagens.atendente = a;
        // Each inbox's customer-service layer ("/atendimento/conta/{account}").
        d.mensagens.atendimento = deMapa<Json>(c.value("atendimento", Json::object()), identidade);
        d.sinapses = deLista(c.value("sinapses", Json::array()));
        d.habilidades = deLista(c.value("habilidades", Json::array()));
        d._proximaSinapse = int(d.sinapses.size());
    }
    // A seed may name a person by e-mail or by id. Text that matches no holder's e-mail is
    // returned unchanged and so counts as an id.
    const auto idDe = [this](const Json& v) {
        const QString s = json::formaDeTexto(v);
        const Titular* t = titularPorEmail(s);
        return t ? t->id : s;
    };
    // Teams are built after all the accounts, because idDe can only translate the e-mail of a
    // holder already loaded.
    for (const Json& e : semente.value("equipes", Json::array())) {
        QList<std::pair<QString, QString>> membros;
        // "email" wins over "user_id"; the order given here also matters below, where the first
        // member is the default creator of rooms.
        for (const Json& m : e.value("membros", Json::array()))
            membros.append({idDe(m.value("email", m.value("user_id", Json("")))), texto(m, "papel")});
        // Members and rooms leave the copy: criar builds "membros" from the separate list, and
        // each room goes through criarSala.
        Json dados = e;
        dados.erase("membros");
        dados.erase("salas");
        const QString equipeId = equipes.criar(dados, membros);
        for (const Json& s : e.value("salas", Json::array())) {
            // Messages are taken out of the room and added one by one at the end, so that they get
            // an id, an order number and a change number like live ones.
            Json sala = s;
            sala.erase("mensagens");
            Json ids = Json::array();
            for (const Json& m : s.value("membros", Json::array()))
                ids.push_back(json::js(idDe(m)));
            sala["membros"] = ids;
            // The seed's single "host" is split into "host_id" and "host_nome". A host who is no
            // holder shows the id as the name. The contains test must come first, since reading an
            // absent key of a const Json with [] is undefined.
            if (s.contains("host")) {
                const QString host = idDe(s["host"]);
                sala.erase("host");
                sala["host_id"] = json::js(host);
                const Titular* t = titularPorId(host);
                sala["host_nome"] = json::js(t ? t->nome : host);
                if (!sala.contains("pc_disponivel")) sala["pc_disponivel"] = true;
            }
            // The creator is "criada_por" if given, otherwise the team's first member, otherwise
            // empty.
            const QString criador = s.contains("criada_por") ? idDe(s["criada_por"])
                                    : membros.isEmpty()      ? QString()
                                                             : membros.first().first;
            sala.erase("criada_por");
            const QString salaId = equipes.criarSala(equipeId, sala, criador);
            // A message without an author belongs to the room's creator, and an empty type lets
            // mensagemNaSala choose one from the kind of room.
            for (const Json& m : s.value("mensagens", Json::array()))
                equipes.mensagemNaSala(salaId, idDe(m.value("autor", Json(criador.toStdString()))),
                                       texto(m, "texto"), texto(m, "tipo"));
        }
    }
}

// Reads the saved state, if there is one, and from then on keeps it up to date. A file that cannot
// be opened or parsed gives false before the folder is adopted here, so this call does not
// overwrite it.
bool ContaSimulada::guardarEm(const QString& pasta) {
    if (!QDir().mkpath(pasta)) return false;
    const QString arquivo = QDir(pasta).filePath(u"estado.json"_s);
    if (QFile::exists(arquivo)) {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) return false;
        const auto lido = json::tentarLer(f.readAll());
        if (!lido || !lido->is_object()) return false;
        restaurar(*lido);
    }
    // The folder is set only after the restore. The _mudou call then writes the file at once, so
    // it exists even before the first change.
    _pastaDoEstado = pasta;
    PedidoGravado nenhum;
    _mudou(nenhum);
    return true;
}

// Writes the whole state on each call; the request itself is not used. QSaveFile replaces the old
// file only on commit, so another process reading it finds either the old state or the new one. A
// failed write does not stop aoMudar.
void ContaSimulada::_mudou(const PedidoGravado&) {
    if (!_pastaDoEstado.isEmpty()) {
        QSaveFile f(QDir(_pastaDoEstado).filePath(u"estado.json"_s));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(json::bytes(retrato()));
            if (!f.commit()) qWarning("[conta-local] o estado não foi gravado");
        }
    }
    if (aoMudar) aoMudar();
}

// ---- The control routes

void ContaSimulada::_rotasDeControle() {
    // Registered for any method, because _controle matches the method together with the route.
    servidor.roteirizar("*", u"/_controle/*"_s, [this](const PedidoGravado& p) { return _controle(p); });
}

// Checks the key, then the body, then compares route and method pair by pair; whatever matches
// none gets semRoteiro.
Roteiro ContaSimulada::_controle(const PedidoGravado& p) {
    // An empty chaveDeControle turns these routes off, whatever header is sent. A wrong key gets
    // the same answer as an unknown route.
    if (chaveDeControle.isEmpty() || p.cabecalho("X-Lumora-Controle") != chaveDeControle.toUtf8())
        return semRoteiro();
    const QStringList partes = segmentosDepois(p, u"/_controle/"_s);
    const Json corpo = corpoDe(p);
    if (!corpo.is_object()) return erro(400, "controle_corpo", u"Corpo inválido."_s);
    const QString rota = partes.join(u'/');
    if (rota == u"falha" && p.metodo == "POST") {
        Falha f;
        f.status = int(corpo.value("status", Json(500)).get<double>());
        // A string is sent byte for byte, so a test can script a body that is not valid JSON; any
        // other value is serialized.
        if (corpo.contains("corpo"))
            f.corpo = corpo["corpo"].is_string()
                          ? QByteArray::fromStdString(corpo["corpo"].get<std::string>())
                          : json::bytes(corpo["corpo"]);
        f.atrasoMs = inteiro(corpo, "atraso_ms");
        f.cortar = corpo.value("cortar", Json(false)) == true;
        f.gigante = inteiro(corpo, "gigante");
        f.malformado = corpo.value("malformado", Json(false)) == true;
        // Without "vezes" the failure is scripted for one request; a given number is passed on as
        // it is, 0 included.
        f.vezes = corpo.contains("vezes") ? int(inteiro(corpo, "vezes")) : 1;
        const QString caminho = texto(corpo, "caminho");
        if (caminho.isEmpty()) return erro(400, "controle_caminho", u"Falta o caminho."_s);
        falharAssim(texto(corpo, "metodo").isEmpty() ? QByteArray("*") : texto(corpo, "metodo").toLatin1(),
                    caminho, f);
        return comJson(200, Json{{"ok", true}});
    }
    if (rota == u"falhas" && p.metodo == "DELETE") {
        _falhas.clear();
        return comJson(200, Json{{"ok", true}});
    }
    if (rota == u"mensagens/evento" && p.metodo == "POST") {
        // One event ("evento") or several that arrive together ("eventos"), for an account by
        // id or e-mail; answers the queue ids given. With "todos_da_caixa", as a channel brings a
        // customer's message: also to every other account that sees the event's inbox.
        DadosDaConta* d = dadosDe(texto(corpo, "conta"));
        if (!d) return erro(404, "controle_conta", u"Conta desconhecida."_s);
        // A single "evento" is wrapped in an array so that both forms share the loops below. When
        // neither is given the array holds null, which the object check refuses.
        Json eventos =
            corpo.contains("eventos") ? corpo["eventos"] : Json::array({corpo.value("evento", Json())});
        Json ids = Json::array();
        // All events are checked before the first is delivered: with a good one, a number and
        // another good one, the answer is 400 and nothing arrives.
        for (const Json& e : eventos)
            if (!e.is_object()) return erro(400, "controle_evento", u"Um evento é um objeto."_s);
        for (const Json& e : eventos)
            ids.push_back(d->mensagens.chegar(e));
        // The named account is skipped here because it already has the events. The "ids" answered
        // are those of its queue only.
        if (corpo.value("todos_da_caixa", Json(false)) == true) {
            for (const Titular& outro : std::as_const(titulares)) {
                DadosDaConta* delas = dadosDe(outro.id);
                if (!delas || delas == d) continue;
                for (const Json& e : eventos) {
                    const QString caixa = texto(e, "conta");
                    if (std::any_of(delas->mensagens.contas.begin(), delas->mensagens.contas.end(),
                                    [&](const Json& c) { return texto(c, "id") == caixa; }))
                        delas->mensagens.chegar(e);
                }
            }
        }
        _mudou(p);
        return comJson(200, Json{{"ids", ids}});
    }
    if (rota == u"estado" && p.metodo == "GET") return comJson(200, retrato());
    if (rota == u"pedidos" && p.metodo == "GET") {
        const QString caminho = consulta(p, u"caminho"_s);
        const QString metodo = consulta(p, u"metodo"_s);
        Json r = Json::array();
        // Control requests are left out, so a test that polls this list does not find its own
        // calls in it.
        for (const PedidoGravado& x : servidor.pedidos()) {
            if (x.caminho.startsWith(u"/_controle")) continue;
            if (!caminho.isEmpty() &&
                !(caminho.endsWith(u'*') ? x.caminho.startsWith(caminho.chopped(1)) : x.caminho == caminho))
                continue;
            if (!metodo.isEmpty() && QString::fromLatin1(x.metodo) != metodo) continue;
            const Titular* t = titularDe(x);
            Json item{{"metodo", json::js(QString::fromLatin1(x.metodo))},
                      {"caminho", json::js(x.caminho)},
                      {"consulta", json::js(x.consulta)},
                      {"conta", json::js(t ? t->email : QString())}};
            const auto lido = json::tentarLer(x.corpo);
            // A JSON body is embedded as JSON; anything else appears as text, cut to its first
            // 4096 bytes.
            item["corpo"] = lido ? *lido : Json(x.corpo.left(4096).toStdString());
            r.push_back(item);
        }
        return comJson(200, Json{{"pedidos", r}});
    }
    if (rota == u"equipes/sala" && p.metodo == "POST") {
        // The team server's own queue policy: a room's queue paused or going again.
        Json* sala = equipes.sala(texto(corpo, "sala"));
        if (!sala) return erro(404, "controle_sala", u"Sala desconhecida."_s);
        if (!corpo.contains("pausada") || !corpo["pausada"].is_boolean())
            return erro(400, "controle_pausada", u"Diga se a fila fica pausada."_s);
        (*sala)["pausada"] = corpo["pausada"];
        (*sala)["seq"] = equipes.seq + 1;
        // The room was stamped with seq + 1 just above, and this call raises the counter to that
        // same number, so polls waiting on the room see it as newer.
        equipes.mudou();
        return comJson(200, Json{{"ok", true}});
    }
    if (rota == u"marco" && p.metodo == "POST") {
        // Setting the same mark twice leaves one entry, so a process may repeat the call.
        _marcos.insert(texto(corpo, "nome"), true);
        return comJson(200, Json{{"ok", true}});
    }
    if (rota == u"marcos" && p.metodo == "GET") {
        // Sorted because the marks are kept in a hash and the waiting process should get a stable
        // list.
        QStringList nomes = _marcos.keys();
        std::sort(nomes.begin(), nomes.end());
        return comJson(200, Json{{"marcos", textos(nomes)}});
    }
    return semRoteiro();
}

} // namespace apoio
