/*
 * Builds the fixed list of provider presets once, looks them up by id and turns one into a new
 * editable profile. Two helpers fill the presets: one for official accounts reached through a
 * local runtime, one for services reached at an API address. Names and descriptions stay in their
 * source language in the list and a name is translated only when a profile is made. The house
 * domain and API root are read separately through functions that prefer a test override, and such
 * an override does not change the presets.
 */
#include "core/registros/presets.h"

#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"

namespace {

// Holds the override that definirDominioDaCasaParaTeste writes and dominioDaCasa reads; empty
// means none is set. A static inside a function is built on first use, so callers running during
// start-up find it ready.
QString& dominioDeTeste() {
    static QString d;
    return d;
}

QString& baseDeTeste() {
    static QString b;
    return b;
}

Preset conta(const char* id, const char* nome, ProviderKind kind, const char* runtime, const char* modelo,
             QStringList modelos, const char* descricao) {
    return Preset{QString::fromUtf8(id),
                  QString::fromUtf8(nome),
                  kind,
                  u"runtime://" + QString::fromUtf8(runtime),
                  QString::fromUtf8(modelo),
                  std::nullopt,
                  QString::fromUtf8(descricao),
                  false,
                  ProviderAccess::contaOficial,
                  QString::fromUtf8(runtime),
                  std::move(modelos)};
}

// Makes a preset for an HTTP API. The runtime id and the model list stay empty, so a profile made
// from it starts with just the default model. Pass std::nullopt as chave when there is no page to
// get a key from. The values are positional here too.
Preset api(const char* id, const char* nome, ProviderKind kind, const char* base, const char* modelo,
           std::optional<QString> chave, const char* descricao = "") {
    return Preset{QString::fromUtf8(id),
                  QString::fromUtf8(nome),
                  kind,
                  QString::fromUtf8(base),
                  QString::fromUtf8(modelo),
                  std::move(chave),
                  QString::fromUtf8(descricao),
                  false,
                  ProviderAccess::api,
                  QString(),
                  QStringList()};
}

// The order of the insertions is the order of the list. Ids must be unique, because presetById
// stops at the first match, and must stay stable, because profiles keep them in presetId.
// TEXTO_TRADUZIVEL goes around texts meant for translation; plain brand names go without it.
QList<Preset> montar() {
    using K = ProviderKind;
    QList<Preset> l;
    l << conta("conta-codex", TEXTO_TRADUZIVEL("OpenAI Codex (minha conta)"), K::openai, "codex", "auto", {"auto"},
               TEXTO_TRADUZIVEL("Usa a assinatura conectada no cliente oficial Codex."));
    // As in the other account presets, the default model is also one of the listed models; keep
    // both in step when changing either.
    l << conta("conta-claude", TEXTO_TRADUZIVEL("Claude (minha conta)"), K::anthropic, "claude", "sonnet",
               {"sonnet", "opus", "fable", "haiku"},
               TEXTO_TRADUZIVEL("Usa a assinatura conectada no cliente oficial Claude Code."));
    l << conta("conta-gemini", TEXTO_TRADUZIVEL("Google Gemini (minha conta)"), K::gemini, "gemini", "auto",
               {"auto", "pro", "flash", "flash-lite"},
               TEXTO_TRADUZIVEL("Usa a conta Google conectada no Gemini CLI oficial."));
    l << conta("conta-copilot", TEXTO_TRADUZIVEL("GitHub Copilot (minha conta)"), K::openai, "copilot", "auto",
               {"auto", "claude-sonnet-5.5", "claude-fable-5.1", "claude-opus-5.5", "claude-haiku-5.5",
                "gpt-6.1-sol", "gpt-6-astra", "gpt-6-sol", "gpt-6-luna", "gemini-4-argon", "gemini-3.8-flash",
                "mai-code-1.1-flash", "grok-4.7", "kimi-k3"},
               TEXTO_TRADUZIVEL("Usa a assinatura da conta autenticada no GitHub Copilot CLI."));
    l << conta("conta-qwen", TEXTO_TRADUZIVEL("Qwen Alibaba (minha conta)"), K::openai, "qwen", "auto", {"auto"},
        TEXTO_TRADUZIVEL("Usa o Coding Plan ou a chave da Alibaba configurados no Qwen Code oficial."));
    // This entry and the next share their kind with several others, so it is the runtime id that
    // sets them apart.
    l << conta("conta-zai", TEXTO_TRADUZIVEL("Z.ai (minha conta)"), K::openai, "qwen-zai", "auto", {"auto"},
        TEXTO_TRADUZIVEL("Usa a conta Z.ai configurada como provedor oficial de terceiros no Qwen Code."));
    l << conta("conta-deepseek", TEXTO_TRADUZIVEL("DeepSeek (minha conta)"), K::openai, "qwen-deepseek", "auto", {"auto"},
               TEXTO_TRADUZIVEL(
                   "Usa a conta DeepSeek configurada como provedor oficial de terceiros no Qwen Code."));
    l << conta("conta-muse", TEXTO_TRADUZIVEL("Muse Code (minha conta)"), K::openai, "muse", "auto", {"auto"},
               TEXTO_TRADUZIVEL("Usa a conta Meta conectada no cliente oficial Muse Code."));

    // api takes narrow text and leaves daCasa false, so the base, a char16_t constant, and the
    // flag are set on the copy before it joins the list.
    Preset casa = api("lumora", "Lumora (Talvex)", K::openai, "", "Lumora",
                      QStringLiteral("https://lumora.talvex.app/conta"),
                      TEXTO_TRADUZIVEL("Provedor sugerido. Crie a conta e use sua chave pessoal."));
    casa.baseUrl = QString::fromUtf16(presets::kBaseUrlDaCasa);
    casa.daCasa = true;
    l << casa;
    l << api("openai", "OpenAI", K::openai, "https://api.openai.com/v1", "gpt-4o-mini",
             QStringLiteral("https://platform.openai.com/api-keys"));
    l << api("anthropic", "Anthropic (Claude)", K::anthropic, "https://api.anthropic.com/v1",
             "claude-sonnet-4-5", QStringLiteral("https://console.anthropic.com/settings/keys"));
    l << api("zai", "Z.ai (GLM)", K::openai, "https://api.z.ai/api/paas/v4", "glm-4.6",
             QStringLiteral("https://z.ai/manage-apikey/apikey-list"),
             TEXTO_TRADUZIVEL("Compatível com OpenAI."));
    l << api(
        "muse", "Muse Code (Meta)", K::openai, "https://api.llama.com/v1", "muse-code",
        QStringLiteral("https://llama.developer.meta.com/api-keys"),
        TEXTO_TRADUZIVEL("Use sua própria chave da API de modelos da Meta; o uso é cobrado na sua conta."));
    l << api("gemini", "Google Gemini", K::gemini, "https://generativelanguage.googleapis.com/v1beta",
             "gemini-2.0-flash", QStringLiteral("https://aistudio.google.com/app/apikey"));
    l << api("deepseek", "DeepSeek", K::openai, "https://api.deepseek.com/v1", "deepseek-chat",
             QStringLiteral("https://platform.deepseek.com/api_keys"));
    l << api("groq", "Groq", K::openai, "https://api.groq.com/openai/v1", "llama-3.3-70b-versatile",
             QStringLiteral("https://console.groq.com/keys"));
    l << api("openrouter", "OpenRouter", K::openai, "https://openrouter.ai/api/v1", "openrouter/auto",
             QStringLiteral("https://openrouter.ai/keys"));
    l << api("xai", "xAI (Grok)", K::openai, "https://api.x.ai/v1", "grok-2-latest",
             QStringLiteral("https://console.x.ai"));
    l << api("mistral", "Mistral", K::openai, "https://api.mistral.ai/v1", "mistral-large-latest",
             QStringLiteral("https://console.mistral.ai/api-keys"));
    // This and the next two point at loopback servers: no key page, and an empty default model
    // because the models depend on what is installed there.
    l << api("ollama", "Ollama", K::openai, "http://127.0.0.1:11434/v1", "", std::nullopt,
             TEXTO_TRADUZIVEL("Modelos do Ollama rodando neste computador."));
    l << api("lmstudio", "LM Studio", K::openai, "http://127.0.0.1:1234/v1", "", std::nullopt,
             TEXTO_TRADUZIVEL("Servidor local compatível com OpenAI do LM Studio."));
    l << api("llamacpp", "llama.cpp", K::openai, "http://127.0.0.1:8080/v1", "", std::nullopt,
             TEXTO_TRADUZIVEL("Servidor local do llama.cpp em modo OpenAI."));
    // Base and model are both empty, to be filled in on the profile.
    l << api("custom", TEXTO_TRADUZIVEL("Personalizado (compatível com OpenAI)"), K::openai, "", "",
             std::nullopt, TEXTO_TRADUZIVEL("Qualquer endpoint /v1/chat/completions."));
    return l;
}

} // namespace

// Copies the preset's values into a profile, after which the two are independent. Fields not set
// here keep the defaults of ProviderProfile, for example supportsVision true and no temperature.
ProviderProfile Preset::toProfile(const QString& novoId) const {
    ProviderProfile p;
    p.id = novoId;
    // A new profile is named in the person's language; after that the name is theirs.
    p.name = idioma::t(name);
    p.kind = kind;
    p.baseUrl = baseUrl;
    p.model = defaultModel;
    p.models = models;
    // Here id is the preset's own, not the new profile's; it is the profile's link back to its
    // preset.
    p.presetId = id;
    p.keyUrl = keyUrl;
    p.access = access;
    p.runtimeId = runtimeId;
    // Decided by the id: for other presets these three abilities start switched off.
    const bool daCasa = id == u"lumora";
    p.supportsWeb = daCasa;
    p.supportsImageGeneration = daCasa;
    p.fallbackCoding = daCasa;
    return p;
}

namespace presets {

// The override is looked up at each call, so a change takes effect at the next call; keep no copy
// of the result across one.
QString dominioDaCasa() {
    const QString& t = dominioDeTeste();
    return t.isEmpty() ? QString::fromUtf16(kDominioDaCasaPadrao) : t;
}

// Built from the current domain, so an override moves both hosts: "exemplo.test" gives
// "mcp.exemplo.test" and "exemplo.test".
QStringList hostsDoMcpDaCasa() {
    const QString dominio = dominioDaCasa();
    return {QStringLiteral("mcp.") + dominio, dominio};
}

void definirDominioDaCasaParaTeste(const QString& dominio) {
    dominioDeTeste() = dominio;
}

// Works like dominioDaCasa but has its own override: setting one leaves the other at its default,
// so a test that needs both must set both.
QString baseUrlDaCasa() {
    const QString& t = baseDeTeste();
    return t.isEmpty() ? QString::fromUtf16(kBaseUrlDaCasa) : t;
}

void definirBaseUrlDaCasaParaTeste(const QString& base) {
    baseDeTeste() = base;
}

// Built at the first call and never changed, so references and pointers into it stay valid until
// the program ends.
const QList<Preset>& todos() {
    static const QList<Preset> lista = montar();
    return lista;
}

// The match is exact and case-sensitive. The pointer leads into the shared list: callers must
// check it for null and must not delete it.
const Preset* presetById(const std::optional<QString>& id) {
    if (!id) return nullptr;
    for (const Preset& p : todos())
        if (p.id == *id) return &p;
    return nullptr;
}

} // namespace presets
