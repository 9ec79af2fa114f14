#include "store_fixture.h"

#include "apoio/impressao.h"
#include "core/provedores/presets.h"

namespace {

TEST_F(StoreTeste, ProvidersRoundTripInOrderWithKeysInTheVault) {
    abrir();
    EXPECT_TRUE(store().loadProviders().isEmpty());

    ProviderProfile casa = presets::presetById(QStringLiteral("lumora"))->toProfile("casa");
    casa.builtin = true;
    casa.zuSync = true;
    ProviderProfile local = presets::presetById(QStringLiteral("ollama"))->toProfile("local");
    local.modelInfo = lerJson(R"({"llama3":{"context_window":8192}})");
    EXPECT_TRUE(aguardar(store().saveProviders({casa, local})));
    aguardar(store().writeKey("casa", "sk-segredo"));

    reabrir();
    const auto lidos = store().loadProviders();
    ASSERT_EQ(lidos.size(), 2);
    EXPECT_EQ(lidos[0].toJson(), casa.toJson());
    EXPECT_EQ(lidos[1].toJson(), local.toJson());
    EXPECT_EQ(aguardar(store().readKey("casa")), "sk-segredo");
    EXPECT_TRUE(cofre->itens.contains("apikey_casa"));
    // The key never goes into the preferences file.
    EXPECT_FALSE(json::texto(noDisco()).contains("sk-segredo"));
    // Stored as the JSON text of the list, as the preference has always held it.
    ASSERT_TRUE(noDisco()["providers"].is_string());
    EXPECT_EQ(json::ler(noDisco()["providers"].get<std::string>()),
              Json::array({casa.toJson(), local.toJson()}));
}

TEST_F(StoreTeste, UnreadableProvidersAreNotSilentlyDropped) {
    for (const char* texto : {"nao json", R"({"id":"a"})", R"([{"id":"a"},{"name":"sem id"}])"}) {
        semear(Json{{"providers", texto}});
        reabrir();
        EXPECT_THROW(store().loadProviders(), json::ErroDeFormato) << texto;
    }
    semear(Json{{"providers", "  "}});
    reabrir();
    EXPECT_TRUE(store().loadProviders().isEmpty());
}

} // namespace
