/*
 * Picks rate-limit figures out of the clients' output and keeps the latest set per client in
 * memory. A raw line must pass a cheap text test before it is parsed, then takes the same path as
 * an object the caller has already read. Each accepted report replaces the client's previous one
 * whole, with no merging, and readers get a copy until the entry is forgotten.
 */
#include "runtime_oficial/uso_conta_oficial.h"

void UsoContaOficial::observarLinha(const QString& runtimeId, const QString& linha) {
    if (runtimeId != u"claude" && runtimeId != u"codex") return;
    if (!linha.contains(u"rate_limit")) return;
    // Nesting is capped: the line comes from an outside program.
    const auto valor = json::tentarLer(linha.toUtf8(), 64);
    if (valor) observarObjeto(runtimeId, linha, *valor);
}

void UsoContaOficial::observarObjeto(const QString& runtimeId, const QString& linha, const Json& objeto) {
    if (runtimeId != u"claude" && runtimeId != u"codex") return;
    if (!objeto.is_object() || !linha.contains(u"rate_limit")) return;
    const Json* valor = &objeto;
    Json janelas = Json::object();
    if (runtimeId == u"codex") {
        // Codex reports its windows ("primary", "secondary") beside the plan, at the top or
        // under the event's "msg"/"payload".
        const Json* fonte = &*valor;
        // "payload" is tried last, so it wins when both wrappers hold "rate_limits"; with neither,
        // the top level is read.
        for (const char* chave : {"msg", "payload"})
            if (const Json* dentro = json::campo(*valor, chave);
                dentro && dentro->is_object() && json::campo(*dentro, "rate_limits"))
                fonte = dentro;
        const Json* limites = json::campo(*fonte, "rate_limits");
        if (!limites || !limites->is_object()) return;
        for (const char* janela : {"primary", "secondary"})
            if (const Json* j = json::campo(*limites, janela); j && j->is_object()) janelas[janela] = *j;
        for (const char* plano : {"plan_type", "planType"})
            if (const Json* p = json::campo(*limites, plano); p && p->is_string()) janelas["plano"] = *p;
        // A codex report with neither windows nor plan leaves the earlier figures in place.
        if (janelas.empty()) return;
    } else {
        // Without a nested info object, the whole claude object is kept.
        const Json* info = json::campo(*valor, "rate_limit_info");
        janelas = info && info->is_object() ? *info : *valor;
    }
    _janelas.insert(runtimeId, janelas);
}

std::optional<Json> UsoContaOficial::janelas(const QString& runtimeId) const {
    const auto it = _janelas.constFind(runtimeId);
    if (it == _janelas.cend()) return std::nullopt;
    return *it;
}

void UsoContaOficial::esquecer(const QString& runtimeId) {
    _janelas.remove(runtimeId);
}
