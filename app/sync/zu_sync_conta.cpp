// The account services a device uses besides conversations: usage, its session, push,
// the inbox and the house web search.

#include "sync/zu_sync.h"

#include "plataforma/plataforma.h"

#include <algorithm>

QCoro::Task<Json> ZuSync::uso(std::optional<QDate> de, std::optional<QDate> ate,
                              std::optional<int> dias) const {
    std::optional<ConsultaZu> consulta;
    if (de && ate)
        consulta = ConsultaZu{{QStringLiteral("de"), de->toString(u"yyyy-MM-dd")},
                              {QStringLiteral("ate"), ate->toString(u"yyyy-MM-dd")}};
    else if (dias)
        consulta = ConsultaZu{{QStringLiteral("dias"), QString::number(*dias)}};
    co_return co_await send("GET", _url(QStringLiteral("/usage"), consulta));
}

QCoro::Task<Json> ZuSync::registrarSessao(QString idAparelho, QString nome, QString versao,
                                          std::vector<std::pair<QString, qint64>> linguagens) const {
    Json corpo{{"aparelho_id", json::js(idAparelho)},
               {"nome", json::js(nome)},
               {"plataforma", json::js(plataforma::nome())},
               {"versao", json::js(versao)}};
    if (!linguagens.empty()) {
        Json l = Json::object();
        for (const auto& [nome, n] : linguagens)
            l[json::utf8(nome)] = n;
        corpo["linguagens"] = std::move(l);
    }
    EnvioZu envio;
    envio.body = std::move(corpo);
    co_return co_await send("POST", _url(QStringLiteral("/sessoes")), std::move(envio));
}

QCoro::Task<Json> ZuSync::push(QByteArray metodo, QString caminho, Json corpo) const {
    EnvioZu envio;
    envio.body = std::move(corpo);
    co_return co_await send(std::move(metodo), _url(QStringLiteral("/push/") + caminho), std::move(envio));
}

QCoro::Task<Json> ZuSync::inbox() const {
    co_return co_await send("GET", _url(QStringLiteral("/inbox")));
}

QCoro::Task<QList<Json>> ZuSync::pesquisarInternet(QString consulta, int limite) const {
    EnvioZu envio;
    envio.body = Json{{"query", json::js(consulta)}, {"limit", std::clamp(limite, 1, 10)}};
    const Json resposta = co_await send("POST", _url(QStringLiteral("/search")), std::move(envio));
    QList<Json> resultados;
    if (const Json* r = json::campo(resposta, "results"); r && r->is_array())
        for (const Json& item : *r)
            if (item.is_object()) resultados.append(item);
    co_return resultados;
}
