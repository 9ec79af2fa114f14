/*
 * Derives the state of a problem report from loosely typed JSON fields, taking a null field as
 * absent. relatoConcluido is the base on which the manual decision, approval, closing and filter
 * tests build; it weighs ciclo_status and plataformas before the plain status field. The tests
 * keep no state and change nothing.
 */
#include "core/diagnostico/relatos_politica.h"

namespace relatos_politica {

namespace {

// Present means there and not null.
const Json* valor(const Json& r, const char* chave) {
    return r.is_object() ? json::campo(r, chave) : nullptr;
}

bool textoIgual(const Json& r, const char* chave, const char* esperado) {
    const Json* v = valor(r, chave);
    return v && v->is_string() && v->get_ref<const std::string&>() == esperado;
}

// A plataformas that is not an object, such as a list, counts as a cycle too, which closes the
// record to a manual decision unless it is an idea.
bool _temCiclo(const Json& r) {
    if (textoIgual(r, "natureza", "ideia") || textoIgual(r, "natureza", "defeito")) return true;
    if (const Json* c = valor(r, "ciclo_status"))
        return !(c->is_string() && c->get_ref<const std::string&>().empty());
    const Json* p = valor(r, "plataformas");
    if (!p) return false;
    if (!p->is_object()) return true;
    return !p->empty();
}

QString textoMinusculo(const Json& r, const char* chave) {
    const Json* v = valor(r, chave);
    return v ? json::formaDeTexto(*v).toLower() : QString();
}

} // namespace

bool ideiaDoRelato(const Json& r) {
    return textoIgual(r, "natureza", "ideia");
}

bool aprovadoPeloDono(const Json& r) {
    const Json* v = valor(r, "aprovado_pelo_dono");
    // The fallback applies when the first field is absent or null: an explicit false there
    // outweighs a true in aprovado. A text "true" or a number 1 approves nothing.
    if (!v) v = valor(r, "aprovado");
    return v && v->is_boolean() && v->get<bool>();
}

bool relatoConcluido(const Json& r) {
    const Json* ciclo = valor(r, "ciclo_status");
    if (ciclo) {
        const QString c = json::formaDeTexto(*ciclo);
        // Another cycle value, or one that is not text, keeps the record open whatever its
        // platforms say; an empty text goes on as if absent.
        if (!(ciclo->is_string() && (c.isEmpty() || c == u"concluido"))) return false;
    }
    const Json* plataformas = valor(r, "plataformas");
    if (plataformas && !plataformas->is_object()) return false;
    // Platforms settle it once there are some: one corrigido_publicado and one nao_afeta conclude
    // the record even without ciclo_status, while one in another state keeps it open.
    if (plataformas && !plataformas->empty()) {
        for (const auto& [_, p] : plataformas->items()) {
            if (!p.is_object()) return false;
            if (!(textoIgual(p, "estado", "corrigido_publicado") || textoIgual(p, "estado", "nao_afeta") ||
                  textoIgual(p, "estado", "nao_sera_feito")))
                return false;
        }
        return true;
    }
    if (textoIgual(r, "ciclo_status", "concluido")) return true;
    // Here ciclo_status and plataformas are absent or empty, so a cycle can come only from
    // natureza: a defeito with status done stays open, an idea with done is concluded.
    if (_temCiclo(r) && !ideiaDoRelato(r)) return false;
    return textoIgual(r, "status", "done") || textoIgual(r, "status", "failed");
}

bool relatoPermiteDecisaoManual(const Json& r) {
    return !relatoConcluido(r) && (ideiaDoRelato(r) || !_temCiclo(r));
}

bool esperaAval(const Json& r) {
    return !aprovadoPeloDono(r) && relatoPermiteDecisaoManual(r);
}

bool fechadoPelaConferencia(const Json& r) {
    if (!relatoConcluido(r)) return false;
    const Json* c = valor(r, "conferencia");
    return c && c->is_object() &&
           (textoIgual(*c, "decisao", "resolvido") || textoIgual(*c, "decisao", "obsoleto"));
}

QList<Json> filtrarRelatos(const QList<Json>& relatos, const QString& filtro, const QString& prioridade,
                           const QString& busca) {
    auto passaNoEstado = [&filtro](const Json& r) {
        if (filtro == u"abertos") return !relatoConcluido(r) && !ideiaDoRelato(r);
        if (filtro == u"parciais") return !relatoConcluido(r) && textoIgual(r, "ciclo_status", "parcial");
        if (filtro == u"ideias") return ideiaDoRelato(r) && !relatoConcluido(r);
        if (filtro == u"aguardando") return esperaAval(r);
        if (filtro == u"aprovados") return aprovadoPeloDono(r) && !relatoConcluido(r);
        if (filtro == u"encerrados") return relatoConcluido(r);
        if (filtro == u"conferência") return fechadoPelaConferencia(r);
        return true;
    };
    const QString procura = busca.trimmed().toLower();
    QList<Json> r;
    for (const Json& relato : relatos) {
        if (!passaNoEstado(relato)) continue;
        if (prioridade != u"todas") {
            const Json* p = valor(relato, "prioridade");
            const QString dele = p ? json::formaDeTexto(*p).toLower() : QStringLiteral("normal");
            // Only the record's side is lower-cased, so the caller passes the priority in lower
            // case.
            if (dele != prioridade) continue;
        }
        if (!procura.isEmpty()) {
            // A missing text takes part as an empty one.
            const QString alvo =
                textoMinusculo(relato, "titulo") + u' ' + textoMinusculo(relato, "descricao") + u' ' +
                textoMinusculo(relato, "solicitante") + u' ' + textoMinusculo(relato, "origem") + u' ' +
                textoMinusculo(relato, "ideia_motivo");
            if (!alvo.contains(procura)) continue;
        }
        r.append(relato);
    }
    return r;
}

} // namespace relatos_politica
