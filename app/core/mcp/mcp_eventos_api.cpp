/*
 * Talks to the account server's "/zu" routes for event preferences, subscriptions and reports, and
 * runs the MCP servers' event tools through a replaceable executor. A session pairs a capture of
 * the account with a generation number, and requests check it again after each wait, so a changed
 * account ends in an exception instead of a result. Requests go through `_pedir`, which fetches
 * the credential, sends over the shared client and hands back a JSON object for the record
 * readers. Turning notifications on joins two subscriptions, the account's first and then the
 * server's, and stores the server's id under a key made from the session, which turning them off
 * needs later.
 */
#include "core/mcp/mcp_eventos_api.h"

#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/portas/conta_de_sync.h"
#include "core/rede/transport_http.h"
#include "core/registros/zona.h"
#include "core/texto/idioma.h"
#include "data/store.h"

#include <QNetworkAccessManager>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Process-wide count that sessions are compared with for equality. Only `esquecer` raises it: a
// session taken at 3 fails its check once the count is 4.
qint64& geracao() {
    static qint64 g = 0;
    return g;
}

// Null until the first request and again after `esquecer`; `_pedir` creates the client when it
// finds none.
std::shared_ptr<QNetworkAccessManager>& clienteCompartilhado() {
    static std::shared_ptr<QNetworkAccessManager> c;
    return c;
}

// Being noreturn, it lets callers use an iterator or value right after the test that calls it.
[[noreturn]] void formato(const char* mensagem) {
    throw json::ErroDeFormato(mensagem);
}

// Every remote key starts with this. A test's store receives the whole key, while the settings
// store gets it with exactly this many characters cut off, so a key built without the prefix would
// lose part of its content.
const QString kPrefixoRemoto = u"mcp_eventos_remoto:"_s;

QString falhaAoAtivar() {
    return idioma::t(u"Não foi possível ativar as notificações do MCP."_s);
}
QString falhaAoCancelar() {
    return idioma::t(u"Não foi possível cancelar a assinatura remota do MCP."_s);
}

// A failure of an MCP-side step after the account subscription was made.
struct FalhaDoLadoDoServidor {
    std::exception_ptr erro;
};

// Checks the webhook address that the account server returns: a string, https, with a host and no
// user name or password. It gives back the text as received, not a rebuilt form, and empty text
// for anything else.
QString urlHttpsValida(const Json& v) {
    if (!v.is_string()) return {};
    const QUrl u(json::qs(v), QUrl::StrictMode);
    if (!u.isValid() || u.scheme() != u"https" || u.host().isEmpty() || !u.userInfo().isEmpty()) return {};
    return json::qs(v);
}

} // namespace

// The default lambda captures nothing: its arguments live in the coroutine's own frame and survive
// suspension. `registro` is a bare pointer, so it must outlive the call.
McpEventosApi::Executor& McpEventosApi::executor() {
    static Executor e = [](Mcp* registro, QString nome, Json argumentos) -> QCoro::Task<ResultadoMcp> {
        co_return co_await registro->executar(Zona{}, std::move(nome), std::move(argumentos), QString());
    };
    return e;
}

McpEventosApi::GuardaRemota& McpEventosApi::guarda() {
    static GuardaRemota g;
    return g;
}

std::optional<QString> McpEventosApi::_lerIdRemoto(Mcp* registro, const QString& chave) {
    if (guarda().ler) return guarda().ler(chave);
    return registro->anfitriao().store().lerIdRemotoMcp(chave.mid(kPrefixoRemoto.size()));
}

// False means the id was not kept, which `ligarNotificacoes` treats as a failed activation.
QCoro::Task<bool> McpEventosApi::_gravarIdRemoto(Mcp* registro, QString chave, QString id) {
    if (guarda().gravar) co_return co_await guarda().gravar(std::move(chave), std::move(id));
    co_return co_await registro->anfitriao().store().gravarIdRemotoMcp(chave.mid(kPrefixoRemoto.size()),
                                                                       std::move(id));
}

QCoro::Task<bool> McpEventosApi::_removerIdRemoto(Mcp* registro, QString chave) {
    if (guarda().remover) co_return co_await guarda().remover(std::move(chave));
    co_return co_await registro->anfitriao().store().removerIdRemotoMcp(chave.mid(kPrefixoRemoto.size()));
}

// Holds a function, not a zone name, so the zone is read afresh at each save.
std::function<QString()>& McpEventosApi::fusoDoAparelho() {
    static std::function<QString()> f = [] { return mcp_eventos_fuso::fusoDoAparelhoMcp(); };
    return f;
}

McpEventosApi::Sessao McpEventosApi::_capturar() {
    return Sessao{ContextoDaContaApi().capturar(), geracao()};
}

// The generation is compared first, so a session taken before `esquecer` fails even if its account
// capture would still match.
void McpEventosApi::_conferir(const Sessao& sessao) {
    if (sessao.geracao != geracao()) ContextoDaContaApi::falharContaMudou();
    ContextoDaContaApi().conferir(sessao.captura);
}

void McpEventosApi::esquecer() {
    ++geracao();
    // Calls under way hold their own reference; they fail at their next check.
    clienteCompartilhado().reset();
}

// Percent-encoding turns a colon inside the base URL or account id into "%3A", so the plain colons
// only separate the parts. The subscription id comes last and is left as it is. Changing this form
// would make ids already stored unreachable.
QString McpEventosApi::_chaveRemota(const Sessao& s, const QString& id) {
    return kPrefixoRemoto + QString::fromLatin1(QUrl::toPercentEncoding(s.captura.baseUrl)) + u":"_s +
           QString::fromLatin1(QUrl::toPercentEncoding(s.captura.idDaConta)) + u":"_s + id;
}

// Reports every missing piece as none instead of throwing; `_pedir` turns that into the request to
// sign in.
QCoro::Task<std::optional<McpEventosApi::Credencial>> McpEventosApi::credencial() {
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (!conta || !conta->contaConectada()) co_return std::nullopt;
    const auto perfil = conta->provedorDaSincronia();
    if (!perfil) co_return std::nullopt;
    // Taken before the wait for the key, so that a key read while the account was changing is
    // never paired with the earlier profile's base URL.
    const ContextoDaContaApi::Captura antes = ContextoDaContaApi().capturar();
    const QString chave = co_await conta->chaveDoPerfil(perfil->id);
    if (chave.isEmpty() || !ContextoDaContaApi().atual(antes)) co_return std::nullopt;
    co_return Credencial{perfil->baseUrl, chave};
}

// Rebuilds the address from scheme, host, port and path, so a query or fragment, where an access
// key may sit, is left out. Port 443 disappears and 8443 stays; with path "/mcp?k=1" only "/mcp"
// remains.
QString McpEventosApi::urlPublicaDoMcp(const QString& texto) {
    const QUrl u(texto.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || u.scheme().toLower() != u"https" || u.host().isEmpty() || !u.userInfo().isEmpty()) return {};
    QUrl r;
    r.setScheme(u"https"_s);
    r.setHost(u.host());
    if (u.port() != -1 && u.port() != 443) r.setPort(u.port());
    // Reading the path encoded and setting it strictly keeps escapes as they were: "%2F" neither
    // becomes a slash nor is encoded twice.
    r.setPath(u.path(QUrl::FullyEncoded), QUrl::StrictMode);
    return r.toString(QUrl::FullyEncoded);
}

// Sends one request inside the caller's session. It does not check the session before its first
// wait, so callers do that themselves. Parameters are taken by value because the coroutine uses
// them after suspending.
QCoro::Task<Json> McpEventosApi::_pedir(Sessao sessao, QString metodo, QString caminho, std::optional<Json> corpo,
                                       std::optional<QMap<QString, QString>> query) {
    const auto cred = co_await credencial();
    // Comes before the test for a missing credential, so a change of account is reported as such
    // and not as being signed out.
    _conferir(sessao);
    if (!cred) throw ErroDeEstado(idioma::t(u"Entre na sua conta Lumora."_s));
    QString base = cred->baseUrl;
    while (base.endsWith(u'/')) base.chop(1);
    // `caminho` must begin with a slash and have its variable parts already encoded, as
    // `_relatorio` does.
    QUrl url(base + u"/zu"_s + caminho);
    if (query) {
        QUrlQuery q;
        for (auto it = query->cbegin(); it != query->cend(); ++it) q.addQueryItem(it.key(), it.value());
        url.setQuery(q);
    }
    transport::PedidoHttp pedido(url, metodo.toLatin1());
    pedido.definirCabecalho("Authorization", "Bearer " + cred->chave.toUtf8());
    pedido.definirCabecalho("Content-Type", "application/json");
    pedido.definirCabecalho("Accept", "application/json");
    if (corpo) pedido.corpo = json::bytes(*corpo);
    pedido.limiteCabecalhoMs = 30'000;
    if (!clienteCompartilhado()) clienteCompartilhado() = std::shared_ptr<QNetworkAccessManager>(transport::newClient());
    // A local reference keeps the client alive through the waits below, even if `esquecer` drops
    // the shared one meanwhile.
    const std::shared_ptr<QNetworkAccessManager> cliente = clienteCompartilhado();
    auto resposta = co_await transport::sendOrThrow(*cliente, std::move(pedido));
    // Copied now because the response is released before the status is judged.
    const int status = resposta->status();
    QCoro::Task<QByteArray> lendo = resposta->corpo();
    // The body has its own limit of 25,000 ms, apart from the 30,000 ms set on the request. No
    // value means the time ran out, and the response is then aborted.
    const auto lido = co_await espera_com_prazo::comPrazo(std::move(lendo), 25'000);
    if (!lido) {
        resposta->abortar();
        throw ErroDePrazo(u"A resposta do servidor passou de 25 s."_s);
    }
    resposta.reset();
    _conferir(sessao);
    // Anything outside 200 to 299 gives the same general message; the body of such an answer is
    // not parsed.
    if (status < 200 || status > 299) throw ErroDeEstado(idioma::t(u"Não consegui falar com o servidor. Tente de novo."_s));
    // An answer without a body, such as a 204, counts as an empty object. Calls that ignore the
    // result succeed, while `_lista` still throws because its key is absent.
    if (lido->isEmpty()) co_return Json::object();
    Json valor = json::ler(*lido);
    co_return mcp_eventos::objetoEventoMcp(valor);
}

// Opens a session of its own for a single request. An operation of several steps has to hold its
// own session and check it between them, as `ligarNotificacoes` does.
QCoro::Task<Json> McpEventosApi::pedir(QString metodo, QString caminho, std::optional<Json> corpo,
                                      std::optional<QMap<QString, QString>> query) {
    const Sessao s = _capturar();
    _conferir(s);
    Json r = co_await _pedir(s, metodo, caminho, corpo, query);
    _conferir(s);
    co_return r;
}

// All or nothing: a missing key, a value that is no array or one unreadable element throws, and no
// partial list is returned.
template <class T>
QList<T> McpEventosApi::_lista(const Json& resposta, const char* chave, const std::function<T(const Json&)>& ler) {
    const auto it = resposta.find(chave);
    if (it == resposta.end() || !it->is_array()) formato("Lista MCP inválida.");
    QList<T> r;
    for (const Json& e : *it) r << ler(mcp_eventos::objetoEventoMcp(e));
    return r;
}

QCoro::Task<PreferenciasDeEventos> McpEventosApi::preferencias(QString slug) {
    std::optional<QMap<QString, QString>> query = QMap<QString, QString>{{u"conexao_slug"_s, slug}};
    std::optional<Json> semCorpo;
    const Json r = co_await pedir(u"GET"_s, u"/mcp-eventos/preferencias"_s, semCorpo, query);
    co_return PreferenciasDeEventos::fromJson(r);
}

// Recipients are sent as a plain list of the ids switched on: "a" true and "b" false become ["a"].
// This replaces whatever form `toJson` gave them.
QCoro::Task<> McpEventosApi::salvarPreferencias(QString slug, PreferenciasDeEventos p) {
    Json forma = p.toJson();
    Json lista = Json::array();
    for (const auto& [id, sim] : p.destinatarios)
        if (sim) lista.push_back(json::js(id));
    forma["destinatarios"] = lista;
    Json corpo = {{"conexao_slug", json::js(slug)}};
    // Copied over the body after the slug, with the zone set last, so on equal names the later
    // value wins.
    for (auto it = forma.begin(); it != forma.end(); ++it) corpo[it.key()] = *it;
    // The quiet hours are the device's: its own zone, not a fixed one.
    corpo["fuso"] = json::js(fusoDoAparelho()());
    co_await pedir(u"PUT"_s, u"/mcp-eventos/preferencias"_s, std::move(corpo));
}

// No slug is sent, so picking out one server's subscriptions is left to the caller.
QCoro::Task<QList<AssinaturaDeEventos>> McpEventosApi::listarAssinaturas() {
    const Json r = co_await pedir(u"GET"_s, u"/mcp-eventos/assinaturas"_s);
    co_return _lista<AssinaturaDeEventos>(r, "assinaturas", &AssinaturaDeEventos::fromJson);
}

// The address is left out when `urlPublicaDoMcp` rejects it. The raw answer is returned because
// `ligarNotificacoes` needs its id, webhook address and secret.
QCoro::Task<Json> McpEventosApi::assinar(QString slug, QStringList tipos, QString url) {
    Json t = Json::array();
    for (const QString& x : tipos) t.push_back(json::js(x));
    Json corpo = {{"conexao_slug", json::js(slug)}, {"tipos", t}};
    const QString publica = urlPublicaDoMcp(url);
    if (!publica.isEmpty()) corpo["mcp_url"] = json::js(publica);
    co_return co_await pedir(u"POST"_s, u"/mcp-eventos/assinaturas"_s, std::move(corpo));
}

QCoro::Task<> McpEventosApi::cancelar(QString id) {
    Json corpo = {{"id", json::js(id)}};
    co_await pedir(u"DELETE"_s, u"/mcp-eventos/assinaturas"_s, std::move(corpo));
}

// Asks the MCP server itself, not the account server: slug "vendas" runs the tool
// "mcp__vendas__eventos_tipos". The tool's text must be a JSON array, and one bad element fails
// the whole read.
QCoro::Task<QList<TipoDeEventoMcp>> McpEventosApi::tipos(Mcp* registro, ServidorMcp servidor) {
    const Sessao s = _capturar();
    _conferir(s);
    const QString nome = u"mcp__"_s + servidor.slug() + u"__eventos_tipos"_s;
    Json semArgumentos = Json::object();
    const ResultadoMcp r = co_await executor()(registro, nome, std::move(semArgumentos));
    _conferir(s);
    const Json lido = json::ler(r.texto);
    if (!lido.is_array()) formato("Tipos MCP inválidos.");
    QList<TipoDeEventoMcp> lista;
    for (const Json& e : lido) lista << TipoDeEventoMcp::fromJson(e);
    co_return lista;
}

// Subscribes at the account, passes the webhook and secret to the server's tool, then stores the
// id the server gives. A failure after the account's id is known leads to the undo at the end.
QCoro::Task<AssinaturaDeEventos> McpEventosApi::ligarNotificacoes(Mcp* registro, ServidorMcp servidor,
                                                                  QStringList tiposIds) {
    const Sessao s = _capturar();
    _conferir(s);
    const QString slug = servidor.slug();
    // Tested before anything is created, so an unsuitable server or an empty choice leaves nothing
    // to undo.
    if (!mcp_eventos::mcpCompativelComEventos(registro->nomesDasFerramentasDe(servidor)) || tiposIds.isEmpty())
        formato("MCP ou tipos incompatíveis.");
    Json resposta = co_await assinar(slug, tiposIds, servidor.url);
    // The secret is for the MCP server only: this copy loses it on every way out.
    struct Apagar {
        // Refers to `resposta`, which is declared earlier and therefore destroyed after this
        // guard.
        Json& r;
        // The type test matters because erasing by key from a value that is no object throws, and
        // an exception leaving a destructor ends the program.
        ~Apagar() {
            if (r.is_object()) {
                r.erase("segredo");
                r.erase("url");
            }
        }
    } apagar{resposta};
    // Stays outside the try block: without an account id there is nothing the undo could cancel.
    const auto idIt = resposta.find("id");
    if (idIt == resposta.end() || !idIt->is_string() || json::qs(*idIt).trimmed().isEmpty())
        formato("Assinatura MCP inválida.");
    const QString idConta = json::qs(*idIt);

    // Declared outside the try block so that the undo can tell whether the server's subscription
    // was made.
    std::optional<QString> idServidor;
    // Kept for after the handler, because C++ does not allow co_await inside a catch block and the
    // undo has to wait on calls.
    std::exception_ptr falha;
    try {
        const QString url = urlHttpsValida(resposta.value("url", Json()));
        const Json segredo = resposta.value("segredo", Json());
        if (url.isEmpty() || !segredo.is_string() || json::qs(segredo).isEmpty()) formato("Assinatura MCP inválida.");
        Json t = Json::array();
        for (const QString& x : tiposIds) t.push_back(json::js(x));
        const QString nome = u"mcp__"_s + slug + u"__notificacoes_assinar"_s;
        Json argumentos = {{"url", json::js(url)}, {"segredo", segredo}, {"tipos", t}};
        const ResultadoMcp r = co_await executor()(registro, nome, std::move(argumentos));
        _conferir(s);
        const auto lido = json::tentarLer(r.texto);
        if (!lido || !lido->is_object()) formato("Assinatura MCP inválida.");
        const auto sid = lido->find("id");
        if (sid == lido->end() || !sid->is_string() || json::qs(*sid).trimmed().isEmpty())
            formato("Assinatura MCP inválida.");
        // Set before the check and the save, so a failure in either still cancels the server's
        // subscription.
        idServidor = json::qs(*sid);
        _conferir(s);
        const QString chave = _chaveRemota(s, idConta);
        const QString valor = *idServidor;
        // A failed save counts as a failed activation: without the stored id,
        // `desligarNotificacoes` could not cancel the server's side.
        const bool gravou = co_await _gravarIdRemoto(registro, chave, valor);
        if (!gravou)
            throw ErroDeEstado(u"Persistência MCP indisponível."_s);
        _conferir(s);
    } catch (...) {
        falha = std::current_exception();
    }
    // The record is built here from the requested types and the state "ativa", not read from
    // either server's answer.
    if (!falha) co_return AssinaturaDeEventos{idConta, slug, u"ativa"_s, tiposIds};

    // Undo: the account's subscription, then the server's own when it was made.
    _conferir(s);
    co_await cancelar(idConta);
    if (idServidor) {
        const QString nome = u"mcp__"_s + slug + u"__notificacoes_cancelar"_s;
        Json argumentos = {{"id", json::js(*idServidor)}};
        // A failure here is dropped, so the caller gets the activation message whether or not the
        // server's cancellation worked.
        try {
            co_await executor()(registro, nome, std::move(argumentos));
        } catch (...) {
        }
    }
    throw ErroDeEstado(falhaAoAtivar());
}

QCoro::Task<> McpEventosApi::desligarNotificacoes(Mcp* registro, ServidorMcp servidor, AssinaturaDeEventos a) {
    const Sessao s = _capturar();
    _conferir(s);
    const QString slug = servidor.slug();
    // The tool name is built from this server's slug, so a subscription of another connection
    // would be cancelled at the wrong server.
    if (a.conexaoSlug != slug) formato("Conexão MCP inválida.");
    _conferir(s);
    const QString chave = _chaveRemota(s, a.id);
    const std::optional<QString> idServidor = _lerIdRemoto(registro, chave);
    // The server's own subscription goes first when its id is known, so that no live
    // subscription keeps posting to a webhook the account no longer serves.
    bool servidorCancelado = false;
    // With no stored id the tool is not called and the flag stays false, so the call ends in an
    // error after the account's side is cancelled.
    if (idServidor && !idServidor->isEmpty()) {
        const QString nome = u"mcp__"_s + slug + u"__notificacoes_cancelar"_s;
        Json argumentos = {{"id", json::js(*idServidor)}};
        try {
            co_await executor()(registro, nome, std::move(argumentos));
            _conferir(s);
            servidorCancelado = true;
        } catch (...) {
        }
    }
    co_await cancelar(a.id);
    // Thrown before the removal below, so the stored id remains when the server's cancellation was
    // not confirmed.
    if (!servidorCancelado) throw ErroDeEstado(falhaAoCancelar());
    co_await _removerIdRemoto(registro, chave);
    _conferir(s);
}

// Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
QString McpEventosApi::_relatorio(const QString& id) {
    return u"/mcp-relatorios/"_s + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QCoro::Task<QList<RelatorioProgramado>> McpEventosApi::listarRelatorios() {
    const Json r = co_await pedir(u"GET"_s, u"/mcp-relatorios"_s);
    co_return _lista<RelatorioProgramado>(r, "relatorios", &RelatorioProgramado::fromJson);
}

// Five parameters in a row are strings, so swapped arguments still compile; the order is zone,
// address, name, request, slug.
QCoro::Task<RelatorioProgramado> McpEventosApi::criarRelatorio(AgendaDeRelatorio agenda, QString fuso, QString url,
                                                               QString nome, QString pedido, QString slug) {
    const Sessao s = _capturar();
    _conferir(s);
    Json corpo = {{"conexao_slug", json::js(slug)}};
    const QString publica = urlPublicaDoMcp(url);
    if (!publica.isEmpty()) corpo["mcp_url"] = json::js(publica);
    corpo["nome"] = json::js(nome);
    corpo["pedido"] = json::js(pedido);
    corpo["agenda"] = agenda.toJson();
    corpo["fuso"] = json::js(fuso);
    std::optional<QMap<QString, QString>> semQuery;
    std::optional<Json> comCorpo = corpo;
    const Json r = co_await _pedir(s, u"POST"_s, u"/mcp-relatorios"_s, comCorpo, semQuery);
    _conferir(s);
    co_return RelatorioProgramado::fromJson(r);
}

// Sends all four fields each time, so the caller must pass the unchanged ones too. The connection
// is not among them.
QCoro::Task<> McpEventosApi::editarRelatorio(QString id, AgendaDeRelatorio agenda, QString fuso, QString nome,
                                             QString pedido) {
    Json corpo = {{"nome", json::js(nome)},
                  {"pedido", json::js(pedido)},
                  {"agenda", agenda.toJson()},
                  {"fuso", json::js(fuso)}};
    const QString caminho = _relatorio(id);
    co_await pedir(u"PUT"_s, caminho, std::move(corpo));
}

QCoro::Task<> McpEventosApi::pausarRelatorio(QString id) {
    const QString caminho = _relatorio(id) + u"/pausar"_s;
    co_await pedir(u"POST"_s, caminho);
}

// Holds its own session around `_pedir`, with the same checks as `pedir`, and ignores the answer.
QCoro::Task<> McpEventosApi::retomarRelatorio(QString id) {
    const Sessao s = _capturar();
    _conferir(s);
    const QString caminho = _relatorio(id) + u"/retomar"_s;
    std::optional<Json> semCorpo;
    std::optional<QMap<QString, QString>> semQuery;
    co_await _pedir(s, u"POST"_s, caminho, semCorpo, semQuery);
    _conferir(s);
}

// The report is named in the path and no body is sent, unlike `cancelar`, which puts the id in the
// body.
QCoro::Task<> McpEventosApi::removerRelatorio(QString id) {
    const QString caminho = _relatorio(id);
    co_await pedir(u"DELETE"_s, caminho);
}
