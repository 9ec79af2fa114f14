// Secrets kept by the settings store: vault names, refusals, SSH credentials, MCP
// token redaction, executor and prompt-queue channels.

#include "store_fixture.h"

#include "core/base/relogio.h"

namespace {
const QString canalA = QStringLiteral("pair-0123456789abcdef0123456789abcdef");
const QString canalB = QStringLiteral("pair-fedcba9876543210fedcba9876543210");
const QString segredo32 = QString(32, u'k');

QString mensagemDoCofre(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const CofreIndisponivel& e) {
        return e.mensagem();
    }
    return QStringLiteral("<nada>");
}

QString erroDeFormato(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const json::ErroDeFormato& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<nada>");
}
} // namespace

class SegredosTeste : public StoreTeste {
protected:
    void SetUp() override {
        StoreTeste::SetUp();
        relogio::RelogioManual::instalar(1'700'000'000'000);
        abrir();
    }
    void TearDown() override {
        relogio::RelogioManual::desinstalar();
        StoreTeste::TearDown();
    }
    static qint64 agoraS() { return relogio::agoraMs() / 1000; }
};

TEST_F(SegredosTeste, SecretsGoToTheVaultNeverToThePreferences) {
    aguardar(store().writeKey(QStringLiteral("openai"), QStringLiteral("sk-segredo")));
    aguardar(store().writeSearchKey(QStringLiteral("brave"), QStringLiteral("bk-segredo")));
    EXPECT_EQ(cofre->itens.value(QStringLiteral("apikey_openai")), QStringLiteral("sk-segredo"));
    EXPECT_EQ(cofre->itens.value(QStringLiteral("search_key_brave")), QStringLiteral("bk-segredo"));
    EXPECT_EQ(aguardar(store().readKey(QStringLiteral("openai"))), QStringLiteral("sk-segredo"));
    EXPECT_FALSE(json::bytes(noDisco()).contains("segredo"));

    aguardar(store().writeKey(QStringLiteral("openai"), QString()));
    EXPECT_FALSE(aguardar(store().readKey(QStringLiteral("openai"))).has_value());
    EXPECT_FALSE(cofre->itens.contains(QStringLiteral("apikey_openai")));
}

TEST_F(SegredosTeste, VaultFailuresAreRefusalsForWritesAndProviderKeyReads) {
    aguardar(store().writeKey(QStringLiteral("openai"), QStringLiteral("sk-1")));
    cofre->falharLeituras = cofre->falharGravacoes = cofre->falharRemocoes = true;
    cofre->textoDaFalha = QStringLiteral("Secret Service fora do ar");

    EXPECT_FALSE(aguardar(store().readSshPassword(QStringLiteral("h"), 22, QStringLiteral("u"))).has_value());
    EXPECT_TRUE(aguardar(store().tokensNavegador()).isEmpty());
    // A provider key's read and its deletion say the vault failed: no caller may take a
    // locked vault for an empty key, nor a kept key for a deleted one.
    EXPECT_EQ(mensagemDoCofre([&] { aguardar(store().readKey(QStringLiteral("openai"))); }),
              QStringLiteral("Secret Service fora do ar"));
    EXPECT_EQ(mensagemDoCofre([&] { aguardar(store().deleteKey(QStringLiteral("openai"))); }),
              QStringLiteral("Secret Service fora do ar"));
    EXPECT_EQ(mensagemDoCofre([&] { aguardar(store().writeKey(QStringLiteral("openai"), QString())); }),
              QStringLiteral("Secret Service fora do ar"));
    EXPECT_EQ(cofre->itens.value(QStringLiteral("apikey_openai")), QStringLiteral("sk-1"));
    EXPECT_EQ(mensagemDoCofre([&] { aguardar(store().writeKey(QStringLiteral("x"), QStringLiteral("y"))); }),
              QStringLiteral("Secret Service fora do ar"));
    EXPECT_EQ(
        mensagemDoCofre([&] { aguardar(store().gravarSegredo(QStringLiteral("x"), QStringLiteral("y"))); }),
        QStringLiteral("Secret Service fora do ar"));
    EXPECT_EQ(mensagemDoCofre([&] { aguardar(store().lerSegredo(QStringLiteral("x"))); }),
              QStringLiteral("Secret Service fora do ar"));
    try {
        aguardar(store().salvarTokensNavegador({{QStringLiteral("p"), QStringLiteral("t")}}));
        FAIL() << "a refused write must raise";
    } catch (const CofreIndisponivel& e) {
        EXPECT_STREQ(e.what(), "cofre indisponível: Secret Service fora do ar");
    }
    EXPECT_FALSE(json::bytes(noDisco()).contains("\"y\""));
}

TEST_F(SegredosTeste, BrowserTokensRoundTripAndToleratesBadStoredText) {
    aguardar(store().salvarTokensNavegador({{QStringLiteral("par1"), QStringLiteral("tok1")}}));
    EXPECT_EQ(aguardar(store().tokensNavegador()).value(QStringLiteral("par1")), QStringLiteral("tok1"));
    cofre->itens.insert(QStringLiteral("browser_extension_tokens"), QStringLiteral("{\"n\":7}"));
    EXPECT_EQ(aguardar(store().tokensNavegador()).value(QStringLiteral("n")), QStringLiteral("7"));
    cofre->itens.insert(QStringLiteral("browser_extension_tokens"), QStringLiteral("[1]"));
    EXPECT_TRUE(aguardar(store().tokensNavegador()).isEmpty());
}

TEST_F(SegredosTeste, AnSshPasswordSavedBeforeSignInMovesUnderTheAccount) {
    const QString host = QStringLiteral(" Servidor.Local ");
    aguardar(store().writeSshPassword(host, 22, QStringLiteral("root"), QStringLiteral("senha1")));
    aguardar(store().writeSshKeyPath(host, 22, QStringLiteral("root"), QStringLiteral("  /chaves/id  ")));
    const QStringList semDono = cofre->itens.keys();
    ASSERT_EQ(semDono.size(), 1);

    aguardar(store().setContaLocal(QStringLiteral("Ana@X.com")));
    aguardar(
        store().adotarCredenciaisSshSemDono(QStringLiteral("servidor.local"), 22, QStringLiteral("root")));
    EXPECT_FALSE(cofre->itens.contains(semDono.first()));
    ASSERT_EQ(cofre->itens.size(), 1);
    EXPECT_EQ(aguardar(store().readSshPassword(QStringLiteral("SERVIDOR.local"), 22, QStringLiteral("root"))),
              QStringLiteral("senha1"));
    EXPECT_EQ(store().readSshKeyPath(host, 22, QStringLiteral("Root")), QStringLiteral("/chaves/id"));
    // The key path moved too, once its unawaited writes land.
    EXPECT_TRUE(apoio::girarAte([] {
        int caminhos = 0;
        const Json disco = noDisco();
        for (const auto& [k, v] : disco.items())
            caminhos += QString::fromStdString(k).startsWith(u"ssh_key_path_");
        return caminhos == 1 &&
               !disco.contains(json::utf8(QStringLiteral("ssh_key_path_") +
                                          Store::digest(QStringLiteral("root@servidor.local:22"))));
    }));

    // Another account sees nothing of it.
    aguardar(store().setContaLocal(QStringLiteral("bia@x.com")));
    EXPECT_FALSE(aguardar(store().readSshPassword(host, 22, QStringLiteral("root"))).has_value());
    EXPECT_FALSE(store().readSshKeyPath(host, 22, QStringLiteral("root")).has_value());
}

TEST_F(SegredosTeste, SshIdentitiesKeepThePasswordUserAsGivenAndFoldTheOthers) {
    aguardar(store().setContaLocal(QStringLiteral("aparelho123") + Store::sufixoDeConvidado()));
    EXPECT_EQ(store().donoDasCredenciaisSshParaTeste(), QString()); // a guest stores owner-less names

    aguardar(store().writeSshPassword(QStringLiteral("h"), 22, QStringLiteral("Root"), QStringLiteral("A")));
    aguardar(store().writeSshPassword(QStringLiteral("h"), 22, QStringLiteral("root"), QStringLiteral("B")));
    EXPECT_EQ(
        cofre->itens.value(QStringLiteral("ssh_password_") + Store::digest(QStringLiteral("Root@h:22"))),
        QStringLiteral("A"));
    EXPECT_EQ(aguardar(store().readSshPassword(QStringLiteral("h"), 22, QStringLiteral("root"))),
              QStringLiteral("B"));

    aguardar(store().writeSshKeyPath(QStringLiteral("h"), 22, QStringLiteral("Root"), QStringLiteral("/a")));
    EXPECT_EQ(store().readSshKeyPath(QStringLiteral("H"), 22, QStringLiteral("root")), QStringLiteral("/a"));
    EXPECT_TRUE(noDisco().contains(
        json::utf8(QStringLiteral("ssh_key_path_") + Store::digest(QStringLiteral("root@h:22")))));
    EXPECT_FALSE(store().readSshKeyPath(QStringLiteral("h"), 2222, QStringLiteral("root")).has_value());

    aguardar(store().writeSshLastConnection(QStringLiteral("h"), 22, QStringLiteral("ROOT"), 1234));
    EXPECT_EQ(store().readSshLastConnection(QStringLiteral("h"), 22, QStringLiteral("root")), 1234);

    aguardar(store().writeSshKeyPath(QStringLiteral("h"), 22, QStringLiteral("root"), QStringLiteral("  ")));
    EXPECT_FALSE(store().readSshKeyPath(QStringLiteral("h"), 22, QStringLiteral("root")).has_value());
}

TEST_F(SegredosTeste, SavingMcpServersRedactsTokensIntoTheVault) {
    const Json lista = Json::array({
        {{"slug", " docs "}, {"token", "t-docs"}, {"token_indisponivel", true}},
        {{"nome", "  Meu Servidor!  "}, {"token", "t-meu"}},
        {{"slug", "antigo"}, {"token_no_cofre", true}},
    });
    aguardar(store().setServidoresMcp(json::texto(lista)));
    const Json guardada = json::ler(store().servidoresMcp().value());
    EXPECT_EQ(Store::slugMcpParaTeste(guardada[1]), QStringLiteral("meu_servidor"));
    for (const Json& s : guardada) {
        EXPECT_FALSE(s.contains("token"));
        EXPECT_FALSE(s.contains("token_indisponivel"));
        EXPECT_EQ(s["token_no_cofre"], true);
    }
    EXPECT_EQ(store().tokensMcp().value(QStringLiteral("docs")), QStringLiteral("t-docs"));
    EXPECT_EQ(store().tokensMcp().value(QStringLiteral("meu_servidor")), QStringLiteral("t-meu"));
    EXPECT_EQ(
        cofre->itens.value(QStringLiteral("mcp_token_") + Store::digest(QStringLiteral("meu_servidor"))),
        QStringLiteral("t-meu"));
    EXPECT_FALSE(json::bytes(noDisco()).contains("t-docs"));

    aguardar(store().setServidoresMcp(QStringLiteral("não é json")));
    EXPECT_EQ(store().servidoresMcp(), QStringLiteral("[]"));
}

TEST_F(SegredosTeste, ARefusedMcpTokenWritesNoListAndKeepsEarlierTokens) {
    aguardar(store().setServidoresMcp(QStringLiteral("[{\"slug\":\"velho\"}]")));
    cofre->falharSe = [](const QString& op, const QString& nome) {
        return op == u"gravar" && nome == QStringLiteral("mcp_token_") + Store::digest(QStringLiteral("b"));
    };
    const Json lista = Json::array({{{"slug", "a"}, {"token", "ta"}}, {{"slug", "b"}, {"token", "tb"}}});
    EXPECT_EQ(mensagemDoCofre([&] { aguardar(store().setServidoresMcp(json::texto(lista))); }),
              QStringLiteral("não foi possível proteger a credencial MCP neste aparelho"));
    EXPECT_EQ(store().servidoresMcp(), QStringLiteral("[{\"slug\":\"velho\"}]"));
    EXPECT_TRUE(cofre->itens.contains(QStringLiteral("mcp_token_") + Store::digest(QStringLiteral("a"))));
    EXPECT_TRUE(store().tokensMcpIndisponiveis().contains(QStringLiteral("b")));

    cofre->falharSe = {};
    cofre->falharRemocoes = true;
    EXPECT_EQ(mensagemDoCofre([&] { aguardar(store().apagarTokenMcp(QStringLiteral("a"))); }),
              QStringLiteral("não foi possível remover a credencial MCP deste aparelho"));
    EXPECT_FALSE(store().tokensMcp().contains(QStringLiteral("a")));
}

// An MCP list written by an older version kept an address's credentials in clear: the
// opening moves the whole address into the vault and leaves the list without them; with the
// vault refusing it stays as it was, still usable, until an opening where the vault answers.
TEST_F(SegredosTeste, AnMcpAddressWithCredentialsMovesFromTheListToTheVault) {
    const QString url = QStringLiteral("https://ana:pw0rdsecret@mcp.test/sse?token=tok3nsecret&x=1");
    const QString nome = QStringLiteral("mcp_url_") + Store::digest(QStringLiteral("docs"));
    Json antiga = Json::array();
    antiga.push_back(Json{{"slug", "docs"}, {"url", json::js(url)}});
    antiga.push_back(Json{{"slug", "limpo"}, {"url", "https://b.test/mcp"}});
    semear(Json{{"mcp_servidores", json::js(json::texto(antiga))}});
    novoStore();
    cofre->falharGravacoes = true;
    abrir();
    EXPECT_FALSE(cofre->itens.contains(nome));
    EXPECT_EQ(json::qs(json::ler(store().servidoresMcp().value())[0]["url"]), url);

    novoStore();
    abrir();
    EXPECT_EQ(cofre->itens.value(nome), url);
    EXPECT_EQ(store().urlsMcp().value(QStringLiteral("docs")), url);
    EXPECT_FALSE(store().urlsMcp().contains(QStringLiteral("limpo")));
    const QByteArray disco = json::bytes(noDisco());
    EXPECT_FALSE(disco.contains("pw0rdsecret")) << disco.toStdString();
    EXPECT_FALSE(disco.contains("tok3nsecret")) << disco.toStdString();
    const Json guardada = json::ler(store().servidoresMcp().value());
    EXPECT_EQ(json::qs(guardada[0]["url"]), QStringLiteral("https://mcp.test/sse?x=1"));
    EXPECT_EQ(guardada[0]["url_no_cofre"], true);
    EXPECT_EQ(json::qs(guardada[1]["url"]), QStringLiteral("https://b.test/mcp"));
    EXPECT_FALSE(guardada[1].contains("url_no_cofre"));

    // Later openings read it back from the vault; a list saved with it in clear keeps none.
    reabrir();
    EXPECT_EQ(store().urlsMcp().value(QStringLiteral("docs")), url);
    aguardar(store().setServidoresMcp(json::texto(antiga)));
    EXPECT_FALSE(json::bytes(noDisco()).contains("pw0rdsecret"));
    EXPECT_EQ(cofre->itens.value(nome), url);
}

TEST_F(SegredosTeste, TheMcpSyncQueueKeepsAHundredEntriesWithoutTokens) {
    std::vector<Json> entradas;
    for (int i = 0; i < 150; ++i) {
        entradas.push_back({{"n", i}, {"token", "solto"}, {"servidor", {{"slug", "s"}, {"token", "ts"}}}});
    }
    aguardar(store().setFilaSyncMcp(entradas));
    const auto fila = store().filaSyncMcp();
    ASSERT_EQ(fila.size(), 100u);
    EXPECT_EQ(fila.back()["n"], 99);
    EXPECT_FALSE(json::bytes(noDisco()).contains("solto"));
    EXPECT_EQ(store().tokensMcp().value(QStringLiteral("s")), QStringLiteral("ts"));
}

TEST_F(SegredosTeste, ExecutorChannelsAreCheckedBeforeAnythingIsWritten) {
    struct Caso {
        QString id;
        QString segredo;
    };
    for (const Caso& c : {Caso{QStringLiteral("pair-0123"), segredo32},
                          Caso{QStringLiteral("pair-0123456789ABCDEF0123456789abcdef"), segredo32},
                          Caso{canalA, QString(31, u'k')}, Caso{QStringLiteral("x") + canalA, segredo32}}) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(
            erroDeFormato([&] { aguardar(store().salvarCanalExecutor(c.id, c.segredo, agoraS() + 60)); }),
            QStringLiteral("FormatException: canal executor inválido"));
    }
    EXPECT_TRUE(cofre->itens.isEmpty());
    EXPECT_FALSE(noDisco().contains("executor_channels"));

    aguardar(store().salvarCanalExecutor(QStringLiteral("  ") + canalA + QStringLiteral(" "), segredo32,
                                         agoraS() + 60));
    EXPECT_TRUE(store().canalExecutorAtivo(canalA));
}

TEST_F(SegredosTeste, AnExecutorChannelExpiringThisSecondIsDeletedByTheNextListing) {
    aguardar(store().salvarCanalExecutor(canalA, segredo32, agoraS()));
    aguardar(store().salvarCanalExecutor(canalB, segredo32, agoraS() + 1));
    EXPECT_FALSE(store().canalExecutorAtivo(canalA));
    EXPECT_TRUE(store().canalExecutorAtivo(canalB));

    const auto canais = aguardar(store().canaisExecutor());
    ASSERT_EQ(canais.size(), 1u);
    EXPECT_EQ(canais[0], (CanalPareado{agoraS() + 1, canalB, segredo32}));
    EXPECT_FALSE(cofre->itens.contains(QStringLiteral("executor_channel_") + canalA));
    EXPECT_EQ(noDisco()["executor_channels"].get<std::string>().find(canalA.toStdString()),
              std::string::npos);
}

TEST_F(SegredosTeste, ExecutorChannelMetadataThatCannotBeReadIsEmpty) {
    for (const char* texto : {"[1]", "{\"pair-x\":\"amanhã\"}", "lixo"}) {
        SCOPED_TRACE(texto);
        aguardar(
            store().preferencias().gravar(QStringLiteral("executor_channels"), QString::fromUtf8(texto)));
        EXPECT_TRUE(aguardar(store().canaisExecutor()).empty());
    }
    aguardar(store().preferencias().gravar(QStringLiteral("executor_channels"),
                                           QStringLiteral("{\"%1\":null}").arg(canalA)));
    EXPECT_FALSE(store().canalExecutorAtivo(canalA)); // null reads as 0
}

TEST_F(SegredosTeste, QueueChannelsExpiredUpToAWeekAgoAreListedNewestFirst) {
    const qint64 dia = 86'400;
    const QString velho = QStringLiteral("pair-00000000000000000000000000000008");
    aguardar(store().salvarCanalDaFila(canalA, segredo32, agoraS() - 6 * dia));
    aguardar(store().salvarCanalDaFila(velho, segredo32, agoraS() - 8 * dia));
    aguardar(store().salvarCanalDaFila(canalB, segredo32, agoraS() + dia));
    aguardar(store().salvarCanalExecutor(QStringLiteral("pair-eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"), segredo32,
                                         agoraS() + 2 * dia));

    const auto canais = aguardar(store().canaisFilaPrompts());
    QStringList ids;
    for (const auto& c : canais)
        ids << c.id;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("pair-eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"), canalB, canalA}));
    // The old entry stays on record.
    const QString chave =
        QStringLiteral("prompt_queue_channels_") + Store::digest(store().chaveDoDonoDasTarefas());
    EXPECT_NE(noDisco()[json::utf8(chave)].get<std::string>().find(velho.toStdString()), std::string::npos);

    EXPECT_EQ(erroDeFormato(
                  [&] { aguardar(store().salvarCanalDaFila(QStringLiteral(" ") + canalA, segredo32, 1)); }),
              QStringLiteral("FormatException: invalid_queue_channel"));
}

TEST_F(SegredosTeste, AnAccountSwitchWhileTheVaultAnswersStopsQueueWork) {
    cofre->responderDepois = true;
    cofre->durante = [this](const QString& op, const QString&) {
        if (op == u"gravar") [[maybe_unused]]
            auto t = store().setContaLocal(QStringLiteral("outra@x.com"));
    };
    EXPECT_EQ(mensagemDoCofre([&] { aguardar(store().salvarCanalDaFila(canalA, segredo32, agoraS() + 60)); }),
              QStringLiteral("account_changed"));

    aguardar(store().setContaLocal(QStringLiteral("ana@x.com")));
    cofre->durante = {};
    aguardar(store().salvarCanalDaFila(canalA, segredo32, agoraS() + 60));
    cofre->durante = [this](const QString& op, const QString&) {
        if (op == u"ler") [[maybe_unused]]
            auto t = store().setContaLocal(QStringLiteral("bia@x.com"));
    };
    EXPECT_EQ(mensagemDoCofre([&] { aguardar(store().canaisFilaPrompts()); }),
              QStringLiteral("account_changed"));
}

TEST_F(SegredosTeste, TheSharedQueuePrivateKeyIsMadeOnceAndCheckedWhenRead) {
    int geradas = 0;
    const auto gerar = [&] {
        ++geradas;
        return QByteArray(32, '\x07');
    };
    const QByteArray primeira =
        aguardar(store().privadaFilaPrompts(QStringLiteral("conta"), QStringLiteral("ap"), gerar));
    const QByteArray segunda =
        aguardar(store().privadaFilaPrompts(QStringLiteral("conta"), QStringLiteral("ap"), gerar));
    EXPECT_EQ(primeira, QByteArray(32, '\x07'));
    EXPECT_EQ(segunda, primeira);
    EXPECT_EQ(geradas, 1);
    const QString nome = QStringLiteral("prompt_queue_private_") + Store::digest(QStringLiteral("conta|ap"));
    EXPECT_EQ(cofre->itens.value(nome),
              QString::fromLatin1(QByteArray(32, '\x07').toBase64(QByteArray::Base64UrlEncoding)));

    cofre->itens.insert(nome,
                        QString::fromLatin1(QByteArray(16, 'a').toBase64(QByteArray::Base64UrlEncoding)));
    EXPECT_EQ(mensagemDoCofre([&] {
                  aguardar(store().privadaFilaPrompts(QStringLiteral("conta"), QStringLiteral("ap"), gerar));
              }),
              QStringLiteral("invalid_queue_key"));
    cofre->itens.insert(nome, QStringLiteral("@@não base64@@"));
    EXPECT_THROW(aguardar(store().privadaFilaPrompts(QStringLiteral("conta"), QStringLiteral("ap"), gerar)),
                 json::ErroDeFormato);

    EXPECT_EQ(mensagemDoCofre([&] {
                  aguardar(store().privadaFilaPrompts(QStringLiteral("conta"), QStringLiteral("outro"),
                                                      [] { return QByteArray(31, 'x'); }));
              }),
              QStringLiteral("account_changed"));
}

TEST_F(SegredosTeste, QueueContentIsKeptInTheVaultUnderTheOwner) {
    aguardar(store().salvarConteudoDaFila(QStringLiteral("f1"), QStringLiteral("conteúdo")));
    EXPECT_EQ(aguardar(store().lerConteudoDaFila(QStringLiteral("f1"))), QStringLiteral("conteúdo"));
    aguardar(store().setContaLocal(QStringLiteral("bia@x.com")));
    EXPECT_FALSE(aguardar(store().lerConteudoDaFila(QStringLiteral("f1"))).has_value());
}
