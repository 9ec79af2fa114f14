/*
 * Keeps one conversation's shared queue as this device knows it: the last accepted snapshot, an
 * outbox of operations still to send, the pending finishes and the leases held. Public operations
 * are wrapped as steps and handed to _exclusivo, so each one starts from the state the previous
 * one left. Replies go through _receber, which drops older revisions and checks a snapshot before
 * it replaces the current one. Outbox operations and finishes are saved before they are sent and
 * removed after an accepted reply, so a failure in between leads to a resend. Since a wait can end
 * with the queue discarded, descartada is tested again before state is changed.
 */
#include "core/fila_prompts/fila_remota.h"

#include "core/registros/ids.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr auto kPlanoSomenteLeitura = u"plan_readonly_v1";
// Both the default when the snapshot gives no limit and the ceiling for the one it gives.
constexpr int kLimiteMaximo = 15;
// Shared by heartbeats, finishes and outbox conflicts: how many conflicts are accepted before the
// operation is given up for now.
constexpr int kTentativas = 3;

QString idDe(const Json& item) {
    const Json* id = json::campo(item, "id");
    return id ? json::formaDeTexto(*id) : QString();
}

QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

// Only a real boolean true counts; a missing field or another type means that the operation was
// accepted.
bool conflito(const Json& resposta) {
    const Json* c = json::campo(resposta, "conflict");
    return c && c->is_boolean() && c->get<bool>();
}

// The snapshot of an operation reply; a read may answer the snapshot itself.
const Json& snapshotDe(const Json& resposta, bool exigirMembro) {
    const Json* s = json::campo(resposta, "snapshot");
    if (s && s->is_object()) return *s;
    if (exigirMembro) throw json::ErroDeFormato("snapshot ausente na resposta da fila");
    return resposta;
}

Json listaDeTextos(const QStringList& lista) {
    Json a = Json::array();
    for (const QString& t : lista)
        a.push_back(json::js(t));
    return a;
}

} // namespace

FilaRemota::FilaRemota(QString aparelho, Pedido pedir, Persistencia persistir)
    : aparelhoId(std::move(aparelho)), _pedir(std::move(pedir)),
      _persistencia(std::move(persistir)), _capacidades{QString::fromUtf16(kPlanoSomenteLeitura)} {}

// ---- State and getters

Json FilaRemota::persistivel() const {
    // Leases are not saved on their own. A pending finish carries its lease inside the operation,
    // so it can still be sent after a restart.
    Json saida = Json::array();
    for (const Json& op : caixaDeSaida)
        saida.push_back(op);
    Json finais = Json::array();
    for (const auto& [id, op] : _finalizacoes)
        finais.push_back(op);
    Json anexos = Json::object();
    for (auto it = _anexosLocais.cbegin(); it != _anexosLocais.cend(); ++it) {
        QStringList digitais(it.value().cbegin(), it.value().cend());
        // A set has no fixed order; sorting makes the same authorisations give the same saved
        // form.
        digitais.sort();
        anexos[json::utf8(it.key())] = listaDeTextos(digitais);
    }
    return Json{
        {"snapshot", retrato}, {"outbox", saida}, {"finishes", finais}, {"local_attachments", anexos}};
}

void FilaRemota::restaurar(const Json& forma) {
    const Json* snapshot = json::campo(forma, "snapshot");
    const Json* saida = json::campo(forma, "outbox");
    const Json* finais = json::campo(forma, "finishes");
    // The snapshot, the outbox and its operations are checked before any member changes, so a
    // throw leaves the queue as it was.
    if (snapshot && !snapshot->is_object()) throw json::ErroDeFormato("snapshot salvo inválido");
    if (saida && !saida->is_array()) throw json::ErroDeFormato("outbox salva inválida");
    if (finais && !finais->is_array()) throw json::ErroDeFormato("finishes salvos inválidos");
    QList<Json> novaSaida;
    if (saida)
        for (const Json& op : *saida) {
            if (!op.is_object()) throw json::ErroDeFormato("operação salva inválida");
            novaSaida.append(op);
        }
    retrato = snapshot ? *snapshot : Json::object();
    caixaDeSaida = novaSaida;

    _anexosLocais.clear();
    static const QRegularExpression digital(QStringLiteral("^[a-f0-9]{64}$"));
    if (const Json* anexos = json::campo(forma, "local_attachments"); anexos && anexos->is_object())
        for (auto it = anexos->begin(); it != anexos->end(); ++it) {
            if (!it.value().is_array()) continue;
            QSet<QString> conjunto;
            // Unlike a broken outbox, a malformed fingerprint is dropped silently: the cost is an
            // attachment that is not authorised, not a lost operation.
            for (const Json& d : it.value())
                if (d.is_string() && digital.match(json::qs(d)).hasMatch()) conjunto.insert(json::qs(d));
            _anexosLocais.insert(QString::fromStdString(it.key()), conjunto);
        }

    _finalizacoes.clear();
    if (finais)
        for (const Json& op : *finais) {
            if (!op.is_object() || textoDe(op, "action") != u"finish") continue;
            const Json* id = json::campo(op, "item_id");
            if (!id || !id->is_string()) continue;
            const QString itemId = json::qs(*id);
            auto it = std::find_if(_finalizacoes.begin(), _finalizacoes.end(),
                                   [&](const auto& f) { return f.first == itemId; });
            // Two saved finishes for one item become one: the later content wins and keeps the
            // earlier position.
            if (it != _finalizacoes.end())
                it->second = op;
            else
                _finalizacoes.append({itemId, op});
        }
}

void FilaRemota::descartar() {
    // The flag is set first because _persistir returns early on a discarded queue, so the lists
    // emptied below never replace the form already saved.
    descartada = true;
    leases.clear();
    _anexosLocais.clear();
    _finalizacoes.clear();
    // Releases whatever the callback captured and ends notifications, even from steps that are
    // still waiting for a reply.
    aoMudar = nullptr;
}

qint64 FilaRemota::revisao() const {
    const Json* r = json::campo(retrato, "revision");
    return r && r->is_number() ? json::inteiroTruncado(retrato, "revision").value_or(0) : 0;
}

int FilaRemota::limite() const {
    const Json* l = json::campo(retrato, "limit");
    if (!l || !l->is_number()) return kLimiteMaximo;
    // Kept between 0 and 15: a limit of 40 gives 15, -2 gives 0, and one that cannot be read gives
    // 15.
    const qint64 v = json::inteiroTruncado(retrato, "limit").value_or(kLimiteMaximo);
    return int(std::clamp<qint64>(v, 0, kLimiteMaximo));
}

bool FilaRemota::executor() const {
    const Json* e = json::campo(retrato, "executor_id");
    // A device without an id is never the executor, even if the snapshot carries an empty
    // executor_id.
    return e && e->is_string() && !aparelhoId.isEmpty() && json::qs(*e) == aparelhoId;
}

bool FilaRemota::pausada() const {
    const Json* p = json::campo(retrato, "paused");
    return p && p->is_boolean() && p->get<bool>();
}

// Merges the snapshot with the adds that it does not contain yet, in the order in which they will
// be sent.
QList<Json> FilaRemota::itens() const {
    QList<Json> lista;
    QSet<QString> ids;
    if (const Json* itens = json::campo(retrato, "items"); itens && itens->is_array())
        for (const Json& i : *itens)
            if (i.is_object()) {
                lista.append(i);
                ids.insert(idDe(i));
            }
    for (const Json& op : caixaDeSaida) {
        if (textoDe(op, "action") != u"add") continue;
        const QString id = textoDe(op, "item_id");
        // An add whose reply was lost can be in the snapshot and in the outbox at once; the
        // server's item wins and the prompt appears once.
        if (ids.contains(id)) continue;
        Json item{{"id", json::js(id)}, {"state", "pending_sync"}};
        item["payload"] = op.value("payload", Json::object());
        item["version"] = 0;
        if (const Json* r = json::campo(op, "requirements"); r && r->is_array() && !r->empty())
            item["requirements"] = *r;
        lista.append(item);
        ids.insert(id);
    }
    return lista;
}

QHash<QString, qint64> FilaRemota::versoesConhecidas() const {
    QHash<QString, qint64> versoes;
    if (const Json* itens = json::campo(retrato, "items"); itens && itens->is_array())
        for (const Json& i : *itens) {
            const Json* payload = json::campo(i, "payload");
            const Json* versao = json::campo(i, "version");
            // Items without a payload here are left out: _receber can fill in an omitted payload
            // only from an item held with it at the same version.
            if (payload && payload->is_object() && versao && versao->is_number_integer())
                versoes.insert(idDe(i), versao->get<qint64>());
        }
    return versoes;
}

bool FilaRemota::finalizando(const QString& itemId) const {
    return std::any_of(_finalizacoes.cbegin(), _finalizacoes.cend(),
                       [&](const auto& f) { return f.first == itemId; });
}

QStringList FilaRemota::requisitosDoItem(const Json& item) {
    const Json* r = json::campo(item, "requirements");
    if (!r) return {};
    // Absent or empty means no requirement. Anything not understood is refused rather than
    // ignored, since ignoring it would let the item run without the condition it was sent with.
    if (!r->is_array() || r->size() > 1) throw json::ErroDeFormato("unsupported_requirements");
    QStringList lista;
    for (const Json& v : *r) {
        if (!v.is_string() || json::qs(v) != kPlanoSomenteLeitura)
            throw json::ErroDeFormato("unsupported_requirements");
        lista << json::qs(v);
    }
    return lista;
}

bool FilaRemota::suportaRequisitos(const QStringList& requisitos) const {
    if (requisitos.isEmpty()) return true;
    const Json* s = json::campo(retrato, "supported_requirements");
    if (!s || !s->is_array()) return false;
    QStringList suportados;
    for (const Json& r : *s)
        if (r.is_string()) suportados << json::qs(r);
    // Both sides must know the requirement: this device by its constant and the queue by its
    // supported_requirements list.
    for (const QString& r : requisitos)
        if (r != kPlanoSomenteLeitura || !suportados.contains(r)) return false;
    return true;
}

void FilaRemota::autorizarAnexosLocais(const QString& itemId, const QStringList& digitais) {
    // Authorisations are recorded by the executor only, and anexoLocalAutorizado tests the role
    // again, so they stop counting if the role moves to another device.
    if (descartada || !executor()) return;
    QSet<QString>& conjunto = _anexosLocais[itemId];
    for (const QString& d : digitais)
        conjunto.insert(d);
}

bool FilaRemota::anexoLocalAutorizado(const QString& itemId, const QString& digital) const {
    return executor() && _anexosLocais.value(itemId).contains(digital);
}

// The pointer leads into retrato and is valid until the next accepted snapshot, so it must not be
// kept across a request.
const Json* FilaRemota::_itemDoRetrato(const QString& itemId) const {
    if (const Json* itens = json::campo(retrato, "items"); itens && itens->is_array())
        for (const Json& i : *itens)
            if (i.is_object() && idDe(i) == itemId) return &i;
    return nullptr;
}

// With 14 queued items and one unsent add, the count is 15 with pending ones and 14 without.
// _adicionar uses the first, to refuse early; _sincronizar the second, to see whether the server
// has room.
qsizetype FilaRemota::_esperando(bool comPendentes) const {
    const QList<Json> lista = comPendentes ? itens() : [&] {
        QList<Json> l;
        if (const Json* itens = json::campo(retrato, "items"); itens && itens->is_array())
            for (const Json& i : *itens)
                l.append(i);
        return l;
    }();
    return std::count_if(lista.cbegin(), lista.cend(), [&](const Json& i) {
        const QString estado = textoDe(i, "state");
        return estado == u"queued" || (comPendentes && estado == u"pending_sync");
    });
}

// ---- Accepting a snapshot

void FilaRemota::_receber(const Json& snapshot) {
    if (!snapshot.is_object()) throw json::ErroDeFormato("snapshot inválido");
    // Without a revision a snapshot is never newer than what this device holds.
    const Json* r = json::campo(snapshot, "revision");
    const qint64 revisaoNova =
        r && r->is_number() ? json::inteiroTruncado(snapshot, "revision").value_or(-1) : -1;
    // An older snapshot is ignored without an error, as replies can arrive late: holding 7, a 6 is
    // dropped while another 7 is taken.
    if (revisaoNova < revisao()) return;
    // Another conversation's queue would show and run its prompts in this one.
    if (!conversaDaFila.isEmpty()) {
        const Json* conversa = json::campo(snapshot, "conversation_id");
        if (!conversa || !conversa->is_string() || json::qs(*conversa) != conversaDaFila)
            throw json::ErroDeFormato("queue_conversation_mismatch");
    }
    // These pointers lead into the current retrato, which is why it is replaced only at the very
    // end.
    QHash<QString, const Json*> anteriores;
    if (const Json* itens = json::campo(retrato, "items"); itens && itens->is_array())
        for (const Json& i : *itens)
            if (i.is_object()) anteriores.insert(idDe(i), &i);
    Json copias = Json::array();
    if (const Json* itens = json::campo(snapshot, "items"); itens && itens->is_array())
        for (const Json& i : *itens) {
            Json copia = i;
            // Called for its exception: one item with an unknown requirement rejects the whole
            // snapshot.
            if (i.is_object() && i.contains("requirements")) requisitosDoItem(i);
            if (i.is_object() && !i.contains("payload")) {
                const Json* anterior = anteriores.value(idDe(i));
                const Json* payload = anterior ? json::campo(*anterior, "payload") : nullptr;
                // An item sent without its payload reuses the one held here, but only at the same
                // version. Version 3 held and version 4 received would pair an old text with a
                // newer item, so the snapshot is refused.
                if (!anterior || anterior->value("version", Json()) != i.value("version", Json()) ||
                    !payload || !payload->is_object())
                    throw json::ErroDeFormato("snapshot_missing_payload");
                copia["payload"] = *payload;
            }
            copias.push_back(std::move(copia));
        }
    Json novo = snapshot;
    novo["items"] = std::move(copias);
    // Nothing has been changed up to here, so any throw above keeps the previous snapshot whole.
    retrato = std::move(novo);
}

QCoro::Task<> FilaRemota::_persistir() {
    if (!_persistencia || descartada) co_return;
    // The form is built before the wait, so what is written is one consistent moment even if the
    // members change meanwhile.
    const Json forma = persistivel();
    co_await _persistencia(forma);
}

void FilaRemota::_mudou() {
    if (!descartada && aoMudar) aoMudar();
}

// ---- Synchronisation

QCoro::Task<> FilaRemota::sincronizar() {
    // The step may run long after the caller has let go of the queue; the captured owner keeps the
    // object alive for it. An object not held by a shared_ptr gives null here, and its caller must
    // keep it alive.
    auto guarda = weak_from_this().lock();
    std::function<QCoro::Task<>()> passo = [this, guarda]() { return _sincronizar(); };
    return _exclusivo<void>(std::move(passo));
}

QCoro::Task<> FilaRemota::_sincronizar() {
    if (descartada) co_return;
    if (!_pedir) throw ConflitoNaFila(QStringLiteral("offline"));
    try {
        // An empty request stands for a plain read, whose reply may be the snapshot itself.
        const std::optional<Json> leitura;
        const Json lido = co_await _pedir(leitura);
        if (descartada) co_return;
        _receber(snapshotDe(lido, false));
        pronta = true;
        // Finishes go before the outbox, and their replies can bring the revision forward before
        // new operations are stamped with it.
        co_await _finalizarPendentes();
        if (descartada) co_return;

        int conflitos = 0;
        bool saiu = false;
        while (!saiu) {
            if (caixaDeSaida.isEmpty()) {
                co_await _persistir();
                _mudou();
                co_return;
            }
            // Operations leave strictly in order, so one that cannot go yet holds back those
            // behind it.
            Json op = caixaDeSaida.first();
            const QStringList requisitos = requisitosDoItem(op);
            if (!suportaRequisitos(requisitos))
                throw ConflitoNaFila(QStringLiteral("unsupported_requirements"));
            const QString itemId = textoDe(op, "item_id");
            // A full queue is not an error: the add stays in the outbox for a later
            // synchronisation. An item already in the snapshot passes anyway, because its earlier
            // add got through and just needs its reply.
            if (textoDe(op, "action") == u"add" && !_itemDoRetrato(itemId) && _esperando(false) >= limite()) {
                // Waits for room in the queue.
                co_await _persistir();
                _mudou();
                co_return;
            }
            // Stamped at the first sending and then saved, so a resend after a lost reply repeats
            // the same op_id and revision.
            if (!op.contains("revision")) op["revision"] = revisao();
            caixaDeSaida.first() = op;
            co_await _persistir();
            if (descartada) co_return;
            Json resposta = co_await _pedir(op);
            if (descartada) co_return;
            if (conflito(resposta)) {
                _receber(snapshotDe(resposta, true));
                // Rebasing is for adds, which do not depend on what else is in the queue; another
                // action ends the loop with no exception.
                if (textoDe(op, "action") != u"add") {
                    saiu = true;
                    continue;
                }
                // Rebased once on the revision the server holds now.
                op["revision"] = revisao();
                caixaDeSaida.first() = op;
                co_await _persistir();
                if (descartada) co_return;
                resposta = co_await _pedir(op);
                if (descartada) co_return;
                if (conflito(resposta)) {
                    _receber(snapshotDe(resposta, true));
                    // Counts rounds in which the rebased sending conflicted too. Each round sends
                    // twice, so an add that keeps conflicting is sent six times before this
                    // synchronisation gives up, without an exception and with the add still in the
                    // outbox.
                    if (++conflitos >= kTentativas) {
                        _mudou();
                        co_return;
                    }
                    continue;
                }
            }
            _receber(snapshotDe(resposta, true));
            // Removed after _receber has accepted the reply: if that throws, the operation stays
            // and is sent again.
            caixaDeSaida.removeFirst();
            co_await _persistir();
            if (descartada) co_return;
        }
        co_await _persistir();
        _mudou();
    } catch (...) {
        // tomarVez tests this flag, so no item is claimed from a snapshot that could not be
        // refreshed.
        pronta = false;
        _mudou();
        throw;
    }
}

// ---- Additions and direct operations

QCoro::Task<> FilaRemota::adicionar(QString itemId, Json payload, QStringList requisitos) {
    auto guarda = weak_from_this().lock();
    std::function<QCoro::Task<>()> passo = [this, guarda, itemId, payload, requisitos]() {
        return _adicionar(itemId, payload, requisitos);
    };
    return _exclusivo<void>(std::move(passo));
}

QCoro::Task<> FilaRemota::_adicionar(QString itemId, Json payload, QStringList requisitos) {
    if (descartada) co_return;
    // Wrapped as an item so that the same check applies: an unknown requirement throws before the
    // outbox is touched.
    const Json comoItem{{"requirements", listaDeTextos(requisitos)}};
    requisitosDoItem(comoItem);
    if (!suportaRequisitos(requisitos)) throw ConflitoNaFila(QStringLiteral("unsupported_requirements"));
    // Adding the same id again does nothing, which makes a repeated call harmless, unless it asks
    // for a requirement that the existing item lacks.
    for (const Json& item : itens())
        if (idDe(item) == itemId) {
            const QStringList tem = requisitosDoItem(item);
            for (const QString& r : requisitos)
                if (!tem.contains(r)) throw ConflitoNaFila(QStringLiteral("unsupported_requirements"));
            co_return;
        }
    // Unsent adds count as well: with a limit of 15, 13 queued and 2 pending already refuse the
    // next one.
    if (_esperando(true) >= limite()) throw ConflitoNaFila(QStringLiteral("queue_full"));
    // No revision yet: _sincronizar puts in the one that is current when the add is first sent.
    Json op{{"op_id", json::js(app_state::newId())},
            {"action", "add"},
            {"item_id", json::js(itemId)},
            {"payload", payload}};
    if (!requisitos.isEmpty()) op["requirements"] = listaDeTextos(requisitos);
    const QString opId = textoDe(op, "op_id");
    caixaDeSaida.append(op);
    try {
        co_await _persistir();
    } catch (...) {
        // Undone by op_id and not by position, because the outbox may have changed during the
        // wait. The caller gets the error and nothing stays half added.
        caixaDeSaida.removeIf([&](const Json& o) { return textoDe(o, "op_id") == opId; });
        throw;
    }
    if (descartada) co_return;
    _mudou();
    try {
        co_await _sincronizar();
    } catch (...) {
        // The addition stays in the outbox and goes with a later synchronisation.
    }
}

QCoro::Task<Json> FilaRemota::operar(QString acao, Json corpo, std::optional<qint64> revisaoEsperada) {
    // The revision is the one seen now, before the step waits for its turn.
    const qint64 base = revisaoEsperada.value_or(revisao());
    auto guarda = weak_from_this().lock();
    std::function<QCoro::Task<Json>()> passo = [this, guarda, acao, corpo, base]() {
        return _operar(acao, corpo, base);
    };
    return _exclusivo<Json>(std::move(passo));
}

QCoro::Task<Json> FilaRemota::_operar(QString acao, Json corpo, qint64 base) {
    if (descartada) throw ConflitoNaFila(QStringLiteral("account_changed"));
    if (!_pedir) throw ConflitoNaFila(QStringLiteral("offline"));
    Json op{{"op_id", json::js(app_state::newId())}, {"revision", base}, {"action", json::js(acao)}};
    if (corpo.is_object())
        for (auto it = corpo.begin(); it != corpo.end(); ++it)
            if (it.key() != "op_id" && it.key() != "revision" && it.key() != "action")
                op[it.key()] = it.value();
    const std::optional<Json> envio = op;
    const Json resposta = co_await _pedir(envio);
    // Throws where other steps return quietly, because the caller is waiting for a reply and there
    // is none to give.
    if (descartada) throw ConflitoNaFila(QStringLiteral("account_changed"));
    _receber(snapshotDe(resposta, true));
    co_await _persistir();
    _mudou();
    // Reported after the new snapshot has been taken and saved, so the caller can decide again on
    // the current state. There is no retry here.
    if (conflito(resposta)) throw ConflitoNaFila(QStringLiteral("queue_changed"));
    co_return resposta;
}

// ---- The executor's side

QCoro::Task<bool> FilaRemota::tomarVez(QString itemId) {
    auto guarda = weak_from_this().lock();
    // A pending finish blocks new claims, so the next item does not start before the previous
    // result has been delivered or dropped.
    if (!executor() || pausada() || !pronta || temFinalizacoesPendentes()) co_return false;
    const Json* item = _itemDoRetrato(itemId);
    if (!item || textoDe(*item, "state") != u"queued") co_return false;
    const QStringList requisitos = requisitosDoItem(*item);
    if (!suportaRequisitos(requisitos)) co_return false;
    for (const QString& r : requisitos)
        if (!_capacidades.contains(r)) co_return false;
    Json corpo{{"item_id", json::js(itemId)}};
    if (!requisitos.isEmpty()) corpo["capabilities"] = listaDeTextos(requisitos);
    const QString acao = QStringLiteral("claim");
    // Left empty so that operar uses the revision this snapshot was just read at.
    const std::optional<qint64> revisaoAtual;
    const Json resposta = co_await operar(acao, corpo, revisaoAtual);
    const QString lease = textoDe(resposta, "lease");
    // Without a lease the item is not this device's to run. The second test keeps a lease from
    // being stored after descartar has emptied the map.
    if (lease.isEmpty() || descartada) co_return false;
    leases.insert(itemId, lease);
    co_return true;
}

QCoro::Task<> FilaRemota::pulso(QString itemId) {
    auto guarda = weak_from_this().lock();
    std::function<QCoro::Task<>()> passo = [this, guarda, itemId]() { return _pulso(itemId); };
    return _exclusivo<void>(std::move(passo));
}

QCoro::Task<> FilaRemota::_pulso(QString itemId) {
    // Tested inside the step because the lease may have gone while it waited for its turn; that is
    // not an error, and nothing is sent.
    if (!leases.contains(itemId) || finalizando(itemId) || descartada) co_return;
    if (!_pedir) throw ConflitoNaFila(QStringLiteral("offline"));
    // Built once, so the tries share one op_id and only the revision changes between them.
    Json op{{"op_id", json::js(app_state::newId())},
            {"revision", revisao()},
            {"action", "heartbeat"},
            {"item_id", json::js(itemId)},
            {"lease", json::js(leases.value(itemId))}};
    for (int tentativa = 0; tentativa < kTentativas; ++tentativa) {
        const std::optional<Json> envio = op;
        const Json resposta = co_await _pedir(envio);
        if (descartada) co_return;
        _receber(snapshotDe(resposta, true));
        co_await _persistir();
        if (!conflito(resposta)) co_return;
        op["revision"] = revisao();
    }
    // Reached after three conflicts. passar counts it as a failed heartbeat, so the turn goes on
    // while the last good one is recent enough.
    throw ConflitoNaFila(QStringLiteral("queue_changed"));
}

QCoro::Task<> FilaRemota::terminar(QString itemId, QString estado, Json resultado) {
    auto guarda = weak_from_this().lock();
    std::function<QCoro::Task<>()> passo = [this, guarda, itemId, estado, resultado]() {
        return _terminar(itemId, estado, resultado);
    };
    return _exclusivo<void>(std::move(passo));
}

QCoro::Task<> FilaRemota::_terminar(QString itemId, QString estado, Json resultado) {
    if (descartada) throw ConflitoNaFila(QStringLiteral("account_changed"));
    if (!leases.contains(itemId)) throw ConflitoNaFila(QStringLiteral("invalid_lease"));
    // The first finish of an item stands: a second call adds nothing and only tries again to
    // deliver the one that is pending.
    if (!finalizando(itemId))
        _finalizacoes.append({itemId, Json{{"op_id", json::js(app_state::newId())},
                                           {"revision", revisao()},
                                           {"action", "finish"},
                                           {"item_id", json::js(itemId)},
                                           {"lease", json::js(leases.value(itemId))},
                                           {"state", json::js(estado)},
                                           {"result", resultado}}});
    // Saved before sending, so the result survives a failed request or a restart and goes with a
    // later synchronisation.
    co_await _persistir();
    if (descartada) co_return;
    co_await _finalizarPendentes();
    _mudou();
}

QCoro::Task<> FilaRemota::_finalizarPendentes() {
    // The ids are copied because the list can change during the waits; for the same reason the
    // position is looked up again each time and not kept.
    QStringList ids;
    for (const auto& f : std::as_const(_finalizacoes))
        ids << f.first;
    auto indice = [this](const QString& id) {
        for (qsizetype i = 0; i < _finalizacoes.size(); ++i)
            if (_finalizacoes[i].first == id) return i;
        return qsizetype(-1);
    };
    // A finish of an item that is no longer running is moot.
    auto encerrada = [this](const QString& id) {
        const Json* item = _itemDoRetrato(id);
        // An item absent from the snapshot does not count as ended, so its finish is still sent
        // and the server decides.
        return item && textoDe(*item, "state") != u"running";
    };
    // The finish and the lease go together: a lease left behind would start heartbeats again for
    // an item that has ended.
    auto largar = [&](const QString& id) {
        if (const qsizetype i = indice(id); i >= 0) _finalizacoes.removeAt(i);
        leases.remove(id);
    };
    for (const QString& id : ids) {
        if (descartada) co_return;
        if (indice(id) < 0) continue;
        if (!_pedir) throw ConflitoNaFila(QStringLiteral("offline"));
        for (int tentativa = 0; tentativa < kTentativas; ++tentativa) {
            // Tested on each try, because the snapshot that came with a conflict may show that the
            // item has already ended.
            if (encerrada(id)) {
                largar(id);
                co_await _persistir();
                break;
            }
            co_await _persistir();
            if (descartada) co_return;
            const qsizetype i = indice(id);
            if (i < 0) break;
            const std::optional<Json> envio = _finalizacoes[i].second;
            const Json resposta = co_await _pedir(envio);
            if (descartada) co_return;
            _receber(snapshotDe(resposta, true));
            if (!conflito(resposta)) {
                largar(id);
                co_await _persistir();
                break;
            }
            // Same op_id, new base. After the third conflict the finish stays pending with no
            // exception; until a later synchronisation settles it, the item gets no heartbeats and
            // tomarVez claims nothing.
            if (const qsizetype j = indice(id); j >= 0) _finalizacoes[j].second["revision"] = revisao();
            co_await _persistir();
            if (descartada) co_return;
        }
    }
}
