#include "llm/tetos_ferramenta.h"

#include "core/rede/transport_http.h"

#include <QUrl>

namespace tetos_ferramenta {

bool enderecoLocal(const QString& url) {
    const QString t = url.trimmed().toLower();
    if (t.isEmpty()) return false;
    const QUrl u(t, QUrl::StrictMode);
    if (!u.isValid()) return false;
    return transport::hostLocal(u.host());
}

TetosFerramenta tetosPara(const QString& baseUrl, std::optional<qint64> duracaoMs, ModoDeUso uso,
                          std::optional<qint64> voltas) {
    const TetosFerramenta base = enderecoLocal(baseUrl) ? kLocal : uso == ModoDeUso::code ? kCodigo : kChat;
    if (!voltas && !duracaoMs) return base;
    TetosFerramenta r = base;
    if (voltas && *voltas >= 1) r.voltas = int(std::min<qint64>(*voltas, std::numeric_limits<int>::max()));
    if (duracaoMs && *duracaoMs > 0) r.duracaoMs = *duracaoMs;
    return r;
}

} // namespace tetos_ferramenta
