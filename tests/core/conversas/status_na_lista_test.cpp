/*
 * Tests the marks that the conversation list shows, from watched work to status, unread count and
 * folder summary. observar receives snapshots of the running work and the open conversation, and
 * compares them with what it saw before, so the order of calls in a test is part of the test. Open
 * questions are tracked apart from that, through coroutines that carry a Zona naming their
 * conversation. The later tests use the shared services, the first of them after setting up a
 * store in memory.
 */
#include "apoio/store_de_teste.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/conversas/status_na_lista.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"
#include "data/store.h"

#include "apoio/cofre_na_memoria.h"

#include "apoio/impressao.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using T = TrabalhoNaLista;
using S = StatusNaLista;

class StatusTeste : public ::testing::Test {
protected:
    StatusDasConversas& s() { return _status; }
    // Asks for the mark with the current work passed in. The defaults, parado and nothing needed,
    // leave only what earlier observar calls remembered.
    S marca(const QString& id, T trabalho = T::parado, bool precisa = false) {
        return s().de(id, trabalho, precisa);
    }

    // The case's own marks.
    StatusDasConversas _status;
};

TEST_F(StatusTeste, TerminouForaDaTelaEAbrirLimpa) {
    s().observar({{"a", T::rodando}}, std::nullopt, {});
    EXPECT_EQ(marca("a", T::rodando), S::rodando);
    // Work that ran and is gone from the next snapshot has finished. No conversation was open to
    // see it, so it becomes concluido.
    EXPECT_TRUE(s().observar({}, std::nullopt, {}));
    EXPECT_EQ(marca("a"), S::concluido);
    // The count runs over the ids as given: "a" twice counts twice, and "b" has no mark.
    EXPECT_EQ(s().concluidasNaoLidas({"a", "a", "b"}), 2);
    s().observar({}, QStringLiteral("a"), {});
    EXPECT_EQ(marca("a"), S::nenhum);
    // Closing the conversation again does not bring back a mark that opening it cleared.
    s().observar({}, std::nullopt, {});
    EXPECT_EQ(marca("a"), S::nenhum);
    EXPECT_EQ(s().concluidasNaoLidas({}), 0);
}

TEST_F(StatusTeste, ConversaAbertaNaoFicaConcluida) {
    // "a" is on screen when its work ends, so there is nothing unread to mark.
    s().observar({{"a", T::rodando}}, QStringLiteral("a"), {});
    s().observar({}, QStringLiteral("a"), {});
    EXPECT_EQ(marca("a"), S::nenhum);
}

TEST_F(StatusTeste, FalhaVistaSomeEVoltaNaProximaFalha) {
    s().observar({{"a", T::rodando}}, std::nullopt, {});
    s().observar({{"a", T::falhou}}, std::nullopt, {});
    EXPECT_EQ(marca("a", T::falhou), S::falhou);
    s().observar({{"a", T::falhou}}, QStringLiteral("a"), {});
    // The work still reports falhou; only the mark is gone, because the person has seen it.
    EXPECT_EQ(marca("a", T::falhou), S::nenhum);
    EXPECT_EQ(marca("a", T::falhou, true), S::atencao);
    // A new run between the two failures makes the second one count as unseen.
    s().observar({{"a", T::rodando}}, std::nullopt, {});
    s().observar({{"a", T::falhou}}, std::nullopt, {});
    EXPECT_EQ(marca("a", T::falhou), S::falhou);
}

TEST_F(StatusTeste, EsperasAbertasMarcamAtencaoMasFalhaNaoVistaVence) {
    Zona zona = Zona{}.comConversa(QStringLiteral("a"));
    auto portaUm = std::make_shared<bool>(false);
    auto portaDois = std::make_shared<bool>(false);
    // The inner lambda is a coroutine, and its capture lives in the std::function and not in the
    // coroutine frame. That function must therefore stay alive until the wait ends.
    auto pergunta = [](std::shared_ptr<bool> porta) {
        return std::function<QCoro::Task<int>()>([porta]() -> QCoro::Task<int> {
            while (!*porta)
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            co_return 7;
        });
    };
    // QCoro tasks start running when called, so both questions are already open before anything
    // awaits them.
    auto primeira = s().aguardandoEnquanto<int>(zona, pergunta(portaUm));
    auto segunda = s().aguardandoEnquanto<int>(zona, pergunta(portaDois));
    EXPECT_TRUE(s().aguardando("a"));
    EXPECT_EQ(marca("a", T::rodando), S::atencao);
    // The order of precedence is an unseen failure, then an open question, then running work.
    EXPECT_EQ(marca("a", T::falhou), S::falhou);
    *portaUm = true;
    EXPECT_EQ(apoio::aguardar(std::move(primeira)), 7);
    EXPECT_EQ(marca("a", T::rodando), S::atencao) << "a second question is still open";
    *portaDois = true;
    EXPECT_EQ(apoio::aguardar(std::move(segunda)), 7);
    EXPECT_EQ(marca("a", T::rodando), S::rodando);
}

TEST_F(StatusTeste, EsperaForaDeConversaNaoAvisaNinguem) {
    QSignalSpy avisos(&s(), &StatusDasConversas::mudou);
    std::function<QCoro::Task<int>()> acao = []() -> QCoro::Task<int> { co_return 1; };
    // An empty Zona names no conversation: the action still runs and its result comes through, but
    // no mudou is sent.
    EXPECT_EQ(apoio::aguardar(s().aguardandoEnquanto<int>(Zona{}, acao)), 1);
    EXPECT_EQ(avisos.count(), 0);
}

TEST_F(StatusTeste, EsperaQueFalhaFechaAssimMesmo) {
    std::function<QCoro::Task<int>()> acao = []() -> QCoro::Task<int> {
        // The co_return after this line is never reached, but it makes the lambda a coroutine, so
        // the exception is kept in the task and raised where it is awaited.
        throw std::runtime_error("recusada");
        co_return 0;
    };
    EXPECT_THROW(apoio::aguardar(s().aguardandoEnquanto<int>(Zona{}.comConversa("a"), acao)),
                 std::runtime_error);
    EXPECT_FALSE(s().aguardando("a"));
}

// Two turns interleaved, each asking the person from deep inside its own work: each
// question counts for the conversation of its own zone, never for the other's.
TEST_F(StatusTeste, ConversaDaZonaSegueCadaTrabalhoIntercalado) {
    auto vez = std::make_shared<int>(0);
    auto feitos = std::make_shared<int>(0);
    QStringList vistos;
    std::function<QCoro::Task<QString>(Zona)> trabalho = [&, vez, feitos](Zona z) -> QCoro::Task<QString> {
        // Calling the job for "a" first gives it number 1, which makes it wait; "b" gets 2 and
        // goes straight on.
        const int minha = ++*vez;
        // The first job yields until the second has finished whole, so the two interleave in a known order
        // however late the timers fire.
        while (minha == 1 && *feitos == 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        std::function<QCoro::Task<QString>()> pergunta = [z]() -> QCoro::Task<QString> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return StatusDasConversas::conversaDaZona(z).value_or(QString());
        };
        vistos << QStringLiteral("%1:%2:%3")
                      .arg(StatusDasConversas::conversaDaZona(z).value_or(QString()))
                      .arg(s().aguardando("a"))
                      .arg(s().aguardando("b"));
        QString resposta = co_await s().aguardandoEnquanto<QString>(z, pergunta);
        // Counted only after the question has closed, so the first job resumes when "b" no longer
        // waits.
        ++*feitos;
        co_return resposta;
    };
    auto a = StatusDasConversas::naConversa<QString>(Zona{}, QStringLiteral("a"), trabalho);
    auto b = StatusDasConversas::naConversa<QString>(Zona{}, QStringLiteral("b"), trabalho);
    EXPECT_EQ(apoio::aguardar(std::move(b)), QStringLiteral("b"));
    EXPECT_EQ(apoio::aguardar(std::move(a)), QStringLiteral("a"));
    // "b" notes its line before opening its own question and "a" after that question has closed,
    // so both lines show 0 for both conversations.
    EXPECT_EQ(vistos, (QStringList{"b:0:0", "a:0:0"}));
    EXPECT_FALSE(s().aguardando("a"));
    EXPECT_FALSE(s().aguardando("b"));
}

TEST_F(StatusTeste, TodosEResumoPorPasta) {
    s().observar({{"c", T::rodando}}, std::nullopt, {});
    // "c" ran in the previous snapshot and is missing from this one, so it ends as concluido,
    // while "a" and "b" are still listed.
    s().observar({{"a", T::falhou}, {"b", T::rodando}}, std::nullopt, {});
    const MapaDeTrabalho trabalho{{"a", T::falhou}, {"b", T::rodando}, {"d", T::rodando}};
    const auto marcas = s().todos(trabalho, {});
    EXPECT_EQ(marcas.value("a"), S::falhou);
    EXPECT_EQ(marcas.value("b"), S::rodando);
    EXPECT_EQ(marcas.value("c"), S::concluido);
    EXPECT_FALSE(marcas.contains("e"));
    const QHash<QString, QString> pastas{{"a", "proj"}, {"b", "proj"}, {"c", ""}, {"d", "outra"}};
    const auto resumo = status_na_lista::resumoPorPasta(marcas, trabalho,
                                                        [&](const QString& id) { return pastas.value(id); });
    // "c" has a mark but an empty folder name, so it adds no entry; only "proj" and "outra"
    // remain.
    ASSERT_EQ(resumo.size(), 2);
    QHash<QString, status_na_lista::ResumoDaPasta> porPasta;
    for (const auto& [pasta, r] : resumo)
        porPasta.insert(pasta, r);
    // The folder takes its strongest mark, the failure of "a", while its count still includes the
    // running "b".
    EXPECT_EQ(porPasta.value("proj").status, S::falhou);
    EXPECT_EQ(porPasta.value("proj").rodando, 1);
    EXPECT_EQ(porPasta.value("outra").status, S::rodando);
    EXPECT_EQ(porPasta.value("outra").rodando, 1);
    EXPECT_EQ(status_na_lista::textoDe(S::atencao), QStringLiteral("StatusNaLista.atencao"));
}

TEST_F(StatusTeste, PrecisaDeVoceSoParaEstaConta) {
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    apoio::aguardar(servicos::store().init());
    partes_da_raiz::refazerTarefas();
    partes_da_raiz::refazerMissoesLongas();
    // The same filter applies to long missions: the one for "escondida" is in the same state as
    // "missao" and is still left out below.
    objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString& id) { return id != u"escondida"; });
    Tarefa minha;
    minha.id = "t1";
    minha.conversaId = "sem-dono";
    minha.estado = models::EstadoTarefa::pausada;
    // Both tasks are paused; only the owner differs. A task with no owner counts for this account,
    // one with another account's key does not.
    Tarefa alheia = minha;
    alheia.id = "t2";
    alheia.conversaId = "de-outro";
    alheia.donoLocal = "chave-de-outra-conta";
    servicos::tarefas().definirParaTeste({minha, alheia});
    MissaoLonga m;
    m.conversaId = "missao";
    m.estado = EstadoMissaoLonga::limiteAtingido;
    MissaoLonga escondida = m;
    escondida.conversaId = "escondida";
    MissoesLongas missoes;
    missoes.definirParaTeste({m, escondida});
    const QSet<QString> precisam = status_na_lista::conversasQuePrecisamDeVoce(servicos::tarefas(), missoes);
    EXPECT_EQ(precisam, (QSet<QString>{"sem-dono", "missao"}));
    // servicos::tarefas() is shared by the whole process, so it is remade to keep these two tasks
    // out of later tests.
    partes_da_raiz::refazerTarefas();
}

// A burst of notifications from the watched sources gives one recomputation.
TEST_F(StatusTeste, RajadaDeAvisosRecalculaUmaVez) {
    MapaDeTrabalho trabalho{{"a", T::rodando}};
    // vigiar computes once by itself, which the wait below relies on. The work is captured by
    // reference, so clearing the map later changes what the next computation reads.
    s().vigiar(
        {&servicos::tarefas(), &servicos::missoesLongas()}, [] { return std::nullopt; },
        [&] { return trabalho; }, [] { return QSet<QString>(); });
    ASSERT_TRUE(apoio::girarAte([this] { return s().recalculosParaTeste() == 1; }));
    // Created after the first computation, so it counts only what the burst causes.
    QSignalSpy avisos(&s(), &StatusDasConversas::mudou);
    trabalho.clear();
    for (int i = 0; i < 100; ++i)
        Q_EMIT servicos::tarefas().mudou();
    Q_EMIT servicos::missoesLongas().mudou();
    ASSERT_TRUE(apoio::girarAte([this] { return s().recalculosParaTeste() == 2; }));
    // Gives a wrongly queued extra computation the chance to run before the count is checked.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(s().recalculosParaTeste(), 2);
    EXPECT_EQ(avisos.count(), 1);
    EXPECT_EQ(marca("a"), S::concluido);
}

} // namespace
