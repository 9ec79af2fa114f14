// The live sessions on a plain host, with no central state: stopping (and whether the mission stops too),
// the views that follow the open conversation, what counts as work in progress, and the shutdown's drain
// that waits for the work outside the sessions.

#include "apoio/tarefa.h"
#include "core/app_state/turno/sessoes_do_turno.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Drives SessoesDoTurno through a host whose answers are plain fields, so a test opens a
// conversation, starts the queue or leaves work pending by assigning a member. The host logs
// pararMissao calls in missoesParadas, which the tests compare with the list they expect. The
// fixture pairs one such host with one SessoesDoTurno, and viva() fakes a running turn by writing
// the session's fields, with no stream behind it. Results are read through the views, the mudou
// signal and the shared session pointers.
class AnfitriaoDasSessoesDeTeste : public AnfitriaoDasSessoes {
public:
    std::optional<QString> aberta;
    bool fila = false;
    bool pendente = false;
    QStringList missoesParadas;

    std::optional<QString> conversaAbertaId() const override { return aberta; }
    bool filaAndando() const override { return fila; }
    bool trabalhoPendenteForaDasSessoes() const override { return pendente; }
    void pararMissao(const QString& conversaId) override { missoesParadas << conversaId; }
};

class SessoesNoAnfitriaoFalso : public ::testing::Test {
protected:
    AnfitriaoDasSessoesDeTeste anfitriao;
    // Must stay declared below anfitriao: members are built in declaration order and destroyed in
    // reverse, so the host exists before the sessions receive it and outlives them.
    SessoesDoTurno sessoes{anfitriao};

    // A session streaming `mensagemId`, with a tool in progress and a file being written.
    std::shared_ptr<SessaoDeConversa> viva(const QString& conversaId, const QString& mensagemId) {
        auto s = sessoes.sessaoDe(conversaId);
        s->gerando = true;
        s->mensagemId = mensagemId;
        // The tool's name and its label differ, so a view that returned one in place of the other
        // would fail the checks on rotulo and on nomesDeFerramentasEmCursoDe.
        s->ferramentasIntercaladas << FerramentaIntercalada{3, u"ler_arquivo"_s, u"f1"_s, u"Lendo"_s};
        s->escrevendoAgora = Json::object({{"arquivo", "a.txt"}, {"linhas", 2}});
        return s;
    }
};

TEST_F(SessoesNoAnfitriaoFalso, StoppingCancelsOnlyALiveTurnAndStopsTheMissionWhenAsked) {
    struct Caso {
        const char* nome;
        bool temSessao;
        bool gerando;
        bool pararMissao;
        // Expected result, true only in the rows with a session that is generating. The signal
        // count, the tool shutdown count and the cancelada flag are all checked against it.
        bool cancela;
    };
    const Caso casos[] = {
        {"live turn, mission too", true, true, true, true},
        {"live turn, mission kept", true, true, false, true},
        {"idle session", true, false, true, false},
        {"no session", false, false, true, false},
        {"no session, mission kept", false, false, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case on sessions of its own.
        SessoesDoTurno doCaso{anfitriao};
        // The host is shared by the cases, so a mission stopped in an earlier row would otherwise
        // still be in the list.
        anfitriao.missoesParadas.clear();
        std::shared_ptr<SessaoDeConversa> s;
        int ferramentasEncerradas = 0;
        if (c.temSessao) {
            s = doCaso.sessaoDe(u"c1"_s);
            s->gerando = c.gerando;
            // A QCoro task starts running when called and this one never suspends, so the counter
            // is raised inside the call itself and can be checked without turning the event loop.
            s->encerrarFerramentas = [&ferramentasEncerradas]() -> QCoro::Task<> {
                ++ferramentasEncerradas;
                co_return;
            };
        }
        QSignalSpy mudou(&doCaso, &SessoesDoTurno::mudou);
        doCaso.pararEm(u"c1"_s, c.pararMissao);
        // The mission stop follows the flag alone: the idle and sessionless rows that ask for it
        // still expect c1 here, although no turn is cancelled.
        EXPECT_EQ(anfitriao.missoesParadas, c.pararMissao ? QStringList{u"c1"_s} : QStringList{});
        EXPECT_EQ(mudou.count(), c.cancela ? 1 : 0);
        EXPECT_EQ(ferramentasEncerradas, c.cancela ? 1 : 0);
        if (s) EXPECT_EQ(s->cancelada, c.cancela);
    }
}

TEST_F(SessoesNoAnfitriaoFalso, TheOpenConversationsViewsFollowTheHost) {
    viva(u"c1"_s, u"m1"_s);
    EXPECT_FALSE(sessoes.streaming()) << "nothing is open";
    EXPECT_EQ(sessoes.mensagemTransmitindoId(), std::nullopt);
    EXPECT_TRUE(sessoes.ferramentasIntercaladas().isEmpty());
    EXPECT_EQ(sessoes.escrevendoAgora(), std::nullopt);

    // Only the host's answer changes; the session is untouched and nothing is notified. The views
    // must therefore ask the host when they are read, not keep an earlier answer.
    anfitriao.aberta = u"c1"_s;
    EXPECT_TRUE(sessoes.streaming());
    EXPECT_EQ(sessoes.mensagemTransmitindoId(), u"m1"_s);
    ASSERT_EQ(sessoes.ferramentasIntercaladas().size(), 1);
    EXPECT_EQ(sessoes.ferramentasIntercaladas().first().rotulo, u"Lendo"_s);
    EXPECT_EQ(sessoes.nomesDeFerramentasEmCursoDe(u"c1"_s), QStringList{u"ler_arquivo"_s});
    EXPECT_EQ(sessoes.escrevendoAgora(), std::optional(Json::object({{"arquivo", "a.txt"}, {"linhas", 2}})));

    anfitriao.aberta = u"outra"_s;
    EXPECT_FALSE(sessoes.streaming()) << "another conversation open shows nothing of c1";
    EXPECT_EQ(sessoes.mensagemTransmitindoId(), std::nullopt);
    EXPECT_EQ(sessoes.mensagemTransmitindoDe(u"c1"_s), u"m1"_s) << "c1's own view stays";

    // parar() stops the open conversation only.
    auto c2 = viva(u"c2"_s, u"m2"_s);
    anfitriao.aberta = u"c2"_s;
    sessoes.parar();
    EXPECT_TRUE(c2->cancelada);
    EXPECT_FALSE(sessoes.sessoes().value(u"c1"_s)->cancelada);
    EXPECT_FALSE(sessoes.streaming()) << "a cancelled turn no longer streams";
    EXPECT_EQ(anfitriao.missoesParadas, QStringList{u"c2"_s});
}

TEST_F(SessoesNoAnfitriaoFalso, WorkInProgressIsABusySessionOrARunningQueue) {
    EXPECT_FALSE(sessoes.algoAndando());
    anfitriao.fila = true;
    EXPECT_TRUE(sessoes.algoAndando()) << "a running send queue";
    anfitriao.fila = false;
    auto s = sessoes.sessaoDe(u"c1"_s);
    EXPECT_FALSE(sessoes.algoAndando()) << "an idle session is not work";
    // Setting finalizando while the session is not generating separates the two questions: the
    // conversation is occupied, yet conversaGerando stays false.
    s->finalizando = true;
    EXPECT_TRUE(sessoes.algoAndando()) << "a turn still ending";
    EXPECT_TRUE(sessoes.conversaOcupada(u"c1"_s));
    EXPECT_FALSE(sessoes.conversaGerando(u"c1"_s));
    EXPECT_EQ(sessoes.respostaVivaDe(u"c2"_s), std::nullopt);
}

TEST_F(SessoesNoAnfitriaoFalso, TheShutdownDrainWaitsForTheWorkOutsideTheSessions) {
    auto s = sessoes.sessaoDe(u"c1"_s);
    anfitriao.pendente = true;
    // The flag flips without any signal, so the drain has to look at the host again by itself to
    // notice that the work ended.
    QTimer::singleShot(300, [this] { anfitriao.pendente = false; });
    QElapsedTimer relogio;
    relogio.start();
    apoio::aguardar(sessoes.drenarPersistenciaPendente());
    // The bound sits 50 ms under the timer's 300 to leave slack in the measurement, while a drain
    // that ignored the pending work would return far sooner.
    EXPECT_GE(relogio.elapsed(), 250) << "it returned while the post-answer work still wrote";
    EXPECT_LT(relogio.elapsed(), 9'000) << "it waited out its whole limit instead of seeing the work end";
    EXPECT_EQ(sessoes.sessoes().value(u"c1"_s), s) << "draining keeps the sessions";
}

TEST_F(SessoesNoAnfitriaoFalso, CancellingEverySessionForgetsThemAndSaysSoOnce) {
    QSignalSpy mudou(&sessoes, &SessoesDoTurno::mudou);
    sessoes.cancelarTodasAsSessoes();
    EXPECT_EQ(mudou.count(), 0) << "nothing to cancel";
    auto a = viva(u"c1"_s, u"m1"_s);
    // This session is idle, yet it is expected to end up cancelled as well, unlike with pararEm,
    // which leaves an idle session's flag alone.
    auto b = sessoes.sessaoDe(u"c2"_s);
    sessoes.cancelarTodasAsSessoes();
    EXPECT_EQ(mudou.count(), 1);
    EXPECT_TRUE(a->cancelada);
    EXPECT_TRUE(b->cancelada);
    EXPECT_TRUE(sessoes.sessoes().isEmpty());
    EXPECT_EQ(anfitriao.missoesParadas, QStringList{}) << "an owner change stops no mission";
}

} // namespace
