#include "core/registros/status_de_geracao.h"

#include <QString>
#include <QStringList>

namespace geracao_midia {

namespace {

std::optional<qint64> inteiroEntre(const Json& o, const char* chave, qint64 minimo, qint64 maximo) {
    const Json* v = json::campo(o, chave);
    if (!v || !(v->is_number_integer() || v->is_number_unsigned())) return std::nullopt;
    if (v->is_number_unsigned() && v->get<quint64>() > quint64(maximo)) return std::nullopt;
    const qint64 n = v->get<qint64>();
    if (n < minimo || n > maximo) return std::nullopt;
    return n;
}

} // namespace

std::optional<Json> normalizarGeracaoMidia(const Json& valor) {
    if (!valor.is_object()) return std::nullopt;
    auto texto = [&](const char* chave) {
        const Json* v = json::campo(valor, chave);
        return v && v->is_string() ? json::qs(*v) : QString();
    };
    const QString kind = texto("kind"), provenance = texto("provenance"), state = texto("state");
    if (kind != u"image" && kind != u"video") return std::nullopt;
    static const QStringList proveniencias{"house_gpu", "external", "unknown"};
    static const QStringList estados{"queued", "running",   "finalizing", "completed",
                                     "failed", "cancelled", "expired"};
    if (!proveniencias.contains(provenance) || !estados.contains(state)) return std::nullopt;
    Json r = Json::object();
    r["kind"] = json::js(kind);
    r["provenance"] = json::js(provenance);
    r["state"] = json::js(state);
    if (state == u"queued")
        if (auto n = inteiroEntre(valor, "queuePosition", 1, 1'000'000)) r["queuePosition"] = *n;
    if (state == u"queued" || state == u"running" || state == u"finalizing")
        if (auto n = inteiroEntre(valor, "estimatedSeconds", 1, 604'800)) r["estimatedSeconds"] = *n;
    return r;
}

} // namespace geracao_midia
