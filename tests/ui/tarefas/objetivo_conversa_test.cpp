/*
 * Drives the long-task chip, its card and the tasks panel through registries filled in memory, a
 * manual clock and agent hooks that record the ids they receive. A test seeds the mission and task
 * registries, lets the event loop run, and reads child widgets by object name. Clicks go the other
 * way, from a button through the card to the registries, and finish later, so their results are
 * awaited. The theme, the agent hooks and the pending tab request are shared state that the
 * fixture sets up and clears around each test.
 */
#include "ui/tarefas/objetivo_conversa.h"

#include "apoio/agentes_de_teste.h"
#include "apoio/captura.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/tarefas/tarefas.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/tarefas/tarefas_painel.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

using namespace estado_teste;
using namespace Qt::StringLiterals;
using objetivo_conversa::tempo;

namespace {

// Compared word for word with the reason that the card's own pause stores in proximoPasso, so a
// change to that text in the interface must be made here too.
const QString kPausa = u"Pausada pela pessoa. Retome pelo último checkpoint seguro."_s;

// The mission and task registries in memory, seen by the current account except for the
// conversation "alheia".
class TarefaLonga : public TurnoDoDono {
protected:
    // The hooks answer true, so an agent counts as paused, stopped or resumed without one really
    // running; the lists keep the order of the calls.
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString& id) { return id != u"alheia"_s; });
        // The hooks capture the fixture, so TearDown has to clear them before it is destroyed.
        apoio::agentesDeTeste().aoPausar = [this](Tarefa t) -> QCoro::Task<bool> {
            pausadas << t.id;
            co_return true;
        };
        apoio::agentesDeTeste().aoCancelar = [this](Tarefa t) -> QCoro::Task<bool> {
            paradas << t.id;
            co_return true;
        };
        apoio::agentesDeTeste().aoRetomar = [this](Tarefa t) -> QCoro::Task<bool> {
            retomadas << t.id;
            co_return true;
        };
        // A tab request outlives the widgets that made it; one left pending would decide the tab
        // of the next panel opened.
        objetivo_conversa::pedidoDeAbaDasTarefas().consumir();
        // The window is really shown because isVisible() is true only when the ancestors are
        // visible as well, and the chip tests depend on it.
        janela.resize(520, 420);
        new QVBoxLayout(&janela);
        janela.show();
    }
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        objetivo_conversa::pedidoDeAbaDasTarefas().consumir();
        apoio::agentesDeTeste().aoPausar = nullptr;
        apoio::agentesDeTeste().aoCancelar = nullptr;
        apoio::agentesDeTeste().aoRetomar = nullptr;
        partes_da_raiz::refazerMissoesLongas();
        // Only direct children are listed, since deleting one deletes its descendants; a recursive
        // list would delete those twice. The window is a member and outlives TearDown, so the
        // widgets are removed here, while the state they use is still up.
        qDeleteAll(janela.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        girar();
        TurnoDoDono::TearDown();
    }
    // The start is set back from the clock by idadeMs, so the default of 61'000 reads "1min 1s" at
    // once. The id derives from the conversation, and no last message is set, which leaves nothing
    // to resume from unless a test adds it.
    static MissaoLonga missao(const QString& conversa, EstadoMissaoLonga estado, qint64 idadeMs = 61'000) {
        MissaoLonga m;
        m.id = u"m-"_s + conversa;
        m.conversaId = conversa;
        m.pedido = u"Migrar o site para a nova API e manter os testes verdes"_s;
        m.estado = estado;
        m.ciclo = 3;
        m.iniciadaEm = relogio::agoraMs() - idadeMs;
        m.atualizadaEm = relogio::agoraMs();
        return m;
    }
    // The owner key is read from the store when this is called, so it has to be called after the
    // base SetUp.
    static Tarefa agente(const QString& id, const QString& conversa, models::EstadoTarefa estado) {
        Tarefa t;
        t.id = id;
        t.conversaId = conversa;
        t.tipo = models::TipoTarefa::agente;
        t.estado = estado;
        t.titulo = u"Revisar "_s + id;
        t.donoLocal = servicos::store().chaveDoDonoDasTarefas();
        return t;
    }
    // Adding to the layout makes the window the parent, so the returned pointer is not the
    // caller's to free. A test may still delete the widget early, as Qt then takes it out of the
    // window.
    template <typename W> W* por(W* w) {
        janela.layout()->addWidget(w);
        girar();
        return w;
    }
    // Gives an empty string both when the label is missing and when it is hidden, so an isEmpty()
    // check accepts either. Visibility is taken relative to w, so a label inside a hidden w can
    // still be read.
    static QString texto(QWidget* w, const char* nome) {
        auto* l = w->findChild<QLabel*>(QString::fromLatin1(nome));
        return l && l->isVisibleTo(w) ? l->text() : QString();
    }
    // Moves the clock alone; the callers run the event loop afterwards so that the widgets can
    // react to the new time.
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }

    QWidget janela;
    QStringList pausadas;
    QStringList paradas;
    QStringList retomadas;
};

} // namespace

TEST(TempoDaTarefaLonga, WholeUnitsTruncated) {
    struct Caso {
        qint64 ms;
        const char* texto;
    };
    // Units are cut, not rounded: 59'999 ms stays "59s". From one hour on the seconds are dropped,
    // so 3'725'000 ms, which is 1h 2min 5s, reads "1h 2min", while a zero minute is kept as in "1h
    // 0min". A negative span reads as zero.
    for (const Caso& c : QList<Caso>{{0, "0s"},
                                     {59'999, "59s"},
                                     {61'000, "1min 1s"},
                                     {423'000, "7min 3s"},
                                     {3'599'000, "59min 59s"},
                                     {3'600'000, "1h 0min"},
                                     {3'725'000, "1h 2min"},
                                     {7'500'000, "2h 5min"},
                                     {-5'000, "0s"}})
        EXPECT_EQ(tempo(c.ms), QString::fromLatin1(c.texto)) << c.ms;
}

TEST_F(TarefaLonga, WhichMissionIsShownAndHowItsStateReads) {
    using E = EstadoMissaoLonga;
    // "alheia" is as active as "a", so nothing but the visibility filter can hide it; "feita" and
    // "fora" are hidden by their state.
    servicos::missoesLongas().definirParaTeste({missao(u"a"_s, E::ativa), missao(u"alheia"_s, E::ativa),
                                                missao(u"feita"_s, E::concluida),
                                                missao(u"fora"_s, E::parada)});
    // The id is trimmed before the lookup, so " a " finds the mission of "a", while an id made of
    // spaces finds none.
    EXPECT_TRUE(objetivo_conversa::tarefaLongaVisivel(u" a "_s));
    for (const char* id : {"", "   ", "alheia", "feita", "fora", "nenhuma"})
        EXPECT_FALSE(objetivo_conversa::tarefaLongaVisivel(QString::fromLatin1(id))) << id;
    EXPECT_FALSE(objetivo_conversa::tarefaLongaVisivel(std::nullopt));

    struct Caso {
        E estado;
        const char* rotulo;
        bool parada;
        bool conta;
    };
    // In these rows a state that looks stopped does not count time, and the other way round.
    // Waiting for a continuation is on the stopped side, unlike the waits for a task, the network
    // or SSH.
    for (const Caso& c : QList<Caso>{{E::ativa, "em andamento", false, true},
                                     {E::aguardandoTarefa, "aguardando processo", false, true},
                                     {E::aguardandoRede, "aguardando rede", false, true},
                                     {E::aguardandoSsh, "aguardando SSH", false, true},
                                     {E::aguardandoContinuacao, "Aguardando continuação", true, false},
                                     {E::pausada, "pausada", true, false},
                                     {E::limiteAtingido, "no limite", true, false}}) {
        SCOPED_TRACE(c.rotulo);
        EXPECT_EQ(objetivo_conversa::estadoDaTarefaLonga(missao(u"x"_s, c.estado)),
                  QString::fromUtf8(c.rotulo));
        EXPECT_EQ(objetivo_conversa::pareceParada(c.estado), c.parada);
        EXPECT_EQ(objetivo_conversa::contaOTempo(c.estado), c.conta);
        // Amber goes with the stopped look and with nothing else: the equality must be true for
        // the last three rows and false for the first four.
        EXPECT_EQ(objetivo_conversa::corDoEstado(c.estado) == QColor::fromRgba(0xFFB45309), c.parada);
    }
}

TEST_F(TarefaLonga, TheChipCountsOnlyWhileRunningAndItsTapAsksForTheLongTab) {
    int abertas = 0;
    auto* chip = por(new ObjetivoDaConversa(u"c"_s, [&] { ++abertas; }));
    // With no mission for the conversation, the chip hides itself and keeps no timer going,
    // although its window is visible.
    EXPECT_FALSE(chip->isVisible());
    EXPECT_FALSE(chip->contando());

    // Starting at 59 s makes the two-second step cross the minute: 59'000 + 2'000 = 61'000 ms,
    // which reads "1min 1s".
    servicos::missoesLongas().definirParaTeste({missao(u"c"_s, EstadoMissaoLonga::ativa, 59'000)});
    girar();
    ASSERT_TRUE(chip->isVisible());
    EXPECT_EQ(texto(chip, "rotulo"), u"Tarefa longa · em andamento"_s);
    EXPECT_EQ(texto(chip, "tempo"), u"59s"_s);
    EXPECT_TRUE(chip->contando());
    avancar(2000);
    girar();
    EXPECT_EQ(texto(chip, "tempo"), u"1min 1s"_s);
    EXPECT_EQ(chip->toolTip(),
              u"Migrar o site para a nova API e manter os testes verdes\nAbrir no painel de Tarefas"_s);

    // Paused: amber, the reason in the tooltip, and no more ticking.
    aguardar(servicos::missoesLongas().pausar(u"c"_s, kPausa));
    girar();
    EXPECT_EQ(texto(chip, "rotulo"), u"Tarefa longa · pausada"_s);
    EXPECT_FALSE(chip->contando());
    // The line breaks on both sides prove that the reason has a line of its own between the goal
    // and the closing hint.
    EXPECT_TRUE(chip->toolTip().contains(u"\n"_s + kPausa + u"\n"_s));
    // Its time stopped with it.
    avancar(120'000);
    // The rebuild forces the time to be worked out again. If the pause had not frozen it, 61 s +
    // 120 s would now read "3min 1s".
    chip->reconstruir();
    girar();
    EXPECT_EQ(texto(chip, "tempo"), u"1min 1s"_s);
    apoio::salvarCaptura(chip, u"objetivo-pausado"_s);

    // One click has two effects: it runs the callback that opens the tasks and leaves a request
    // for the "longa" tab. No panel exists here, so the request is still pending when it is read.
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(abertas, 1);
    EXPECT_EQ(objetivo_conversa::pedidoDeAbaDasTarefas().valor(), u"longa"_s);
}

// A cycle started again through the registry, as the turn engine starts it after a resume:
// the card and the chip take the mission's new cycle and time at once and count on from there.
TEST_F(TarefaLonga, TheCardAndTheChipFollowAResumedCycle) {
    auto* cartao = por(new CartaoDaTarefaLonga(u"c"_s, estado().provedores()));
    auto* chip = por(new ObjetivoDaConversa(u"c"_s, [] {}));
    PoliticaTarefasLongas politica;
    // The arguments stay the same on each call except for the time, so whether this continues a
    // mission or starts a new one depends on the state the registry holds.
    auto iniciar = [&] {
        return aguardar(servicos::missoesLongas().iniciarCiclo(
            relogio::agoraMs(), u"c"_s, u"Este computador"_s, u"local"_s, u"modelo"_s, u"Migrar o site"_s, {},
            politica, u"proj"_s, u"prov"_s));
    };
    ASSERT_TRUE(iniciar());
    girar();
    EXPECT_EQ(texto(cartao, "detalhes-da-tarefa-longa"), u"Ciclo 1 · modelo"_s);
    EXPECT_EQ(texto(cartao, "tempo"), u"0s"_s);
    avancar(4'000);
    girar();
    EXPECT_EQ(texto(cartao, "tempo"), u"4s"_s);
    EXPECT_EQ(texto(chip, "tempo"), u"4s"_s);
    // The cycle waits for a task: still in progress, so the next cycle is the same mission's.
    MissaoLonga esperando = *servicos::missoesLongas().daConversa(u"c"_s);
    // This is a copy; the change reaches the registry, and through it the widgets, only when the
    // whole record is put back.
    esperando.estado = EstadoMissaoLonga::aguardandoTarefa;
    esperando.atualizadaEm = relogio::agoraMs();
    servicos::missoesLongas().definirParaTeste({esperando});
    girar();
    // Time spent waiting for a task still belongs to the mission: 4 s before the wait plus these 3
    // s give the "7s" expected below.
    avancar(3'000);
    ASSERT_TRUE(iniciar());
    girar();
    EXPECT_EQ(texto(cartao, "detalhes-da-tarefa-longa"), u"Ciclo 2 · modelo"_s);
    EXPECT_EQ(texto(cartao, "tempo"), u"7s"_s) << "the mission's time, from its start";
    avancar(5'000);
    girar();
    EXPECT_EQ(texto(cartao, "tempo"), u"12s"_s);
    EXPECT_EQ(texto(chip, "tempo"), u"12s"_s);
    EXPECT_TRUE(cartao->contando());
    // Paused (or waiting for a continuation, which is not in progress), then resumed: the
    // registry starts a new mission in its place, its record replaced, and the card shows that
    // one from its own start, counting.
    aguardar(servicos::missoesLongas().pausar(u"c"_s, kPausa));
    girar();
    EXPECT_FALSE(cartao->contando());
    // This minute must not show up later. Had the old start been kept, the time would go on from
    // 12 s to "1min 12s" instead of starting again from zero.
    avancar(60'000);
    ASSERT_TRUE(iniciar());
    girar();
    EXPECT_EQ(texto(cartao, "detalhes-da-tarefa-longa"), u"Ciclo 1 · modelo"_s);
    EXPECT_TRUE(cartao->contando());
    avancar(2'000);
    girar();
    EXPECT_EQ(texto(cartao, "tempo"), u"2s"_s);
    EXPECT_EQ(texto(chip, "tempo"), u"2s"_s);
    // Both widgets are rebuilt by hand after the theme changes, so the captures show them in the
    // new colours.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        cartao->reconstruir();
        chip->reconstruir();
        girar();
        apoio::salvarCaptura(&janela,
                             escuro ? u"tarefa-longa-retomada-escuro"_s : u"tarefa-longa-retomada-claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(TarefaLonga, TheCardShowsGoalReasonDetailsAndTheRightControls) {
    auto* cartao = por(new CartaoDaTarefaLonga(u"c"_s, estado().provedores()));
    EXPECT_TRUE(texto(cartao, "sem-tarefa-longa").startsWith(u"Nenhuma tarefa longa nesta conversa."_s));

    servicos::missoesLongas().definirParaTeste({missao(u"c"_s, EstadoMissaoLonga::ativa)});
    girar();
    EXPECT_EQ(texto(cartao, "meta-da-tarefa-longa"),
              u"Migrar o site para a nova API e manter os testes verdes"_s);
    EXPECT_EQ(texto(cartao, "detalhes-da-tarefa-longa"), u"Ciclo 3"_s);
    // Pause and Resume replace each other: a button that doesn't apply is absent from the card,
    // not merely disabled, which is why the tests look for the object itself.
    EXPECT_TRUE(cartao->findChild<QPushButton*>(u"pausar-objetivo"_s));
    EXPECT_FALSE(cartao->findChild<QPushButton*>(u"retomar-objetivo"_s));
    EXPECT_TRUE(texto(cartao, "motivo-da-tarefa-longa").isEmpty());

    // The agent has already finished and is still counted: the figure is the agents of this
    // conversation, not those running now.
    servicos::tarefas().definirParaTeste({agente(u"t1"_s, u"c"_s, models::EstadoTarefa::terminou)});
    girar();
    EXPECT_EQ(texto(cartao, "detalhes-da-tarefa-longa"), u"Ciclo 3 · 1 agente"_s);
    // Three tasks, but "t3" belongs to another conversation, so the count is 2 and the word turns
    // plural.
    servicos::tarefas().definirParaTeste({agente(u"t1"_s, u"c"_s, models::EstadoTarefa::terminou),
                                          agente(u"t2"_s, u"c"_s, models::EstadoTarefa::rodando),
                                          agente(u"t3"_s, u"outra"_s, models::EstadoTarefa::rodando)});
    girar();
    EXPECT_EQ(texto(cartao, "detalhes-da-tarefa-longa"), u"Ciclo 3 · 2 agentes"_s);
    // The model of the mission, by its label for people.
    MissaoLonga comModelo = missao(u"c"_s, EstadoMissaoLonga::ativa);
    // The id is stored in the mission, and the card must turn it into the label "Vandrel" seen in
    // the expected text.
    comModelo.modelo = u"lumora-zu"_s;
    servicos::missoesLongas().definirParaTeste({comModelo});
    girar();
    EXPECT_EQ(texto(cartao, "detalhes-da-tarefa-longa"), u"Ciclo 3 · 2 agentes · Vandrel"_s);

    // A long goal shows three lines at most, the last cut with an ellipsis; its tooltip keeps it whole.
    MissaoLonga longa = comModelo;
    QStringList frases;
    // Thirty phrases are far more than three lines can hold at this width, so the cut has to
    // happen.
    for (int i = 1; i <= 30; ++i)
        frases << u"passo %1 da migração"_s.arg(i);
    longa.pedido = frases.join(u", "_s);
    servicos::missoesLongas().definirParaTeste({longa});
    girar();
    auto* meta = cartao->findChild<QLabel*>(u"meta-da-tarefa-longa"_s);
    ASSERT_TRUE(meta);
    EXPECT_TRUE(meta->text().endsWith(u"…"_s)) << meta->text().toStdString();
    // This is the last phrase of the goal, so its absence shows that the end was really left out
    // and not just followed by an ellipsis.
    EXPECT_FALSE(meta->text().contains(u"passo 30 "_s));
    EXPECT_EQ(meta->toolTip(), longa.pedido);
    // The two extra pixels leave room for rounding in the line height. The lower bound of two
    // lines guards the opposite mistake, a goal squeezed into a single line.
    EXPECT_LE(meta->height(), 3 * meta->fontMetrics().lineSpacing() + 2);
    EXPECT_GE(meta->height(), 2 * meta->fontMetrics().lineSpacing());

    for (EstadoMissaoLonga e : {EstadoMissaoLonga::pausada, EstadoMissaoLonga::aguardandoContinuacao,
                                EstadoMissaoLonga::limiteAtingido}) {
        MissaoLonga m = missao(u"c"_s, e);
        // The card takes its reason from proximoPasso; the running mission above has none, and its
        // reason label was empty.
        m.proximoPasso = kPausa;
        m.modelo = u"lumora-zu"_s;
        servicos::missoesLongas().definirParaTeste({m});
        girar();
        EXPECT_TRUE(cartao->findChild<QPushButton*>(u"retomar-objetivo"_s)) << int(e);
        EXPECT_FALSE(cartao->findChild<QPushButton*>(u"pausar-objetivo"_s)) << int(e);
        EXPECT_EQ(texto(cartao, "motivo-da-tarefa-longa"), kPausa);
    }
    for (bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        cartao->reconstruir();
        girar();
        apoio::salvarCaptura(&janela,
                             escuro ? u"cartao-tarefa-longa-escuro"_s : u"cartao-tarefa-longa-claro"_s);
    }
}

TEST_F(TarefaLonga, PausingStopsTheTurnPausesTheRunningAgentsAndTheMission) {
    servicos::missoesLongas().definirParaTeste({missao(u"c"_s, EstadoMissaoLonga::ativa)});
    // One agent for each case: "t1" is running here and must be paused, "t2" has already finished,
    // and "t3" runs in another conversation and must be left alone.
    servicos::tarefas().definirParaTeste({agente(u"t1"_s, u"c"_s, models::EstadoTarefa::rodando),
                                          agente(u"t2"_s, u"c"_s, models::EstadoTarefa::terminou),
                                          agente(u"t3"_s, u"outra"_s, models::EstadoTarefa::rodando)});
    auto* cartao = por(new CartaoDaTarefaLonga(u"c"_s, estado().provedores()));
    QTest::mouseClick(cartao->findChild<QPushButton*>(u"pausar-objetivo"_s), Qt::LeftButton);
    // The click returns before the pause is complete, so the test waits for the mission's state
    // and only then looks at what the hooks recorded.
    ate([] { return servicos::missoesLongas().daConversa(u"c"_s)->estado == EstadoMissaoLonga::pausada; });
    EXPECT_EQ(pausadas, QStringList{u"t1"_s});
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c"_s)->proximoPasso, kPausa);
    // The card follows once the change is written (on a worker).
    ate([&] { return cartao->findChild<QPushButton*>(u"retomar-objetivo"_s) != nullptr; });
    EXPECT_TRUE(cartao->findChild<QPushButton*>(u"retomar-objetivo"_s));
    EXPECT_FALSE(cartao->findChild<QPushButton*>(u"pausar-objetivo"_s));
}

// A running mission's card is rebuilt by its clock and by every change of the registries: a
// rebuild that lands between the press and the release must not swallow the click.
TEST_F(TarefaLonga, AClickSurvivesARebuildBetweenPressAndRelease) {
    struct Caso {
        const char* nome;
        std::function<void()> mudar;
    };
    // Each change would normally rebuild the card: the clock through its tick, the other two
    // through news from a registry.
    const QList<Caso> casos = {
        {"the clock's tick", [] { avancar(1'000); }},
        {"a task's news",
         [] {
             servicos::tarefas().definirParaTeste({agente(u"t9"_s, u"c"_s, models::EstadoTarefa::rodando)});
         }},
        {"the mission's news",
         [] {
             MissaoLonga m = missao(u"c"_s, EstadoMissaoLonga::ativa);
             m.ciclo = 4;
             servicos::missoesLongas().definirParaTeste({m});
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The previous pass left a paused mission and a recorded agent, so everything is reset
        // before the new card is built; otherwise it would open with Resume in place of Pause.
        pausadas.clear();
        servicos::tarefas().definirParaTeste({});
        servicos::missoesLongas().definirParaTeste({missao(u"c"_s, EstadoMissaoLonga::ativa)});
        auto* cartao = por(new CartaoDaTarefaLonga(u"c"_s, estado().provedores()));
        // A QPointer turns null if the button is destroyed, so the check after the change can
        // detect a rebuild without touching a dead object.
        QPointer<QPushButton> pausar = cartao->findChild<QPushButton*>(u"pausar-objetivo"_s);
        ASSERT_TRUE(pausar);
        // Press and release are sent apart, because a Qt button emits clicked only when the same
        // object receives both.
        QTest::mousePress(pausar, Qt::LeftButton);
        caso.mudar();
        girar();
        // Being alive is not enough: a button taken out of the card but not yet deleted would also
        // mean that a rebuild went through.
        ASSERT_TRUE(pausar && cartao->isAncestorOf(pausar)) << "the card was rebuilt under the held button";
        QTest::mouseRelease(pausar, Qt::LeftButton);
        ate([] {
            return servicos::missoesLongas().daConversa(u"c"_s)->estado == EstadoMissaoLonga::pausada;
        });
        // The rebuild held back runs after the click, so the card shows the paused mission.
        girar();
        EXPECT_TRUE(cartao->findChild<QPushButton*>(u"retomar-objetivo"_s));
        EXPECT_FALSE(cartao->findChild<QPushButton*>(u"pausar-objetivo"_s));
        // Removed before the next pass, so that no earlier card is left in the window reacting to
        // the registries.
        delete cartao;
        girar();
    }
}

TEST_F(TarefaLonga, PausingFreezesTheConversationsRunningCommandWithItsWholeTree) {
    servicos::missoesLongas().definirParaTeste({missao(u"c"_s, EstadoMissaoLonga::ativa)});
    // This test launches a real command, so the local terminal permission has to be granted first.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
    // Running sleep in the background and waiting for it keeps the shell alive as its parent,
    // which gives the tree a further level to freeze.
    const Tarefa t = aguardar(servicos::tarefas().iniciar(Zona{}, u"sleep 300 & wait"_s, u"c"_s, QString(), {}));
    ASSERT_TRUE(t.pid);
    // Reads the state letter from /proc. The process name stands in parentheses and may itself
    // contain spaces or parentheses, so the search starts from the last one: in "42 (sh) T" it is
    // at index 6 and the state at 8. A process that is gone gives an empty result, which never
    // equals "T".
    auto estadoDe = [](qint64 pid) {
        QFile f(u"/proc/"_s + QString::number(pid) + u"/stat"_s);
        const QByteArray stat = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return stat.mid(stat.lastIndexOf(')') + 2, 1);
    };
    // Gives the first child of the process's main thread, or 0 when there is none or the process
    // has gone, so the wait below can poll it until the tree is complete.
    auto filhoDe = [](qint64 pid) {
        QFile f(u"/proc/"_s + QString::number(pid) + u"/task/"_s + QString::number(pid) + u"/children"_s);
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().split(' ').value(0).toLongLong() : 0;
    };
    // The launcher's shell, the command's shell and its sleep.
    ate([&] { return filhoDe(t.pid.value_or(0)) > 0 && filhoDe(filhoDe(*t.pid)) > 0; });
    // The pids are read after the wait, when both levels are known to exist, and before the pause,
    // so the same processes are checked afterwards.
    const qint64 comando = filhoDe(*t.pid);
    const qint64 sono = filhoDe(comando);
    auto* cartao = por(new CartaoDaTarefaLonga(u"c"_s, estado().provedores()));
    QTest::mouseClick(cartao->findChild<QPushButton*>(u"pausar-objetivo"_s), Qt::LeftButton);
    ate([] { return servicos::missoesLongas().daConversa(u"c"_s)->estado == EstadoMissaoLonga::pausada; });
    EXPECT_EQ(servicos::tarefas().porId(t.id)->estado, models::EstadoTarefa::pausada);
    // "T" is the kernel's state for a stopped process. Checking all three shows that the pause
    // reaches the descendants; stopping the launcher alone would leave sleep going.
    for (const qint64 pid : {*t.pid, comando, sono})
        EXPECT_EQ(estadoDe(pid), "T") << pid;
    // Ends the real processes, so that a frozen tree is not left behind by the test.
    EXPECT_TRUE(aguardar(servicos::tarefas().parar(t.id)));
}

TEST_F(TarefaLonga, ResumingWithoutASafePointSaysWhy) {
    // The mission names no last message, so the card has no answer to resume from.
    MissaoLonga m = missao(u"c"_s, EstadoMissaoLonga::pausada);
    m.proximoPasso = kPausa;
    servicos::missoesLongas().definirParaTeste({m});
    auto* cartao = por(new CartaoDaTarefaLonga(u"c"_s, estado().provedores()));
    QTest::mouseClick(cartao->findChild<QPushButton*>(u"retomar-objetivo"_s), Qt::LeftButton);
    ate([] {
        return AvisoNoTopo::avisosVisiveis().contains(
            u"Não há um checkpoint seguro disponível para retomar."_s);
    });
    // A refusal on record is said instead.
    AvisoNoTopo::esconderAvisos();
    // A refusal stored for the conversation takes the place of the general message. The earlier
    // notice was hidden first so that it can't be mistaken for the new one.
    estado().missoes().recusarRetomada(u"c"_s, {u"O projeto mudou desde o último checkpoint."_s, false});
    QTest::mouseClick(cartao->findChild<QPushButton*>(u"retomar-objetivo"_s), Qt::LeftButton);
    ate([] {
        return AvisoNoTopo::avisosVisiveis().contains(u"O projeto mudou desde o último checkpoint."_s);
    });
    // Neither attempt may change the mission: it stays paused and can be resumed later.
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c"_s)->estado, EstadoMissaoLonga::pausada);
}

TEST_F(TarefaLonga, DiscardingAsksFirstThenStopsTasksAndMissionAndEverythingGoes) {
    servicos::missoesLongas().definirParaTeste({missao(u"c"_s, EstadoMissaoLonga::ativa)});
    servicos::tarefas().definirParaTeste({agente(u"t1"_s, u"c"_s, models::EstadoTarefa::rodando),
                                          agente(u"t2"_s, u"c"_s, models::EstadoTarefa::pausada),
                                          agente(u"t3"_s, u"c"_s, models::EstadoTarefa::terminou)});
    auto* chip = por(new ObjetivoDaConversa(u"c"_s, [] {}));
    auto* cartao = por(new CartaoDaTarefaLonga(u"c"_s, estado().provedores()));
    ASSERT_TRUE(chip->isVisible());

    // Goes through the dialog once and presses the button with the given name. It opens and closes
    // through the event loop, so both moments are awaited before going on.
    auto descartar = [&](const char* botao) {
        QTest::mouseClick(cartao->findChild<QPushButton*>(u"encerrar-objetivo"_s), Qt::LeftButton);
        ate([&] { return largura::painelAberto(cartao) != nullptr; });
        largura::Painel* painel = largura::painelAberto(cartao);
        EXPECT_EQ(texto(painel, "titulo"), u"Descartar a tarefa longa?"_s);
        QTest::mouseClick(painel->findChild<QPushButton*>(QString::fromLatin1(botao)), Qt::LeftButton);
        ate([&] { return largura::painelAberto(cartao) == nullptr; });
        girar();
    };
    // Cancelling comes first, while there is still something to lose: the mission must stay active
    // and no agent may be stopped.
    descartar("cancelar");
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c"_s)->estado, EstadoMissaoLonga::ativa);
    EXPECT_TRUE(paradas.isEmpty());

    descartar("aceitar");
    // Stopped at once, and with the discard's reason while the tasks stop.
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c"_s)->estado, EstadoMissaoLonga::parada);
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c"_s)->proximoPasso,
              u"Tarefa longa descartada pela pessoa."_s);
    ate([&] { return paradas.size() == 2; });
    // Checked again after the agents have stopped, because their endings must not replace the
    // discard's reason with another one.
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c"_s)->proximoPasso,
              u"Tarefa longa descartada pela pessoa."_s);
    // Discarding reaches further than pausing: the paused "t2" is stopped along with the running
    // "t1", and just the finished "t3" is left out.
    EXPECT_EQ(paradas, (QStringList{u"t1"_s, u"t2"_s}));
    girar();
    EXPECT_FALSE(chip->isVisible());
    EXPECT_FALSE(texto(cartao, "sem-tarefa-longa").isEmpty());
}

TEST_F(TarefaLonga, TheTasksPanelTakesTheRequestedTab) {
    // The request is made before any panel exists, so it has to wait until one is built and takes
    // it.
    objetivo_conversa::pedidoDeAbaDasTarefas().pedir(u"longa"_s);
    auto* painel = por(new TarefasPainel(u"c"_s));
    EXPECT_EQ(painel->abaAtual(), u"longa"_s);
    // Taking the request also clears it, so a panel opened later does not jump to the same tab
    // again.
    EXPECT_FALSE(objetivo_conversa::pedidoDeAbaDasTarefas().valor());
    // An open panel answers new requests too, so this one must go before the next request, which
    // is meant for a panel not yet built.
    delete painel;

    // With an unknown name a new panel falls back to "agora", and the request is consumed all the
    // same rather than left for the next one.
    objetivo_conversa::pedidoDeAbaDasTarefas().pedir(u"inexistente"_s);
    painel = por(new TarefasPainel(u"c"_s));
    EXPECT_EQ(painel->abaAtual(), u"agora"_s);
    EXPECT_FALSE(objetivo_conversa::pedidoDeAbaDasTarefas().valor());

    // An open panel follows a later request for a tab it has, and leaves unknown ones alone.
    objetivo_conversa::pedidoDeAbaDasTarefas().pedir(u"longa"_s);
    // No event loop turn comes in between: the open panel switches during the call that makes the
    // request.
    EXPECT_EQ(painel->abaAtual(), u"longa"_s);
    EXPECT_FALSE(objetivo_conversa::pedidoDeAbaDasTarefas().valor());
    objetivo_conversa::pedidoDeAbaDasTarefas().pedir(u"desconhecida"_s);
    EXPECT_EQ(painel->abaAtual(), u"longa"_s);

    servicos::tarefas().definirParaTeste({agente(u"t1"_s, u"c"_s, models::EstadoTarefa::rodando)});
    girar();
    painel->abas()->setCurrentIndex(0);
    QWidget* linha = painel->findChild<QWidget*>(u"tarefa-t1"_s);
    ASSERT_TRUE(linha);
    EXPECT_EQ(texto(linha, "titulo"), u"Revisar t1"_s);
    EXPECT_TRUE(texto(linha, "subtitulo").startsWith(u"rodando · "_s))
        << texto(linha, "subtitulo").toStdString();
}

TEST_F(TarefaLonga, EditingTheGoalSavesOnlyANewNonBlankText) {
    // The goal can be edited while the mission is paused, and the last check of this test makes
    // sure that editing does not resume it.
    servicos::missoesLongas().definirParaTeste({missao(u"c"_s, EstadoMissaoLonga::pausada)});
    auto* cartao = por(new CartaoDaTarefaLonga(u"c"_s, estado().provedores()));
    const QString antes = u"Migrar o site para a nova API e manter os testes verdes"_s;

    // Opens the dialog on the current goal; `botao` closes it after `novo` is typed in.
    auto editar = [&](const std::optional<QString>& novo, const char* botao) {
        QTest::mouseClick(cartao->findChild<QPushButton*>(u"editar-objetivo"_s), Qt::LeftButton);
        ate([&] { return largura::painelAberto(cartao) != nullptr; });
        largura::Painel* painel = largura::painelAberto(cartao);
        EXPECT_EQ(texto(painel, "titulo"), u"Editar a meta"_s);
        auto* campo = painel->findChild<QPlainTextEdit*>(u"campo-editar-objetivo"_s);
        EXPECT_TRUE(campo);
        // The expectation above reports a missing field but does not stop the lambda, and the
        // lines below dereference the pointer.
        if (!campo) return;
        EXPECT_EQ(campo->placeholderText(), u"Descreva o resultado que precisa ser concluído"_s);
        ate([&] { return campo->hasFocus(); });
        // The field must start from the registry's current goal, so a second edit begins with what
        // the first one saved.
        EXPECT_EQ(campo->toPlainText(), servicos::missoesLongas().daConversa(u"c"_s)->pedido);
        // With no new text the field stays as it opened, which covers accepting without a change.
        // Otherwise the selection is replaced whole, so nothing of the old goal remains.
        if (novo) {
            campo->selectAll();
            campo->insertPlainText(*novo);
        }
        QTest::mouseClick(painel->findChild<QPushButton*>(QString::fromLatin1(botao)), Qt::LeftButton);
        ate([&] { return largura::painelAberto(cartao) == nullptr; });
        girar();
    };
    // Three ways to leave the goal as it was: cancelling a real change, accepting a blank text,
    // and accepting the text untouched.
    editar(u"Outra coisa"_s, "cancelar");
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c"_s)->pedido, antes);
    editar(u"   "_s, "aceitar");
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c"_s)->pedido, antes);
    editar(std::nullopt, "aceitar");
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c"_s)->pedido, antes);

    // Saved with its white space collapsed.
    editar(u"  Migrar   só a API  de pagamentos "_s, "aceitar");
    // The registry is awaited first and the label after it, since the card learns of the change
    // later than the registry does.
    ate([] {
        return servicos::missoesLongas().daConversa(u"c"_s)->pedido == u"Migrar só a API de pagamentos"_s;
    });
    // The card follows once the change is written (on a worker).
    ate([&] { return texto(cartao, "meta-da-tarefa-longa") == u"Migrar só a API de pagamentos"_s; });
    EXPECT_EQ(texto(cartao, "meta-da-tarefa-longa"), u"Migrar só a API de pagamentos"_s);

    // The edit and discard dialogs, as a person sees them.
    for (bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        girar();
        for (const char* botao : {"editar-objetivo", "encerrar-objetivo"}) {
            QTest::mouseClick(cartao->findChild<QPushButton*>(QString::fromLatin1(botao)), Qt::LeftButton);
            ate([&] { return largura::painelAberto(cartao) != nullptr; });
            girar();
            apoio::salvarCaptura(&janela, QString::fromLatin1(botao) + (escuro ? u"-escuro"_s : u"-claro"_s));
            // Both dialogs are left through Cancel, so the captures change nothing, and the
            // discard can be opened again under the other theme.
            QTest::mouseClick(largura::painelAberto(cartao)->findChild<QPushButton*>(u"cancelar"_s),
                              Qt::LeftButton);
            ate([&] { return largura::painelAberto(cartao) == nullptr; });
        }
    }
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c"_s)->estado, EstadoMissaoLonga::pausada);
}

TEST_F(TarefaLonga, ResumingFromTheLastAnswerStartsATurnAndTheAgentsGoOn) {
    aguardar(servicos::store().setTarefasLongasAtivas(true));
    Conversation c = nova(u"c"_s);
    // A resume runs in a Code conversation.
    c.codigo = true;
    aguardar(servicos::db().upsertConversation(c));
    // The message dates are set relative to one reading of the clock, with the request 10 ms
    // before the answer, so their order does not depend on how fast the test runs.
    const qint64 agora = app_state::nowMs();
    Message pedido = usuario(u"c"_s, u"migrar o banco"_s, agora - 20);
    aguardar(servicos::db().upsertMessage(pedido));
    Message r(u"r0"_s, u"c"_s, u"assistant"_s, {ContentPart::text(u"parei"_s)}, agora - 10, agora - 10);
    // The answer hangs from the request that caused it, which gives the resume the exchange it
    // goes back to.
    r.parentId = pedido.id;
    // The answer the pause cut short offers its resume.
    r.status = QString::fromLatin1(models::statusBloqueada);
    // The record carries what the resume needs: the interrupted stage, the original request and
    // the flag saying that a resume is available.
    r.execucao = ExecucaoDaTarefa::fromJson(
        u"{\"etapa\":\"interrompida\",\"pedido\":\"migrar o banco\",\"retomada_disponivel\":true}"_s);
    aguardar(servicos::db().upsertMessage(r));
    MissaoLonga m = missao(u"c"_s, EstadoMissaoLonga::pausada);
    // This link sets the case apart from the one without a checkpoint: it names the answer from
    // which the card resumes.
    m.ultimaMensagemId = u"r0"_s;
    servicos::missoesLongas().definirParaTeste({m});
    // Just "t1" is both paused and in this conversation; "t2" is already running and "t3" belongs
    // elsewhere, so neither may reach the resume hook.
    servicos::tarefas().definirParaTeste({agente(u"t1"_s, u"c"_s, models::EstadoTarefa::pausada),
                                          agente(u"t2"_s, u"c"_s, models::EstadoTarefa::rodando),
                                          agente(u"t3"_s, u"outra"_s, models::EstadoTarefa::pausada)});
    auto* cartao = por(new CartaoDaTarefaLonga(u"c"_s, estado().provedores()));
    QTest::mouseClick(cartao->findChild<QPushButton*>(u"retomar-objetivo"_s), Qt::LeftButton);
    ate([&] { return retomadas == QStringList{u"t1"_s}; });
    // One history sent means that one turn started. Waiting until the conversation is free as well
    // keeps the test from ending in the middle of that turn.
    ate([&] {
        return transporte->historicos.size() == 1 && !estado().sessoesDoTurno().conversaOcupada(u"c"_s);
    });
    // Both ways of refusing are ruled out: no notice on the screen and no refusal stored for the
    // conversation.
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());
    EXPECT_FALSE(estado().missoes().retomadasRecusadas().contains(u"c"_s));
}

// A code prompt sent in this run whose answer uses no tool ends blocked and pauses its mission
// with its reason on the card; the card's Resume, pressed in the same run (and again after the
// resumed turn ends on the same block), starts the next turn from the last answer each time.
TEST_F(TarefaLonga, ResumingAMissionThatEndedBlockedInThisRunStartsTheNextTurn) {
    aguardar(servicos::store().setTarefasLongasAtivas(true));
    Projeto local;
    local.nome = u"app"_s;
    local.caminho = pasta.path();
    // The conversation refers to its project by name, so the project is registered before the
    // conversation is saved and opened.
    servicos::projetos().registrar(local);
    Conversation c = nova(u"c"_s);
    c.projeto = u"app"_s;
    c.codigo = true;
    aguardar(servicos::db().upsertConversation(c));
    aguardar(estado().conversaAberta().abrirConversa(c.id));
    auto* cartao = por(new CartaoDaTarefaLonga(u"c"_s, estado().provedores()));
    ASSERT_EQ(aguardar(estado().envio().enviar(u"Crie o arquivo notas.txt com a palavra oi."_s)),
              ResultadoEnvio::enviado);
    // Both conditions are needed: the mission can already be paused while its turn is still
    // closing, and a Resume pressed then would meet a busy conversation. The mission is tested for
    // existence first, as it may not have been created yet.
    const auto pausadaSemOcupar = [] {
        const auto m = servicos::missoesLongas().daConversa(u"c"_s);
        return m && m->estado == EstadoMissaoLonga::pausada &&
               !estado().sessoesDoTurno().conversaOcupada(u"c"_s);
    };
    ate(pausadaSemOcupar);
    ASSERT_EQ(transporte->historicos.size(), 1);
    // The counter is also the total of histories expected so far: the prompt sent the first, and
    // the two resumes bring it to 2 and then 3.
    for (qsizetype rodada = 2; rodada <= 3; ++rodada) {
        SCOPED_TRACE(rodada);
        girar();
        EXPECT_EQ(texto(cartao, "motivo-da-tarefa-longa"), u"O ciclo não confirmou progresso material."_s);
        // Read before the click, because the resume moves the mission on to the new answer and
        // this id would be lost.
        const QString anterior = servicos::missoesLongas().daConversa(u"c"_s)->ultimaMensagemId;
        // Looked up again in each round, since the card rebuilds its buttons when the mission
        // changes state.
        auto* retomar = cartao->findChild<QPushButton*>(u"retomar-objetivo"_s);
        ASSERT_TRUE(retomar);
        QTest::mouseClick(retomar, Qt::LeftButton);
        // The count comes first because the mission is still paused just after the click; without
        // it the wait could end before the new turn had begun.
        ate([&] { return transporte->historicos.size() == rodada && pausadaSemOcupar(); });
        EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty())
            << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
        const std::optional<Message> velha = guardada(u"c"_s, anterior);
        ASSERT_TRUE(velha && velha->execucao);
        // The old answer is marked as handed over, so the offer to resume passes to the answer
        // that continues it.
        EXPECT_EQ(velha->execucao->etapa(), u"transferida"_s);
        // The new turn runs on a copy of that answer's record (the clock stands still here, so
        // the answer is found by its origin, not by its date).
        const QList<Message> todas = mensagensDe(u"c"_s);
        const auto nova = std::find_if(todas.cbegin(), todas.cend(), [&](const Message& m) {
            return m.execucao && m.execucao->origemRetomadaId() == anterior;
        });
        ASSERT_NE(nova, todas.cend());
        // The mission must now point to the new answer. The next round depends on it, as it reads
        // this id as the one to resume from.
        EXPECT_EQ(servicos::missoesLongas().daConversa(u"c"_s)->ultimaMensagemId, nova->id);
    }
}
