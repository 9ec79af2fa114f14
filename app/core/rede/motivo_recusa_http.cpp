/*
 * Turns a provider's error code and kind into one of a fixed set of reason strings through an
 * exact, case-sensitive lookup.
 */
#include "core/rede/motivo_recusa_http.h"

namespace motivo_recusa_http {

namespace {
QString conhecido(const QString& v) {
    if (v == u"context_length_exceeded") return QStringLiteral("contexto_excedido");
    if (v == u"unsupported_parameter") return QStringLiteral("parametro_nao_suportado");
    if (v == u"invalid_parameter" || v == u"invalid_value" || v == u"invalid_type")
        return QStringLiteral("parametro_invalido");
    if (v == u"missing_required_parameter") return QStringLiteral("parametro_ausente");
    if (v == u"unknown_parameter") return QStringLiteral("parametro_desconhecido");
    if (v == u"invalid_request_error" || v == u"invalid_request") return QStringLiteral("pedido_invalido");
    // Empty means no match, so no mapped reason may itself be empty.
    return {};
}
} // namespace

QString motivoRecusaHttp(const std::optional<QString>& codigo, const std::optional<QString>& tipo) {
    for (const auto* v : {&codigo, &tipo})
        if (*v) {
            const QString m = conhecido(**v);
            // An unmatched code still lets the kind decide: "foo" with "invalid_request_error"
            // gives "pedido_invalido".
            if (!m.isEmpty()) return m;
        }
    // A present but empty string counts as absent here.
    if ((tipo && !tipo->isEmpty()) || (codigo && !codigo->isEmpty())) return QStringLiteral("nao_mapeado");
    return QStringLiteral("nao_informado");
}

} // namespace motivo_recusa_http
