/*
 * Parses an address strictly and judges its scheme, host and port as text, holding no state.
 * Origin comparison, refusal and warning share one parser: an address it cannot read is refused,
 * matches no origin and earns no warning.
 */
#include "core/mcp/cerca_mcp.h"

#include "core/texto/credencial_na_url.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

std::optional<QUrl> analisar(const QString& endereco) {
    const QUrl url(endereco.trimmed(), QUrl::StrictMode);
    // Text with no scheme, such as "exemplo.com/mcp", can parse as a relative path, so validity
    // alone does not prove that there is a host.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return std::nullopt;
    return url;
}

} // namespace

namespace CercaMcp {

bool ehDaPropriaMaquina(const QString& host) {
    const QString h = host.toLower();
    return h == u"localhost" || h == u"127.0.0.1" || h == u"::1" || h == u"[::1]";
}

bool mesmaOrigem(const QString& a, const QString& b) {
    const auto x = analisar(a);
    const auto y = analisar(b);
    if (!x || !y) return false;
    auto portaDe = [](const QUrl& u) {
        const QString esquema = u.scheme().toLower();
        // A port left out under https counts as 443, equal to one written out. Other schemes give
        // -1, so two addresses without a port still agree.
        return u.port(esquema == u"https" ? 443 : esquema == u"http" ? 80 : -1);
    };
    return x->scheme().compare(y->scheme(), Qt::CaseInsensitive) == 0 &&
           x->host().compare(y->host(), Qt::CaseInsensitive) == 0 && portaDe(*x) == portaDe(*y);
}

std::optional<QString> recusa(const QString& endereco, bool temToken) {
    if (endereco.trimmed().isEmpty()) return u"Falta o endereço do servidor."_s;
    const auto url = analisar(endereco);
    if (!url) return u"Endereço inválido. Use algo como https://exemplo.com/mcp"_s;
    const QString esquema = url->scheme().toLower();
    if (esquema != u"https" && esquema != u"http") return u"Só https (ou http para a própria máquina)."_s;
    // A password or key inside the address crosses the network like a token.
    const bool comCredencial = temToken || credencial_na_url::temCredencial(endereco);
    if (esquema == u"http" && comCredencial && !ehDaPropriaMaquina(url->host()))
        return u"Com token, o endereço precisa ser https — em http o token atravessa a rede em texto puro e "
               u"qualquer um no caminho o lê."_s;
    return std::nullopt;
}

std::optional<QString> aviso(const QString& endereco) {
    const auto url = analisar(endereco);
    if (!url || url->scheme().toLower() != u"http" || ehDaPropriaMaquina(url->host())) return std::nullopt;
    return u"Este endereço é http: o que for enviado atravessa a rede sem proteção. Prefira https quando o "
           u"servidor tiver."_s;
}

} // namespace CercaMcp
