// The person's companion preferences: what changes here, what is queued for the account and
// how the upload meets the account stand-in (its body, the revision and one retry after a
// conflict), and how the account's answer is laid under what is still pending.

#include "sinapses/sinapses_api.h"
#include "sinapses/sinapses_estado.h"

#include "apoio/conta_simulada.h"
#include "apoio/sinapses_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// Changes go in through preferencias() and show at once in preferenciasAtuais(). With an account
// id present, the ones the account keeps also wait in preferenciasPendentes() until
// _enviarPreferencias() gets them accepted. The checks read both ends: the state's values and
// revision, and the requests and record held by the simulated account. The state object outlives
// each case, so refazer() has to run before the hooks for the account id and the requests are set,
// and once more on the way out.
const QString kEmail = u"ana@lumora.local"_s;

class PreferenciasDaSinapseNaConta : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar(1'767'225'600'000);
        conta = std::make_unique<apoio::ContaSimulada>();
        conta->exigirChave = true;
        // The id here is the one contaId starts with, and the key is the one the credential below
        // hands out, so each pair has to change together.
        conta->adicionarTitular(
            {u"a11ce000000000000000000000000001"_s, kEmail, u"Ana"_s, u"chave-ana"_s, {}});
        const QString base = conta->base();
        // The address is captured by value because the callback is kept after SetUp returns, when
        // the local base is gone.
        SinapsesApi::definirCredencial([base]() -> QCoro::Task<std::optional<SinapsesApi::Credencial>> {
            co_return SinapsesApi::Credencial{base, u"chave-ana"_s};
        });
        sinapses->refazer();
        // The id is read from the fixture at each call, so a case signs out or in just by changing
        // contaId, without setting the hook again.
        sinapses->contaAtual = [this] { return contaId; };
        sinapses->pedirAoServidor = [](QByteArray verbo, QString caminho, Json corpo) {
            return SinapsesApi::pedir(std::move(verbo), std::move(caminho), std::move(corpo));
        };
        depuracao::desviarParaTeste([this](const QString& linha) { log << linha; });
    }
    // The hooks and the log sink capture this fixture, so they are dropped while it still exists.
    // The credential goes before the account whose address it carries, and the manual clock,
    // installed first, is removed last.
    void TearDown() override {
        depuracao::desviarParaTeste({});
        sinapses->refazer();
        SinapsesApi::definirCredencial({});
        conta.reset();
        relogio::RelogioManual::desinstalar();
    }
    SinapsesEstado& estado() const { return sinapses->estado(); }
    // The program's: a load a case leaves running ends on the state the next case made again.
    apoio::SinapsesDeTeste* const sinapses = &apoio::sinapsesDoPrograma();
    // A reference into the simulated account's own record: a case can check what was stored, or
    // overwrite it to play another device.
    Json& daConta() { return conta->dadosDe(kEmail)->preferenciasDasSinapses; }
    // Gives each recorded request as method, space and path, in the order recorded, so one
    // comparison covers both the calls made and their sequence.
    QList<QByteArray> metodos() const {
        QList<QByteArray> r;
        for (const apoio::PedidoGravado& p : conta->servidor.pedidos())
            r << p.metodo + ' ' + p.caminho.toUtf8();
        return r;
    }

    // Empty means signed out.
    QString contaId = u"a11ce000000000000000000000000001"_s;
    std::unique_ptr<apoio::ContaSimulada> conta;
    QStringList log;
};

} // namespace

TEST_F(PreferenciasDaSinapseNaConta, SemContaMudaSoAquiENadaVaiParaAConta) {
    contaId.clear();
    // The fields are, in order, the chosen companion, the mascot mode, the showing in the list and
    // the following of the mouse. A std::nullopt leaves its field as it was.
    estado().preferencias({u"sin-1"_s, u"desligado"_s, false, false});
    EXPECT_EQ(estado().preferenciasAtuais().modoMascote, u"desligado"_s);
    EXPECT_EQ(estado().preferenciasAtuais().mascoteEscolhida, u"sin-1"_s);
    EXPECT_FALSE(estado().preferenciasAtuais().mostrarNaLista);
    EXPECT_FALSE(estado().preferenciasAtuais().seguirMouse);
    EXPECT_TRUE(estado().preferenciasPendentes().empty());
    aguardar(estado()._enviarPreferencias());
    EXPECT_TRUE(conta->servidor.pedidos().isEmpty());
}

// The cases build on each other: the state is not made again between them, so the revisions sent
// run 0, 1, 2 and reordering the cases breaks the expected bodies.
TEST_F(PreferenciasDaSinapseNaConta, OModoViraMascoteEOEnvioLevaARevisao) {
    struct Caso {
        const char* nome;
        MudancaDasPreferencias mudanca;
        // The whole body expected in the request, or a null Json when the change must cause no
        // request.
        Json corpo;
    };
    const std::vector<Caso> casos = {
        {"desligado",
         {std::nullopt, u"desligado"_s, std::nullopt, std::nullopt},
         Json{{"mascote", false}, {"revisao", 0}}},
        {"app",
         {std::nullopt, u"app"_s, std::nullopt, std::nullopt},
         Json{{"mascote", true}, {"revisao", 1}}},
        {"lista e escolhida",
         {u"sin-2"_s, std::nullopt, false, std::nullopt},
         Json{{"lista", false}, {"escolhida", "sin-2"}, {"revisao", 2}}},
        // Following the mouse stays on this computer.
        {"so seguir o mouse", {std::nullopt, std::nullopt, std::nullopt, false}, Json()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        conta->servidor.limparPedidos();
        estado().preferencias(c.mudanca);
        if (c.corpo.is_null()) {
            EXPECT_TRUE(estado().preferenciasPendentes().empty());
            aguardar(estado()._enviarPreferencias());
            EXPECT_TRUE(conta->servidor.pedidos().isEmpty());
            continue;
        }
        // The revision is not part of what is pending. It joins the body only when the upload is
        // built, so it is taken out before comparing.
        Json pendentes = c.corpo;
        pendentes.erase("revisao");
        // Read before anything is awaited, while the change is still waiting for the account's
        // answer.
        EXPECT_EQ(estado().preferenciasPendentes(), pendentes);
        // A second caller shares the upload under way: one request.
        aguardar(estado()._enviarPreferencias());
        // An ASSERT, since first() below needs a recorded request to exist.
        ASSERT_EQ(conta->servidor.pedidos().size(), 1);
        const apoio::PedidoGravado& p = conta->servidor.pedidos().first();
        EXPECT_EQ(p.metodo, "PATCH");
        EXPECT_EQ(p.caminho, u"/v1/zu/sinapses/preferencias"_s);
        EXPECT_EQ(json::ler(p.corpo), c.corpo);
        EXPECT_TRUE(estado().preferenciasPendentes().empty());
        // The accepted upload moves the state's revision one past the one sent: the first case
        // sends 0 and ends on 1.
        EXPECT_EQ(estado().revisaoDasPreferencias(), json::inteiroExato(c.corpo["revisao"]).value() + 1);
    }
    // The third upload carried only the list and the chosen companion, so the mascot stays as the
    // second one left it: an upload changes just the fields it names.
    EXPECT_EQ(daConta()["mascote"], true);
    EXPECT_EQ(daConta()["lista"], false);
    EXPECT_EQ(daConta()["escolhida"], "sin-2");
    EXPECT_EQ(estado().preferenciasAtuais().modoMascote, u"app"_s);
    EXPECT_FALSE(estado().preferenciasAtuais().seguirMouse);
}

TEST_F(PreferenciasDaSinapseNaConta, UmConflitoDeRevisaoLeDeNovoEEnviaMaisUmaVez) {
    // Another device moved the account's preferences on.
    daConta() = Json{{"revisao", 5}, {"escolhida", "sin-9"}, {"lista", true}, {"mascote", true}};
    // The new state still stands at revision 0 while the account is at 5, so the first PATCH is
    // refused. The GET brings 5, the second PATCH carries it, and its acceptance gives 6.
    estado().preferencias({std::nullopt, u"desligado"_s, std::nullopt, std::nullopt});
    aguardar(estado()._enviarPreferencias());
    EXPECT_EQ(metodos(), (QList<QByteArray>{"PATCH /v1/zu/sinapses/preferencias", "GET /v1/zu/sinapses",
                                            "PATCH /v1/zu/sinapses/preferencias"}));
    EXPECT_EQ(json::ler(conta->servidor.pedidos().last().corpo), (Json{{"mascote", false}, {"revisao", 5}}));
    EXPECT_EQ(daConta()["mascote"], false);
    EXPECT_EQ(estado().revisaoDasPreferencias(), 6);
    // The chosen companion arrived with the GET in between, while the mode kept the pending change
    // although that same answer had the mascot on.
    EXPECT_EQ(estado().preferenciasAtuais().mascoteEscolhida, u"sin-9"_s);
    EXPECT_EQ(estado().preferenciasAtuais().modoMascote, u"desligado"_s);
    EXPECT_TRUE(estado().preferenciasPendentes().empty());
}

TEST_F(PreferenciasDaSinapseNaConta, UmaFalhaDeixaOPendenteParaOProximoEnvio) {
    struct Caso {
        const char* nome;
        QList<int> statuses;
        // Requests expected before the upload gives up: a 500 ends it after one PATCH, while two
        // conflicts take PATCH, GET, PATCH.
        int pedidos;
    };
    const std::vector<Caso> casos = {
        {"erro do servidor", {500}, 1},
        // The retry after a conflict is the only one.
        {"dois conflitos", {409, 409}, 3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The state starts over for each case but the account does not: its revision stays raised
        // by the first case, and the second case learns it from its GET.
        sinapses->refazer();
        sinapses->contaAtual = [this] { return contaId; };
        sinapses->pedirAoServidor = [](QByteArray verbo, QString caminho, Json corpo) {
            return SinapsesApi::pedir(std::move(verbo), std::move(caminho), std::move(corpo));
        };
        conta->servidor.limparPedidos();
        log.clear();
        // The statuses answer the next PATCH requests one by one, and then the account answers
        // normally again, which the last upload of the case relies on. The GET between the two
        // conflicts is not affected.
        conta->falhar("PATCH", u"/v1/zu/sinapses/preferencias"_s, c.statuses,
                      R"({"error":{"type":"sinapses_revisao","message":"revisão antiga"}})");
        estado().preferencias({std::nullopt, u"desligado"_s, std::nullopt, std::nullopt});
        aguardar(estado()._enviarPreferencias());
        EXPECT_EQ(conta->servidor.pedidos().size(), c.pedidos);
        EXPECT_EQ(estado().preferenciasPendentes(), (Json{{"mascote", false}}));
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.last().startsWith(u"[sinapses] preferências da conta: "_s))
            << log.last().toStdString();
        // The next upload sends what stayed.
        aguardar(estado()._enviarPreferencias());
        EXPECT_TRUE(estado().preferenciasPendentes().empty());
        EXPECT_EQ(daConta()["mascote"], false);
    }
}

TEST_F(PreferenciasDaSinapseNaConta, OQueAContaDizFicaPorBaixoDoQueEstaPendente) {
    struct Caso {
        const char* nome;
        // Set while signed out, so that it becomes the starting mode without being queued.
        QString modoAntes;
        // A change to "desligado" made signed in and not sent yet.
        bool desligadoPendente;
        Json daConta;
        QString modo;
        // An answer without a revision sets 0, while one that is not an object leaves the 7 given
        // before it.
        qint64 revisao;
    };
    const std::vector<Caso> casos = {
        {"mascote ligado religa", u"desligado"_s, false, Json{{"revisao", 2}, {"mascote", true}}, u"app"_s,
         2},
        {"pendente desligado vence", u"app"_s, true, Json{{"revisao", 2}, {"mascote", true}}, u"desligado"_s,
         2},
        {"mascote desligado", u"app"_s, false, Json{{"mascote", false}}, u"desligado"_s, 0},
        {"mascote texto nao mexe", u"app"_s, false, Json{{"revisao", 1}, {"mascote", "false"}}, u"app"_s, 1},
        {"nao objeto nao mexe", u"desligado"_s, false, Json::array(), u"desligado"_s, 7},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sinapses->refazer();
        sinapses->contaAtual = [this] { return contaId; };
        contaId.clear();
        estado().preferencias({u"antes"_s, c.modoAntes, true, std::nullopt});
        // Signing in only now keeps the starting values out of the queue. A change made from here
        // on is queued.
        contaId = u"a11ce000000000000000000000000001"_s;
        // No road to the server: what is queued stays queued.
        if (c.desligadoPendente)
            estado().preferencias({std::nullopt, u"desligado"_s, std::nullopt, std::nullopt});
        EXPECT_EQ(estado().preferenciasPendentes().empty(), !c.desligadoPendente);
        // Starting from 7 tells a kept revision from a replaced one, and shows that a lower one,
        // such as 2, is still taken.
        estado()._aplicarPreferenciasDaConta(Json{{"revisao", 7}});
        estado()._aplicarPreferenciasDaConta(c.daConta);
        EXPECT_EQ(estado().preferenciasAtuais().modoMascote, c.modo);
        EXPECT_EQ(estado().revisaoDasPreferencias(), c.revisao);
    }
    estado()._aplicarPreferenciasDaConta(Json{{"escolhida", "sin-3"}, {"lista", false}});
    EXPECT_EQ(estado().preferenciasAtuais().mascoteEscolhida, u"sin-3"_s);
    EXPECT_FALSE(estado().preferenciasAtuais().mostrarNaLista);
    // Values of the wrong type are ignored field by field, so both keep what the previous answer
    // set.
    estado()._aplicarPreferenciasDaConta(Json{{"escolhida", 3}, {"lista", "sim"}});
    EXPECT_EQ(estado().preferenciasAtuais().mascoteEscolhida, u"sin-3"_s);
    EXPECT_FALSE(estado().preferenciasAtuais().mostrarNaLista);
}
