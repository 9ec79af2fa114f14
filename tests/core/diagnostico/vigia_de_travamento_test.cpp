#include "core/diagnostico/vigia_de_travamento.h"
#include "apoio/diagnosticos_de_teste.h"

#include "apoio/agentes_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"

#include <gtest/gtest.h>

class VigiaDeTravamentoTest : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar();
        apoio::refazerDiagnosticos();
    }
    void TearDown() override {
        apoio::refazerDiagnosticos();
        relogio::RelogioManual::desinstalar();
    }
};

TEST_F(VigiaDeTravamentoTest, TheTagKeepsThePreviousOneWithItsDuration) {
    VigiaDeTravamento::iniciarCronometro();
    EXPECT_EQ(VigiaDeTravamento::etapa(), u"");
    EXPECT_FALSE(VigiaDeTravamento::etapaEmUs());

    VigiaDeTravamento::marcar(u"sync"_qs);
    EXPECT_FALSE(VigiaDeTravamento::anterior());
    relogio::RelogioManual::atual()->avancarUs(1'500);
    VigiaDeTravamento::marcar(u"markdown:montar"_qs);
    EXPECT_EQ(VigiaDeTravamento::etapa(), u"markdown:montar");
    EXPECT_EQ(VigiaDeTravamento::etapaEmUs(), 1'500);
    ASSERT_TRUE(VigiaDeTravamento::anterior());
    EXPECT_EQ(VigiaDeTravamento::anterior()->etapa, u"sync");
    EXPECT_EQ(VigiaDeTravamento::anterior()->duracaoMs, 1);
}

TEST_F(VigiaDeTravamentoTest, BeforeTheWatchStartsTagsHaveTimeZero) {
    relogio::RelogioManual::atual()->avancar(5'000);
    VigiaDeTravamento::marcar(u"pedido"_qs);
    EXPECT_EQ(VigiaDeTravamento::etapaEmUs(), 0);
    VigiaDeTravamento::iniciarCronometro();
    relogio::RelogioManual::atual()->avancar(40);
    VigiaDeTravamento::marcar(u"streaming"_qs);
    ASSERT_TRUE(VigiaDeTravamento::anterior());
    EXPECT_EQ(VigiaDeTravamento::anterior()->duracaoMs, 40);

    // A clock that went backwards leaves no previous tag.
    VigiaDeTravamento::iniciarCronometro();
    VigiaDeTravamento::marcar(u"acao"_qs);
    EXPECT_FALSE(VigiaDeTravamento::anterior());
}

// ---- The freeze watch's tick: a test makes a tick late by moving the clock and
// calling the tick itself, as a blocked interface thread would.

#include "apoio/store_de_teste.h"
#include "core/diagnostico/diagnostico_de_travamento.h"
#include "core/diagnostico/pulso_isolado.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/protecao_no_travamento.h"
#include "core/tarefas/tarefas.h"
#include "data/store.h"

#include <QThread>

namespace {

struct Congelamento : VigiaDeTravamentoTest {
    void SetUp() override {
        VigiaDeTravamentoTest::SetUp();
        apoio::abrirStoreDeTeste();
        partes_da_raiz::refazerTarefas();
        MissaoLonga m;
        m.id = u"m1"_qs;
        m.conversaId = u"c1"_qs;
        servicos::missoesLongas().definirParaTeste({m});
        // A worker of the account running on this computer in the visible conversation: what the
        // protection pauses, together with that conversation's mission.
        Tarefa t;
        t.id = u"a1"_qs;
        t.conversaId = u"c1"_qs;
        t.tipo = models::TipoTarefa::agente;
        t.estado = models::EstadoTarefa::rodando;
        t.donoLocal = servicos::store().chaveDoDonoDasTarefas();
        servicos::tarefas().definirParaTeste({t});
        objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString& c) { return c == u"c1"; });
        apoio::agentesDeTeste().aoPausar = [](Tarefa) -> QCoro::Task<bool> { co_return true; };
        protecao_no_travamento::ligar([]() -> Tarefas& { return servicos::tarefas(); });
        VigiaDeTravamento::iniciarSemTickParaTeste();
    }
    void TearDown() override {
        VigiaDeTravamento::definirProtecao(nullptr);
        servicos::missoesLongas().definirParaTeste({});
        partes_da_raiz::refazerTarefas();
        VigiaDeTravamentoTest::TearDown();
    }
    // One tick `lacunaUs` after the previous one, then the report's wait.
    void baterDepois(qint64 lacunaUs) {
        relogio::RelogioManual::atual()->avancarUs(lacunaUs);
        VigiaDeTravamento::baterParaTeste();
        relogio::RelogioManual::atual()->avancar(1'300);
        QCoreApplication::processEvents();
        // The next tick on time, as the loop runs again.
        VigiaDeTravamento::baterParaTeste();
    }
};

} // namespace

TEST_F(Congelamento, OnlyATickTwoSecondsLateAndNotASleepIsAFreeze) {
    struct Caso {
        const char* nome;
        qint64 lacunaUs;
        int relatos;
    };
    const Caso casos[] = {
        {"1.9 s late", 2'150'000, 0},
        {"61 s gap, the computer slept", 61'000'000, 0},
        {"2.2 s late", 2'450'000, 1},
    };
    for (const Caso& c : casos) {
        const int antes = VigiaDeTravamento::relatosTentados();
        baterDepois(c.lacunaUs);
        EXPECT_EQ(VigiaDeTravamento::relatosTentados() - antes, c.relatos) << c.nome;
    }
}

TEST_F(Congelamento, ExactlyTwoSecondsIsReportedButPausesNothingAndReportsStopAtTwo) {
    baterDepois(2'250'000); // a stall of exactly 2,000,000 µs
    EXPECT_EQ(VigiaDeTravamento::relatosTentados(), 1);
    EXPECT_EQ(servicos::tarefas().protecoes(), 0);
    EXPECT_EQ(servicos::missoesLongas().tudo()[0].estado, EstadoMissaoLonga::ativa);

    baterDepois(2'250'001);
    EXPECT_EQ(VigiaDeTravamento::relatosTentados(), 2);
    ASSERT_TRUE(apoio::girarAte([] { return servicos::tarefas().protecoes() == 1; }));
    EXPECT_EQ(servicos::tarefas().protecoes(), 1);
    ASSERT_TRUE(apoio::girarAte(
        [] { return servicos::missoesLongas().tudo()[0].estado == EstadoMissaoLonga::pausada; }));
    EXPECT_EQ(servicos::tarefas().porId(u"a1"_qs)->estado, models::EstadoTarefa::pausada);

    baterDepois(3'000'000);
    EXPECT_EQ(VigiaDeTravamento::relatosTentados(), 2);
}

TEST_F(Congelamento, TheDiagnosisTellsWhenTheTagWasSetAndHowLongItRan) {
    relogio::RelogioManual::atual()->avancar(100);
    VigiaDeTravamento::marcar(u"sync"_qs);
    VigiaDeTravamento::marcar(u"markdown:montar"_qs);
    relogio::RelogioManual::atual()->avancarUs(2'350'000);
    VigiaDeTravamento::baterParaTeste();
    const Travamento t = VigiaDeTravamento::diagnostico();
    EXPECT_EQ(t.paradaUs, 2'200'000);
    EXPECT_EQ(t.etapa, u"markdown:montar");
    EXPECT_EQ(t.etapaAposMs, 100);
    EXPECT_EQ(t.duracaoEtapaMs, 2'350);
    ASSERT_TRUE(t.anterior);
    EXPECT_EQ(t.anterior->etapa, u"sync");
    EXPECT_TRUE(
        t.resumo().startsWith(u"tela parada 2200 ms · onde=fora_do_quadro etapa=markdown:montar@100ms"));
    EXPECT_FALSE(t.resumo().contains(u"iso="));
    EXPECT_GT(t.memoriaMb, 0);
}

TEST(Travamento, TheSummaryNamesWhereAndWhatAndLeavesOutWhatIsMissing) {
    Travamento t;
    t.paradaUs = 2'500'000;
    t.montagemMs = 1'500;
    t.etapa = u"sync"_qs;
    t.etapaAposMs = -20;
    t.quadros = 3;
    t.vida = u"resumed"_qs;
    t.carga = Json{{"gerando", true}, {"mensagens", 40}, {"tarefas", 1},
                   {"missoes", 0},    {"linhas", 7},     {"sessoes", 2}};
    t.anterior = EtapaAnterior{u"pedido"_qs, 12};
    t.duracaoEtapaMs = 2'480;
    t.pulso = AmostraDoPulsoIsolado{3, 2'400};
    t.memoriaMb = 210;
    EXPECT_EQ(t.onde(), u"quadro");
    EXPECT_EQ(t.resumo(),
              u"tela parada 2500 ms · onde=quadro etapa=sync@-20ms quadros=3 vida=resumed mont=1500 "
              u"des=0 carga=1:0:7:2 ant=pedido:12ms dur=2480ms iso=3:2400 gerando=1 mensagens=40 "
              u"mem=210 a11y=false term=0 cmd=- rolagem_max=0 esperando_tela=0 omitidos_tela=0");

    // No "linhas": no "carga=", the rest listed; no heartbeat: no "iso=".
    t.montagemMs = 1'000;
    t.carga.erase("linhas");
    t.pulso.reset();
    t.anterior.reset();
    t.duracaoEtapaMs.reset();
    EXPECT_EQ(t.onde(), u"fora_do_quadro");
    EXPECT_EQ(t.resumo(),
              u"tela parada 2500 ms · onde=fora_do_quadro etapa=sync@-20ms quadros=3 vida=resumed "
              u"mont=1000 des=0 gerando=1 mensagens=40 tarefas=1 missoes=0 sessoes=2 mem=210 "
              u"a11y=false term=0 cmd=- rolagem_max=0 esperando_tela=0 omitidos_tela=0");
}

TEST(Travamento, AnInactiveWindowThatKeptDrawingWasOnlyThrottled) {
    Travamento t;
    t.vida = u"inactive"_qs;
    t.quadros = 4;
    EXPECT_FALSE(t.indicaTravamento());
    t.montagemMs = 2'000;
    EXPECT_TRUE(t.indicaTravamento());
    t.montagemMs = 0;
    t.quadros = 0;
    EXPECT_TRUE(t.indicaTravamento());
    t.vida = u"resumed"_qs;
    t.quadros = 4;
    EXPECT_TRUE(t.indicaTravamento());
}

TEST(Travamento, TheProgramNameOfACommandLine) {
    const std::pair<const char16_t*, const char16_t*> casos[] = {
        {uR"(cd -- '/home/a/meu projeto' && "C:/nodejs/NODE.EXE" app.js)", u"node"},
        // Split at white space before the quotes go: a quoted path with a space names no program.
        {uR"("C:/Program Files/nodejs/node.exe" app.js)", u"outro"},
        {uR"(cd -- '/tmp/it'"'"'s' && git status)", u"git"},
        {uR"(Set-Location -LiteralPath 'C:\o''brien'; npm.cmd test)", u"npm"},
        {u"./scripts/build.sh --all", u"outro"},
        {u"  cargo build|tee log", u"cargo"},
        {u"   ", u""},
        {u"'/usr/bin/python3' -m http.server", u"python3"},
    };
    for (const auto& [linha, nome] : casos)
        EXPECT_EQ(VigiaDeTravamento::nomeDoPrograma(QString::fromUtf16(linha)), QString::fromUtf16(nome))
            << QString::fromUtf16(linha).toStdString();
}

TEST_F(Congelamento, TheHeartbeatSampleJoinsTheDiagnosisAndASilentWorkerLeavesItOut) {
    std::shared_ptr<PulsoIsolado> pulso = apoio::aguardar(PulsoIsolado::iniciar());
    ASSERT_TRUE(pulso);
    VigiaDeTravamento::usarPulsoParaTeste(pulso);
    VigiaDeTravamento::baterParaTeste();
    QThread::msleep(600); // the interface thread stalls; the worker does not
    relogio::RelogioManual::atual()->avancarUs(2'450'000);
    VigiaDeTravamento::baterParaTeste();
    ASSERT_TRUE(apoio::girarAte([] { return VigiaDeTravamento::diagnostico().pulso.has_value(); }));
    const Travamento t = VigiaDeTravamento::diagnostico();
    EXPECT_GE(t.pulso->batidas, 1);
    EXPECT_LT(t.pulso->maiorPausaMs, 600);
    EXPECT_TRUE(t.resumo().contains(u"iso="_qs + QString::number(t.pulso->batidas) + u':'));
    relogio::RelogioManual::atual()->avancar(1'300);
    EXPECT_EQ(VigiaDeTravamento::relatosTentados(), 1);

    // The worker stops answering: the next freeze is diagnosed and reported without it.
    pulso->calarParaTeste();
    VigiaDeTravamento::baterParaTeste();
    relogio::RelogioManual::atual()->avancarUs(2'450'000);
    VigiaDeTravamento::baterParaTeste();
    relogio::RelogioManual::atual()->avancar(500);
    ASSERT_TRUE(apoio::girarAte([&] { return pulso->parado(); }));
    relogio::RelogioManual::atual()->avancar(800);
    EXPECT_EQ(VigiaDeTravamento::relatosTentados(), 2);
    EXPECT_FALSE(VigiaDeTravamento::diagnostico().pulso);
    EXPECT_FALSE(VigiaDeTravamento::diagnostico().resumo().contains(u"iso="));
}

// A fresh process's diagnostics, as the root's remake gives them: the old watch stops as at the
// end, so neither its heartbeat worker nor the report it had pending outlives it, and the fresh
// one has no tag, no capture, no report and no watch running.
TEST_F(Congelamento, TheRemadeDiagnosticsStopTheOldWatchAndStartFromNothing) {
    std::shared_ptr<PulsoIsolado> pulso = apoio::aguardar(PulsoIsolado::iniciar());
    ASSERT_TRUE(pulso);
    VigiaDeTravamento::usarPulsoParaTeste(pulso);
    VigiaDeTravamento::marcar(u"sync"_qs);
    VigiaDeTravamento::baterParaTeste();
    relogio::RelogioManual::atual()->avancarUs(2'450'000);
    VigiaDeTravamento::baterParaTeste(); // a freeze: its report is due in 1.3 s
    ASSERT_EQ(VigiaDeTravamento::diagnostico().etapa, u"sync");

    apoio::refazerDiagnosticos();
    EXPECT_TRUE(pulso->parado());
    EXPECT_EQ(VigiaDeTravamento::etapa(), u"");
    EXPECT_FALSE(VigiaDeTravamento::etapaEmUs());
    EXPECT_FALSE(VigiaDeTravamento::anterior());
    EXPECT_EQ(VigiaDeTravamento::diagnostico().paradaUs, 0);
    EXPECT_EQ(VigiaDeTravamento::cronometroUs(), 0);
    relogio::RelogioManual::atual()->avancar(1'300);
    QCoreApplication::processEvents();
    EXPECT_EQ(VigiaDeTravamento::relatosTentados(), 0);

    // A late tick finds the fresh watch not started.
    relogio::RelogioManual::atual()->avancarUs(2'450'000);
    VigiaDeTravamento::baterParaTeste();
    relogio::RelogioManual::atual()->avancar(1'300);
    QCoreApplication::processEvents();
    EXPECT_EQ(VigiaDeTravamento::relatosTentados(), 0);
}
