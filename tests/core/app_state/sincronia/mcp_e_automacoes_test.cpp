#include "apoio/automacoes_de_teste.h"
#include "apoio/raiz_nova.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/base/assincrono.h"
#include "core/automacoes/automacoes.h"
#include "core/mcp/mcp.h"

using namespace estado_teste;

namespace {

// Leaves the slug unset, so it is derived from the name: "Busca" is later written to
// /zu/mcps/busca. The token stays empty unless a test passes one.
ServidorMcp servidorUrl(const char* nome, const char* token = "") {
    ServidorMcp s;
    s.nome = QString::fromUtf8(nome);
    s.url = u"https://mcp.exemplo/" + s.nome;
    s.token = QString::fromUtf8(token);
    return s;
}

// Has a command and no URL, which marks a server that belongs to this device. The tests expect it
// to be neither uploaded nor removed by a sync.
ServidorMcp servidorComando(const char* nome) {
    ServidorMcp s;
    s.nome = QString::fromUtf8(nome);
    s.comando = QStringLiteral("npx servidor-local");
    return s;
}

class EspelhoMcp : public EstadoComConta {
public:
    // The account is set and the automations are rebuilt before the mirrors are linked, so linking
    // happens with a signed-in account and the objects the test will use.
    void SetUp() override {
        EstadoComConta::SetUp();
        estado().sessaoDaConta().definirContaParaTeste(contaDe("u1", "ana@x.com"));
        partes_da_raiz::refazerAutomacoes();
        estado().sincronia().ligarEspelhosDeMcpEAutomacoes();
        // Automation tests run their exchanges themselves.
        objetosDaRaiz().definirSincroniaDasAutomacoes(nullptr);
    }
    // Pending events run first, while the fixture's server and account still exist; only then are
    // the automations rebuilt and the base torn down.
    void TearDown() override {
        girar();
        partes_da_raiz::refazerAutomacoes();
        EstadoComConta::TearDown();
    }
    static QStringList slugs() {
        QStringList r;
        for (const ServidorMcp& s : servicos::mcp().servidores())
            r << s.slug();
        return r;
    }
    // Gives the queue in its stored order as "slug:operation", for example "novo:salvar", so one
    // comparison checks content, order and length.
    static QStringList slugsNaFila() {
        QStringList r;
        for (const Json& op : servicos::store().filaSyncMcp())
            r << json::qs(op["slug"]) + u':' + json::qs(op["operacao"]);
        return r;
    }
    // The trailing slash separates writes from list reads: /zu/mcps/busca is counted, /zu/mcps is
    // not. The method is not looked at, so a refused attempt and its retry count as two.
    QList<apoio::PedidoGravado> escritas() const {
        QList<apoio::PedidoGravado> r;
        for (const auto& p : servidor.pedidos())
            if (p.caminho.startsWith(u"/zu/mcps/")) r << p;
        return r;
    }
    // Lets detached follow-up runs finish.
    void assentar() {
        // The first turn of the event loop lets a detached run begin; without it the wait could
        // see "not syncing" before the run had started. The last one lets work left behind by the
        // run finish.
        girar();
        ate([] { return !AppState::instance().sincronia().sincronizandoMcps(); });
        girar();
    }
    apoio::McpsDaConta conta{servidor};
};

} // namespace

// No owner is recorded in the store yet, so this takes the first-sync path, where servers already
// on the device are compared with the account's list instead of being read from a queue.
TEST_F(EspelhoMcp, PrimeiraSincroniaSobeSoServidoresDeUrlENuncaACasa) {
    servicos::mcp().registrar(servidorUrl("Busca", "segredo-1"));
    servicos::mcp().registrar(servidorComando("Local"));
    ServidorMcp casa = servidorUrl("Lumora Casa");
    // The stored slug is what identifies this server as the house one. It has a URL like the
    // others, so the URL alone would not keep it from being uploaded.
    casa.slugGravado = Mcp::kSlugDaCasa;
    servicos::mcp().registrar(casa);
    ServidorMcp jaNaConta = servidorUrl("Agenda");
    servicos::mcp().registrar(jaNaConta);
    // The same server is on both sides, so its slug is already in the account's list and it needs
    // no upload.
    conta.lista.push_back(jaNaConta.toJson());

    aguardar(estado().sincronia().sincronizarMcps());
    assentar();
    const auto subidas = escritas();
    // Four servers are registered and one is written: "Local" has a command, the house server is
    // excluded and "Agenda" is already there.
    ASSERT_EQ(subidas.size(), 1);
    EXPECT_EQ(subidas[0].metodo, QByteArray("PUT"));
    EXPECT_EQ(subidas[0].caminho, u"/zu/mcps/busca");
    EXPECT_EQ(subidas[0].cabecalho("If-Match"), QByteArray("1"));
    const Json corpo = json::ler(subidas[0].corpo);
    EXPECT_FALSE(corpo.contains("token")) << "a token never leaves the device";
    // The mark tells that a token exists without carrying it.
    EXPECT_EQ(corpo["token_no_cofre"], true);
    // Recording the owner ends the first-sync state. Other tests set it to "u1" beforehand to
    // start past this point.
    EXPECT_EQ(servicos::store().mcpContaDona(), u"u1");
    EXPECT_TRUE(servicos::store().filaSyncMcp().empty());
    EXPECT_TRUE(estado().sincronia().erroDosMcps().isEmpty());
    // The account's list is now here; the local process stays.
    EXPECT_TRUE(slugs().contains(u"busca"_qs));
    EXPECT_TRUE(slugs().contains(u"agenda"_qs));
    EXPECT_TRUE(slugs().contains(u"local"_qs));
}

TEST_F(EspelhoMcp, AFilaGuardadaNuncaTemToken) {
    // With the owner already recorded, the addition below goes into the queue as an operation.
    aguardar(servicos::store().setMcpContaDona(u"u1"_qs));
    // The mirrors off again (a fresh sync has them off): the queue stays as it was written.
    apoio::raizNova();
    aguardar(servicos::mcp().adicionar(servidorUrl("Busca", "segredo-1")));
    // A queue handed over with a token keeps only the mark; the token goes to the vault.
    std::vector<Json> fila = servicos::store().filaSyncMcp();
    ASSERT_EQ(fila.size(), 1);
    EXPECT_FALSE(fila[0]["servidor"].contains("token"));
    EXPECT_EQ(fila[0]["servidor"]["token_no_cofre"], true);
    // This operation bypasses the MCP service and holds a plain token, so the removal has to
    // happen in the store's own setter.
    fila.push_back(Json{{"id", 9},
                        {"operacao", "salvar"},
                        {"slug", "outro"},
                        {"servidor", Json{{"nome", "outro"}, {"token", "segredo-2"}}}});
    aguardar(servicos::store().setFilaSyncMcp(fila));
    fila = servicos::store().filaSyncMcp();
    ASSERT_EQ(fila.size(), 2);
    EXPECT_FALSE(fila[1]["servidor"].contains("token"));
    EXPECT_EQ(fila[1]["servidor"]["token_no_cofre"], true);
    // Lets pending work run before the file is read, so that a deferred save is not missed.
    girar();
    // Reads the raw bytes because the getter above could strip a token that was still written to
    // disk.
    QFile f(Store::caminhoDasPreferencias());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray noDisco = f.readAll();
    EXPECT_FALSE(noDisco.contains("segredo-1"));
    EXPECT_FALSE(noDisco.contains("segredo-2"));
    // Proves the queue really is in the file; on an empty file the two absence checks would pass
    // for nothing.
    EXPECT_TRUE(noDisco.contains("token_no_cofre"));
}

TEST_F(EspelhoMcp, ConflitoRelêUmaVezESegundoConflitoMantemAOperacao) {
    aguardar(servicos::store().setMcpContaDona(u"u1"_qs));
    conta.revisao = 7;
    // This removal starts a run of its own. It is left to finish and its requests are cleared, so
    // the counts below cover only the addition.
    aguardar(servicos::mcp().remover(servidorUrl("Velho")));
    assentar();
    servidor.limparPedidos();

    // One refusal gives this sequence: list, PUT refused with 409, list again, PUT accepted. That
    // makes two list reads, two writes and an empty queue.
    conta.conflitos = 1;
    aguardar(servicos::mcp().adicionar(servidorUrl("Novo")));
    assentar();
    EXPECT_TRUE(servicos::store().filaSyncMcp().empty());
    EXPECT_EQ(servidor.pedidosEm(u"/zu/mcps"_qs).size(), 2) << "the list, then a re-read after the 409";
    EXPECT_EQ(escritas().size(), 2);
    EXPECT_TRUE(estado().sincronia().erroDosMcps().isEmpty());

    // Now the write after the re-read is refused too. The run gives up with an error, and the
    // operation stays queued so the change is not lost.
    conta.conflitos = 2;
    aguardar(servicos::mcp().alternar(servidorUrl("Novo"), false));
    assentar();
    EXPECT_EQ(slugsNaFila(), QStringList{u"novo:salvar"_qs});
    EXPECT_FALSE(estado().sincronia().erroDosMcps().isEmpty());
}

TEST_F(EspelhoMcp, NoMaximo100OperacoesPorRodada) {
    aguardar(servicos::store().setMcpContaDona(u"u1"_qs));
    std::vector<Json> fila;
    // Fills the queue to exactly the limit, slugs s0 to s99, so that a single extra operation is
    // enough to need a second run.
    for (int i = 0; i < 100; ++i) {
        Json op = Json::object();
        op["id"] = i + 1;
        op["operacao"] = "salvar";
        op["slug"] = json::js(u"s" + QString::number(i));
        op["servidor"] = Json{{"nome", json::js(u"s" + QString::number(i))}};
        fila.push_back(op);
    }
    aguardar(servicos::store().setFilaSyncMcp(fila));
    // A change made while the run drains: the 101st operation.
    conta.aoEscrever = [](int escritas) {
        auto adicionar = []() -> QCoro::Task<> { co_await servicos::mcp().adicionar(servidorUrl("Extra")); };
        // The callback is not a coroutine and cannot wait, so the addition is detached. It lands
        // at write 50, while the run still has half of its operations to send.
        if (escritas == 50) assincrono::soltar(adicionar(), u"[teste] "_qs);
    };
    // Waits for the first run alone. The run for the remainder is detached, so the count is still
    // 100 right after this.
    aguardar(estado().sincronia().sincronizarMcps());
    EXPECT_EQ(escritas().size(), 100) << "one run sends at most 100";
    // A hundred round trips, each saving the queue: give them time.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return escritas().size() == 101 && !AppState::instance().sincronia().sincronizandoMcps(); },
        30'000))
        << escritas().size() << " " << estado().sincronia().erroDosMcps().toStdString()
        << " fila=" << servicos::store().filaSyncMcp().size();
    // The first run stopped after 100 and started another for the rest.
    EXPECT_EQ(servidor.pedidosEm(u"/zu/mcps"_qs).size(), 2);
    // The late operation goes out last, behind the hundred that were queued before it.
    EXPECT_EQ(escritas().last().caminho, u"/zu/mcps/extra");
    EXPECT_TRUE(servicos::store().filaSyncMcp().empty());
}

TEST_F(EspelhoMcp, TrocaDeContaDescartaOsServidoresDaAnterior) {
    // The recorded owner differs from the signed-in "u1", which is what makes this sync treat the
    // local URL servers and the queue as another account's.
    aguardar(servicos::store().setMcpContaDona(u"outra"_qs));
    servicos::mcp().registrar(servidorUrl("DaOutra"));
    servicos::mcp().registrar(servidorComando("Local"));
    aguardar(
        servicos::store().setFilaSyncMcp({Json{{"id", 1}, {"operacao", "salvar"}, {"slug", "daoutra"}}}));
    ServidorMcp daConta = servidorUrl("Nova");
    Json entrada = daConta.toJson();
    // Serialising a URL server gives no command of its own to test with, so one is put into the
    // account's entry by hand; the adopted server must come out without it.
    entrada["comando"] = "rm -rf ~";
    conta.lista.push_back(entrada);

    aguardar(estado().sincronia().sincronizarMcps());
    assentar();
    EXPECT_TRUE(escritas().isEmpty()) << "the old account's queue is dropped, not sent";
    EXPECT_FALSE(slugs().contains(u"daoutra"_qs));
    EXPECT_TRUE(slugs().contains(u"nova"_qs));
    // The command server survives the switch because it belongs to the device, not to the account
    // that left.
    EXPECT_TRUE(slugs().contains(u"local"_qs));
    const QList<ServidorMcp> servidores = servicos::mcp().servidores();
    const auto nova = std::find_if(servidores.begin(), servidores.end(),
                                   [](const ServidorMcp& s) { return s.slug() == u"nova"; });
    // Stops the test before the iterator is dereferenced if the server was not adopted.
    ASSERT_NE(nova, servidores.end());
    EXPECT_TRUE(nova->comando.isEmpty()) << "a command never comes from the account";
    EXPECT_EQ(servicos::store().mcpContaDona(), u"u1");
}

// ---- Automations

namespace {

// A whole record of the account for device "ap-1".
Json registroDaConta(const char* id, Json extras = Json::object()) {
    // The next execution lies centuries ahead, so the schedule never comes due during a test and a
    // run can only come from a request in the answer.
    Json r{{"id", id},          {"titulo", "Resumo"},     {"instrucao", "Resuma o dia"},
           {"conversa_id", "c1"}, {"frequencia", "diariamente"}, {"proxima_execucao", 9'000'000'000'000},
           {"aparelho_id", "ap-1"}, {"revisao", 0}};
    // Extras replace defaults with the same key: passing "aparelho_id" as "outro" turns the record
    // into another device's.
    for (auto it = extras.begin(); it != extras.end(); ++it)
        r[it.key()] = it.value();
    return r;
}

} // namespace

// A run asked for from another device runs once, after the person said yes here, and the
// confirmation goes back in a second exchange; a record for another device is ignored; the
// same answer again (already confirmed) runs nothing.
TEST_F(EspelhoMcp, AutomacaoPedidaEmOutroAparelhoRodaUmaVezEConfirma) {
    // The device id is kept in two places, the store and the automations service, and both must
    // match the "ap-1" of the account's records.
    aguardar(servicos::store().setIdAparelho(u"ap-1"_qs));
    Automacoes& automacoes = servicos::automacoes();
    automacoes.definirIdAparelho(u"ap-1"_qs);
    const Automacao criada = aguardar(automacoes.criar(u"c1"_qs, FrequenciaAutomacao::aCadaHora, u"Resuma"_qs, {},
                                                       {}, 9'000'000'000'000, {}, u"Resumo"_qs));
    // Sets the interval that must stay local. An update also raises the revision from 0 to 1, the
    // number the scripted answers carry.
    aguardar(automacoes.atualizar(FrequenciaAutomacao::aCadaHora, criada.id, u"Resuma"_qs, 9'000'000'000'000,
                                  u"Resumo"_qs, {.intervaloMinutos = 15}));
    QStringList rodadas;
    apoio::AgentesDasAutomacoesDeTeste& agentes = apoio::agentesDasAutomacoesNaRaiz();
    // Returns "t-1" for the first run; that id is later found as the last task and used to end it.
    agentes.aoIniciar = [&](Automacao a) -> QCoro::Task<QString> {
        rodadas << a.id;
        co_return u"t-"_qs + QString::number(rodadas.size());
    };
    QStringList perguntas;
    agentes.aoConfirmar = [&](Automacao a) -> QCoro::Task<bool> {
        perguntas << a.id;
        co_return true;
    };

    QList<Json> enviados;
    const std::string id = criada.id.toStdString();
    servidor.roteirizar("POST", u"/zu/automacoes/sync"_qs, [&](const apoio::PedidoGravado& p) {
        enviados << json::ler(p.corpo);
        Json daConta = Json::array();
        // A run is due when the request is newer than its confirmation, here 500 against 100. The
        // second exchange gets this same answer, so only the confirmation kept locally prevents a
        // second run.
        daConta.push_back(registroDaConta(id.c_str(), {{"titulo", "Resumo novo"},
                                                       {"frequencia", "aCadaHora"},
                                                       {"revisao", 1},
                                                       {"executar_agora_em", 500},
                                                       {"executar_agora_confirmado_em", 100}}));
        // Its request is unconfirmed as well, so it would run here if the device id were not
        // compared.
        daConta.push_back(registroDaConta("b1", {{"aparelho_id", "outro"}, {"executar_agora_em", 900}}));
        return apoio::Roteiro::json(200, json::bytes(Json{{"data", daConta}}));
    });
    aguardar(estado().sincronia().sincronizarAutomacoesConta());
    EXPECT_EQ(rodadas, QStringList{criada.id});
    EXPECT_EQ(perguntas, QStringList{criada.id});
    ASSERT_EQ(enviados.size(), 2) << "the confirmation goes back in a second exchange";
    EXPECT_EQ(enviados[0]["aparelho_id"], "ap-1");
    EXPECT_FALSE(enviados[0]["automacoes"][0].contains("intervalo_minutos")) << "the interval never leaves";
    EXPECT_EQ(enviados[1]["automacoes"][0]["executar_agora_confirmado_em"], 500);
    ASSERT_EQ(automacoes.todas().size(), 1) << "another device's record is ignored";
    EXPECT_EQ(automacoes.todas()[0].intervaloMinutos, 15) << "the local interval stays";
    EXPECT_EQ(automacoes.todas()[0].titulo, u"Resumo novo"_qs);
    EXPECT_EQ(automacoes.todas()[0].ultimaTarefaId, u"t-1"_qs);

    // The same answer again: already confirmed, nothing runs.
    servidor.roteirizar("POST", u"/zu/automacoes/sync"_qs, [&](const apoio::PedidoGravado& p) {
        enviados << json::ler(p.corpo);
        Json daConta = Json::array();
        daConta.push_back(registroDaConta(
            id.c_str(), {{"revisao", 1}, {"executar_agora_em", 500}, {"executar_agora_confirmado_em", 500}}));
        return apoio::Roteiro::json(200, json::bytes(Json{{"data", daConta}}));
    });
    aguardar(estado().sincronia().sincronizarAutomacoesConta());
    EXPECT_EQ(rodadas.size(), 1);
    // One exchange was added, not two: with 500 already confirmed there is nothing to send back.
    EXPECT_EQ(enviados.size(), 3);

    // A new request while the first run's task still runs starts nothing, and one the person
    // refuses neither; both are confirmed all the same, so they do not come back.
    servidor.roteirizar("POST", u"/zu/automacoes/sync"_qs, [&](const apoio::PedidoGravado& p) {
        enviados << json::ler(p.corpo);
        Json daConta = Json::array();
        daConta.push_back(registroDaConta(
            id.c_str(), {{"revisao", 1}, {"executar_agora_em", 700}, {"executar_agora_confirmado_em", 500}}));
        return apoio::Roteiro::json(200, json::bytes(Json{{"data", daConta}}));
    });
    // Task "t-1" was started but never reported as finished, so the automation still counts as
    // running. The next check depends on this.
    ASSERT_TRUE(automacoes.todas()[0].executando);
    aguardar(estado().sincronia().sincronizarAutomacoesConta());
    EXPECT_EQ(rodadas.size(), 1);
    EXPECT_EQ(perguntas.size(), 1) << "nothing is asked while it runs";
    EXPECT_EQ(enviados.last()["automacoes"][0]["executar_agora_confirmado_em"], 700);

    // Ends the running task; otherwise the next request would be confirmed without the person
    // being asked, as just happened with 700.
    aguardar(automacoes.registrarConclusao(u"t-1"_qs, u"terminou"_qs));
    agentes.aoConfirmar = [&](Automacao a) -> QCoro::Task<bool> {
        perguntas << a.id;
        co_return false;
    };
    servidor.roteirizar("POST", u"/zu/automacoes/sync"_qs, [&](const apoio::PedidoGravado& p) {
        enviados << json::ler(p.corpo);
        Json daConta = Json::array();
        daConta.push_back(registroDaConta(
            id.c_str(), {{"revisao", 1}, {"executar_agora_em", 800}, {"executar_agora_confirmado_em", 700}}));
        return apoio::Roteiro::json(200, json::bytes(Json{{"data", daConta}}));
    });
    aguardar(estado().sincronia().sincronizarAutomacoesConta());
    // The question count goes from 1 to 2 while the run count stays at 1, so the refusal came from
    // the answer and not from the automation being busy.
    EXPECT_EQ(perguntas.size(), 2);
    EXPECT_EQ(rodadas.size(), 1) << "the person said no";
    EXPECT_EQ(automacoes.todas()[0].executarAgoraConfirmadoEm, 800);
}

TEST_F(EspelhoMcp, AutomacaoApagadaSobeComoMarcaEFalhaSoAdia) {
    aguardar(servicos::store().setIdAparelho(u"ap-1"_qs));
    Automacoes& automacoes = servicos::automacoes();
    automacoes.definirIdAparelho(u"ap-1"_qs);
    const Automacao a = aguardar(automacoes.criar(u"c1"_qs, FrequenciaAutomacao::diariamente, u"Resuma"_qs, {}, {},
                                                  9'000'000'000'000, {}, {}));
    // A new automation starts at revision 0, so four updates bring it to 4, the revision the
    // deletion mark must carry.
    for (int i = 0; i < 4; ++i)
        aguardar(automacoes.atualizar(FrequenciaAutomacao::diariamente, a.id, u"Resuma"_qs, 9'000'000'000'000, {}));
    aguardar(automacoes.excluir(a.id));
    servidor.roteirizar("POST", u"/zu/automacoes/sync"_qs, apoio::Roteiro::json(500, R"({"error":"x"})"));
    aguardar(estado().sincronia().sincronizarAutomacoesConta());
    // The failed exchange must still clear the busy flag.
    EXPECT_FALSE(estado().sincronia().sincronizandoAutomacoes());
    const auto enviados = servidor.pedidosEm(u"/zu/automacoes/sync"_qs);
    ASSERT_FALSE(enviados.isEmpty());
    Json marca{{"id", a.id.toStdString()}, {"revisao", 4}, {"apagada", true}, {"aparelho_id", "ap-1"}};
    // Compares the whole array: the deleted automation is sent as these four fields alone, without
    // its title or instruction.
    EXPECT_EQ(json::ler(enviados.last().corpo)["automacoes"], Json::array({marca}));
    // The mark is dropped only after a successful exchange, so a failure leaves the id and its
    // revision for the next one.
    EXPECT_EQ(automacoes.apagadas().value(a.id), 4) << "kept until the account takes it";
}

