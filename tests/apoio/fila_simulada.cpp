#include "apoio/fila_simulada.h"

#include "core/base/relogio.h"
#include "core/permissoes/executor_channel.h"
#include "sync/zu_sync.h"

#include <QUrl>

namespace apoio {

namespace {

QString texto(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

Json* itemDe(Json& fila, const QString& id) {
    for (Json& i : fila["items"])
        if (texto(i, "id") == id) return &i;
    return nullptr;
}

Roteiro comJson(int status, const Json& corpo) {
    return Roteiro::json(status, json::bytes(corpo));
}

} // namespace

FilaSimulada::FilaSimulada(ServidorSimulado& servidor, QString prefixo) : _prefixo(std::move(prefixo)) {
    servidor.roteirizar("*", _prefixo + u"/prompt-queues*",
                        [this](const PedidoGravado& p) { return _atender(p); });
}

void FilaSimulada::criar(const QString& conversaId, Json snapshot) {
    if (!snapshot.contains("revision")) snapshot["revision"] = 0;
    if (!snapshot.contains("items")) snapshot["items"] = Json::array();
    if (!snapshot.contains("conversation_id")) snapshot["conversation_id"] = json::js(conversaId);
    _filas.insert(conversaId, snapshot);
}

void FilaSimulada::adicionarItem(const QString& conversaId, const QString& itemId, const QString& estado) {
    Json& f = _filas[conversaId];
    f["items"].push_back(Json{{"id", json::js(itemId)},
                              {"state", json::js(estado)},
                              {"payload", Json{{"nonce", "n"}, {"ciphertext", "c"}}},
                              {"version", 1}});
    f["revision"] = f.value("revision", 0) + 1;
}

Json FilaSimulada::_retratoPara(const QString& conversaId, const Json& conhecidas) const {
    Json r = _filas.value(conversaId);
    for (Json& item : r["items"]) {
        const std::string id = texto(item, "id").toStdString();
        if (conhecidas.is_object() && conhecidas.contains(id) &&
            conhecidas[id] == item.value("version", Json()))
            item.erase("payload");
    }
    return r;
}

Roteiro FilaSimulada::_atender(const PedidoGravado& p) {
    const QString raiz = _prefixo + u"/prompt-queues";
    QString conversaId = p.caminho.mid(raiz.size());
    if (conversaId.startsWith(u'/')) conversaId = conversaId.mid(1);
    const QString aparelho = QString::fromUtf8(p.cabecalho("X-Lumora-Device"));
    bool ok = false;
    const qint64 carimbo = p.cabecalho("X-Prompt-Queue-Timestamp").toLongLong(&ok);
    if (!segredo.isEmpty()) {
        const QString canonico = ZeViru::textoCanonicoDaFila(QString::fromLatin1(p.metodo), conversaId,
                                                             aparelho, carimbo, QString::fromUtf8(p.corpo));
        if (!ok || std::abs(relogio::agoraMs() - carimbo) > janelaMs ||
            CanalExecutorCrypto::prova(canonico, segredo).toLatin1() != p.cabecalho("X-Prompt-Queue-Proof")) {
            ++recusadas;
            return comJson(401, Json{{"error", {{"message", "prova inválida"}}}});
        }
    }
    if (conversaId.isEmpty()) {
        Json ids = Json::array();
        for (auto it = _filas.cbegin(); it != _filas.cend(); ++it)
            ids.push_back(json::js(it.key()));
        return comJson(200, Json{{"conversations", ids}});
    }
    if (!_filas.contains(conversaId)) return comJson(404, Json{{"error", {{"message", "sem fila"}}}});
    const Json conhecidas = json::tentarLer(p.cabecalho("X-Prompt-Queue-Known")).value_or(Json::object());
    if (p.metodo == "GET") return comJson(200, _retratoPara(conversaId, conhecidas));
    const auto op = json::tentarLer(p.corpo);
    if (!op || !op->is_object()) return comJson(400, Json{{"error", {{"message", "corpo inválido"}}}});
    Roteiro r = _operar(conversaId, *op);
    // The answer's snapshot honours the announced versions too.
    if (r.status == 200) {
        Json resposta = json::ler(r.corpo);
        resposta["snapshot"] = _retratoPara(conversaId, conhecidas);
        r.corpo = json::bytes(resposta);
    }
    return r;
}

Roteiro FilaSimulada::_operar(const QString& conversaId, const Json& op) {
    Json& f = _filas[conversaId];
    const qint64 revisao = f.value("revision", 0);
    const QString opId = texto(op, "op_id");
    const QString acao = texto(op, "action");
    const QString itemId = texto(op, "item_id");
    if (!opId.isEmpty() && aplicadas.contains(opId)) return comJson(200, Json{{"conflict", false}});
    if (conflitosForcados > 0) {
        --conflitosForcados;
        f["revision"] = revisao + 1;
        return comJson(200, Json{{"conflict", true}});
    }
    if (op.value("revision", Json(-1)) != Json(revisao)) return comJson(200, Json{{"conflict", true}});
    Json resposta{{"conflict", false}};
    Json* item = itemDe(f, itemId);
    if (acao == u"add") {
        qsizetype esperando = 0;
        for (const Json& i : f["items"])
            if (texto(i, "state") == u"queued") ++esperando;
        if (!item) {
            if (esperando >= f.value("limit", 15))
                return comJson(409, Json{{"error", {{"message", "queue_full"}}}});
            Json novo{{"id", json::js(itemId)},
                      {"state", "queued"},
                      {"payload", op.value("payload", Json())},
                      {"version", 1}};
            if (op.contains("requirements")) novo["requirements"] = op["requirements"];
            f["items"].push_back(novo);
        }
    } else if (acao == u"remove") {
        Json itens = Json::array();
        for (const Json& i : f["items"])
            if (texto(i, "id") != itemId) itens.push_back(i);
        f["items"] = itens;
    } else if (acao == u"reorder") {
        Json itens = Json::array();
        for (const Json& id : op.value("ids", Json::array()))
            if (Json* i = itemDe(f, json::qs(id))) itens.push_back(*i);
        f["items"] = itens;
    } else if (acao == u"pause" || acao == u"resume") {
        f["paused"] = acao == u"pause";
    } else if (acao == u"settings") {
        for (const char* chave : {"stop_on_error", "notify"})
            if (op.contains(chave)) f[chave] = op[chave];
    } else if (acao == u"claim") {
        if (!item || texto(*item, "state") != u"queued") return comJson(200, Json{{"conflict", true}});
        (*item)["state"] = "running";
        const QString lease = u"lease-"_qs + QString::number(++_proximoLease);
        _leases.insert(conversaId + u'|' + itemId, lease);
        resposta["lease"] = json::js(lease);
    } else if (acao == u"heartbeat" || acao == u"finish") {
        if (!item || _leases.value(conversaId + u'|' + itemId) != texto(op, "lease"))
            return comJson(409, Json{{"error", {{"message", "invalid_lease"}}}});
        if (acao == u"finish") {
            (*item)["state"] = op.value("state", Json("completed"));
            (*item)["result"] = op.value("result", Json::object());
            _leases.remove(conversaId + u'|' + itemId);
        }
    } else if (acao == u"estimate") {
        if (item) (*item)["result"] = op.value("result", Json::object());
    } else if (acao == u"edit") {
        if (item) {
            (*item)["payload"] = op.value("payload", Json());
            (*item)["version"] = item->value("version", 0) + 1;
        }
    }
    f["revision"] = revisao + 1;
    if (!opId.isEmpty()) aplicadas.insert(opId);
    ++operacoesAplicadas;
    return comJson(200, resposta);
}

} // namespace apoio
