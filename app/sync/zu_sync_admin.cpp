// The administration and analytics endpoints. Ids and panel names are single
// percent-encoded segments and every query comes from a map, so a value holding
// "/", "?" or "#" stays inside its own part.

#include "sync/zu_sync.h"

#include <algorithm>

namespace {

// "pagina", "limite", then "q" and "status" when not empty.
ConsultaZu consultaPaginada(const QString& busca, int limite, int pagina, const QString& status) {
    ConsultaZu c{{u"pagina"_qs, QString::number(pagina)}, {u"limite"_qs, QString::number(limite)}};
    if (!busca.isEmpty()) c.append({u"q"_qs, busca});
    if (!status.isEmpty()) c.append({u"status"_qs, status});
    return c;
}

EnvioZu comCorpo(Json corpo) {
    EnvioZu envio;
    envio.body = std::move(corpo);
    return envio;
}

} // namespace

QCoro::Task<Json> ZuSync::adminContas(QString busca) const {
    ConsultaZu c;
    if (!busca.isEmpty()) c.append({u"q"_qs, busca});
    co_return co_await send("GET", _url(u"/admin/users"_qs, c));
}

QCoro::Task<Json> ZuSync::adminConta(QString id) const {
    co_return co_await send("GET", _url(u"/admin/users/"_qs + segmento(id)));
}

QCoro::Task<Json> ZuSync::adminAjustar(QString id, QString acao, Json valor, Json extras) const {
    Json corpo{{"acao", json::js(acao)}, {"valor", std::move(valor)}};
    if (extras.is_object())
        for (auto it = extras.begin(); it != extras.end(); ++it)
            corpo[it.key()] = it.value();
    co_return co_await send("POST", _url(u"/admin/users/"_qs + segmento(id)), comCorpo(std::move(corpo)));
}

QCoro::Task<Json> ZuSync::adminHistoricoConta(QString id, QString busca, int limite, int pagina,
                                              QString status) const {
    co_return co_await send("GET", _url(u"/admin/users/"_qs + segmento(id) + u"/historico"_qs,
                                        consultaPaginada(busca, limite, pagina, status)));
}

QCoro::Task<Json> ZuSync::adminConversas(QString id, QString busca, int limite, int pagina,
                                         QString status) const {
    co_return co_await send("GET", _url(u"/admin/users/"_qs + segmento(id) + u"/conversas"_qs,
                                        consultaPaginada(busca, limite, pagina, status)));
}

QCoro::Task<Json> ZuSync::adminAvisos() const {
    co_return co_await send("GET", _url(u"/admin/aviso"_qs));
}

QCoro::Task<Json> ZuSync::adminAviso(QString texto, QString titulo) const {
    Json corpo{{"destino", "*"}, {"titulo", json::js(titulo)}, {"texto", json::js(texto)}};
    co_return co_await send("POST", _url(u"/admin/aviso"_qs), comCorpo(std::move(corpo)));
}

QCoro::Task<Json> ZuSync::adminApagarAviso(QString id) const {
    co_return co_await send("DELETE", _url(u"/admin/aviso/"_qs + segmento(id)));
}

QCoro::Task<Json> ZuSync::adminCatalogo() const {
    co_return co_await send("GET", _url(u"/admin/catalogo"_qs));
}

QCoro::Task<Json> ZuSync::adminSalvarCatalogo(Json catalogo) const {
    co_return co_await send("POST", _url(u"/admin/catalogo"_qs), comCorpo(std::move(catalogo)));
}

QCoro::Task<Json> ZuSync::adminModelosTeste() const {
    co_return co_await send("GET", _url(u"/admin/modelos-teste"_qs));
}

QCoro::Task<Json> ZuSync::adminModelosTesteContas(QString busca) const {
    const ConsultaZu consulta{{u"q"_qs, busca}};
    co_return co_await send("GET", _url(u"/admin/modelos-teste/contas"_qs, consulta));
}

QCoro::Task<Json> ZuSync::adminModelosTesteAlterar(Json mudanca) const {
    co_return co_await send("POST", _url(u"/admin/modelos-teste"_qs), comCorpo(std::move(mudanca)));
}

QCoro::Task<Json> ZuSync::adminFeedback(int dias) const {
    const ConsultaZu consulta{{u"days"_qs, QString::number(std::clamp(dias, 1, 90))}};
    co_return co_await send("GET", _url(u"/admin/feedback"_qs, consulta));
}

QCoro::Task<Json> ZuSync::relatos(QString origem) const {
    const ConsultaZu consulta{{u"origem"_qs, origem}, {u"limite"_qs, u"60"_qs}};
    co_return co_await send("GET", _url(u"/admin/relatos"_qs, consulta));
}

QCoro::Task<Json> ZuSync::decidirRelato(QString id, QString acao, QString retornoPublico) const {
    Json corpo{{"id", json::js(id)}, {"acao", json::js(acao)}};
    if (const QString r = retornoPublico.trimmed(); !r.isEmpty()) corpo["retorno_publico"] = json::js(r);
    co_return co_await send("POST", _url(u"/admin/relatos"_qs), comCorpo(std::move(corpo)));
}

QCoro::Task<Json> ZuSync::painel(QString nome) const {
    co_return co_await send("GET", _url(u"/admin/painel/"_qs + segmento(nome)));
}

QCoro::Task<Json> ZuSync::acaoPainel(QString nome, QString acao, Json dados) const {
    Json corpo{{"acao", json::js(acao)}, {"dados", std::move(dados)}};
    co_return co_await send("POST", _url(u"/admin/painel/"_qs + segmento(nome) + u"/acao"_qs),
                            comCorpo(std::move(corpo)));
}

QCoro::Task<Json> ZuSync::adminAnalytics(QString aba, QString ate, QString de, int dias) const {
    ConsultaZu c{{u"aba"_qs, aba}, {u"dias"_qs, QString::number(dias)}};
    if (!de.isEmpty()) c.append({u"de"_qs, de});
    if (!ate.isEmpty()) c.append({u"ate"_qs, ate});
    co_return co_await send("GET", _url(u"/admin/analytics"_qs, c));
}

QCoro::Task<Json> ZuSync::adminRelatorioUso(QString ate, QString de, int dias, QString plano) const {
    ConsultaZu c{{u"dias"_qs, QString::number(dias)}};
    if (!de.isEmpty()) c.append({u"de"_qs, de});
    if (!ate.isEmpty()) c.append({u"ate"_qs, ate});
    if (!plano.isEmpty()) c.append({u"plano"_qs, plano});
    co_return co_await send("GET", _url(u"/admin/relatorio-uso"_qs, c));
}

QCoro::Task<Json> ZuSync::adminAtividade(int dias) const {
    const ConsultaZu consulta{{u"janela"_qs, u"90"_qs}, {u"dias"_qs, QString::number(dias)}};
    co_return co_await send("GET", _url(u"/admin/atividade"_qs, consulta));
}

QCoro::Task<Json> ZuSync::adminUsoDeRecursos() const {
    const ConsultaZu consulta{{u"dias"_qs, u"30"_qs}};
    co_return co_await send("GET", _url(u"/admin/uso-recursos"_qs, consulta));
}
