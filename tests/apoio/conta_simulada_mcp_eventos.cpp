// The MCP events family of the account-server stand-in ("/v1/zu/mcp-eventos/…" and
// "/v1/zu/mcp-relatorios…"): per connection the notification preferences, the account's event
// subscriptions, and the scheduled reports with their pause and resume.

#include "apoio/conta_simulada.h"

#include "apoio/conta_simulada_comum.h"

using namespace Qt::StringLiterals;

namespace apoio {

using namespace conta_simulada;

namespace {

bool listaDeTextos(const Json& v) {
    if (!v.is_array()) return false;
    for (const Json& e : v)
        if (!e.is_string()) return false;
    return true;
}

Json lista(const QList<Json>& itens) {
    Json r = Json::array();
    for (const Json& e : itens)
        r.push_back(e);
    return r;
}

Json* relatorioDe(DadosDaConta& d, const QString& id) {
    for (Json& r : d.relatoriosMcp)
        if (texto(r, "id") == id) return &r;
    return nullptr;
}

} // namespace

void ContaSimulada::_rotasDosEventosMcp() {
    rotearNaConta(
        "*", prefixo() + u"/mcp-eventos/*"_s,
        [this](const PedidoGravado& p, const Titular&, DadosDaConta& d) { return _eventosMcp(p, d); });
    rotearNaConta(
        "*", prefixo() + u"/mcp-relatorios*"_s,
        [this](const PedidoGravado& p, const Titular&, DadosDaConta& d) { return _relatoriosMcp(p, d); });
}

Roteiro ContaSimulada::_eventosMcp(const PedidoGravado& p, DadosDaConta& d) {
    const QStringList partes = segmentosDepois(p, prefixo() + u"/mcp-eventos/"_s);
    const QString m = QString::fromLatin1(p.metodo);
    const Json corpo = corpoDe(p);
    if (!corpo.is_object()) return erro(400, "mcp_eventos_corpo", u"Corpo inválido."_s);
    if (partes == QStringList{u"preferencias"_s} && m == u"GET") {
        const QString slug = consulta(p, u"conexao_slug"_s);
        if (slug.isEmpty()) return erro(400, "mcp_eventos_conexao", u"Informe a conexão."_s);
        // None stored yet: no content, the client's defaults apply.
        if (!d.preferenciasMcp.contains(slug)) return comJson(204, Json());
        return comJson(200, d.preferenciasMcp.value(slug));
    }
    if (partes == QStringList{u"preferencias"_s} && m == u"PUT") {
        const QString slug = texto(corpo, "conexao_slug");
        if (slug.isEmpty()) return erro(400, "mcp_eventos_conexao", u"Informe a conexão."_s);
        if (!corpo.contains("tipos_desligados") || !listaDeTextos(corpo["tipos_desligados"]) ||
            (corpo.contains("destinatarios") && !listaDeTextos(corpo["destinatarios"])))
            return erro(400, "mcp_eventos_preferencias", u"Preferências inválidas."_s);
        d.preferenciasMcp.insert(slug, corpo);
        return comJson(200, corpo);
    }
    if (partes == QStringList{u"assinaturas"_s} && m == u"GET")
        return comJson(200, Json{{"assinaturas", lista(d.assinaturasMcp)}});
    if (partes == QStringList{u"assinaturas"_s} && m == u"POST") {
        const QString slug = texto(corpo, "conexao_slug");
        if (slug.isEmpty() || !corpo.contains("tipos") || !listaDeTextos(corpo["tipos"]) ||
            corpo["tipos"].empty())
            return erro(400, "mcp_eventos_assinatura", u"Assinatura inválida."_s);
        const QString id = u"as-"_s + QString::number(++d._proximoEventoMcp);
        Json a{{"id", json::js(id)},
               {"conexao_slug", json::js(slug)},
               {"estado", "ativa"},
               {"tipos", corpo["tipos"]},
               {"url", json::js(u"https://conta.lumora.test/mcp-eventos/entrada/"_s + id)},
               {"segredo", json::js(u"segredo-"_s + id)}};
        d.assinaturasMcp.push_back(a);
        return comJson(200, a);
    }
    if (partes == QStringList{u"assinaturas"_s} && m == u"DELETE") {
        const QString id = texto(corpo, "id");
        for (auto it = d.assinaturasMcp.begin(); it != d.assinaturasMcp.end(); ++it)
            if (texto(*it, "id") == id && !id.isEmpty()) {
                d.assinaturasMcp.erase(it);
                return comJson(204, Json());
            }
        return naoExiste();
    }
    return semRoteiro();
}

Roteiro ContaSimulada::_relatoriosMcp(const PedidoGravado& p, DadosDaConta& d) {
    const QStringList partes = segmentosDepois(p, prefixo() + u"/mcp-relatorios/"_s);
    const QString m = QString::fromLatin1(p.metodo);
    const Json corpo = corpoDe(p);
    if (!corpo.is_object()) return erro(400, "mcp_relatorios_corpo", u"Corpo inválido."_s);
    const auto valido = [&corpo](bool comConexao) {
        return (!comConexao || !texto(corpo, "conexao_slug").isEmpty()) && !texto(corpo, "nome").isEmpty() &&
               !texto(corpo, "pedido").isEmpty() && !texto(corpo, "fuso").isEmpty() &&
               corpo.contains("agenda") && corpo["agenda"].is_object();
    };
    if (partes.isEmpty() && m == u"GET") return comJson(200, Json{{"relatorios", lista(d.relatoriosMcp)}});
    if (partes.isEmpty() && m == u"POST") {
        if (!valido(true)) return erro(400, "mcp_relatorios_campos", u"Relatório inválido."_s);
        Json r = corpo;
        r["id"] = json::js(u"rel-"_s + QString::number(++d._proximoEventoMcp));
        r["estado"] = "ativa";
        d.relatoriosMcp.push_back(r);
        return comJson(200, r);
    }
    Json* r = partes.isEmpty() ? nullptr : relatorioDe(d, partes[0]);
    if (!r) return naoExiste();
    if (partes.size() == 1 && m == u"PUT") {
        if (!valido(false)) return erro(400, "mcp_relatorios_campos", u"Relatório inválido."_s);
        for (const char* campo : {"nome", "pedido", "agenda", "fuso"})
            (*r)[campo] = corpo[campo];
        return comJson(200, *r);
    }
    if (partes.size() == 2 && m == u"POST" && (partes[1] == u"pausar" || partes[1] == u"retomar")) {
        (*r)["estado"] = partes[1] == u"pausar" ? "pausada" : "ativa";
        return comJson(200, *r);
    }
    if (partes.size() == 1 && m == u"DELETE") {
        const QString id = partes[0];
        for (auto it = d.relatoriosMcp.begin(); it != d.relatoriosMcp.end(); ++it)
            if (texto(*it, "id") == id) {
                d.relatoriosMcp.erase(it);
                break;
            }
        return comJson(204, Json());
    }
    return semRoteiro();
}

} // namespace apoio
