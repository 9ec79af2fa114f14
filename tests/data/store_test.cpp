// Opening the settings store, its migrations, owner keys, persistence and the wipe
// of an account's data.

#include "store_fixture.h"

#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "data/store_chaves.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString chaveSemConta =
    QStringLiteral("fc4fff608a73b56f1a2fe2b9aea80dc92095b4394e29190b30a2a24d9a3f6098");
const QString chaveDaAna = QStringLiteral("3a6531db5f867b4339388a0783033cbc3ac6b084698d7e8866cd75e4c61cb311");
} // namespace

TEST_F(StoreTeste, OwnerKeyIsTheDigestOfTheNormalisedAccount) {
    abrir();
    EXPECT_EQ(store().chaveDoDonoDasTarefas(), chaveSemConta);
    EXPECT_EQ(Store::chaveDasTarefasDaConta(QString()), chaveSemConta);
    EXPECT_EQ(Store::chaveDasTarefasDaConta(QStringLiteral(" Ana@X.com ")), chaveDaAna);
    EXPECT_EQ(Store::chaveDasTarefasDaConta(QStringLiteral("ana@x.com")), chaveDaAna);

    aguardar(store().setContaLocal(QStringLiteral(" Ana@X.com ")));
    EXPECT_EQ(store().chaveDoDonoDasTarefas(), chaveDaAna);
    EXPECT_EQ(store().donoDasPermissoes(), QStringLiteral("ana@x.com"));
}

TEST_F(StoreTeste, ChangingOnlyTheSpellingOfTheAccountKeepsTheGeneration) {
    abrir();
    const qint64 inicio = store().geracaoContaLocal();
    aguardar(store().setContaLocal(QStringLiteral(" Ana@X.com ")));
    const qint64 comAna = store().geracaoContaLocal();
    EXPECT_EQ(comAna, inicio + 1);

    aguardar(store().setContaLocal(QStringLiteral("ana@x.com")));
    EXPECT_EQ(store().geracaoContaLocal(), comAna);
    EXPECT_EQ(store().contaLocal(), QStringLiteral("ana@x.com")); // the new spelling, as given

    aguardar(store().setContaLocal(QStringLiteral("bia@x.com")));
    EXPECT_EQ(store().geracaoContaLocal(), comAna + 1);
    EXPECT_NE(store().chaveDoDonoDasTarefas(), chaveDaAna);
}

TEST_F(StoreTeste, BeforeOpeningGuardedReadsAreNeutralAndOthersRefuse) {
    EXPECT_EQ(store().donoDasPermissoes(), QString());
    EXPECT_FALSE(store().lerPermissoesDoProjeto(QStringLiteral("/p")).has_value());
    EXPECT_FALSE(store().aprenderEstado(QStringLiteral("item")).has_value());
    EXPECT_FALSE(store().wikiCache(QStringLiteral("artigo")).has_value());
    EXPECT_FALSE(store().conviteAprenderVisto());
    EXPECT_TRUE(store().mensagensFixadas(QStringLiteral("c1")).isEmpty());
    EXPECT_FALSE(store().readSshKeyPath(QStringLiteral("h"), 22, QStringLiteral("u")).has_value());
    EXPECT_FALSE(store().readSshLastConnection(QStringLiteral("h"), 22, QStringLiteral("u")).has_value());
    EXPECT_FALSE(store().canalExecutorAtivo(QStringLiteral("pair-0123456789abcdef0123456789abcdef")));

    EXPECT_THROW(store().contaLocal(), ErroDeEstado);
    EXPECT_THROW(store().modoDoTema(), ErroDeEstado);
    EXPECT_THROW(store().setAutoSync(false), ErroDeEstado);

    semear({{"conta_local", " Ana@X.com "}});
    abrir();
    EXPECT_EQ(store().donoDasPermissoes(), QStringLiteral("ana@x.com"));
}

TEST_F(StoreTeste, ValuesOfEveryTypeSurviveAReopening) {
    abrir();
    aguardar(store().setAutoSync(false));
    aguardar(store().setLastSync(1'700'000'123));
    aguardar(store().setFontScale(1.25));
    aguardar(store().setLocalName(QStringLiteral("Ana Çedilha 日本")));
    aguardar(store().setPastas({QStringLiteral("Trabalho"), QStringLiteral("Casa")}));
    aguardar(store().setFontScale(2.0));

    reabrir();
    EXPECT_FALSE(store().autoSync());
    EXPECT_EQ(store().lastSync(), 1'700'000'123);
    EXPECT_DOUBLE_EQ(store().fontScale(), 2.0); // an integral double stays a double
    EXPECT_EQ(store().localName(), QStringLiteral("Ana Çedilha 日本"));
    EXPECT_EQ(store().pastas(), (QStringList{QStringLiteral("Trabalho"), QStringLiteral("Casa")}));

    // The file holds account data: readable by its owner only.
    EXPECT_EQ(QFileInfo(Store::caminhoDasPreferencias()).permissions() & 0x0077, 0);
}

// A reset lets the write the store before it has under way end (a case that did not await it
// would otherwise lose it, or have it land after the next case removed the file), and leaves an
// unopened store over the vault it was handed.
TEST_F(StoreTeste, AResetLetsTheWriteUnderWayEndAndGivesAnUnopenedStoreOverTheNewVault) {
    abrir();
    QCoro::Task<bool> gravacao = store().setLocalName(QStringLiteral("Ana"));
    ASSERT_GT(Preferencias::gravacoesEmCurso(), 0);

    novoStore();
    EXPECT_EQ(Preferencias::gravacoesEmCurso(), 0);
    EXPECT_EQ(noDisco().value("local_name", ""), "Ana");
    EXPECT_TRUE(aguardar(std::move(gravacao)));
    EXPECT_FALSE(store().preferenciasCarregadas());
    EXPECT_EQ(&store().cofre(), cofre);
    abrir();
    EXPECT_EQ(store().localName(), QStringLiteral("Ana"));
}

TEST_F(StoreTeste, AValueOfAnotherTypeReadsAsTheDefault) {
    semear({{"auto_sync", "não"}, {"last_sync", "ontem"}, {"font_scale", 2}, {"pastas_chat", {1, 2}}});
    abrir();
    EXPECT_TRUE(store().autoSync());
    EXPECT_EQ(store().lastSync(), 0);
    EXPECT_DOUBLE_EQ(store().fontScale(), 1.0);
    EXPECT_TRUE(store().pastas().isEmpty());
}

TEST_F(StoreTeste, AnUnreadablePreferencesFileIsKeptAsideAndTheStoreStartsEmpty) {
    {
        QFile f(Store::caminhoDasPreferencias());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"conta_local\": \"ana@x.com\", quebrado");
    }
    QStringList linhas;
    depuracao::desviarParaTeste([&](const QString& l) { linhas << l; });
    abrir();
    depuracao::desviarParaTeste({});

    EXPECT_EQ(store().contaLocal(), QString());
    const QFileInfo info(Store::caminhoDasPreferencias());
    const QStringList copias =
        info.dir().entryList({info.fileName() + QStringLiteral(".corrupt-*")}, QDir::Files);
    ASSERT_EQ(copias.size(), 1);
    QFile copia(info.dir().filePath(copias.first()));
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copia.readAll().contains("quebrado"));
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_TRUE(linhas.first().startsWith(QStringLiteral("[preferencias] ")));
}

TEST_F(StoreTeste, EveryOpeningCountsAndKeepsPendingChanges) {
    abrir();
    EXPECT_EQ(store().aberturas(), 1);
    // Not awaited: the second opening must not lose it.
    [[maybe_unused]] auto pendente = store().setLocalName(QStringLiteral("Ana"));
    abrir();
    EXPECT_EQ(store().aberturas(), 2);
    EXPECT_EQ(store().localName(), QStringLiteral("Ana"));
    EXPECT_TRUE(apoio::girarAte([] { return noDisco().value("local_name", "") == "Ana"; }));
}

struct CasoDePersonalidade {
    const char* nome;
    Json antes;
    Json personalidade;       // null: the key must be missing
    Json personalidadePrompt; // null: the key must be missing
};

void PrintTo(const CasoDePersonalidade& caso, std::ostream* saida) {
    *saida << caso.nome;
}

class MigracaoDePersonalidade : public StoreTeste,
                                public ::testing::WithParamInterface<CasoDePersonalidade> {};

TEST_P(MigracaoDePersonalidade, RunsOnceAndKeepsTheFormerPrompt) {
    const auto& caso = GetParam();
    semear(caso.antes);
    abrir();
    const Json depois = noDisco();
    EXPECT_EQ(depois.value("personalidade_migrada_v1", false), true);
    EXPECT_EQ(depois.contains("personalidade") ? depois["personalidade"] : Json(), caso.personalidade);
    EXPECT_EQ(depois.contains("personalidade_prompt") ? depois["personalidade_prompt"] : Json(),
              caso.personalidadePrompt);
    EXPECT_EQ(depois.value("system_prompt", Json()), caso.antes.value("system_prompt", Json()));

    abrir(); // a second opening changes nothing
    EXPECT_EQ(noDisco(), depois);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, MigracaoDePersonalidade,
    ::testing::Values(
        CasoDePersonalidade{"SemPrompt", Json::object(), "amigavel", nullptr},
        CasoDePersonalidade{
            "ComPrompt", {{"system_prompt", "  Seja breve.  "}}, "personalizada", "Seja breve."},
        CasoDePersonalidade{"TomJaEscolhido",
                            {{"system_prompt", "Seja breve."}, {"personalidade", "direta"}},
                            "direta",
                            "Seja breve."},
        CasoDePersonalidade{"JaMigrada",
                            {{"system_prompt", "Seja breve."}, {"personalidade_migrada_v1", true}},
                            nullptr,
                            nullptr}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(StoreTeste, LegacyPermissionsAreAdoptedOnceWithoutReplacingAGlobalEntry) {
    // With an account, the global entry is the owner's permissions key of the empty path.
    semear({{"conta_local", "ana@x.com"}, {"permissoes", "{\"legado\":true}"}});
    abrir();
    const QString global = store().chaveDasPermissoes(QString());
    EXPECT_TRUE(global.startsWith(QStringLiteral("permissoes_v2_")));
    EXPECT_EQ(store().lerPermissoesDoProjeto(QString()), QStringLiteral("{\"legado\":true}"));
    EXPECT_EQ(noDisco().value("permissoes_legado_adotado", false), true);
    EXPECT_TRUE(noDisco().contains("permissoes"));

    QFile::remove(Store::caminhoDasPreferencias());
    novoStore();
    semear({{"conta_local", "ana@x.com"},
            {"permissoes", "{\"legado\":true}"},
            {json::utf8(global), "{\"atual\":true}"}});
    abrir();
    EXPECT_EQ(store().lerPermissoesDoProjeto(QString()), QStringLiteral("{\"atual\":true}"));
    EXPECT_EQ(noDisco().value("permissoes_legado_adotado", false), true);
}

TEST_F(StoreTeste, LongTaskProfileIsMigratedFromFormerDefaults) {
    struct Caso {
        Json antes;
        const char* perfil;
    };
    const Caso casos[] = {
        {Json::object(), "recomendado"},
        {{{"tarefa_longa_cpu_por_tarefa_percentual", 90}}, "recomendado"},
        {{{"tarefa_longa_cpu_por_tarefa_percentual", 75}}, "personalizado"},
        {{{"tarefa_longa_processos_por_tarefa", 64}, {"tarefas_longas_simultaneas", 4}}, "recomendado"},
        {{{"tarefa_longa_reserva_disco_mb", 2048.0}}, "personalizado"}, // another type counts as changed
        {{{"tarefa_longa_perfil_v1", "foco"}, {"tarefa_longa_cpu_por_tarefa_percentual", 75}}, "foco"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.antes.dump());
        QFile::remove(Store::caminhoDasPreferencias());
        novoStore();
        semear(caso.antes);
        abrir();
        EXPECT_EQ(noDisco().value("tarefa_longa_perfil_v1", ""), caso.perfil);
    }
}

TEST_F(StoreTeste, OpeningMovesClearTextMcpTokensIntoTheVault) {
    const Json servidores = Json::array({
        {{"slug", "docs"}, {"nome", "Docs"}, {"token", "segredo-docs"}, {"url", "https://d"}},
        {{"nome", "Sem token"}},
    });
    const Json fila = Json::array({{{"acao", "salvar"},
                                    {"token", "solto"},
                                    {"servidor", {{"slug", "fila"}, {"token", "segredo-fila"}}}}});
    semear({{"mcp_servidores", json::utf8(json::texto(servidores))},
            {"mcp_fila_sync", json::utf8(json::texto(fila))}});
    abrir();

    const Json guardados = json::ler(store().servidoresMcp().value());
    ASSERT_EQ(guardados.size(), 2u);
    EXPECT_FALSE(guardados[0].contains("token"));
    EXPECT_EQ(guardados[0]["token_no_cofre"], true);
    EXPECT_EQ(guardados[0]["url"], "https://d"); // other fields pass through
    EXPECT_FALSE(guardados[1].contains("token_no_cofre"));
    const auto filaGuardada = store().filaSyncMcp();
    ASSERT_EQ(filaGuardada.size(), 1u);
    EXPECT_FALSE(filaGuardada[0].contains("token"));
    EXPECT_FALSE(filaGuardada[0]["servidor"].contains("token"));

    EXPECT_EQ(cofre->itens.value(QStringLiteral("mcp_token_") + Store::digest(QStringLiteral("docs"))),
              QStringLiteral("segredo-docs"));
    EXPECT_EQ(store().tokensMcp().value(QStringLiteral("docs")), QStringLiteral("segredo-docs"));
    EXPECT_EQ(store().tokensMcp().value(QStringLiteral("fila")), QStringLiteral("segredo-fila"));
    const QByteArray arquivo = json::bytes(noDisco());
    EXPECT_FALSE(arquivo.contains("segredo-docs"));
    EXPECT_FALSE(arquivo.contains("solto"));
}

TEST_F(StoreTeste, WhenTheVaultRefusesAnMcpTokenItIsMarkedUnavailableAndNotKeptInClear) {
    const Json servidores = Json::array({{{"slug", "docs"}, {"token", "segredo-docs"}}});
    semear({{"mcp_servidores", json::utf8(json::texto(servidores))}});
    cofre->falharGravacoes = true;
    abrir();

    const Json guardados = json::ler(store().servidoresMcp().value());
    EXPECT_FALSE(guardados[0].contains("token"));
    EXPECT_EQ(guardados[0]["token_no_cofre"], true);
    EXPECT_EQ(guardados[0]["token_indisponivel"], true);
    EXPECT_TRUE(store().tokensMcpIndisponiveis().contains(QStringLiteral("docs")));
    EXPECT_FALSE(store().tokensMcp().contains(QStringLiteral("docs")));
    EXPECT_FALSE(json::bytes(noDisco()).contains("segredo-docs"));
    EXPECT_TRUE(cofre->itens.isEmpty());
}

TEST_F(StoreTeste, VaultedMcpTokensAreLoadedAtOpening) {
    const Json servidores = Json::array(
        {{{"slug", "docs"}, {"token_no_cofre", true}}, {{"slug", "perdido"}, {"token_no_cofre", true}}});
    semear({{"mcp_servidores", json::utf8(json::texto(servidores))}});
    cofre->itens.insert(QStringLiteral("mcp_token_") + Store::digest(QStringLiteral("docs")),
                        QStringLiteral("t1"));
    abrir();
    EXPECT_EQ(store().tokensMcp().value(QStringLiteral("docs")), QStringLiteral("t1"));
    EXPECT_TRUE(store().tokensMcpIndisponiveis().contains(QStringLiteral("perdido")));
}

TEST_F(StoreTeste, LeavingAnAccountWipesItsDataButKeepsOwnerScopedKeysAndProviderKeys) {
    abrir();
    aguardar(store().setContaLocal(QStringLiteral("ana@x.com")));
    aguardar(store().setIdAparelho(QStringLiteral("aparelho")));
    const QString canal = QStringLiteral("pair-0123456789abcdef0123456789abcdef");
    aguardar(store().salvarCanalExecutor(canal, QString(40, u's'), 4'000'000'000));
    aguardar(store().writeKey(QStringLiteral("openai"), QStringLiteral("sk-1")));
    aguardar(store().setProjetos(QStringLiteral("[]")));
    aguardar(store().setPastas({QStringLiteral("a")}));
    aguardar(store().setLastSync(5));
    aguardar(store().setActiveConversation(QStringLiteral("c1")));
    aguardar(store().setRetratoConta(Json{{"email", "ana@x.com"}}));
    aguardar(store().definirConversaArquivada(QStringLiteral("c1"), true));
    aguardar(store().gravarPermissoesDoProjeto(QStringLiteral("/p"), QStringLiteral("{}")));

    aguardar(store().apagarDadosDaConta());

    const Json depois = noDisco();
    for (const char* chave : {"projetos", "pastas_chat", "last_sync", "active_conversation", "retrato_conta",
                              "executor_channels"}) {
        EXPECT_FALSE(depois.contains(chave)) << chave;
    }
    EXPECT_FALSE(cofre->itens.contains(QStringLiteral("executor_channel_") + canal));
    EXPECT_EQ(store().contaLocal(), QStringLiteral("ana@x.com"));
    EXPECT_EQ(store().idAparelho(), QStringLiteral("aparelho"));
    EXPECT_EQ(aguardar(store().readKey(QStringLiteral("openai"))), QStringLiteral("sk-1"));
    EXPECT_TRUE(store().conversasArquivadas().contains(QStringLiteral("c1")));
    EXPECT_EQ(store().lerPermissoesDoProjeto(QStringLiteral("/p")), QStringLiteral("{}"));
}

TEST_F(StoreTeste, WipingIgnoresVaultFailuresOneByOne) {
    abrir();
    aguardar(store().salvarCanalExecutor(QStringLiteral("pair-0123456789abcdef0123456789abcdef"),
                                         QString(40, u's'), 4'000'000'000));
    cofre->falharRemocoes = true;
    aguardar(store().apagarDadosDaConta());
    EXPECT_FALSE(noDisco().contains("executor_channels"));
}
