// The durable tasks a long mission waits for: linking, ends in any order, repeated reports;
// the goal the person edits, the model of its cycles, its running time, milestones and cost.

#include "core/tarefas/missao_longa.h"

#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/registros/execucao_tarefa.h"
#include "core/registros/models.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

class TarefasDaMissao : public ::testing::Test {
protected:
    void SetUp() override { definir(EstadoMissaoLonga::ativa); }
    void TearDown() override { partes_da_raiz::refazerMissoesLongas(); }
    static void definir(EstadoMissaoLonga estado) {
        MissaoLonga m;
        m.id = u"m1"_s;
        m.conversaId = u"c1"_s;
        m.estado = estado;
        servicos::missoesLongas().definirParaTeste({m});
    }
    static MissaoLonga missao() { return *servicos::missoesLongas().daConversa(u"c1"_s); }
    static void vincular(const QString& id, qint64 quando = 100) {
        aguardar(servicos::missoesLongas().registrarTarefa(quando, u"c1"_s, id));
    }
    static bool concluir(const QString& id, bool ok, const QString& resumo = u"saída"_s,
                         qint64 quando = 500) {
        return aguardar(servicos::missoesLongas().concluirTarefa(quando, u"c1"_s, resumo, ok, id));
    }
};

} // namespace

TEST_F(TarefasDaMissao, ALinkIsMadeOnceAndOnlyWhileTheMissionIsInProgress) {
    vincular(u" t1 "_s);
    vincular(u"t1"_s, 200);
    vincular(u"  "_s);
    MissaoLonga m = missao();
    ASSERT_EQ(m.tarefas.size(), 1);
    EXPECT_EQ(m.tarefas.first().id, u"t1"_s);
    EXPECT_EQ(m.tarefas.first().inicio, 100);
    EXPECT_EQ(m.estado, EstadoMissaoLonga::aguardandoTarefa);
    EXPECT_EQ(m.proximoPasso, u"Aguardando a tarefa t1 terminar."_s);
    EXPECT_EQ(m.atualizadaEm, 100);

    // Paused, stopped and finished missions take no task; neither does another conversation.
    for (const EstadoMissaoLonga estado : {EstadoMissaoLonga::pausada, EstadoMissaoLonga::parada,
                                           EstadoMissaoLonga::concluida, EstadoMissaoLonga::limiteAtingido}) {
        definir(estado);
        vincular(u"t1"_s);
        EXPECT_TRUE(missao().tarefas.isEmpty());
        EXPECT_EQ(missao().estado, estado);
    }
    definir(EstadoMissaoLonga::ativa);
    aguardar(servicos::missoesLongas().registrarTarefa(1, u"outra"_s, u"t1"_s));
    EXPECT_TRUE(missao().tarefas.isEmpty());
}

TEST_F(TarefasDaMissao, TheLastEndOfTwoTasksSaysAllAreDone) {
    vincular(u"t1"_s);
    vincular(u"t2"_s);
    EXPECT_FALSE(concluir(u"desconhecida"_s, true));
    EXPECT_FALSE(concluir(u"t1"_s, false, QString(5'000, u'x')));
    MissaoLonga m = missao();
    EXPECT_EQ(m.estado, EstadoMissaoLonga::aguardandoTarefa);
    EXPECT_EQ(m.proximoPasso, u"Outras tarefas duráveis ainda estão em execução."_s);
    EXPECT_EQ(m.tarefas.first().terminouEm, 500);
    EXPECT_EQ(m.tarefas.first().ok, false);
    // The summary is cut to 4,000 characters, and the cut is marked.
    EXPECT_EQ(m.tarefas.first().resumo, QString(4'000, u'x') + u"…"_s);

    // The last end of the two says all are done and the mission checks the result.
    EXPECT_TRUE(concluir(u"t2"_s, true, u"ok"_s, 900));
    m = missao();
    EXPECT_EQ(m.estado, EstadoMissaoLonga::aguardandoTarefa);
    EXPECT_EQ(m.proximoPasso, u"Tarefas concluídas; conferindo o resultado antes de prosseguir."_s);
    EXPECT_EQ(m.atualizadaEm, 900);

    // A second report of an end changes nothing and still says whether all are done.
    EXPECT_TRUE(concluir(u"t2"_s, false, u"outra"_s, 1'000));
    EXPECT_EQ(missao().tarefas.last().resumo, u"ok"_s);
    EXPECT_EQ(missao().tarefas.last().ok, true);
    EXPECT_EQ(missao().atualizadaEm, 900);
}

TEST_F(TarefasDaMissao, AnEndAfterThePersonPausedOrStoppedKeepsTheMissionWhereThePersonLeftIt) {
    struct Caso {
        const char* nome;
        EstadoMissaoLonga esperado;
        std::function<QCoro::Task<>()> acao;
    };
    const QList<Caso> casos{
        {"pausada", EstadoMissaoLonga::pausada,
         [] { return servicos::missoesLongas().pausar(u"c1"_s, u"pausada por você"_s); }},
        {"parada", EstadoMissaoLonga::parada,
         [] { return servicos::missoesLongas().parar(u"c1"_s, u"parada por você"_s); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        definir(EstadoMissaoLonga::ativa);
        vincular(u"t1"_s);
        aguardar(caso.acao());
        const QString passo = missao().proximoPasso;
        EXPECT_EQ(passo, caso.nome == std::string("pausada") ? u"pausada por você"_s : u"parada por você"_s);
        // The end is recorded and reported, but the mission does not wait again: that would
        // undo the person's choice and let the follow-up continue it.
        EXPECT_TRUE(concluir(u"t1"_s, false, u"falhou"_s, 700));
        const MissaoLonga m = missao();
        EXPECT_EQ(m.estado, caso.esperado);
        EXPECT_EQ(m.proximoPasso, passo);
        ASSERT_EQ(m.tarefas.size(), 1);
        EXPECT_EQ(m.tarefas.first().terminouEm, 700);
        EXPECT_EQ(m.tarefas.first().resumo, u"falhou"_s);
        EXPECT_EQ(m.atualizadaEm, 700);
    }
}

namespace {

// A mission of "c1" started at 1,000 on a manual clock.
class MissaoEditavel : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar(1'000);
        MissaoLonga m;
        m.id = u"m1"_s;
        m.conversaId = u"c1"_s;
        m.pedido = u"Migrar o banco"_s;
        m.iniciadaEm = 1'000;
        m.atualizadaEm = 1'000;
        servicos::missoesLongas().definirParaTeste({m});
    }
    void TearDown() override {
        partes_da_raiz::refazerMissoesLongas();
        relogio::RelogioManual::desinstalar();
    }
    static MissaoLonga missao() { return *servicos::missoesLongas().daConversa(u"c1"_s); }
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }
    static std::optional<MissaoLonga> ciclo(const QString& modelo) {
        PoliticaTarefasLongas politica;
        return aguardar(servicos::missoesLongas().iniciarCiclo(
            relogio::agoraMs(), u"c1"_s, u"este computador"_s, QString(), modelo, u"Migrar o banco"_s, {},
            politica, QString(), u"p1"_s));
    }
};

} // namespace

TEST_F(MissaoEditavel, TheGoalChangesOnlyForAnotherNonBlankTextCollapsedAndCut) {
    int avisos = 0;
    QObject ouvinte;
    QObject::connect(&servicos::missoesLongas(), &MissoesLongas::mudou, &ouvinte, [&] { ++avisos; });
    struct Caso {
        QString conversa;
        QString texto;
        QString objetivo;
        bool muda;
    };
    const QString longo = QString(1'999, u'a') + u"😀"_s + u"b"_s;
    for (const Caso& c : QList<Caso>{
             {u"c1"_s, u"   "_s, u"Migrar o banco"_s, false},
             {u"c1"_s, u" Migrar \n o   banco "_s, u"Migrar o banco"_s, false},
             {u"outra"_s, u"Outra meta"_s, u"Migrar o banco"_s, false},
             {u"c1"_s, u"  Migrar o banco\n\te   manter os testes verdes "_s,
              u"Migrar o banco e manter os testes verdes"_s, true},
             // Cut to 2,000 characters and marked, never inside a character.
             {u"c1"_s, longo, QString(1'999, u'a') + u"…"_s, true},
             {u"c1"_s, QString(2'500, u'b'), QString(2'000, u'b') + u"…"_s, true},
         }) {
        SCOPED_TRACE(c.texto.left(40).toStdString());
        const int antes = avisos;
        avancar(10);
        const qint64 agora = relogio::agoraMs();
        aguardar(servicos::missoesLongas().atualizarObjetivo(c.conversa, c.texto));
        EXPECT_EQ(missao().pedido, c.objetivo);
        EXPECT_EQ(avisos > antes, c.muda);
        if (c.muda) EXPECT_EQ(missao().atualizadaEm, agora);
    }
    EXPECT_FALSE(servicos::missoesLongas().daConversa(u"outra"_s));
}

TEST_F(MissaoEditavel, TheRunningTimeCountsUpOnlyWhileTheMissionRuns) {
    using E = EstadoMissaoLonga;
    avancar(5'000);
    EXPECT_EQ(missao().duracao(), 5'000);
    aguardar(servicos::missoesLongas().pausar(u"c1"_s, u"pausa"_s));
    avancar(60'000);
    // Paused: up to the pause.
    EXPECT_EQ(missao().duracao(), 5'000);

    for (const E estado : {E::ativa, E::aguardandoTarefa, E::aguardandoRede, E::aguardandoSsh}) {
        MissaoLonga m = missao();
        m.estado = estado;
        servicos::missoesLongas().definirParaTeste({m});
        EXPECT_EQ(missao().duracao(), relogio::agoraMs() - 1'000) << int(estado);
    }
    for (const E estado :
         {E::aguardandoContinuacao, E::pausada, E::limiteAtingido, E::parada, E::concluida}) {
        MissaoLonga m = missao();
        m.estado = estado;
        m.atualizadaEm = 7'000;
        servicos::missoesLongas().definirParaTeste({m});
        EXPECT_EQ(missao().duracao(), 6'000) << int(estado);
    }
    // A clock set back (or a record never updated) never reads negative.
    MissaoLonga m = missao();
    m.atualizadaEm = 0;
    servicos::missoesLongas().definirParaTeste({m});
    EXPECT_EQ(missao().duracao(), 0);
}

TEST_F(MissaoEditavel, EachCycleKeepsItsModelAndAnEndStopsTheClock) {
    partes_da_raiz::refazerMissoesLongas();
    ASSERT_TRUE(ciclo(u"modelo-a"_s));
    EXPECT_EQ(missao().modelo, u"modelo-a"_s);
    EXPECT_EQ(missao().ciclo, 1);
    // A later cycle on another model shows that model; one without a model keeps the last.
    ASSERT_TRUE(ciclo(u"modelo-b"_s));
    EXPECT_EQ(missao().modelo, u"modelo-b"_s);
    ASSERT_TRUE(ciclo(u"  "_s));
    EXPECT_EQ(missao().modelo, u"modelo-b"_s);
    EXPECT_EQ(missao().ciclo, 3);

    avancar(4'000);
    Message fim(u"r1"_s, u"c1"_s, u"assistant"_s, {ContentPart::text(u"feito"_s)}, relogio::agoraMs(),
                relogio::agoraMs());
    fim.status = QString::fromLatin1(models::statusCancelada);
    aguardar(servicos::missoesLongas().concluirCiclo(relogio::agoraMs(), u"c1"_s, std::nullopt, fim, {}));
    // A cancelled answer stops the mission.
    EXPECT_EQ(missao().estado, EstadoMissaoLonga::parada);
    EXPECT_EQ(missao().proximoPasso, u"A pessoa interrompeu a execução."_s);
    EXPECT_EQ(missao().ultimaMensagemId, u"r1"_s);
    avancar(30'000);
    EXPECT_EQ(missao().duracao(), 4'000);
}

TEST_F(MissaoEditavel, MilestonesMarkNewCyclesAndNewCheckpointsAndTheCostAddsUp) {
    partes_da_raiz::refazerMissoesLongas();
    ASSERT_TRUE(ciclo(u"m"_s));
    // The first cycle of a new mission is its first milestone.
    ASSERT_EQ(missao().marcos.size(), 1);
    EXPECT_EQ(missao().marcos[0], (MarcoDaMissaoLonga{relogio::agoraMs(), 1, false}));
    // A durable task still runs, so every close leaves the mission waiting, in progress.
    aguardar(servicos::missoesLongas().registrarTarefa(relogio::agoraMs(), u"c1"_s, u"t1"_s));
    const auto fechar = [this](const QString& id, std::optional<QString> checkpoint, std::optional<qint64> custo) {
        avancar(1'000);
        Message m(id, u"c1"_s, u"assistant"_s, {ContentPart::text(u"feito"_s)}, relogio::agoraMs(), relogio::agoraMs());
        if (checkpoint) {
            Json registro = Json::object();
            registro["etapa"] = "executando";
            registro["checkpoint"] = Json{{"id", json::js(*checkpoint)}};
            m.execucao = ExecucaoDaTarefa::fromJson(QString::fromUtf8(json::bytes(registro)));
            ASSERT_TRUE(m.execucao);
        }
        aguardar(servicos::missoesLongas().concluirCiclo(relogio::agoraMs(), u"c1"_s, custo, m, {}));
        EXPECT_EQ(missao().estado, EstadoMissaoLonga::aguardandoTarefa);
    };
    // Same cycle, no checkpoint: nothing; a checkpoint: one milestone marked with it.
    fechar(u"r1"_s, std::nullopt, 12);
    EXPECT_EQ(missao().marcos.size(), 1);
    fechar(u"r2"_s, u"cp-1"_s, 30);
    ASSERT_EQ(missao().marcos.size(), 2);
    EXPECT_EQ(missao().marcos[1], (MarcoDaMissaoLonga{relogio::agoraMs(), 1, true}));
    EXPECT_EQ(missao().ultimoCheckpoint, u"cp-1"_s);
    // The same checkpoint again records nothing; a new cycle records one without a checkpoint.
    fechar(u"r3"_s, u"cp-1"_s, std::nullopt);
    EXPECT_EQ(missao().marcos.size(), 2);
    ASSERT_TRUE(ciclo(u"m"_s));
    ASSERT_EQ(missao().marcos.size(), 3);
    EXPECT_EQ(missao().marcos[2].ciclo, 2);
    EXPECT_FALSE(missao().marcos[2].checkpoint);
    // A negative cost is no refund.
    fechar(u"r4"_s, std::nullopt, -50);
    EXPECT_EQ(missao().custoCentavos, 42);

    // At most 360 are kept, the oldest dropped.
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(ciclo(u"m"_s));
    const MissaoLonga cheia = missao();
    ASSERT_EQ(cheia.marcos.size(), MissaoLonga::kMarcosMaximos);
    EXPECT_EQ(cheia.marcos.last().ciclo, 402);
    EXPECT_EQ(cheia.marcos.first().ciclo, 402 - 359);
}
