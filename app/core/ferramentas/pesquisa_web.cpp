/*
 * Keeps a list of search servers with one selection and runs searches against them over HTTP. A
 * search goes through pesquisarNoParaTeste, which checks the query and the key, builds the
 * address, sends the request with pedir, reads the JSON into results and filters them. pesquisar
 * and testar differ in where the server and the key come from, then share that path. The list and
 * the selection live in memory and are written to the store on change, so carregar has to run
 * before they mean anything. Methods that touch the object after an await first check through a
 * QPointer that it still exists.
 */
#include "core/ferramentas/pesquisa_web.h"

#include "core/base/relogio.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/ferramentas/leitor_de_pagina.h"
#include "core/registros/objetos_do_processo.h"
#include "core/rede/transport_http.h"
#include "data/store.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrlQuery>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMaiorConsulta = 500;
constexpr qsizetype kMaiorTitulo = 240;
constexpr qsizetype kMaiorTrecho = 1'200;
constexpr qsizetype kMaiorCorpoCitado = 180;
// A body that stops arriving midway is given up after this long.
constexpr qint64 kPrazoDoCorpoMs = 60'000;

// Used when a server has no endpoint of its own. The empty text after the switch serves a value
// outside the enum, which endpointParaTeste then refuses as an invalid address.
QString enderecoPadrao(TipoServidorPesquisa tipo) {
    switch (tipo) {
    case TipoServidorPesquisa::searxng:
        return u"https://searxng.example.com/"_s;
    case TipoServidorPesquisa::openWebUi:
        return u"https://openwebui.example.com/"_s;
    case TipoServidorPesquisa::brave:
        return u"https://api.search.brave.com/res/v1/web/search"_s;
    case TipoServidorPesquisa::tavily:
        return u"https://api.tavily.com/search"_s;
    }
    return {};
}

// The first key found wins even when its text is empty; later keys are tried only when the earlier
// ones are absent.
QString textoDe(const Json& mapa, std::initializer_list<const char*> chaves) {
    for (const char* c : chaves)
        if (const Json* v = json::campo(mapa, c)) return json::formaDeTexto(*v);
    return {};
}

// The key for spotting duplicates: "/p#a" and "/p#b" on one host count as the same page.
QString semFragmento(const QUrl& url) {
    return url.adjusted(QUrl::RemoveFragment).toString();
}

// Brings a requested count into range instead of refusing it: 0 becomes 1 and 50 becomes 10.
int limitar(int limite) {
    return std::clamp(limite, 1, 10);
}

using Cabecalhos = QList<std::pair<QByteArray, QByteArray>>;

// Sends one request and gives back its decoded JSON. Every failure leaves as FalhaPesquisa: those
// raised here pass unchanged, and others are reworded below with the host. levaChave has to be
// true when the headers carry a key, because it marks the request as holding a secret.
QCoro::Task<Json> pedir(QByteArray metodo, QUrl endereco, Cabecalhos cabecalhos, std::optional<Json> corpo,
                        bool levaChave) {
    std::exception_ptr erro;
    Json decodificado;
    try {
        transport::PedidoHttp pedido(endereco, metodo);
        // Redirects are not followed, so a 3xx answer reaches the status check below instead of
        // being resolved out of sight.
        pedido.requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                       QNetworkRequest::ManualRedirectPolicy);
        pedido.definirCabecalho("User-Agent", LeitorDePagina::userAgentPadrao().toUtf8());
        pedido.definirCabecalho("content-type", "application/json; charset=utf-8");
        // Set after the two common headers, which are the same for all server types.
        for (const auto& [nome, valor] : cabecalhos)
            pedido.definirCabecalho(nome, valor);
        if (corpo) pedido.corpo = json::bytes(*corpo);
        // A key never travels in clear to a host on the internet.
        pedido.levaSegredo = levaChave;
        pedido.limiteCabecalhoMs = 35'000;
        auto cliente = transport::newClient();
        cliente->setTransferTimeout(12'000);
        auto resposta = co_await transport::sendOrThrow(*cliente, std::move(pedido));

        // Bounds the whole body, since the loop never restarts it as pieces arrive. It is declared
        // after the response and so destroyed before it, which keeps the raw pointer in the lambda
        // valid for as long as the timer can fire.
        relogio::Temporizador prazo;
        transport::RespostaHttp* r = resposta.get();
        QObject::connect(&prazo, &relogio::Temporizador::disparou, &prazo, [r] { r->abortar(); });
        prazo.iniciar(kPrazoDoCorpoMs);
        QByteArray bytes;
        bool grandeDemais = false;
        QCORO_FOREACH(const QByteArray& pedaco, resposta->pedacos()) {
            bytes += pedaco;
            // Checked after each piece, so a huge body is not collected to its end. Exactly
            // 2,097,152 bytes still pass; one more stops the loop.
            if (bytes.size() > PesquisaWeb::kMaiorResposta) {
                grandeDemais = true;
                break;
            }
        }
        if (grandeDemais) {
            resposta->abortar();
            throw FalhaPesquisa(u"A resposta do servidor passa de 2 MB."_s);
        }
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString texto = utf8.decode(bytes);

        const int status = resposta->status();
        // A GET counts five statuses as redirects, another method only 303. A 302 answer to a POST
        // therefore falls to the next check and is reported with its number and body.
        const bool redirecionou = metodo == "GET" ? (status == 301 || status == 302 || status == 303 ||
                                                     status == 307 || status == 308)
                                                  : status == 303;
        if (redirecionou)
            throw FalhaPesquisa(u"O servidor redirecionou a requisição; informe o endpoint final."_s);
        // Looked at before the JSON is parsed, so an HTML error page is reported by its status and
        // a short quote, not as invalid JSON.
        if (status < 200 || status > 299) {
            const QString citado = texto.simplified();
            throw FalhaPesquisa(u"O servidor respondeu "_s + QString::number(status) +
                                (citado.isEmpty()
                                     ? u"."_s
                                     : u": "_s + pesquisa_web::cortarParaTeste(citado, kMaiorCorpoCitado)));
        }
        // The detour through QString has already turned broken UTF-8 into replacement characters,
        // so the parser gets well-formed text.
        const std::string cru = texto.toStdString();
        // With exceptions turned off, bad JSON comes back as a discarded value, which becomes a
        // sentence for the person.
        decodificado = Json::parse(cru, nullptr, false);
        if (decodificado.is_discarded()) throw FalhaPesquisa(u"O servidor não devolveu JSON válido."_s);
    } catch (const FalhaPesquisa&) {
        throw;
    } catch (...) {
        erro = std::current_exception();
    }
    // The stored exception is thrown again only to read its text; something not derived from
    // std::exception has none and gets a fixed phrase.
    if (erro) {
        QString motivo;
        try {
            std::rethrow_exception(erro);
        } catch (const std::exception& e) {
            motivo = QString::fromUtf8(e.what());
        } catch (...) {
            motivo = u"falha desconhecida"_s;
        }
        throw FalhaPesquisa(u"Não foi possível consultar "_s + endereco.host() + u": "_s + motivo);
    }
    co_return decodificado;
}

} // namespace

// ---- Texts

namespace pesquisa_web {

// Each tag becomes a blank rather than nothing, so "a<br>b" gives "a b" and not "ab"; simplified
// then removes the surplus blanks.
QString _limpar(const QString& texto) {
    static const QRegularExpression marca(u"<[^>]*>"_s);
    QString t = texto;
    t.replace(marca, u" "_s);
    t.replace(u"&amp;"_s, u"&"_s);
    t.replace(u"&quot;"_s, u"\""_s);
    t.replace(u"&#39;"_s, u"'"_s);
    return t.simplified();
}

// The ellipsis counts towards the limit: with maximo 5, "abcdefg" becomes "abcd…". A text of
// exactly maximo characters stays whole.
QString cortarParaTeste(const QString& texto, qsizetype maximo) {
    if (texto.size() <= maximo) return texto;
    return texto.left(maximo - 1) + u"…"_s;
}

} // namespace pesquisa_web

namespace fontes_pesquisa {

QString validarConsultaPesquisa(const QString& consulta) {
    const QString t = consulta.trimmed();
    if (t.isEmpty()) throw FalhaPesquisa(u"A pesquisa está vazia."_s);
    // Measured after trimming, so blanks around a query of 500 characters do not make it too long.
    if (t.size() > kMaiorConsulta) throw FalhaPesquisa(u"A pesquisa passa do limite de 500 caracteres."_s);
    return t;
}

// The last filter before results leave a search. It keeps the incoming order, and because skipped
// entries do not count towards the limit, a bad or repeated address early in the list does not
// cost a place.
QList<ResultadoPesquisa> conferirFontesPesquisa(const QList<ResultadoPesquisa>& resultados, int limite) {
    const int n = limitar(limite);
    QSet<QString> vistos;
    QList<ResultadoPesquisa> ficam;
    for (const ResultadoPesquisa& r : resultados) {
        const QUrl url(r.url.trimmed(), QUrl::StrictMode);
        const QString esquema = url.scheme().toLower();
        // Addresses with a user name or password are dropped here; resultadosParaTeste lets them
        // through.
        if (!url.isValid() || (esquema != u"http"_s && esquema != u"https"_s) || url.host().isEmpty() ||
            !url.userInfo().isEmpty())
            continue;
        const QString chave = semFragmento(url);
        if (vistos.contains(chave)) continue;
        vistos.insert(chave);
        const QString titulo = r.titulo.trimmed();
        ficam << ResultadoPesquisa{titulo.isEmpty() ? url.host() : titulo, url.toString(), r.trecho, r.fonte};
        if (ficam.size() >= n) break;
    }
    if (ficam.isEmpty())
        throw FalhaPesquisa(u"A pesquisa não devolveu fontes válidas. Nenhuma fonte foi conferida."_s);
    return ficam;
}

} // namespace fontes_pesquisa

// ---- The configuration

PesquisaWeb::PesquisaWeb(StoreDoProcesso& store) : _store(store) {}

Store& PesquisaWeb::_loja() const {
    return _store.store();
}

QCoro::Task<> PesquisaWeb::carregar() {
    if (_carregado) co_return;
    // Cleared first so that a load that failed halfway can be repeated without doubling entries;
    // _carregado is set only at the end for the same reason.
    _servidores.clear();
    for (const Json& mapa : _loja().loadSearchServers()) {
        if (!mapa.is_object()) continue;
        const ServidorPesquisa s = ServidorPesquisa::fromJson(mapa);
        if (!s.id.isEmpty()) _servidores << s;
    }
    const auto guardado = _loja().activeSearchServerId();
    _selecionado = guardado && !guardado->isEmpty() ? *guardado : QString(kPesquisaDaCasa);
    // servidorAtivo reads both fields filled above, so this comes last. A stored id whose server
    // is gone or inactive falls back to the house search in memory, without writing that back.
    if (_selecionado != kPesquisaDaCasa && !servidorAtivo()) _selecionado = kPesquisaDaCasa;
    _carregado = true;
}

// None means the house search. Being a copy, the result stays usable across an await while the
// list changes.
std::optional<ServidorPesquisa> PesquisaWeb::servidorAtivo() const {
    if (_selecionado == kPesquisaDaCasa) return std::nullopt;
    for (const ServidorPesquisa& s : _servidores)
        if (s.id == _selecionado && s.ativo) return s;
    return std::nullopt;
}

// An unknown or inactive id selects the house search instead of failing. Choosing what is already
// selected writes nothing and sends no signal.
QCoro::Task<> PesquisaWeb::selecionar(QString id) {
    bool valido = id == kPesquisaDaCasa;
    for (const ServidorPesquisa& s : _servidores)
        valido = valido || (s.id == id && s.ativo);
    const QString novo = valido ? id : QString(kPesquisaDaCasa);
    if (novo == _selecionado) co_return;
    // Changed before the write is awaited, so code running meanwhile already sees the new choice;
    // mudou follows only after the write.
    _selecionado = novo;
    QPointer<PesquisaWeb> eu = this;
    co_await _loja().setActiveSearchServer(novo);
    if (eu) Q_EMIT mudou();
}

void PesquisaWeb::validarParaTeste(const ServidorPesquisa& s) {
    if (s.id.trimmed().isEmpty() || s.nome.trimmed().isEmpty())
        throw FalhaPesquisa(u"Informe um nome para o servidor."_s);
    // Called only for its exceptions: the built address is discarded and the query is a filler.
    endpointParaTeste(s, u"teste"_s);
}

// Writes the whole list in its current order, so callers change _servidores first and then call
// this.
QCoro::Task<> PesquisaWeb::_gravarServidores() {
    std::vector<Json> mapas;
    for (const ServidorPesquisa& s : _servidores)
        mapas.push_back(s.toJson());
    co_await _loja().saveSearchServers(std::move(mapas));
}

QCoro::Task<> PesquisaWeb::salvar(ServidorPesquisa servidor, std::optional<QString> chave) {
    // Runs before anything is written, so a refused server leaves neither a key nor a list entry
    // behind.
    validarParaTeste(servidor);
    QPointer<PesquisaWeb> eu = this;
    // The key first: a vault that fails leaves the list unsaved.
    if (chave && !chave->trimmed().isEmpty()) co_await _loja().writeSearchKey(servidor.id, chave->trimmed());
    // The object may have been destroyed while the key was being written; _servidores must not be
    // touched then.
    if (!eu) co_return;
    bool trocou = false;
    // An edited server keeps its place in the list, and an id not found is appended.
    for (ServidorPesquisa& s : _servidores)
        if (!trocou && s.id == servidor.id) {
            s = servidor;
            trocou = true;
        }
    if (!trocou) _servidores << servidor;
    co_await _gravarServidores();
    if (eu) Q_EMIT mudou();
}

QCoro::Task<> PesquisaWeb::remover(QString id) {
    // From here servidorAtivo no longer finds the id, even though the selection is reset only
    // further down.
    _servidores.removeIf([&](const ServidorPesquisa& s) { return s.id == id; });
    QPointer<PesquisaWeb> eu = this;
    co_await _gravarServidores();
    if (!eu) co_return;
    // A key that cannot be deleted does not undo the removal, since the list is already saved
    // without the server.
    try {
        co_await _loja().deleteSearchKey(id);
    } catch (...) {
    }
    if (!eu) co_return;
    // selecionar emits mudou itself when the selection changes; the signal below covers the
    // removal of a server that was not selected.
    if (_selecionado == id) co_await selecionar(QString(kPesquisaDaCasa));
    if (eu) Q_EMIT mudou();
}

// A vault that throws counts as having no key here, unlike in testar and pesquisar, which report
// it.
QCoro::Task<bool> PesquisaWeb::possuiChave(QString id) {
    std::optional<QString> chave;
    try {
        chave = co_await _loja().readSearchKey(id);
    } catch (...) {
    }
    co_return chave && !chave->trimmed().isEmpty();
}

QCoro::Task<QList<ResultadoPesquisa>> PesquisaWeb::testar(ServidorPesquisa servidor, QString chave) {
    validarParaTeste(servidor);
    // A typed key is used without being stored. Only when it is blank is the stored key for this
    // id read, so a server can be tested again without retyping it.
    std::optional<QString> usada = chave.trimmed();
    if (usada->isEmpty()) {
        usada.reset();
        try {
            usada = co_await _loja().readSearchKey(servidor.id);
        } catch (const CofreIndisponivel&) {
            throw FalhaPesquisa(falha_de_sync::fraseDoCofreQueNaoRespondeu());
        }
    }
    co_return co_await pesquisarNoParaTeste(servidor, u"Lumora pesquisa teste"_s, usada, 3);
}

QCoro::Task<QList<ResultadoPesquisa>> PesquisaWeb::pesquisar(QString consulta, int limite) {
    // The server is copied before the key is read, so an edit during that wait does not change
    // which server this search uses.
    const auto servidor = servidorAtivo();
    if (!servidor)
        throw FalhaPesquisa(
            u"Nenhum servidor personalizado está ativo. Use a pesquisa nativa do provedor."_s);
    std::optional<QString> chave;
    // A key the vault did not give is never a search without it, nor "needs a key".
    try {
        chave = co_await _loja().readSearchKey(servidor->id);
    } catch (const CofreIndisponivel&) {
        throw FalhaPesquisa(falha_de_sync::fraseDoCofreQueNaoRespondeu());
    }
    co_return co_await pesquisarNoParaTeste(*servidor, consulta, chave, limite);
}

// ---- One search

QCoro::Task<QList<ResultadoPesquisa>> PesquisaWeb::pesquisarNoParaTeste(ServidorPesquisa servidor,
                                                                        QString consulta,
                                                                        std::optional<QString> chaveDada,
                                                                        int limite) {
    // The query, the key and the address are all checked before any request, so a wrong setting
    // fails without network traffic.
    consulta = fontes_pesquisa::validarConsultaPesquisa(consulta);
    const QString chave = chaveDada ? chaveDada->trimmed() : QString();
    const bool exigeChave =
        servidor.tipo == TipoServidorPesquisa::brave || servidor.tipo == TipoServidorPesquisa::tavily;
    // For the other two types a key is optional and only adds the Authorization header.
    if (exigeChave && chave.isEmpty())
        throw FalhaPesquisa(servidor.nome + u" precisa de uma chave de API."_s);
    // Only Tavily is told this number; for the rest the cut happens in conferirFontesPesquisa at
    // the end.
    const int n = limitar(limite);
    const QUrl endereco = endpointParaTeste(servidor, consulta);

    QByteArray metodo = "GET";
    Cabecalhos cabecalhos{{"Accept", "application/json"}};
    std::optional<Json> corpo;
    switch (servidor.tipo) {
    case TipoServidorPesquisa::searxng:
    case TipoServidorPesquisa::openWebUi:
        if (!chave.isEmpty()) cabecalhos.append({"Authorization", "Bearer " + chave.toUtf8()});
        // Open WebUI takes the query in a JSON body as a list with one entry, while SearXNG has it
        // in the address.
        if (servidor.tipo == TipoServidorPesquisa::openWebUi) {
            metodo = "POST";
            corpo = Json{{"queries", Json::array({json::utf8(consulta)})}};
        }
        break;
    case TipoServidorPesquisa::brave:
        cabecalhos.append({"X-Subscription-Token", chave.toUtf8()});
        break;
    case TipoServidorPesquisa::tavily: {
        metodo = "POST";
        cabecalhos.append({"Authorization", "Bearer " + chave.toUtf8()});
        Json j = Json::object();
        j["query"] = json::utf8(consulta);
        j["search_depth"] = "basic";
        j["max_results"] = n;
        j["include_answer"] = false;
        j["include_raw_content"] = false;
        j["include_images"] = false;
        corpo = j;
        break;
    }
    }
    const Json decodificado = co_await pedir(metodo, endereco, cabecalhos, corpo, !chave.isEmpty());
    const QList<ResultadoPesquisa> resultados = resultadosParaTeste(decodificado, servidor);
    // Says which server gave nothing readable; the next call throws its own sentence when results
    // exist but none passes its filter.
    if (resultados.isEmpty()) throw FalhaPesquisa(servidor.nome + u" não devolveu resultados válidos."_s);
    co_return fontes_pesquisa::conferirFontesPesquisa(resultados, n);
}

QUrl PesquisaWeb::endpointParaTeste(const ServidorPesquisa& servidor, const QString& consulta) {
    QString texto = servidor.endpoint.trimmed();
    if (texto.isEmpty()) texto = enderecoPadrao(servidor.tipo);
    QUrl url(texto, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw FalhaPesquisa(u"O endereço do servidor é inválido."_s);
    const QString esquema = url.scheme().toLower();
    if (esquema != u"https"_s && esquema != u"http"_s)
        throw FalhaPesquisa(u"O servidor precisa usar http ou https."_s);

    // Lets the person give either a base address or the full endpoint: "/busca/" and "/busca" both
    // become "/busca/search", and a path already ending in the suffix is left alone.
    auto comSufixo = [&url](const QString& sufixo) {
        QString caminho = url.path();
        if (caminho.endsWith(sufixo)) return;
        if (caminho.endsWith(u'/')) caminho.chop(1);
        url.setPath(caminho + sufixo);
    };
    // Replaces parameters of the same name and keeps the others from the person's address.
    // QUrlQuery leaves a plus sign as it is and servers commonly read it as a blank, so "c++" is
    // sent as "c%2B%2B".
    auto comParametros = [&url](const QList<std::pair<QString, QString>>& novos) {
        QUrlQuery q(url);
        for (const auto& [chave, valor] : novos) {
            q.removeAllQueryItems(chave);
            q.addQueryItem(chave, QString(valor).replace(u'+', u"%2B"_s));
        }
        url.setQuery(q);
    };
    switch (servidor.tipo) {
    case TipoServidorPesquisa::searxng:
        comSufixo(u"/search"_s);
        comParametros({{u"q"_s, consulta}, {u"format"_s, u"json"_s}});
        break;
    case TipoServidorPesquisa::openWebUi:
        comSufixo(u"/api/v1/retrieval/process/web/search"_s);
        break;
    case TipoServidorPesquisa::brave:
        // Asks for ten, the highest count limitar allows, whatever the caller wanted; the surplus
        // is cut later.
        comParametros({{u"q"_s, consulta}, {u"count"_s, u"10"_s}});
        break;
    case TipoServidorPesquisa::tavily:
        break;
    }
    return url;
}

// An unexpected shape gives an empty list instead of an exception, and single bad entries are
// skipped, so one broken item does not lose the rest.
QList<ResultadoPesquisa> PesquisaWeb::resultadosParaTeste(const Json& decodificado,
                                                          const ServidorPesquisa& servidor) {
    QList<ResultadoPesquisa> lista;
    if (!decodificado.is_object()) return lista;
    const Json* itens = nullptr;
    // Brave nests its list under "web"; for the others "items" is tried only when "results" is
    // absent.
    if (servidor.tipo == TipoServidorPesquisa::brave) {
        const Json* web = json::campo(decodificado, "web");
        if (web && web->is_object()) itens = json::campo(*web, "results");
    } else {
        itens = json::campo(decodificado, "results");
        if (!itens) itens = json::campo(decodificado, "items");
    }
    if (!itens || !itens->is_array()) return lista;
    QSet<QString> vistos;
    for (const Json& item : *itens) {
        if (!item.is_object()) continue;
        const QString texto = textoDe(item, {"url", "link"}).trimmed();
        const QUrl url(texto, QUrl::StrictMode);
        const QString esquema = url.scheme().toLower();
        if (!url.isValid() || (esquema != u"http"_s && esquema != u"https"_s) || url.host().isEmpty())
            continue;
        const QString chave = semFragmento(url);
        if (vistos.contains(chave)) continue;
        vistos.insert(chave);
        QString titulo = pesquisa_web::_limpar(json::campo(item, "title") || json::campo(item, "name")
                                                   ? textoDe(item, {"title", "name"})
                                                   : url.host());
        // Cleaning can leave nothing, as with a title of "<b></b>", so the host stands in here
        // too.
        if (titulo.isEmpty()) titulo = url.host();
        titulo = pesquisa_web::cortarParaTeste(titulo, kMaiorTitulo);
        const QString trecho = pesquisa_web::cortarParaTeste(
            pesquisa_web::_limpar(textoDe(item, {"content", "snippet", "description"})), kMaiorTrecho);
        lista << ResultadoPesquisa{titulo, url.toString(), trecho, servidor.nome};
    }
    return lista;
}
