#include "core/base/erros.h"
#include "core/tarefas/execucoes_externas.h"
#include "plataforma/pastas.h"

#include "apoio/executor_no_loopback.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::ExecutorNoLoopback;
using apoio::sucesso;
using executor_externo::kProtocolo;

PedidoExecucaoExterna pedido(const QString& id = u"run-1"_s) {
    PedidoExecucaoExterna p;
    p.id = id;
    p.conversationId = u"c1"_s;
    p.repository = u"git@exemplo:app.git"_s;
    p.revision = u"abc123"_s;
    p.platform = u"linux-x64"_s;
    p.command = u"make test"_s;
    p.timeoutMinutes = 30;
    return p;
}

template <typename F> QString falhaDe(F&& f) {
    try {
        f();
    } catch (...) {
        return executor_externo::textoDaFalha(std::current_exception());
    }
    return {};
}

TEST(ClienteExecutorExterno, OneCallIsOnePostWithTheProtocolFirstTheMethodLastAndTheVaultsBearer) {
    ExecutorNoLoopback ex;
    ex.responder(u"capabilities"_s, sucesso(Json{{"platforms", {"linux-x64", 7}},
                                                  {"concurrencyLimit", 2.9},
                                                  {"costEstimate", "true"},
                                                  {"executorVersion", " 1.2 "},
                                                  {"maxMinutes", 60}}));
    const auto cap = apoio::aguardar(ex.cliente(ex.configuracao()).capacidades());
    EXPECT_EQ(cap.platforms, (QStringList{u"linux-x64"_s, u"7"_s}));
    EXPECT_EQ(cap.concurrencyLimit, 2);
    EXPECT_FALSE(cap.costEstimate); // only the JSON value true
    EXPECT_EQ(cap.executorVersion, u"1.2"_s);
    ASSERT_EQ(ex.servidor.pedidos().size(), 1);
    const auto& p = ex.servidor.pedidos()[0];
    EXPECT_EQ(p.corpo, R"({"protocol":"lumora.executor.v1","method":"capabilities"})");
    EXPECT_EQ(p.cabecalho("authorization"), "Bearer segredo-do-ci");
    EXPECT_EQ(p.cabecalho("accept"), "application/json");
    EXPECT_TRUE(p.cabecalho("content-type").startsWith("application/json"));

    apoio::aguardar(ex.cliente(ex.configuracao()).estado(u"r-9"_s));
    EXPECT_EQ(ex.servidor.pedidos()[1].corpo,
              R"({"protocol":"lumora.executor.v1","executionId":"r-9","method":"execution.status"})");
}

TEST(ClienteExecutorExterno, RefusalsAndBadAnswersGiveTheirOwnTexts) {
    const QByteArray grande = "{\"protocol\":\"lumora.executor.v1\",\"ok\":true,\"x\":\"" +
                              QByteArray(1'048'600, 'a') + "\"}";
    const struct {
        int status;
        QByteArray corpo;
        const char* erro;
    } casos[] = {
        {200, R"({"protocol":"outro","ok":true,"result":{}})", "Executor respondeu com protocolo inválido."},
        {200, R"({"ok":true,"result":{}})", "Executor respondeu com protocolo inválido."},
        {404, R"({"protocol":"lumora.executor.v1","ok":true,"result":{}})", "Executor respondeu HTTP 404."},
        {200, R"({"protocol":"lumora.executor.v1","ok":false})", "Executor recusou o pedido."},
        {200, R"({"protocol":"lumora.executor.v1","ok":"true","error":"fila cheia"})", "fila cheia"},
        {200, R"([1,2])", "Resposta do executor não é um objeto."},
        {200, grande, "Resposta do executor excedeu 1 MB."},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.erro);
        ExecutorNoLoopback ex;
        ex.respostas[u"execution.status"_s] = [&k](const Json&) { return apoio::Roteiro::json(k.status, k.corpo); };
        const QString erro = falhaDe([&] { apoio::aguardar(ex.cliente(ex.configuracao()).estado(u"r-1"_s)); });
        EXPECT_EQ(erro, QString::fromUtf8(k.erro));
    }
}

TEST(ClienteExecutorExterno, NothingIsSentForABadRequestAMissingCredentialOrAForbiddenNetwork) {
    ExecutorNoLoopback ex;
    auto semRede = pedido();
    semRede.networkAllowed = true;
    EXPECT_EQ(falhaDe([&] { apoio::aguardar(ex.cliente(ex.configuracao()).submeter(semRede)); }),
              u"Este executor não recebeu permissão de rede."_s);

    const QString invalido = u"Pedido de execução externa inválido."_s;
    const std::function<void(PedidoExecucaoExterna&)> mudancas[] = {
        [](auto& p) { p.command = QString(4001, u'x'); },
        [](auto& p) { p.timeoutMinutes = 0; },
        [](auto& p) { p.timeoutMinutes = 1441; },
        [](auto& p) { p.budgetCents = -1; },
        [](auto& p) { p.id = u"ab"_s; },
        [](auto& p) { p.revision = u"  "_s; },
    };
    for (const auto& mudar : mudancas) {
        auto p = pedido();
        mudar(p);
        EXPECT_EQ(falhaDe([&] { apoio::aguardar(ex.cliente(ex.configuracao()).submeter(p)); }), invalido);
    }
    auto maiuscula = pedido(u"Run"_s);
    maiuscula.command = QString(4000, u'x');
    EXPECT_NO_THROW(maiuscula.validar());

    ex.segredos.insert(u"ci"_s, u"   "_s);
    EXPECT_EQ(falhaDe([&] { apoio::aguardar(ex.cliente(ex.configuracao()).capacidades()); }),
              u"Credencial do executor indisponível no cofre."_s);
    EXPECT_TRUE(ex.servidor.pedidos().isEmpty());

    // A stored request without a time limit reads as 45 minutes, and the limits are written held.
    EXPECT_EQ(PedidoExecucaoExterna::fromJson(Json{{"id", "x"}}).timeoutMinutes, 45);
    auto fora = pedido();
    fora.timeoutMinutes = 5000;
    fora.budgetCents = -3;
    EXPECT_EQ(fora.toJson()["timeoutMinutes"], 1440);
    EXPECT_EQ(fora.toJson()["budgetCents"], 0);
}

TEST(ClienteExecutorExterno, AConnectionTestNeverFailsAndAnUnknownStateReadsAsFailed) {
    ExecutorNoLoopback ex;
    ex.responder(u"capabilities"_s, Json{{"protocol", kProtocolo}, {"ok", false}, {"error", "manutenção"}});
    const auto d = apoio::aguardar(ex.cliente(ex.configuracao()).diagnosticar());
    EXPECT_FALSE(d.capacidades);
    EXPECT_EQ(d.erro, u"manutenção"_s);

    ex.responder(u"execution.status"_s, sucesso(Json{{"id", "r-1"}, {"state", "explodiu"}}));
    EXPECT_EQ(apoio::aguardar(ex.cliente(ex.configuracao()).estado(u"r-1"_s)).state, EstadoExecucaoExterna::falhou);
    ex.responder(u"execution.status"_s, sucesso(Json{{"id", "r-1"}, {"queuePosition", "2"}}));
    EXPECT_THROW(apoio::aguardar(ex.cliente(ex.configuracao()).estado(u"r-1"_s)), json::ErroDeFormato);
}

// ---- The registry

// A registry of the case's own, whose host reaches the loopback executor (or, once the case takes
// the transport away, none).
class RegistroDeExecucoes : public testing::Test, public AnfitriaoDasExecucoesExternas {
protected:
    void SetUp() override {
        QDir(QFileInfo(ExecucoesExternas::arquivoParaTeste()).absolutePath()).removeRecursively();
        apoio::aguardar(catalogo.salvar(ex.configuracao()));
        ex.responder(u"execution.submit"_s, sucesso(Json{{"id", "r-1"}, {"state", "rodando"}, {"estimatedCostCents", 40}}));
    }
    std::optional<ClienteExecutorExterno> clienteDe(const ConfiguracaoExecutorExterno& c) override {
        if (!comTransporte) return std::nullopt;
        return ex.cliente(c);
    }
    ExecucoesExternas& reg() { return _registro; }
    static void escrever(const QByteArray& conteudo) {
        QDir().mkpath(QFileInfo(ExecucoesExternas::arquivoParaTeste()).absolutePath());
        QFile f(ExecucoesExternas::arquivoParaTeste());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
    }
    static int copiasDeLado() {
        const QFileInfo arquivo(ExecucoesExternas::arquivoParaTeste());
        return int(QDir(arquivo.absolutePath()).entryList({arquivo.fileName() + u".corrupt-*"_s}, QDir::Files).size());
    }
    ExecutorNoLoopback ex;
    bool comTransporte = true;
    // The case's own catalogue, holding the loopback executor.
    CatalogoExecutoresExternos catalogo;

private:
    ExecucoesExternas _registro{*this};
};

TEST_F(RegistroDeExecucoes, AConfirmedRunIsNeverSentTwiceAndItsIdBelongsToOneRequest) {
    const auto r = apoio::aguardar(reg().submeter(ex.configuracao(), pedido()));
    EXPECT_EQ(r.remoteId, u"r-1"_s);
    EXPECT_EQ(r.state, EstadoExecucaoExterna::rodando);
    EXPECT_EQ(r.estimatedCostCents, 40);
    EXPECT_EQ(apoio::aguardar(reg().submeter(ex.configuracao(), pedido())).remoteId, u"r-1"_s);
    EXPECT_EQ(ex.quantas(u"execution.submit"_s), 1);

    auto outro = pedido();
    outro.command = u"make lint"_s;
    EXPECT_EQ(falhaDe([&] { apoio::aguardar(reg().submeter(ex.configuracao(), outro)); }),
              u"O identificador pertence a outra execução externa."_s);
    EXPECT_EQ(falhaDe([&] { apoio::aguardar(reg().submeter(ex.configuracao(u"ci-2"_s), pedido())); }),
              u"O identificador pertence a outra execução externa."_s);
    EXPECT_EQ(ex.quantas(u"execution.submit"_s), 1);

    // What the file keeps reads back the same.
    apoio::aguardar(reg().carregar());
    ASSERT_EQ(reg().registros().size(), 1);
    EXPECT_EQ(json::compacto(reg().registros()[0].toJson()), json::compacto(r.toJson()));
    EXPECT_EQ(reg().registros()[0].queuePosition, 0);
}

TEST_F(RegistroDeExecucoes, AnUnconfirmedSubmissionKeepsItsErrorAndTheNextPassSendsTheSameRequest) {
    ex.responder(u"execution.submit"_s, Json{{"protocol", kProtocolo}, {"ok", false}, {"error", "sem vaga"}});
    EXPECT_EQ(falhaDe([&] { apoio::aguardar(reg().submeter(ex.configuracao(), pedido())); }), u"sem vaga"_s);
    apoio::aguardar(reg().carregar());
    auto guardado = reg().porId(u"run-1"_s);
    ASSERT_TRUE(guardado);
    EXPECT_TRUE(guardado->remoteId.isEmpty());
    EXPECT_EQ(guardado->error, u"sem vaga"_s);
    EXPECT_THROW(apoio::aguardar(reg().atualizar(u"run-1"_s, ex.configuracao())), ErroDeEstado);

    ex.responder(u"execution.submit"_s, sucesso(Json{{"id", "r-7"}, {"state", "aguardando"}}));
    ex.responder(u"execution.status"_s, sucesso(Json{{"id", "r-7"}, {"state", "rodando"}, {"estimatedCostCents", 0}}));
    apoio::aguardar(reg().reconciliar(catalogo));
    guardado = reg().porId(u"run-1"_s);
    EXPECT_EQ(guardado->remoteId, u"r-7"_s);
    EXPECT_EQ(guardado->state, EstadoExecucaoExterna::rodando);
    EXPECT_TRUE(guardado->error.isEmpty());
    // Both submissions carried the same request.
    ASSERT_EQ(ex.quantas(u"execution.submit"_s), 2);
    EXPECT_EQ(json::compacto(ex.corpos[0]["execution"]), json::compacto(ex.corpos[1]["execution"]));
}

TEST_F(RegistroDeExecucoes, APageSubmissionAndThePeriodicPassTogetherSendTheRunOnce) {
    ex.respostas[u"execution.submit"_s] = [](const Json&) {
        auto r = apoio::Roteiro::json(200, json::bytes(sucesso(Json{{"id", "r-1"}, {"state", "rodando"}})));
        r.segurarCabecaMs = 300;
        return r;
    };
    // The record exists without a remote id while the page's call is in flight.
    auto pagina = reg().submeter(ex.configuracao(), pedido());
    auto passo = reg().reconciliar(catalogo);
    apoio::aguardar(std::move(passo));
    EXPECT_EQ(apoio::aguardar(std::move(pagina)).remoteId, u"r-1"_s);
    EXPECT_EQ(ex.quantas(u"execution.submit"_s), 1);
}

TEST_F(RegistroDeExecucoes, RefreshesKeepTheEstimateFetchArtefactsCleanAndCancelLocallyWhenUnconfirmed) {
    apoio::aguardar(reg().submeter(ex.configuracao(), pedido()));
    ex.responder(u"execution.status"_s,
                 sucesso(Json{{"id", "r-1"}, {"state", "concluida"}, {"estimatedCostCents", 0}, {"queuePosition", 3}}));
    Json itens = Json::array();
    itens.push_back(Json{{"id", std::string(200, 'i')},
                         {"name", "  relatório  "},
                         {"url", "https://u:p@cdn.exemplo.com:8443/a/b.zip?token=x#f"},
                         {"size", 12.7},
                         {"sha256", "ab"},
                         {"extra", "fora"}});
    itens.push_back(Json{{"url", "/sem/host"}});
    itens.push_back(7);
    for (int i = 0; i < 150; ++i)
        itens.push_back(Json{{"name", "a" + std::to_string(i)}});
    ex.responder(u"execution.artifacts"_s, sucesso(Json{{"items", itens}}));
    apoio::aguardar(reg().atualizar(u"run-1"_s, ex.configuracao()));
    const auto r = *reg().porId(u"run-1"_s);
    EXPECT_EQ(r.state, EstadoExecucaoExterna::concluida);
    EXPECT_EQ(r.estimatedCostCents, 40); // an estimate of 0 keeps the previous one
    EXPECT_EQ(r.queuePosition, 3);
    ASSERT_EQ(r.artifacts.size(), 100);
    EXPECT_EQ(json::compacto(r.artifacts[0]),
              R"({"id":")" + std::string(160, 'i') +
                  R"(","name":"relatório","url":"https://cdn.exemplo.com:8443/a/b.zip","size":12,"sha256":"ab"})");
    EXPECT_EQ(json::compacto(r.artifacts[1]), "{}");
    EXPECT_EQ(json::compacto(r.artifacts[2]), R"({"name":"a0"})");

    // A finished run is never looked at again.
    ex.chamadas.clear();
    apoio::aguardar(reg().reconciliar(catalogo));
    EXPECT_TRUE(ex.chamadas.isEmpty());

    // A run the executor never confirmed is cancelled here without a call.
    ex.responder(u"execution.submit"_s, Json{{"protocol", kProtocolo}, {"ok", false}});
    EXPECT_ANY_THROW(apoio::aguardar(reg().submeter(ex.configuracao(), pedido(u"run-2"_s))));
    ex.chamadas.clear();
    apoio::aguardar(reg().cancelar(u"run-2"_s, ex.configuracao()));
    EXPECT_EQ(reg().porId(u"run-2"_s)->state, EstadoExecucaoExterna::cancelada);
    EXPECT_TRUE(ex.chamadas.isEmpty());
}

TEST_F(RegistroDeExecucoes, PreparingChecksThePlatformAndTheBudgetAgainstTheEstimate) {
    ex.responder(u"capabilities"_s, sucesso(Json{{"platforms", {"linux-x64"}}, {"costEstimate", true}}));
    ex.responder(u"execution.estimate"_s, sucesso(Json{{"estimatedCostCents", 501}}));
    auto p = pedido();
    p.budgetCents = 500;
    EXPECT_EQ(falhaDe([&] { apoio::aguardar(reg().preparar(ex.configuracao(), p)); }),
              u"A estimativa excede o orçamento informado."_s);
    p.budgetCents = 0; // no ceiling
    EXPECT_EQ(apoio::aguardar(reg().preparar(ex.configuracao(), p)).estimatedCostCents, 501);
    p.platform = u"windows"_s;
    EXPECT_EQ(falhaDe([&] { apoio::aguardar(reg().preparar(ex.configuracao(), p)); }),
              u"O executor não oferece a plataforma solicitada."_s);
    comTransporte = false;
    EXPECT_EQ(falhaDe([&] { apoio::aguardar(reg().preparar(ex.configuracao(), pedido())); }),
              u"Transporte de executor externo indisponível."_s);
}

TEST_F(RegistroDeExecucoes, LoadingKeepsTheNewest200AndSetsAsideWhatItCannotRead) {
    Json lista = Json::array();
    for (int i = 0; i < 250; ++i)
        lista.push_back(Json{{"localId", "run-" + std::to_string(i)}, {"executorId", "ci-1"}, {"state", "concluida"}});
    lista.push_back(Json{{"executorId", "ci-1"}});
    escrever(json::bytes(Json{{"schema", "lumora.external-executions.v1"}, {"executions", lista}}));
    apoio::aguardar(reg().carregar());
    ASSERT_EQ(reg().registros().size(), 200);
    EXPECT_EQ(reg().registros().first().localId, u"run-249"_s);
    EXPECT_EQ(reg().registros().last().localId, u"run-50"_s);
    EXPECT_EQ(copiasDeLado(), 0);

    escrever(R"({"schema":"outro","executions":[]})");
    apoio::aguardar(reg().carregar());
    EXPECT_TRUE(reg().registros().isEmpty());
    EXPECT_EQ(copiasDeLado(), 1);

    // One mistyped record is left out; the others stay and the file is copied aside first.
    escrever(R"({"schema":"lumora.external-executions.v1","executions":[
        {"localId":"a","executorId":"ci-1","request":"texto"},
        {"localId":"b","executorId":"ci-1","createdAt":"ontem"},
        {"localId":"c","executorId":"ci-1","artifacts":{}},
        {"localId":"d","executorId":"ci-1","state":"rodando","remoteId":"r-4"}]})");
    apoio::aguardar(reg().carregar());
    ASSERT_EQ(reg().registros().size(), 1);
    EXPECT_EQ(reg().registros()[0].localId, u"d"_s);
    EXPECT_EQ(copiasDeLado(), 2);
}

TEST(CapacidadesRemotas, ActionsFollowWhatIsOnline) {
    using capacidades_remotas::capacidadesRemotasPara;
    // code, mission executor, local project, paired device, has project, ssh
    const auto local = capacidadesRemotasPara(true, false, true, false, true, false);
    EXPECT_TRUE(local.executar);
    EXPECT_FALSE(local.acompanhar);
    EXPECT_TRUE(local.motivo.isEmpty());
    const auto pareado = capacidadesRemotasPara(true, false, false, true, true, false);
    EXPECT_TRUE(pareado.acompanhar && pareado.controlar && pareado.executar);
    const auto ssh = capacidadesRemotasPara(true, false, false, false, true, true);
    EXPECT_TRUE(ssh.acompanhar && ssh.executar && !ssh.controlar);
    const auto semProjeto = capacidadesRemotasPara(true, true, true, true, false, true);
    EXPECT_FALSE(semProjeto.acompanhar || semProjeto.controlar || semProjeto.executar);
    EXPECT_EQ(semProjeto.motivo, u"Nenhum executor compatível está online para esta conversa."_s);
    EXPECT_FALSE(capacidadesRemotasPara(false, true, true, true, true, true).executar);
}

} // namespace
