// The durable tasks a long mission waits for: linking, ends in any order, repeated reports.

#include "core/tarefas/missao_longa.h"

#include "apoio/tarefa.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

class TarefasDaMissao : public ::testing::Test {
protected:
    void SetUp() override { definir(EstadoMissaoLonga::ativa); }
    void TearDown() override { MissoesLongas::instance().reiniciarParaTeste(); }
    static void definir(EstadoMissaoLonga estado) {
        MissaoLonga m;
        m.id = u"m1"_s;
        m.conversaId = u"c1"_s;
        m.estado = estado;
        MissoesLongas::instance()._definirParaTeste({m});
    }
    static MissaoLonga missao() { return *MissoesLongas::instance().daConversa(u"c1"_s); }
    static void vincular(const QString& id, qint64 quando = 100) {
        aguardar(MissoesLongas::instance().registrarTarefa(quando, u"c1"_s, id));
    }
    static bool concluir(const QString& id, bool ok, const QString& resumo = u"saída"_s,
                         qint64 quando = 500) {
        return aguardar(MissoesLongas::instance().concluirTarefa(quando, u"c1"_s, resumo, ok, id));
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
    aguardar(MissoesLongas::instance().registrarTarefa(1, u"outra"_s, u"t1"_s));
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
    EXPECT_FALSE(m.tarefas.first().ok);
    // The summary is cut to 4,000 characters.
    EXPECT_EQ(m.tarefas.first().resumo.size(), 4'000);

    // The last end of the two says all are done and the mission checks the result.
    EXPECT_TRUE(concluir(u"t2"_s, true, u"ok"_s, 900));
    m = missao();
    EXPECT_EQ(m.estado, EstadoMissaoLonga::aguardandoTarefa);
    EXPECT_EQ(m.proximoPasso, u"Tarefas concluídas; conferindo o resultado antes de prosseguir."_s);
    EXPECT_EQ(m.atualizadaEm, 900);

    // A second report of an end changes nothing and still says whether all are done.
    EXPECT_TRUE(concluir(u"t2"_s, false, u"outra"_s, 1'000));
    EXPECT_EQ(missao().tarefas.last().resumo, u"ok"_s);
    EXPECT_TRUE(missao().tarefas.last().ok);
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
         [] { return MissoesLongas::instance().pausar(u"c1"_s, u"pausada por você"_s); }},
        {"parada", EstadoMissaoLonga::parada,
         [] { return MissoesLongas::instance().parar(u"c1"_s, u"parada por você"_s); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        definir(EstadoMissaoLonga::ativa);
        vincular(u"t1"_s);
        const QString passo = missao().proximoPasso;
        aguardar(caso.acao());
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
