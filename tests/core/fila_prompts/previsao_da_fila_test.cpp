// Queue estimates: the estimator's rules, what a following device reads from published
// estimates, the history per local owner, the sample of a finished turn, the estimate of a
// conversation's queue and the executor's publishing.

#include "core/app_state/servicos.h"
#include "core/fila_prompts/previsao_da_fila.h"

#include "core/app_state/estado_apoio.h"
#include "core/permissoes/executor_channel.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

AmostraDeDuracao amostra(qint64 duracao, qint64 caracteres = 100, qint64 ferramentas = 0,
                         const QString& modelo = u"m"_s, const QString& modo = u"chat"_s) {
    return AmostraDeDuracao{modelo, modo, caracteres, ferramentas, duracao};
}

EstimadorDaFila com(std::initializer_list<AmostraDeDuracao> amostras) {
    EstimadorDaFila e;
    for (const AmostraDeDuracao& a : amostras)
        e.registrar(a);
    return e;
}

TEST(EstimadorDaFila, SuavizacaoPercentilMargemEDecorrido) {
    struct Caso {
        const char* nome;
        EstimadorDaFila estimador;
        qint64 ferramentas;
        qint64 decorrido;
        PrevisaoDaFila esperada;
    };
    const Caso casos[] = {
        // Smoothed 16,875, percentile 30,000 (position 3 of 3): the percentile wins.
        {"three samples", com({amostra(10'000), amostra(20'000), amostra(30'000)}), 0, 0, {30'000, 3}},
        // Past its base, a prompt keeps a quarter of its elapsed time.
        {"elapsed beyond the base",
         com({amostra(10'000), amostra(20'000), amostra(30'000)}),
         0,
         40'000,
         {10'000, 3}},
        {"elapsed within the base",
         com({amostra(10'000), amostra(20'000), amostra(30'000)}),
         0,
         12'000,
         {18'000, 3}},
        {"negative elapsed counts as none",
         com({amostra(10'000), amostra(20'000), amostra(30'000)}),
         0,
         -5,
         {30'000, 3}},
        // An old outlier keeps the smoothed value above the percentile: ceil(47,968.75).
        {"smoothed wins",
         com({amostra(100'000), amostra(10'000), amostra(10'000), amostra(10'000)}),
         0,
         0,
         {47'969, 4}},
        {"never under five seconds", com({amostra(1'000), amostra(1'000), amostra(1'000)}), 0, 0, {5'000, 3}},
        {"two samples give nothing", com({amostra(10'000), amostra(20'000)}), 0, 0, {0, 2}},
        // Nine actions against a mean of two: times three at most, not 4.5.
        {"tool factor capped",
         com({amostra(10'000, 100, 2), amostra(10'000, 100, 2), amostra(10'000, 100, 2)}),
         9,
         0,
         {30'000, 3}},
        {"tool factor",
         com({amostra(10'000, 100, 2), amostra(10'000, 100, 2), amostra(10'000, 100, 2)}),
         3,
         0,
         {15'000, 3}},
        {"asking with tools ignores samples without",
         com({amostra(10'000), amostra(10'000), amostra(10'000), amostra(10'000, 100, 1),
              amostra(10'000, 100, 1)}),
         1,
         0,
         {0, 2}},
        {"other model, mode or band do not count",
         com({amostra(10'000, 100, 0, u"x"_s), amostra(10'000, 100, 0, u"m"_s, u"code"_s),
              amostra(10'000, 600), amostra(10'000), amostra(10'000)}),
         0,
         0,
         {0, 2}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(c.estimador.estimar(100, u"m"_s, u"chat"_s, c.ferramentas, c.decorrido), c.esperada)
            << c.nome;
}

TEST(EstimadorDaFila, FaixasLimitesEJanelaDeSessentaAmostras) {
    EXPECT_NE(EstimadorDaFila::faixa(499), EstimadorDaFila::faixa(500));
    EXPECT_EQ(EstimadorDaFila::faixa(3'999), EstimadorDaFila::faixa(500));
    EXPECT_NE(EstimadorDaFila::faixa(4'000), EstimadorDaFila::faixa(3'999));
    const EstimadorDaFila bandas = com({amostra(10'000, 499), amostra(10'000, 499), amostra(10'000, 499)});
    EXPECT_EQ(bandas.estimar(500, u"m"_s, u"chat"_s).amostras, 0);
    EXPECT_EQ(bandas.estimar(0, u"m"_s, u"chat"_s).amostras, 3);

    EstimadorDaFila e;
    for (const AmostraDeDuracao& fora :
         {amostra(86'400'001), amostra(0), amostra(-1), amostra(10, -1), amostra(10, 1, -1)})
        e.registrar(fora);
    EXPECT_TRUE(e.historico().isEmpty());
    e.registrar(amostra(86'400'000));
    ASSERT_EQ(e.historico().size(), 1);
    for (int i = 1; i <= 60; ++i)
        e.registrar(amostra(i));
    ASSERT_EQ(e.historico().size(), 60);
    EXPECT_EQ(e.historico().first().duracaoMs, 1) << "the 61st sample pushed out the oldest";
    EXPECT_EQ(e.historico().last().duracaoMs, 60);
    e.limpar();
    EXPECT_TRUE(e.historico().isEmpty());
}

TEST(AmostraDeDuracao, FormaJsonEErros) {
    const AmostraDeDuracao a = amostra(1'234, 56, 7, u"modelo"_s, u"code"_s);
    EXPECT_EQ(
        json::texto(a.toJson()),
        uR"({"proveniencia":"prompt/v1","modelo":"modelo","modo":"code","caracteres":56,"ferramentas":7,"duracao_ms":1234})"_s);
    EXPECT_EQ(AmostraDeDuracao::fromJson(a.toJson()), a);
    Json outra = a.toJson();
    outra["proveniencia"] = "prompt/v0";
    try {
        AmostraDeDuracao::fromJson(outra);
        ADD_FAILURE() << "another provenance was read";
    } catch (const json::ErroDeFormato& e) {
        EXPECT_NE(std::string(e.what()).find("Amostra sem proveniência de prompt inteiro"),
                  std::string::npos);
    }
    Json tipoErrado = a.toJson();
    tipoErrado["caracteres"] = "56";
    EXPECT_THROW(AmostraDeDuracao::fromJson(tipoErrado), json::ErroDeFormato);
}

TEST(PrevisaoPublicada, FrescorOrdemERetirada) {
    const qint64 agora = 1'000'000'000;
    auto pub = [](qint64 eta, qint64 em) { return Json{{"eta_ms", eta}, {"estimated_at", em}}; };
    struct Caso {
        const char* nome;
        QHash<QString, Json> publicadas;
        QString item;
        std::optional<PrevisaoDaFila> esperada;
    };
    const QStringList ids{u"a"_s, u"b"_s};
    const Caso casos[] = {
        {"ten seconds old", {{u"a"_s, pub(60'000, agora - 10'000)}}, u"a"_s, PrevisaoDaFila{50'000, 3}},
        {"never under five seconds", {{u"a"_s, pub(3'000, agora)}}, u"a"_s, PrevisaoDaFila{5'000, 3}},
        {"behind a fresh item",
         {{u"a"_s, pub(10'000, agora - 1'000)}, {u"b"_s, pub(70'000, agora)}},
         u"b"_s,
         PrevisaoDaFila{70'000, 3}},
        {"45 s old on the item", {{u"a"_s, pub(60'000, agora - 45'000)}}, u"a"_s, std::nullopt},
        {"44.999 s old", {{u"a"_s, pub(60'000, agora - 44'999)}}, u"a"_s, PrevisaoDaFila{15'001, 3}},
        {"45 s old ahead",
         {{u"a"_s, pub(60'000, agora - 45'000)}, {u"b"_s, pub(70'000, agora)}},
         u"b"_s,
         std::nullopt},
        {"ahead published after the next",
         {{u"a"_s, pub(60'000, agora - 1'000)}, {u"b"_s, pub(70'000, agora - 2'000)}},
         u"b"_s,
         std::nullopt},
        {"nothing published ahead", {{u"b"_s, pub(70'000, agora)}}, u"b"_s, std::nullopt},
        {"withdrawn",
         {{u"a"_s, Json{{"eta_unavailable", true}, {"estimated_at", agora}}}},
         u"a"_s,
         std::nullopt},
        {"from a clock more than 5 s ahead", {{u"a"_s, pub(60'000, agora + 5'001)}}, u"a"_s, std::nullopt},
        {"from a clock 5 s ahead", {{u"a"_s, pub(60'000, agora + 5'000)}}, u"a"_s, PrevisaoDaFila{60'000, 3}},
        {"negative estimate", {{u"a"_s, pub(-1, agora)}}, u"a"_s, std::nullopt},
        {"not in the list", {{u"a"_s, pub(60'000, agora)}}, u"z"_s, std::nullopt},
        {"a text estimate",
         {{u"a"_s, Json{{"eta_ms", "60000"}, {"estimated_at", agora}}}},
         u"a"_s,
         std::nullopt},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(previsao::previsaoPublicadaDaFila(agora, c.item, ids, c.publicadas), c.esperada) << c.nome;
}

class PrevisaoDaFilaNoEstado : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
    }
    static const EstadoFilasPrompts& filas() { return estado().envio().estado(); }
    static void mudarFilas(const std::function<void(EstadoFilasPrompts&)>& mudar) {
        estado().envio().mudarEstadoParaTeste(mudar);
    }
    static void amostras(int n, qint64 duracao) {
        for (int i = 0; i < n; ++i)
            aguardar(FilasDePrompts::salvarAmostraDaFila(amostra(duracao, 1, 0, QString(), u"chat"_s)));
    }
};

TEST_F(PrevisaoDaFilaNoEstado, HistoricoPorDonoLocal) {
    aguardar(servicos::store().setContaLocal(u"ana@x.com"_s));
    amostras(2, 10'000);
    const QString daAna = servicos::store().historicoFilaPrompts();
    EXPECT_EQ(json::ler(daAna).size(), 2u);

    // Another local owner: the estimator empties and loads that owner's (empty) history.
    aguardar(servicos::store().setContaLocal(u"bia@x.com"_s));
    FilasDePrompts::carregarHistoricoDaFila();
    EXPECT_TRUE(filas().estimador.historico().isEmpty());
    amostras(1, 20'000);

    aguardar(servicos::store().setContaLocal(u"ana@x.com"_s));
    FilasDePrompts::carregarHistoricoDaFila();
    ASSERT_EQ(filas().estimador.historico().size(), 2);
    EXPECT_EQ(filas().estimador.historico().first().duracaoMs, 10'000);

    // Clearing the queue state forgets whose history was loaded; a broken entry is skipped.
    aguardar(servicos::store().salvarHistoricoFilaPrompts(
        uR"([{"proveniencia":"x"},7,{"proveniencia":"prompt/v1","modelo":"","modo":"chat","caracteres":1,"ferramentas":0,"duracao_ms":5}])"_s));
    estado().envio().esquecerFilasCompartilhadas();
    EXPECT_TRUE(filas().donoDoHistorico.isEmpty());
    FilasDePrompts::carregarHistoricoDaFila();
    ASSERT_EQ(filas().estimador.historico().size(), 1);
    EXPECT_EQ(filas().estimador.historico().first().duracaoMs, 5);
}

TEST_F(PrevisaoDaFilaNoEstado, FimDoTurnoDeixaUmaAmostraPorResposta) {
    aguardar(servicos::store().setContaLocal(u" Ana@X.com "_s));
    Conversation c = conversa(u"c"_s, u"p1"_s, u"modelo-c"_s);
    c.conta = u"ana@x.com"_s;
    c.codigo = true;
    aguardar(servicos::db().upsertConversation(c));
    const qint64 agora = app_state::nowMs();
    const Message pedido = usuario(c.id, QString(600, u'x'), agora - 5'000);
    aguardar(servicos::db().upsertMessage(pedido));
    Message resposta(app_state::newId(), c.id, u"assistant"_s, {ContentPart::text(u"ok"_s)}, agora - 4'000,
                     agora);
    resposta.parentId = pedido.id;
    resposta.status = QString::fromLatin1(models::statusConcluida);
    resposta.duracaoMs = 4'000;
    resposta.acoes = {AcaoDaIa(AcaoDaIa::Campos{}), AcaoDaIa(AcaoDaIa::Campos{})};
    aguardar(servicos::db().upsertMessage(resposta));

    const qint64 geracao = filas().geracao;
    aguardar(FilasDePrompts::registrarDuracaoDaFila(c, resposta, geracao));
    aguardar(FilasDePrompts::registrarDuracaoDaFila(c, resposta, geracao));
    ASSERT_EQ(filas().estimador.historico().size(), 1) << "one sample per answer, owner compared trimmed";
    EXPECT_EQ(filas().estimador.historico().first(),
              (AmostraDeDuracao{u"modelo-c"_s, u"code"_s, 600, 2, 4'000}));

    struct Caso {
        const char* nome;
        std::function<void(Conversation&, Message&, qint64&)> mudar;
    };
    const Caso casos[] = {
        {"another account", [](Conversation& cc, Message&, qint64&) { cc.conta = u"bia@x.com"_s; }},
        {"an earlier generation", [](Conversation&, Message&, qint64& g) { g -= 1; }},
        {"a failed answer",
         [](Conversation&, Message& m, qint64&) { m.status = QString::fromLatin1(models::statusFalhou); }},
        {"no duration", [](Conversation&, Message& m, qint64&) { m.duracaoMs.reset(); }},
        {"no prompt", [](Conversation&, Message& m, qint64&) { m.parentId = u"nenhum"_s; }},
    };
    for (const Caso& caso : casos) {
        Conversation cc = c;
        Message m = resposta;
        m.id = app_state::newId();
        qint64 g = geracao;
        caso.mudar(cc, m, g);
        aguardar(FilasDePrompts::registrarDuracaoDaFila(cc, m, g));
        EXPECT_EQ(filas().estimador.historico().size(), 1) << caso.nome;
    }
}

TEST_F(PrevisaoDaFilaNoEstado, AmostraLevaOModoQueAConversaUsa) {
    // The mode a sample is filed under is the one the chat runs the conversation in.
    struct Caso {
        const char* nome;
        bool codigo, zu;
        QString projeto, modo;
    };
    const Caso casos[] = {
        {"bound to a project", false, false, u"proj"_s, u"code"_s},
        {"coding and ZU", true, true, QString(), u"zu"_s},
        {"coding", true, false, QString(), u"code"_s},
        {"plain", false, false, QString(), u"chat"_s},
    };
    aguardar(servicos::store().setContaLocal(u"ana@x.com"_s));
    int n = 0;
    for (const Caso& caso : casos) {
        Conversation c = conversa(u"c"_s + QString::number(++n));
        c.conta = u"ana@x.com"_s;
        c.codigo = caso.codigo;
        c.zu = caso.zu;
        c.projeto = caso.projeto;
        aguardar(servicos::db().upsertConversation(c));
        const qint64 agora = app_state::nowMs();
        const Message pedido = usuario(c.id, u"faça"_s, agora - 2'000);
        aguardar(servicos::db().upsertMessage(pedido));
        Message resposta(app_state::newId(), c.id, u"assistant"_s, {ContentPart::text(u"ok"_s)},
                         agora - 1'000, agora);
        resposta.parentId = pedido.id;
        resposta.status = QString::fromLatin1(models::statusConcluida);
        resposta.duracaoMs = 1'000;
        aguardar(servicos::db().upsertMessage(resposta));
        aguardar(FilasDePrompts::registrarDuracaoDaFila(c, resposta, filas().geracao));
        ASSERT_EQ(filas().estimador.historico().size(), n) << caso.nome;
        EXPECT_EQ(filas().estimador.historico().last().modo, caso.modo) << caso.nome;
    }
}

TEST_F(PrevisaoDaFilaNoEstado, FilaLocalSomaOsPromptsAteOPedido) {
    const Conversation c = conversa(u"c"_s);
    estado().lista().definirConversasParaTeste({c});
    const Message a = enfileirar(c, u"primeiro"_s);
    const Message b = enfileirar(c, u"segundo"_s);
    EXPECT_FALSE(FilasDePrompts::previsaoDaFila(c.id)) << "no samples yet";
    amostras(3, 20'000);
    EXPECT_EQ(FilasDePrompts::previsaoDaFila(c.id), (PrevisaoDaFila{40'000, 3}));
    EXPECT_EQ(FilasDePrompts::previsaoDaFila(c.id, a.id), (PrevisaoDaFila{20'000, 3}));
    EXPECT_EQ(FilasDePrompts::previsaoDaFila(c.id, b.id), (PrevisaoDaFila{40'000, 3}));
    EXPECT_EQ(FilasDePrompts::previsaoDaFila(c.id, u"outro"_s), (PrevisaoDaFila{40'000, 3}))
        << "an unknown item gives the whole queue";
    EXPECT_FALSE(FilasDePrompts::previsaoDaFila(u"desconhecida"_s));

    MissaoLonga missao;
    missao.conversaId = c.id;
    missao.estado = EstadoMissaoLonga::ativa;
    servicos::missoesLongas().definirParaTeste({missao});
    EXPECT_FALSE(FilasDePrompts::previsaoDaFila(c.id)) << "a running mission has no estimate";
    servicos::missoesLongas().definirParaTeste({});

    estado().envio().desativarFilaEm(c.id);
    EXPECT_FALSE(FilasDePrompts::previsaoDaFila(c.id)) << "a stopped queue has no estimate";
}

TEST_F(PrevisaoDaFilaNoEstado, SeguidorLeOQueOExecutorPublicou) {
    const Conversation c = conversa(u"c"_s);
    estado().lista().definirConversasParaTeste({c});
    auto fila = std::make_shared<FilaRemota>(u"eu"_s);
    fila->retrato = Json{{"executor_id", "outro"},
                         {"items", Json::array({Json{{"id", "r"}, {"state", "running"}},
                                                Json{{"id", "q"}, {"state", "queued"}}})}};
    const qint64 agora = relogio::agoraMs();
    mudarFilas([&](EstadoFilasPrompts& f) {
        f.compartilhadas.insert(c.id, fila);
        f.itensAbertos.insert(u"r"_s, Json{{"eta_ms", 30'000}, {"estimated_at", agora - 2'000}});
        f.itensAbertos.insert(u"q"_s, Json{{"eta_ms", 90'000}, {"estimated_at", agora - 1'000}});
    });
    EXPECT_EQ(FilasDePrompts::previsaoDaFila(c.id, u"q"_s), (PrevisaoDaFila{89'000, 3}));
    // Without an item and without a local queue: the first running item.
    EXPECT_EQ(FilasDePrompts::previsaoDaFila(c.id), (PrevisaoDaFila{28'000, 3}));
}

TEST_F(PrevisaoDaFilaNoEstado, ExecutorPublicaNoMaximoACada15sERetiraNaHora) {
    const Conversation c = conversa(u"c"_s);
    estado().lista().definirConversasParaTeste({c});
    const Message a = enfileirar(c, u"primeiro"_s);
    amostras(3, 20'000);
    QList<Json> enviadas;
    auto fila =
        std::make_shared<FilaRemota>(u"eu"_s, [&enviadas](std::optional<Json> op) -> QCoro::Task<Json> {
            enviadas.append(*op);
            Json retrato{{"executor_id", "eu"},
                         {"conversation_id", "remota-c"},
                         {"revision", (*op)["revision"].get<qint64>() + 1}};
            co_return Json{{"snapshot", retrato}, {"conflict", false}};
        });
    fila->retrato = Json{{"executor_id", "eu"}, {"conversation_id", "remota-c"}, {"revision", 4}};
    mudarFilas([&](EstadoFilasPrompts& f) {
        f.compartilhadas.insert(c.id, fila);
        f.canais.insert(c.id, CanalPareado{0, u"pair-1"_s, u"segredo-do-canal"_s});
    });
    const QString conteudo = QString(43, u'k');
    mudarFilas([&](EstadoFilasPrompts& f) { f.chavesDeConteudo.insert(u"pair-1"_s, conteudo); });

    aguardar(FilasDePrompts::publicarPrevisoesDaFila(c.id, fila));
    ASSERT_EQ(enviadas.size(), 1);
    EXPECT_EQ(enviadas[0]["action"], "estimate");
    EXPECT_EQ(enviadas[0]["revision"], 4);
    EXPECT_EQ(enviadas[0]["item_id"], json::utf8(a.id));
    const Json& caixa = enviadas[0]["result"];
    const Json aberta = CanalExecutorCrypto::decifrar(json::qs(caixa["nonce"]), json::qs(caixa["ciphertext"]),
                                                      u"lumora-fila-chv|"_s + conteudo);
    EXPECT_EQ(aberta["conversation_id"], "remota-c");
    EXPECT_EQ(aberta["eta_ms"], 20'000);
    EXPECT_EQ(aberta["estimated_at"], relogio::agoraMs());
    EXPECT_FALSE(aberta.contains("eta_unavailable"));
    EXPECT_EQ(filas().itensAbertos.value(a.id), aberta);

    relogio::RelogioManual::atual()->avancar(14'999);
    aguardar(FilasDePrompts::publicarPrevisoesDaFila(c.id, fila));
    EXPECT_EQ(enviadas.size(), 1) << "not again within 15 s";
    relogio::RelogioManual::atual()->avancar(1);
    aguardar(FilasDePrompts::publicarPrevisoesDaFila(c.id, fila));
    EXPECT_EQ(enviadas.size(), 2);

    // A stopped queue has no estimate: the withdrawal goes at once.
    estado().envio().desativarFilaEm(c.id);
    aguardar(FilasDePrompts::publicarPrevisoesDaFila(c.id, fila));
    ASSERT_EQ(enviadas.size(), 3);
    const Json& retirada = enviadas[2]["result"];
    const Json aberta3 = CanalExecutorCrypto::decifrar(
        json::qs(retirada["nonce"]), json::qs(retirada["ciphertext"]), u"lumora-fila-chv|"_s + conteudo);
    EXPECT_EQ(aberta3["eta_unavailable"], true);
    EXPECT_FALSE(aberta3.contains("eta_ms"));
}

} // namespace
