/*
 * Reduces a server address to one canonical https form and uses that same check to decide whether
 * a received or stored suggestion is accepted.
 */
#include "core/aviso_mcp.h"

#include <QUrl>

namespace aviso_mcp {

QString normalizarUrlDeMcp(const QString& endereco) {
    const QUrl url(endereco.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != u"https" || url.host().isEmpty() ||
        !url.userInfo().isEmpty())
        return {};
    // Query and fragment are left out of the result. The path stays percent-encoded, and "/mcp//"
    // becomes "/mcp".
    QString caminho = url.path(QUrl::FullyEncoded);
    while (caminho.endsWith(u'/'))
        caminho.chop(1);
    // An absent port reads as 443, so writing 443 out or omitting it gives the same result.
    const int porta = url.port(443);
    return u"https://" + url.host().toLower() + (porta != 443 ? u':' + QString::number(porta) : QString()) +
           (caminho.isEmpty() ? QStringLiteral("/") : caminho);
}

} // namespace aviso_mcp

std::optional<AvisoMcp> AvisoMcp::fromJson(const Json& valor) {
    if (!valor.is_object()) return std::nullopt;
    auto texto = [&valor](const char* chave) {
        const Json* v = json::campo(valor, chave);
        return v ? json::formaDeTexto(*v).trimmed() : QString();
    };
    AvisoMcp a{texto("url"), texto("conexao"), texto("nome")};
    // The normalised form serves only as a test; the record keeps the address as received, merely
    // trimmed.
    if (aviso_mcp::normalizarUrlDeMcp(a.url).isEmpty()) return std::nullopt;
    return a;
}

Json AvisoMcp::toJson() const {
    Json o = Json::object();
    o["url"] = json::js(url);
    if (!conexao.isEmpty()) o["conexao"] = json::js(conexao);
    if (!nome.isEmpty()) o["nome"] = json::js(nome);
    return o;
}
