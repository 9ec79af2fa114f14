#include "core/provedores/atualizacao_provedores.h"
#include "core/registros/models_provedor.h"
#include "core/registros/presets.h"
#include "core/texto/idioma.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

namespace {

QStringList chavesDe(const Json& o) {
    QStringList r;
    for (auto it = o.begin(); it != o.end(); ++it)
        r << QString::fromStdString(it.key());
    return r;
}

TEST(ProviderProfile, OnlyIdReadsDefaultsAndWritesAllKeysInOrder) {
    const ProviderProfile p = ProviderProfile::fromJson(lerJson(R"({"id":"p1"})"));
    EXPECT_EQ(p.kind, ProviderKind::openai);
    EXPECT_EQ(p.access, ProviderAccess::api);
    EXPECT_TRUE(p.name.isEmpty() && p.baseUrl.isEmpty() && p.model.isEmpty() && p.models.isEmpty());
    EXPECT_TRUE(p.supportsVision);
    EXPECT_FALSE(p.supportsWeb || p.supportsImageGeneration || p.fallbackCoding);
    const Json j = p.toJson();
    EXPECT_EQ(chavesDe(j), (QStringList{"id",
                                        "name",
                                        "kind",
                                        "base_url",
                                        "model",
                                        "models",
                                        "preset_id",
                                        "docs_url",
                                        "key_url",
                                        "temperature",
                                        "system_prompt",
                                        "supports_vision",
                                        "builtin",
                                        "guest_access",
                                        "zu_sync",
                                        "supports_web",
                                        "supports_image_generation",
                                        "model_info",
                                        "auto_resumo",
                                        "resumo_limite",
                                        "modelos_visiveis",
                                        "fallback_coding",
                                        "access",
                                        "runtime_id",
                                        "voltas_ferramenta",
                                        "minutos_ciclo_ferramentas"}));
    EXPECT_EQ(
        json::texto(j),
        R"({"id":"p1","name":"","kind":"openai","base_url":"","model":"","models":[],"preset_id":null,)"
        R"("docs_url":null,"key_url":null,"temperature":null,"system_prompt":"","supports_vision":true,)"
        R"("builtin":false,"guest_access":false,"zu_sync":false,"supports_web":false,)"
        R"("supports_image_generation":false,"model_info":{},"auto_resumo":null,"resumo_limite":null,)"
        R"("modelos_visiveis":null,"fallback_coding":false,"access":"api","runtime_id":"",)"
        R"("voltas_ferramenta":null,"minutos_ciclo_ferramentas":null})");
}

TEST(ProviderProfile, HousePresetDefaultsTheThreeFlagsOn) {
    const auto p = ProviderProfile::fromJson(lerJson(R"({"id":"c","preset_id":"lumora"})"));
    EXPECT_TRUE(p.supportsWeb);
    EXPECT_TRUE(p.supportsImageGeneration);
    EXPECT_TRUE(p.fallbackCoding);
    const auto explicito = ProviderProfile::fromJson(
        lerJson(R"({"id":"c","preset_id":"lumora","supports_web":false,"fallback_coding":null})"));
    EXPECT_FALSE(explicito.supportsWeb);
    EXPECT_TRUE(explicito.fallbackCoding); // null reads as missing
}

TEST(ProviderProfile, ReadsLooseValuesByTheirRules) {
    const auto p = ProviderProfile::fromJson(lerJson(
        R"({"id":"x","kind":"mistral","access":"outro","models":[1,"b",2.5],"runtime_id":7,)"
        R"("temperature":1,"resumo_limite":9000.9,"voltas_ferramenta":25,"modelos_visiveis":["b"]})"));
    EXPECT_EQ(p.kind, ProviderKind::openai);
    EXPECT_EQ(p.access, ProviderAccess::api);
    EXPECT_EQ(p.models, (QStringList{"1", "b", "2.5"}));
    EXPECT_EQ(p.runtimeId, "7");
    EXPECT_EQ(p.temperature, 1.0);
    EXPECT_EQ(p.resumoLimite, 9000);
    EXPECT_EQ(p.voltasFerramenta, 25);
    const auto oficial =
        ProviderProfile::fromJson(lerJson(R"({"id":"o","kind":"anthropic","access":"contaOficial"})"));
    EXPECT_EQ(oficial.kind, ProviderKind::anthropic);
    EXPECT_TRUE(oficial.usaContaOficial());
    // What is read is written back unchanged.
    EXPECT_EQ(ProviderProfile::fromJson(p.toJson()).toJson(), p.toJson());
}

TEST(ProviderProfile, WrongTypesCannotBeRead) {
    const char* casos[] = {
        R"({})",
        R"({"id":5})",
        R"({"id":"a","builtin":"true"})",
        R"({"id":"a","models":"gpt"})",
        R"({"id":"a","model_info":[]})",
        R"({"id":"a","temperature":"0.2"})",
        R"({"id":"a","resumo_limite":"10"})",
        R"({"id":"a","name":3})",
    };
    for (const char* c : casos)
        EXPECT_THROW(ProviderProfile::fromJson(lerJson(c)), json::ErroDeFormato) << c;
}

TEST(ProviderProfile, VisibleModelsFilter) {
    ProviderProfile p = ProviderProfile::fromJson(lerJson(R"({"id":"a","models":["a","b","c"]})"));
    EXPECT_EQ(p.modelosParaMostrar(), (QStringList{"a", "b", "c"}));
    EXPECT_FALSE(p.temFiltroDeModelos());
    p.modelosVisiveis = QStringList{"c", "a"};
    EXPECT_EQ(p.modelosParaMostrar(), (QStringList{"a", "c"}));
    EXPECT_TRUE(p.temFiltroDeModelos());
    p.modelosVisiveis = QStringList{"gone"};
    EXPECT_EQ(p.modelosParaMostrar(), (QStringList{"a", "b", "c"}));
    EXPECT_FALSE(p.temFiltroDeModelos());
}

TEST(ProviderProfile, SummaryThresholdFromSettingOrPreset) {
    const std::pair<const char*, qint64> casos[] = {
        {R"({"id":"a","preset_id":"custom"})", 12'000},
        {R"({"id":"a","preset_id":"ollama"})", 8'000},
        {R"({"id":"a","preset_id":"lumora-local"})", 8'000},
        {R"({"id":"a","preset_id":"groq"})", 16'000},
        {R"({"id":"a","preset_id":"anthropic"})", 24'000},
        {R"({"id":"a"})", 12'000},
        {R"({"id":"a","preset_id":"ollama","resumo_limite":5000})", 5'000},
    };
    for (const auto& [j, limite] : casos)
        EXPECT_EQ(ProviderProfile::fromJson(lerJson(j)).limiteDeResumo(), limite) << j;
}

TEST(ProviderProfile, CopyIsIndependent) {
    ProviderProfile a =
        ProviderProfile::fromJson(lerJson(R"({"id":"a","models":["x"],"model_info":{"x":{"k":1}}})"));
    ProviderProfile b = a.copy();
    b.models << "y";
    b.modelInfo["x"]["k"] = 2;
    EXPECT_EQ(a.models, QStringList{"x"});
    EXPECT_EQ(a.modelInfo["x"]["k"], 1);
    EXPECT_EQ(b.toJson()["models"].size(), 2u);
}

TEST(Presets, TableOrderAndProfilesMadeFromThem) {
    QStringList ids;
    for (const Preset& p : presets::todos())
        ids << p.id;
    EXPECT_EQ(ids, (QStringList{"conta-codex", "conta-claude", "conta-gemini",   "conta-copilot",
                                "conta-qwen",  "conta-zai",    "conta-deepseek", "conta-muse",
                                "lumora",      "openai",       "anthropic",      "zai",
                                "muse",        "gemini",       "deepseek",       "groq",
                                "openrouter",  "xai",          "mistral",        "ollama",
                                "lmstudio",    "llamacpp",     "custom"}));
    int comChave = 0, daCasa = 0;
    for (const Preset& p : presets::todos()) {
        comChave += p.keyUrl.has_value();
        daCasa += p.daCasa;
        EXPECT_EQ(p.access == ProviderAccess::contaOficial, p.baseUrl == u"runtime://" + p.runtimeId)
            << p.id.toStdString();
    }
    EXPECT_EQ(comChave, 11);
    EXPECT_EQ(daCasa, 1);

    const ProviderProfile casa = presets::presetById(QStringLiteral("lumora"))->toProfile("novo");
    EXPECT_EQ(casa.id, "novo");
    EXPECT_EQ(casa.presetId, "lumora");
    EXPECT_EQ(casa.model, "Lumora");
    EXPECT_TRUE(casa.baseUrl.startsWith("https://") && casa.baseUrl.endsWith("/v1"));
    EXPECT_TRUE(casa.supportsWeb && casa.supportsImageGeneration && casa.fallbackCoding);
    const ProviderProfile claude = presets::presetById(QStringLiteral("conta-claude"))->toProfile("c");
    EXPECT_EQ(claude.kind, ProviderKind::anthropic);
    EXPECT_EQ(claude.access, ProviderAccess::contaOficial);
    EXPECT_EQ(claude.runtimeId, "claude");
    EXPECT_EQ(claude.models, (QStringList{"sonnet", "opus", "fable", "haiku"}));
    EXPECT_FALSE(claude.supportsWeb || claude.keyUrl);
    EXPECT_EQ(presets::presetById(QStringLiteral("ollama"))->baseUrl, "http://127.0.0.1:11434/v1");
    EXPECT_EQ(presets::presetById(std::nullopt), nullptr);
    EXPECT_EQ(presets::presetById(QStringLiteral("Lumora")), nullptr);
}

// A profile made from a preset is named in the language the person chose; the preset keeps
// its Portuguese key, and a name the program does not translate (a brand) stays as it is.
TEST(Presets, ANewProfileIsNamedInThePersonsLanguage) {
    const struct {
        const char* preset;
        const char* idioma;
        const char* nome;
    } casos[] = {
        {"custom", "pt", "Personalizado (compatível com OpenAI)"},
        {"custom", "en", "Custom (OpenAI-compatible)"},
        {"custom", "es", "Personalizado (compatible con OpenAI)"},
        {"conta-claude", "en", "Claude (my account)"},
        {"conta-muse", "ja", "Muse Code（自分のアカウント）"},
        {"openai", "en", "OpenAI"},
    };
    for (const auto& c : casos) {
        Idioma::aplicar(QString::fromUtf8(c.idioma));
        const Preset* preset = presets::presetById(QString::fromUtf8(c.preset));
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(preset->toProfile("n").name, QString::fromUtf8(c.nome)) << c.preset << " " << c.idioma;
    }
    Idioma::aplicar(QStringLiteral("pt"));
    EXPECT_EQ(presets::presetById(QStringLiteral("custom"))->name, "Personalizado (compatível com OpenAI)");
}

TEST(AtualizacaoProvedores, NewModelsFoldIntoTheFilterOnly) {
    EXPECT_EQ(atualizacao_provedores::modelosNovos({"a", "b"}, {"a", "b", "auto", "x"}), QStringList{"x"});
    ProviderProfile comFiltro = ProviderProfile::fromJson(lerJson(R"({"id":"a","models":["a","b"]})"));
    comFiltro.modelosVisiveis = QStringList{"a"};
    atualizacao_provedores::incorporarModelosNovos(comFiltro, {"x", "a"});
    EXPECT_EQ(*comFiltro.modelosVisiveis, (QStringList{"a", "x"}));
    ProviderProfile semFiltro = ProviderProfile::fromJson(lerJson(R"({"id":"a","models":["a","b"]})"));
    atualizacao_provedores::incorporarModelosNovos(semFiltro, {"x"});
    EXPECT_FALSE(semFiltro.modelosVisiveis);
    const std::pair<const char*, const char*> nomes[] = {
        {"codex", "Codex"},         {"claude", "Claude Code"}, {"gemini", "Gemini CLI"},
        {"copilot", "Copilot CLI"}, {"qwen-zai", "Qwen Code"}, {"muse", "Muse Code"},
        {"outro", "outro"}};
    for (const auto& [id, nome] : nomes)
        EXPECT_EQ(atualizacao_provedores::nomeDoClienteOficial(QString::fromLatin1(id)),
                  QString::fromUtf8(nome));
}

} // namespace
