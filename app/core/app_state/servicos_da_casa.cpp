// Small services that tie other parts to the signed-in account and the machine: the
// house web search and the network probe target.

#include "core/app_state/app_state.h"

#include "core/idioma.h"
#include "sync/zu_sync.h"

#include <QUrl>

namespace app_state {

// Reduces an address to a host and port for the probe, and turns the loosely shaped JSON of a web
// search into result rows. The search is a coroutine that needs a provider, an account and a key,
// and throws FalhaPesquisa before any request when one is lacking. Both halves parse addresses in
// strict mode, but a malformed one leaves the probe without a target, while in a search it only
// changes the source label.
std::optional<std::pair<QString, int>> destinoDaSondaDeRede(const QString& endereco) {
    const QUrl url(endereco.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString esquema = url.scheme().toLower();
    if (esquema != u"http" && esquema != u"https") return std::nullopt;
    // A port written in the address wins; without one, https gives 443 and http gives 80.
    return std::pair<QString, int>{url.host(), url.port(esquema == u"https" ? 443 : 80)};
}

} // namespace app_state

namespace {

QString primeiroTexto(const Json& o, std::initializer_list<const char*> chaves) {
    // The first key found decides, even if its text is blank; a later key is read only when the
    // earlier ones are absent.
    for (const char* chave : chaves)
        if (const Json* v = json::campo(o, chave)) return json::formaDeTexto(*v).trimmed();
    return QString();
}

} // namespace

QCoro::Task<QList<ResultadoPesquisa>> AppState::_pesquisarInternetNaCasa(QString consulta, int limite) {
    const auto perfil = syncProvider();
    if (!perfil || !conta)
        throw FalhaPesquisa(
            idioma::t(QStringLiteral("Entre na conta Lumora para usar a pesquisa automática da casa.")));
    const QString chave = co_await keyOf(perfil->id);
    if (chave.isEmpty())
        throw FalhaPesquisa(idioma::t(QStringLiteral("A conta Lumora precisa ser reconectada.")));
    const ZeViru cliente(perfil->baseUrl, chave, ZeViru::limitePadraoMs);
    const QList<Json> achados = co_await cliente.pesquisarInternet(consulta, limite);
    QList<ResultadoPesquisa> resultados;
    for (const Json& o : achados) {
        ResultadoPesquisa r;
        r.url = primeiroTexto(o, {"link", "url"});
        if (r.url.isEmpty()) continue;
        r.titulo = primeiroTexto(o, {"title", "titulo"});
        // The address stands in for the title only when neither title key exists, so a title sent
        // blank stays blank.
        if (r.titulo.isEmpty() && !json::campo(o, "title") && !json::campo(o, "titulo")) r.titulo = r.url;
        r.trecho = primeiroTexto(o, {"snippet", "trecho"});
        const QUrl endereco(r.url, QUrl::StrictMode);
        r.fonte =
            endereco.isValid() && !endereco.host().isEmpty() ? endereco.host() : QStringLiteral("Lumora");
        resultados.append(r);
    }
    co_return resultados;
}
