#include "llm/raciocinio_provedor.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace raciocinio_provedor;

namespace {

TEST(RaciocinioOpenAi, FieldsPerServerAndLevel) {
    struct Caso {
        QStringList niveis;
        const char* base;
        bool casa;
        const char* nivel;
        const char* campos;
    };
    const Caso casos[] = {
        {{}, "https://api.x.ai/v1", false, "auto", "{}"},
        {{}, "https://api.x.ai/v1", false, "", "{}"},
        {{}, "https://api.x.ai/v1", false, "xhigh", R"({"reasoning_effort":"high"})"},
        {{}, "https://api.x.ai/v1", false, "off", R"({"reasoning_effort":"minimal"})"},
        {{}, "https://api.x.ai/v1", false, "medium", R"({"reasoning_effort":"medium"})"},
        {{}, "https://OpenRouter.ai/api/v1", false, "minimal", R"({"reasoning":{"effort":"low"}})"},
        {{}, "https://openrouter.ai/api/v1", false, "max", R"({"reasoning":{"effort":"high"}})"},
        {{}, "https://casa/v1", true, "off", R"({"reasoning_effort":"off","enable_thinking":false})"},
        {{}, "https://casa/v1", true, "xhigh", R"({"reasoning_effort":"xhigh"})"},
        {{"low", "xhigh"}, "https://openrouter.ai/api/v1", false, "xhigh", R"({"reasoning_effort":"xhigh"})"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(json::texto(raciocinioOpenAi(c.niveis, QString::fromUtf8(c.base), c.casa,
                                               QString::fromUtf8(c.nivel))),
                  QString::fromUtf8(c.campos))
            << c.base << " " << c.nivel;
}

TEST(FamiliaClaude, FromTheModelId) {
    const std::pair<const char*, FamiliaClaude> casos[] = {
        {"claude-sonnet-4-5", FamiliaClaude::orcamento},
        {"claude-opus-4-6", FamiliaClaude::adaptativo46},
        {"claude-opus-4-7", FamiliaClaude::adaptativo},
        {"claude-opus-5", FamiliaClaude::adaptativo},
        {"claude-3-5-sonnet-20241022", FamiliaClaude::orcamento}, // the date read as major
        {"claude-sonnet-20240229", FamiliaClaude::orcamento},     // the date read as major
        {"claude-haiku-4-5", FamiliaClaude::orcamento},
        {"claude-opus-4-20250514", FamiliaClaude::orcamento},
        {"claude-fable-1", FamiliaClaude::adaptativo},
        {"Claude-Sonnet-3-7", FamiliaClaude::orcamento},
        {"gpt-4o", FamiliaClaude::adaptativo},
    };
    for (const auto& [id, familia] : casos)
        EXPECT_EQ(familiaClaude(QString::fromLatin1(id)), familia) << id;
}

TEST(RaciocinioAnthropic, PlansPerFamilyAndLevel) {
    struct Caso {
        const char* modelo;
        const char* nivel;
        bool temperatura;
        const char* extras;
        qint64 maxTokens;
    };
    const Caso casos[] = {
        {"claude-sonnet-4-5", "high", false, R"({"thinking":{"type":"enabled","budget_tokens":12288}})",
         20480},
        {"claude-sonnet-4-5", "off", true, "{}", 8192},
        {"claude-sonnet-4-5", "max", false, R"({"thinking":{"type":"enabled","budget_tokens":32768}})",
         40960},
        {"claude-sonnet-4-5", "auto", true, "{}", 8192},
        {"claude-opus-4-6", "xhigh", false,
         R"({"thinking":{"type":"adaptive"},"output_config":{"effort":"high"}})", 64000},
        {"claude-opus-4-6", "off", true, R"({"output_config":{"effort":"low"}})", 16384},
        {"claude-opus-4-7", "off", false, R"({"output_config":{"effort":"low"}})", 16384},
        {"claude-opus-4-7", "xhigh", false,
         R"({"thinking":{"type":"adaptive","display":"summarized"},"output_config":{"effort":"xhigh"}})",
         64000},
        {"claude-opus-5-1", "off", false,
         R"({"thinking":{"type":"adaptive","display":"summarized"},"output_config":{"effort":"low"}})",
         16384},
        {"claude-opus-4-7", "medium", false,
         R"({"thinking":{"type":"adaptive","display":"summarized"},"output_config":{"effort":"medium"}})",
         24576},
        {"claude-opus-4-7", "", false, "{}", 16384},
        {"claude-opus-4-6", "auto", true, "{}", 16384},
    };
    for (const auto& c : casos) {
        const auto p = raciocinioAnthropic(QString::fromLatin1(c.modelo), QString::fromLatin1(c.nivel));
        EXPECT_EQ(p.temperaturaPermitida, c.temperatura) << c.modelo << " " << c.nivel;
        EXPECT_EQ(json::texto(p.extras), QString::fromLatin1(c.extras)) << c.modelo << " " << c.nivel;
        EXPECT_EQ(p.maxTokens, c.maxTokens) << c.modelo << " " << c.nivel;
    }
}

TEST(RaciocinioGemini, ThinkingConfig) {
    const std::tuple<const char*, const char*, const char*> casos[] = {
        {"gemini-2.5-pro", "off", R"({"thinkingBudget":128,"includeThoughts":false})"},
        {"gemini-2.5-flash", "off", R"({"thinkingBudget":0,"includeThoughts":false})"},
        {"gemini-2.5-flash", "minimal", R"({"thinkingBudget":512,"includeThoughts":true})"},
        {"gemini-2.5-flash", "max", R"({"thinkingBudget":-1,"includeThoughts":true})"},
        {"gemini-3-pro-preview", "medium", R"({"thinkingLevel":"high","includeThoughts":true})"},
        {"gemini-3-flash", "off", R"({"thinkingLevel":"low","includeThoughts":false})"},
    };
    for (const auto& [m, n, r] : casos)
        EXPECT_EQ(json::texto(*raciocinioGemini(QString::fromLatin1(m), QString::fromLatin1(n))),
                  QString::fromLatin1(r))
            << m << " " << n;
    EXPECT_FALSE(raciocinioGemini("gemini-2.5-pro", "auto"));
}

TEST(RaciocinioRuntime, LevelsAndCommandLineValues) {
    EXPECT_FALSE(niveisDoRuntimeOficial("codex", "gpt-5"));
    EXPECT_EQ(*niveisDoRuntimeOficial("claude", "opus"),
              (QStringList{"low", "medium", "high", "xhigh", "max"}));
    EXPECT_EQ(*niveisDoRuntimeOficial("claude", "haiku"), QStringList{"auto"});
    EXPECT_EQ(*niveisDoRuntimeOficial("claude", "claude-haiku-4-5"), QStringList{"auto"});
    EXPECT_EQ(*niveisDoRuntimeOficial("gemini", "pro"), QStringList{"auto"});
    EXPECT_EQ(
        niveisDoCodex(lerJson(R"([{"reasoningEffort":"High"},"high",{"effort":" low "},{"x":1},"",7])")),
        (QStringList{"high", "low", "7"}));
    EXPECT_TRUE(niveisDoCodex(lerJson(R"({"a":1})")).isEmpty());
    const std::tuple<const char*, const char*, const char*> cli[] = {
        {"off", "low", "minimal"},      {"minimal", "low", "minimal"}, {"low", "low", "low"},
        {"medium", "medium", "medium"}, {"high", "high", "high"},      {"xhigh", "xhigh", "xhigh"},
        {"max", "max", "xhigh"},
    };
    for (const auto& [n, claude, codex] : cli) {
        EXPECT_EQ(esforcoClaudeCli(QString::fromLatin1(n)), QString::fromLatin1(claude)) << n;
        EXPECT_EQ(esforcoCodex(QString::fromLatin1(n)), QString::fromLatin1(codex)) << n;
    }
    EXPECT_FALSE(esforcoClaudeCli("auto"));
    EXPECT_FALSE(esforcoCodex(""));
}

} // namespace
