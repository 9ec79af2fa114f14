/*
 * Converts provider profiles between stored JSON and ProviderProfile values, and answers questions
 * derived from a profile: which models to list and what summary limit applies. Reading goes
 * through small helpers that separate a missing field, which gets a default, from one of the wrong
 * type, which throws json::ErroDeFormato and abandons the whole profile. Some defaults depend on
 * the preset, so the preset is read before them. Writing emits every key, with null for an unset
 * optional, and copying is a write followed by a read.
 */
#include "core/registros/models_provedor.h"

namespace {

// Being noreturn, it lets callers use the value right after their type check without an else
// branch. The message names the key but not the value found.
[[noreturn]] void tipoErrado(const char* chave, const char* esperado) {
    throw json::ErroDeFormato(std::string("provider profile: \"") + chave + "\" is not " + esperado);
}

std::optional<QString> textoOpcional(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    if (!v) return std::nullopt;
    if (!v->is_string()) tipoErrado(chave, "a text");
    return json::qs(*v);
}

// Missing and empty text become the same here; fields that must tell them apart use textoOpcional.
QString texto(const Json& o, const char* chave) {
    return textoOpcional(o, chave).value_or(QString());
}

std::optional<bool> boolOpcional(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) tipoErrado(chave, "a boolean");
    return v->get<bool>();
}

// The list itself must be an array, but its items may be of other types, as each is turned into
// text. An empty array gives a present, empty list, not nullopt.
std::optional<QStringList> listaOpcional(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    if (!v) return std::nullopt;
    if (!v->is_array()) tipoErrado(chave, "a list");
    QStringList r;
    for (const Json& item : *v)
        r << json::formaDeTexto(item);
    return r;
}

Json textoOuNulo(const std::optional<QString>& v) {
    return v ? json::js(*v) : Json(nullptr);
}

Json listaJson(const QStringList& l) {
    Json a = Json::array();
    for (const QString& s : l)
        a.push_back(json::js(s));
    return a;
}

} // namespace

namespace models {

// The match is exact and case-sensitive; unknown or empty text falls back to openai, so a profile
// read with an unknown kind is written back as "openai".
ProviderKind kindFromString(const QString& t) {
    if (t == u"anthropic") return ProviderKind::anthropic;
    if (t == u"gemini") return ProviderKind::gemini;
    return ProviderKind::openai;
}

QString nomeDoKind(ProviderKind k) {
    switch (k) {
    case ProviderKind::anthropic:
        return QStringLiteral("anthropic");
    case ProviderKind::gemini:
        return QStringLiteral("gemini");
    // Leaves the switch for the final return, which also gives a value outside the enumeration a
    // name.
    case ProviderKind::openai:
        break;
    }
    return QStringLiteral("openai");
}

ProviderAccess providerAccessFromString(const QString& t) {
    return t == u"contaOficial" ? ProviderAccess::contaOficial : ProviderAccess::api;
}

QString nomeDoAccess(ProviderAccess a) {
    return a == ProviderAccess::contaOficial ? QStringLiteral("contaOficial") : QStringLiteral("api");
}

// No preset becomes an empty id, which matches no group and gets 12,000, as does an unlisted
// preset.
qint64 limiteDeResumoRecomendado(const std::optional<QString>& presetId) {
    const QString id = presetId.value_or(QString());
    if (id == u"openai" || id == u"anthropic" || id == u"lumora" || id == u"gemini") return 24'000;
    if (id == u"groq" || id == u"deepseek" || id == u"mistral" || id == u"xai" || id == u"openrouter")
        return 16'000;
    if (id == u"ollama" || id == u"lmstudio" || id == u"lumora-local") return 8'000;
    return 12'000;
}

} // namespace models

ProviderProfile ProviderProfile::fromJson(const Json& o) {
    if (!o.is_object()) throw json::ErroDeFormato("provider profile is not an object");
    const Json* id = json::campo(o, "id");
    // An empty text passes; only a missing or non-text id is refused.
    if (!id || !id->is_string()) throw json::ErroDeFormato("provider profile without a text \"id\"");
    ProviderProfile p;
    p.id = json::qs(*id);
    p.name = texto(o, "name");
    p.kind = models::kindFromString(texto(o, "kind"));
    p.baseUrl = texto(o, "base_url");
    p.model = texto(o, "model");
    p.models = listaOpcional(o, "models").value_or(QStringList());
    p.presetId = textoOpcional(o, "preset_id");
    p.docsUrl = textoOpcional(o, "docs_url");
    p.keyUrl = textoOpcional(o, "key_url");
    if (const Json* t = json::campo(o, "temperature")) {
        // Whole numbers are accepted too, so a stored 1 becomes 1.0.
        if (!t->is_number()) tipoErrado("temperature", "a number");
        p.temperature = t->get<double>();
    }
    p.systemPrompt = texto(o, "system_prompt");
    p.supportsVision = boolOpcional(o, "supports_vision").value_or(true);
    p.builtin = boolOpcional(o, "builtin").value_or(false);
    p.guestAccess = boolOpcional(o, "guest_access").value_or(false);
    p.zuSync = boolOpcional(o, "zu_sync").value_or(false);
    // Needs presetId already read. It is false without a preset, and only supplies defaults: a
    // stored false for "supports_web" still wins over it.
    const bool daCasa = p.presetId == QStringLiteral("lumora");
    p.supportsWeb = boolOpcional(o, "supports_web").value_or(daCasa);
    p.supportsImageGeneration = boolOpcional(o, "supports_image_generation").value_or(daCasa);
    if (const Json* mi = json::campo(o, "model_info")) {
        if (!mi->is_object()) tipoErrado("model_info", "an object");
        p.modelInfo = *mi;
    }
    p.autoResumo = boolOpcional(o, "auto_resumo");
    p.resumoLimite = json::inteiroTruncado(o, "resumo_limite");
    p.modelosVisiveis = listaOpcional(o, "modelos_visiveis");
    p.fallbackCoding = boolOpcional(o, "fallback_coding").value_or(daCasa);
    // "access" and "runtime_id" by their text form, so a number reads as its digits.
    if (const Json* a = json::campo(o, "access"))
        p.access = models::providerAccessFromString(json::formaDeTexto(*a));
    if (const Json* r = json::campo(o, "runtime_id")) p.runtimeId = json::formaDeTexto(*r);
    p.voltasFerramenta = json::inteiroTruncado(o, "voltas_ferramenta");
    p.minutosCicloFerramentas = json::inteiroTruncado(o, "minutos_ciclo_ferramentas");
    return p;
}

Json ProviderProfile::toJson() const {
    Json o = Json::object();
    o["id"] = json::js(id);
    o["name"] = json::js(name);
    // The qualifier finds the namespace even though the class has a field named models, because
    // lookup before :: ignores fields.
    o["kind"] = json::js(models::nomeDoKind(kind));
    o["base_url"] = json::js(baseUrl);
    o["model"] = json::js(model);
    o["models"] = listaJson(models);
    o["preset_id"] = textoOuNulo(presetId);
    o["docs_url"] = textoOuNulo(docsUrl);
    o["key_url"] = textoOuNulo(keyUrl);
    o["temperature"] = temperature ? Json(*temperature) : Json(nullptr);
    o["system_prompt"] = json::js(systemPrompt);
    o["supports_vision"] = supportsVision;
    o["builtin"] = builtin;
    o["guest_access"] = guestAccess;
    o["zu_sync"] = zuSync;
    o["supports_web"] = supportsWeb;
    o["supports_image_generation"] = supportsImageGeneration;
    // Anything but an object is written as {}, since fromJson refuses other types for this key.
    o["model_info"] = modelInfo.is_object() ? modelInfo : Json::object();
    o["auto_resumo"] = autoResumo ? Json(*autoResumo) : Json(nullptr);
    o["resumo_limite"] = resumoLimite ? Json(*resumoLimite) : Json(nullptr);
    o["modelos_visiveis"] = modelosVisiveis ? listaJson(*modelosVisiveis) : Json(nullptr);
    o["fallback_coding"] = fallbackCoding;
    o["access"] = json::js(models::nomeDoAccess(access));
    o["runtime_id"] = json::js(runtimeId);
    o["voltas_ferramenta"] = voltasFerramenta ? Json(*voltasFerramenta) : Json(nullptr);
    o["minutos_ciclo_ferramentas"] = minutosCicloFerramentas ? Json(*minutosCicloFerramentas) : Json(nullptr);
    return o;
}

// The round trip also normalizes: a modelInfo that is not an object comes back as an empty one. It
// relies on json::campo treating the nulls toJson writes as missing, because the typed helpers
// would throw on them.
ProviderProfile ProviderProfile::copy() const {
    return fromJson(json::ler(json::bytes(toJson())));
}

// Walks models, so the result keeps that order and drops chosen names no longer in it. With models
// a, b, c and visible c, a, x it gives a, c; with only x visible nothing matches, and the full
// list is returned rather than an empty one.
QStringList ProviderProfile::modelosParaMostrar() const {
    if (!modelosVisiveis || modelosVisiveis->isEmpty()) return models;
    QStringList escolhidos;
    for (const QString& m : models)
        if (modelosVisiveis->contains(m)) escolhidos << m;
    return escolhidos.isEmpty() ? models : escolhidos;
}

// Comparing sizes is enough because the shown list is either models itself or a subset of its
// entries. A choice that covers every model, or matches none, counts as no filter.
bool ProviderProfile::temFiltroDeModelos() const {
    return modelosParaMostrar().size() < models.size();
}

// Presence decides, not the value: a stored 0 is returned as 0 and does not fall back to the
// preset's recommendation.
qint64 ProviderProfile::limiteDeResumo() const {
    return resumoLimite ? *resumoLimite : models::limiteDeResumoRecomendado(presetId);
}
