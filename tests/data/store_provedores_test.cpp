#include "store_fixture.h"

#include "apoio/impressao.h"
#include "core/registros/presets.h"

using namespace Qt::StringLiterals;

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

// Addresses as a person types them into the provider form, with the credentials that must
// stay out of the preferences file.
struct UrlComCredencial {
    const char* nome;
    QString url;
    QString semCredencial;
    QStringList segredos;
};

QList<UrlComCredencial> urlsComCredencial() {
    return {
        {"user and password",
         u"https://ana:s3cr3tpw@llm.test/v1"_s,
         u"https://llm.test/v1"_s,
         {u"s3cr3tpw"_s}},
        {"key in the query",
         u"https://llm.test/v1?key=abc123chave&regiao=sa"_s,
         u"https://llm.test/v1?regiao=sa"_s,
         {u"abc123chave"_s}},
        {"both, token last",
         u"http://ana:pw0rdsecret@127.0.0.1:8080/v1?token=tok3nsecret"_s,
         u"http://127.0.0.1:8080/v1"_s,
         {u"pw0rdsecret"_s, u"tok3nsecret"_s}},
    };
}

ProviderProfile perfilCom(const QString& id, const QString& url) {
    ProviderProfile p = presets::presetById(u"custom"_s)->toProfile(id);
    p.baseUrl = url;
    return p;
}

// The vault's items whose value is `valor`.
qsizetype noCofre(const apoio::CofreNaMemoria& c, const QString& valor) {
    qsizetype n = 0;
    for (const QString& v : c.itens)
        n += v == valor;
    return n;
}

TEST_F(StoreTeste, AProvidersAddressKeepsItsCredentialsInTheVaultAndOutOfThePreferences) {
    for (const UrlComCredencial& c : urlsComCredencial()) {
        SCOPED_TRACE(c.nome);
        QFile::remove(Store::caminhoDasPreferencias());
        cofre->itens.clear();
        reabrir();
        ASSERT_TRUE(aguardar(
            store().saveProviders({perfilCom(u"p1"_s, c.url), perfilCom(u"p2"_s, u"https://b.test"_s)})));
        const QString disco = QString::fromStdString(json::compacto(noDisco()));
        for (const QString& segredo : c.segredos)
            EXPECT_FALSE(disco.contains(segredo)) << disco.toStdString();
        const Json lista = json::ler(noDisco()["providers"].get<std::string>());
        EXPECT_EQ(json::qs(lista[0]["base_url"]), c.semCredencial);
        EXPECT_EQ(lista[0]["url_no_cofre"], true);
        EXPECT_FALSE(lista[1].contains("url_no_cofre"));
        EXPECT_EQ(noCofre(*cofre, c.url), 1);
        ASSERT_EQ(store().loadProviders().size(), 2);
        EXPECT_EQ(store().loadProviders()[0].baseUrl, c.url);

        // A later opening joins them again; a save of the same address writes the vault no more.
        reabrir();
        EXPECT_EQ(store().loadProviders()[0].baseUrl, c.url);
        cofre->operacoes.clear();
        ASSERT_TRUE(aguardar(store().saveProviders(store().loadProviders())));
        EXPECT_FALSE(cofre->operacoes.join(u' ').contains(u"gravar"_s))
            << cofre->operacoes.join(u' ').toStdString();

        // Edited to an address without them: the vault's copy goes, and is not joined to it.
        ASSERT_TRUE(aguardar(store().saveProviders({perfilCom(u"p1"_s, c.semCredencial + u"/outra"_s)})));
        EXPECT_EQ(noCofre(*cofre, c.url), 0);
        reabrir();
        EXPECT_EQ(store().loadProviders()[0].baseUrl, c.semCredencial + u"/outra"_s);
    }
}

TEST_F(StoreTeste, AVaultThatRefusesTheAddressFailsTheSaveAndLeavesTheFileAsItWas) {
    abrir();
    ASSERT_TRUE(aguardar(store().saveProviders({perfilCom(u"p1"_s, u"https://llm.test/v1"_s)})));
    const Json antes = noDisco();
    cofre->falharGravacoes = true;
    EXPECT_FALSE(
        aguardar(store().saveProviders({perfilCom(u"p1"_s, u"https://ana:s3cr3tpw@llm.test/v1"_s)})));
    EXPECT_EQ(noDisco(), antes);
    EXPECT_FALSE(QString::fromStdString(json::compacto(noDisco())).contains(u"s3cr3tpw"_s));
}

// A list written by an older version holds the credentials in clear: the first opening moves
// them into the vault; with the vault refusing they stay where they were, usable, until an
// opening where it answers.
TEST_F(StoreTeste, CredentialsAnOlderListKeptInClearMoveToTheVaultOnOpening) {
    for (const UrlComCredencial& c : urlsComCredencial()) {
        SCOPED_TRACE(c.nome);
        cofre->itens.clear();
        Json antigo = perfilCom(u"p1"_s, c.url).toJson();
        semear(Json{{"providers", json::compacto(Json::array({antigo}))}});

        novoStore();
        cofre->falharGravacoes = true;
        abrir();
        EXPECT_EQ(store().loadProviders()[0].baseUrl, c.url);
        EXPECT_TRUE(QString::fromStdString(json::compacto(noDisco())).contains(c.segredos.first()));

        novoStore();
        abrir();
        const QString disco = QString::fromStdString(json::compacto(noDisco()));
        for (const QString& segredo : c.segredos)
            EXPECT_FALSE(disco.contains(segredo)) << disco.toStdString();
        EXPECT_EQ(noCofre(*cofre, c.url), 1);
        EXPECT_EQ(store().loadProviders()[0].baseUrl, c.url);
        reabrir();
        EXPECT_EQ(store().loadProviders()[0].baseUrl, c.url);
    }
}

// An address in the vault belongs to the address it was saved with: edited by hand in the
// preferences to another host, the stored one is used as written, without the old credentials.
TEST_F(StoreTeste, TheVaultsAddressIsNotJoinedToAnotherHost) {
    abrir();
    ASSERT_TRUE(aguardar(store().saveProviders({perfilCom(u"p1"_s, u"https://ana:s3cr3tpw@llm.test/v1"_s)})));
    Json lista = json::ler(noDisco()["providers"].get<std::string>());
    lista[0]["base_url"] = "https://outro.test/v1";
    Json tudo = noDisco();
    tudo["providers"] = json::compacto(lista);
    semear(tudo);
    reabrir();
    EXPECT_EQ(store().loadProviders()[0].baseUrl, u"https://outro.test/v1"_s);
}

} // namespace
