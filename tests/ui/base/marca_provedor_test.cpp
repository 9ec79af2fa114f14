/*
 * Checks which brand is chosen for a model name and an optional provider profile, and how the
 * badge widget shows that brand. The first test runs a table of model and profile pairs through
 * marcaProvedorDaResposta and compares brand names. The second builds badges directly, reads their
 * geometry, names, pixels and theme colours, then saves a strip of badges per theme. The theme set
 * by tema::aplicar outlives the widgets, so that test puts the light one back at its end.
 */
#include "ui/base/marca_provedor.h"

#include "apoio/captura.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// An empty preset leaves presetId as the default constructor made it, while an empty runtime is
// still assigned as an empty string. The first character of preset is read to decide, so the
// pointer must not be null.
ProviderProfile perfil(const char* id, const char* nome, const char* preset, const char* runtime = "",
                       bool builtin = false) {
    ProviderProfile p;
    p.id = QString::fromUtf8(id);
    p.name = QString::fromUtf8(nome);
    if (*preset) p.presetId = QString::fromUtf8(preset);
    p.runtimeId = QString::fromUtf8(runtime);
    p.builtin = builtin;
    return p;
}

} // namespace

TEST(MarcaProvedor, TheProfileDecidesBeforeTheModel) {
    // Several rows set the profile against a model that points elsewhere: runtime codex with
    // claude-sonnet must give openai. With the openrouter preset a recognised model wins instead:
    // deepseek/deepseek-chat gives deepseek, and auto falls back to openrouter. The same llama3.1
    // gives ollama under the ollama preset and meta without a profile.
    const struct {
        const char* caso;
        const char* modelo;
        std::optional<ProviderProfile> perfil;
        MarcaProvedor marca;
    } casos[] = {
        {"runtime codex, qualquer modelo", "claude-sonnet", perfil("p1", "Conta", "conta-codex", "codex"),
         MarcaProvedor::openai},
        {"runtime claude", "gpt-4o", perfil("p2", "Minha conta", "conta-claude", "claude"),
         MarcaProvedor::anthropic},
        {"copilot vem antes de tudo", "gpt-4o", perfil("p3", "x", "conta-copilot", "copilot"),
         MarcaProvedor::copilot},
        {"casa com modelo claude", "claude-sonnet", perfil("p4", "Lumora", "lumora"), MarcaProvedor::lumora},
        {"perfil embutido", "gpt-4o", perfil("p5", "Qualquer", "custom", "", true), MarcaProvedor::lumora},
        {"nome com Google ganha do modelo", "gpt-4o", perfil("p6", "Meu Google", "custom"),
         MarcaProvedor::gemini},
        {"openrouter servindo deepseek", "deepseek/deepseek-chat", perfil("p7", "OpenRouter", "openrouter"),
         MarcaProvedor::deepseek},
        {"openrouter servindo modelo desconhecido", "auto", perfil("p8", "Roteador", "openrouter"),
         MarcaProvedor::openrouter},
        {"ollama local com llama", "llama3.1", perfil("p9", "Meu servidor", "ollama"), MarcaProvedor::ollama},
        {"sem perfil: mixtral", "mixtral-8x7b", std::nullopt, MarcaProvedor::mistral},
        {"sem perfil: llama", "llama3.1", std::nullopt, MarcaProvedor::meta},
        {"sem perfil: codellama é meta", "codellama", std::nullopt, MarcaProvedor::meta},
        {"sem perfil: phi", "phi-3", std::nullopt, MarcaProvedor::generico},
        {"sem perfil: gpt", "GPT-4o-mini", std::nullopt, MarcaProvedor::openai},
        {"sem perfil: qwen", "qwen2.5-coder", std::nullopt, MarcaProvedor::qwen},
        {"sem perfil, sem modelo", "", std::nullopt, MarcaProvedor::generico},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(marca_provedor::nomeDaMarca(
                      marca_provedor::marcaProvedorDaResposta(QString::fromUtf8(c.modelo), c.perfil)),
                  marca_provedor::nomeDaMarca(c.marca));
    }
}

TEST(MarcaProvedor, TheBadgeIsARoundedSquareWithItsMarkInTheBrandColour) {
    tema::aplicar(tema::Modo::claro, 1.0);
    MarcaDoProvedor pequena(QStringLiteral("mixtral-8x7b"), std::nullopt, 18);
    // Both lengths scale with the side: 18 * 0.32 = 5.76 for the corner radius and 18 * 0.62 =
    // 11.16 for the mark.
    EXPECT_DOUBLE_EQ(pequena.raio(), 5.76);
    EXPECT_DOUBLE_EQ(pequena.ladoDaMarca(), 11.16);
    EXPECT_EQ(pequena.size(), QSize(18, 18));
    EXPECT_EQ(pequena.objectName(), u"marca-provedor-mistral");
    EXPECT_EQ(pequena.accessibleName(), u"mistral");

    // The mark is drawn in the brand's colour.
    MarcaDoProvedor grande(QStringLiteral("mistral-large"), std::nullopt, 64);
    const QImage img = grande.grab().toImage();
    // One opaque pixel within 7 of FA520F in red, green and blue is enough, so blended edge pixels
    // do not matter. The flag ends both loops at the first hit.
    bool achouCor = false;
    for (int y = 0; y < img.height() && !achouCor; ++y)
        for (int x = 0; x < img.width() && !achouCor; ++x) {
            const QColor c = img.pixelColor(x, y);
            achouCor = c.alpha() == 255 && qAbs(c.red() - 0xFA) < 8 && qAbs(c.green() - 0x52) < 8 &&
                       qAbs(c.blue() - 0x0F) < 8;
        }
    EXPECT_TRUE(achouCor);

    // Colours that follow the theme.
    EXPECT_EQ(marca_provedor::corDaMarca(MarcaProvedor::anthropic, false), QColor(0xD97757));
    EXPECT_EQ(marca_provedor::corDaMarca(MarcaProvedor::anthropic, true), QColor(0xE89573));
    EXPECT_EQ(marca_provedor::corDaMarca(MarcaProvedor::meta, true), QColor(0x72A7FF));
    EXPECT_EQ(marca_provedor::corDaMarca(MarcaProvedor::qwen, true), QColor(0x6950EF));

    // Every brand, light and dark, to look at.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget faixa;
        faixa.setAutoFillBackground(true);
        // The layout and the badges become children of faixa, so they are destroyed with it at the
        // end of each round.
        auto* linha = new QHBoxLayout(&faixa);
        const char* modelos[] = {"",     "gpt-4o", "claude",  "gemini",   "copilot",    "llama",
                                 "qwen", "ollama", "mistral", "deepseek", "openrouter", "phi"};
        ProviderProfile casa = perfil("c", "Lumora", "lumora");
        linha->addWidget(new MarcaDoProvedor(QString(), casa, 38));
        // Starts at 1 because the Lumora badge already took the first place. Twelve badges of 38
        // px need 456 of the 620 px.
        for (int i = 1; i < 12; ++i)
            linha->addWidget(new MarcaDoProvedor(QString::fromUtf8(modelos[i]), std::nullopt, 38));
        faixa.resize(620, 60);
        apoio::salvarCaptura(&faixa, escuro ? u"marcas_escuro"_qs : u"marcas_claro"_qs);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}
