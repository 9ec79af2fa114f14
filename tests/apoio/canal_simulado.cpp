#include "apoio/canal_simulado.h"

#include "core/permissoes/executor_channel.h"

#include <QCryptographicHash>
#include <QUrlQuery>

namespace apoio {

namespace {

QString texto(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

Roteiro comJson(int status, const Json& corpo) {
    return Roteiro::json(status, json::bytes(corpo));
}

} // namespace

CanalSimulado::CanalSimulado(ServidorSimulado& servidor, QString prefixo) : _prefixo(std::move(prefixo)) {
    servidor.roteirizar("*", _prefixo + u"/executor-pairings*", [this](const PedidoGravado& p) { return _atender(p); });
}

Json CanalSimulado::tarefa(const QString& pareamento, const QString& id, const Json& pedido, const QString& conversa,
                           qint64 expiraEm) const {
    const CaixaSelada caixa = CanalExecutorCrypto::cifrar(pedido, segredos.value(pareamento));
    Json t = Json::object();
    t["id"] = json::js(id);
    t["nonce"] = json::js(caixa.nonce);
    t["ciphertext"] = json::js(caixa.ciphertext);
    t["conversation_id"] = json::js(conversa);
    if (expiraEm > 0) t["expires_at"] = expiraEm;
    return t;
}

Json CanalSimulado::abrir(const Conclusao& c) const {
    return CanalExecutorCrypto::decifrar(texto(c.corpo, "nonce"), texto(c.corpo, "ciphertext"),
                                         segredos.value(c.pareamento));
}

Json CanalSimulado::pareamentoAceito(const QString& id, const QString& conversa, const QString& aparelho) {
    return Json{{"id", json::js(id)},
                {"state", "accepted"},
                {"conversation_id", json::js(conversa)},
                {"device", Json{{"aparelho_id", json::js(aparelho)}}}};
}

Roteiro CanalSimulado::_atender(const PedidoGravado& p) {
    const QString resto = p.caminho.mid(_prefixo.size() + QStringLiteral("/executor-pairings/").size());
    const QStringList partes = resto.split(u'/');
    const QString id = partes.value(0);
    if (p.metodo == "POST" && partes.size() == 2 && partes[1] == u"accept") {
        aceites.append(json::tentarLer(p.corpo).value_or(Json::object()));
        Json r = respostaDoAceite;
        r["id"] = json::js(id);
        return comJson(200, r);
    }
    if (p.metodo == "DELETE" && partes.size() == 1) {
        revogados << id;
        return comJson(200, Json{{"ok", true}});
    }
    if (p.metodo == "GET" && partes.size() == 1) {
        if (!pareamentos.contains(id)) return comJson(404, Json{{"error", {{"message", "pairing_not_found"}}}});
        return comJson(200, pareamentos.value(id));
    }
    if (p.metodo == "GET" && partes.size() == 2 && partes[1] == u"tasks") {
        ++tentativasDeConsulta;
        if (falhasDaConsulta > 0) {
            --falhasDaConsulta;
            return comJson(503, Json{{"error", {{"message", "indisponivel"}}}});
        }
        const QUrlQuery q(p.consulta);
        const QString aparelho = q.queryItemValue(QStringLiteral("device_id"), QUrl::FullyDecoded);
        const QString balde = q.queryItemValue(QStringLiteral("bucket"), QUrl::FullyDecoded);
        const QString prova = q.queryItemValue(QStringLiteral("proof"), QUrl::FullyDecoded);
        const QString esperada =
            CanalExecutorCrypto::prova(u"poll|" + id + u'|' + aparelho + u'|' + balde, segredos.value(id));
        if (!segredos.contains(id) || prova != esperada) {
            ++provasRecusadas;
            return comJson(401, Json{{"error", {{"message", "invalid_proof"}}}});
        }
        consultas << id;
        baldes << balde.toLongLong();
        Json dados = Json::array();
        for (const Json& t : pendentes.value(id))
            dados.push_back(t);
        return comJson(200, Json{{"data", dados}});
    }
    if (p.metodo == "POST" && partes.size() == 4 && partes[1] == u"tasks" && partes[3] == u"complete") {
        const QString tarefaId = partes[2];
        const Json corpo = json::tentarLer(p.corpo).value_or(Json::object());
        // Over the base64url text as sent, not over the bytes it decodes to.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(texto(corpo, "ciphertext").toLatin1(), QCryptographicHash::Sha256).toHex());
        const QString esperada = CanalExecutorCrypto::prova(
            u"result|" + tarefaId + u'|' + texto(corpo, "nonce") + u'|' + digest, segredos.value(id));
        conclusoes.append({id, tarefaId, corpo, texto(corpo, "proof") == esperada});
        pendentes[id].removeIf([&](const Json& t) { return texto(t, "id") == tarefaId; });
        return comJson(200, Json{{"ok", true}});
    }
    return comJson(404, Json{{"error", {{"message", "not_found"}}}});
}

} // namespace apoio
