/*
 * Drives the long tasks page through a navigator and checks what it shows against the state of the
 * services behind it. The fixture fixes theme, language and a visibility rule, then owns the
 * navigator that receives the pages; its helpers build missions, open conversations and read
 * labels by object name. The usual path is to replace the mission list, emit mudou() by hand, let
 * events run with girar(), and read tabs, cards or redraw counts. Time moves through the manual
 * clock, so ticks and redraws can be counted exactly. The last two tests use a watcher to bound
 * how long the interface is held with hundreds of missions.
 */
#include "core/app_state/servicos.h"
#include "ui/tarefas/tarefas_longas_page.h"

#include "apoio/captura.h"
#include "apoio/vigia_da_interface.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/projetos/projeto.h"
#include "core/tarefas/recursos_tarefa.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "ui/ajustes/diagnostico_coding_page.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/tarefas/painel_recursos_tarefa.h"
#include "ui/tarefas/recursos_executor_local.h"
#include "ui/tarefas/tarefas_longas_central.h"
#include "ui/tarefas/tarefas_longas_detalhe.h"
#include "ui/tarefas/tarefas_longas_textos.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// The page over the real mission, task, project and conversation services of a signed-in owner,
// on the test clock, inside a navigator.
class PaginaDeTarefasLongas : public TurnoDoDono {
protected:
    // The base SetUp runs first because the lines after it use the services. Theme and language
    // are pinned since the tests compare Portuguese labels and theme colours literally.
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        Idioma::aplicar(u"pt"_s);
        // The rule works on conversation ids: an empty id and "alheia" are hidden, every other id
        // is visible. Of missions for "c2" and "alheia", the tab therefore counts 1.
        objetosDaRaiz().definirVisibilidadeDasTarefas(
            [](const QString& id) { return !id.isEmpty() && id != u"alheia"_s; });
        navegador = new Navegador(nullptr, false);
        navegador->resize(1000, 720);
        navegador->show();
    }
    // The navigator goes first, while the services its pages use are still up; the base TearDown
    // comes last.
    void TearDown() override {
        delete navegador;
        girar();
        TurnoDoDono::TearDown();
    }
    // Pushes a new page on top of the navigator and lets events run before returning it. A second
    // call in the same test does not replace the first page, which stays underneath and stops
    // being the current one. By default the page has controls and no background jobs are passed
    // in.
    TarefasLongasPage* pagina(bool acompanhar = false, TrabalhosDaPaginaDeTarefas trabalhos = {}) {
        auto* p = new TarefasLongasPage(acompanhar, std::move(trabalhos));
        navegador->empurrar(p);
        girar();
        return p;
    }
    // The mission id is derived from the conversation, "c1" giving "m-c1", so missions in one list
    // need distinct conversations to have distinct ids. The start lies 90 seconds before the test
    // clock's present.
    static MissaoLonga missao(const QString& conversa, EstadoMissaoLonga estado) {
        MissaoLonga m;
        m.id = u"m-"_s + conversa;
        m.conversaId = conversa;
        m.estado = estado;
        m.pedido = u"Pedido de "_s + conversa;
        m.iniciadaEm = relogio::agoraMs() - 90'000;
        m.atualizadaEm = relogio::agoraMs();
        return m;
    }
    // A null root or a missing label gives an empty string, so a comparison with a real text fails
    // as an ordinary expectation instead of crashing the test.
    static QString texto(QWidget* raiz, const QString& nome) {
        auto* l = raiz ? raiz->findChild<QLabel*>(nome) : nullptr;
        return l ? l->text() : QString();
    }
    // Tab buttons are found by "aba-tarefas-" plus the short name, so "recursos" reads
    // "aba-tarefas-recursos". A missing tab reads as an empty string.
    static QString aba(TarefasLongasPage* p, const QString& nome) {
        auto* b = p->findChild<QToolButton*>(u"aba-tarefas-"_s + nome);
        return b ? b->text() : QString();
    }
    // The conversation is stored and the write awaited before it is opened, because opening goes
    // by id alone. An empty project leaves the conversation without one.
    void abrirConversa(const QString& id, const QString& projeto = {}) {
        Conversation c = nova(id);
        c.projeto = projeto;
        aguardar(servicos::db().upsertConversation(c));
        aguardar(estado().conversaAberta().abrirConversa(id));
        girar();
    }
    // Takes a function, not a page, so that each theme gets a page built after the theme was
    // applied. That function must push its page on the navigator, since the picture is taken of
    // the navigator and the page is then removed from it. The name "x" gives "x_claro" and
    // "x_escuro". The light theme is put back at the end for the rest of the test.
    void capturar(const std::function<TarefasLongasPage*()>& montar, const QString& nome) {
        for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
            tema::aplicar(modo, 1.0);
            TarefasLongasPage* p = montar();
            girar();
            apoio::salvarCaptura(navegador, nome + (modo == tema::Modo::escuro ? u"_escuro"_s : u"_claro"_s));
            EXPECT_TRUE(apoio::cortados(p).isEmpty()) << apoio::cortados(p).join(u'\n').toStdString();
            navegador->retirar(p);
            girar();
        }
        tema::aplicar(tema::Modo::claro, 1.0);
    }

    // Created without a parent in SetUp and deleted in TearDown.
    Navegador* navegador = nullptr;
};

} // namespace

TEST_F(PaginaDeTarefasLongas, WithControlsAndNoMissionItOpensOnTheSettings) {
    TarefasLongasPage* p = pagina();
    EXPECT_EQ(p->abaParaTeste(), AbaTarefasLongas::ajustes);
    EXPECT_EQ(aba(p, u"missoes"_s), u"Missões · 0"_s);
    EXPECT_EQ(aba(p, u"recursos"_s), u"Recursos"_s);
    EXPECT_EQ(aba(p, u"ajustes"_s), u"Ajustes"_s);
    EXPECT_EQ(texto(p, u"titulo-cabecalho"_s), u"Seu computador, no seu ritmo"_s);
    EXPECT_NE(p->findChild<QWidget*>(u"rolagem-tarefas-ajustes"_s), nullptr);
    // isVisibleTo(p) asks whether the label would show if the page did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(p->findChild<QLabel*>(u"tarefas-em-execucao"_s)->isVisibleTo(p));
    // "Acompanhar tarefas" opens the follow-mode page above this one.
    auto* acompanhar = p->findChild<QToolButton*>(u"abrir-acompanhar-tarefas"_s);
    ASSERT_NE(acompanhar, nullptr);
    acompanhar->click();
    girar();
    auto* acima = qobject_cast<TarefasLongasPage*>(navegador->paginaAtual());
    ASSERT_NE(acima, nullptr);
    EXPECT_TRUE(acima->acompanhar());

    // A mission that becomes visible moves the automatic choice, unless the person chose; the page
    // under another catches up when it is shown again.
    servicos::missoesLongas().definirParaTeste({missao(u"c1"_s, EstadoMissaoLonga::ativa)});
    Q_EMIT servicos::missoesLongas().mudou();
    girar();
    EXPECT_EQ(aba(acima, u"missoes"_s), u"Missões · 1"_s);
    // At this point p lies under the follow-mode page. Its count stays at 0 until voltar()
    // uncovers it, and then both the count and the automatic tab catch up at once.
    EXPECT_EQ(aba(p, u"missoes"_s), u"Missões · 0"_s) << "hidden: not redrawn";
    navegador->voltar();
    girar();
    EXPECT_EQ(p->abaParaTeste(), AbaTarefasLongas::missoes);
    EXPECT_EQ(aba(p, u"missoes"_s), u"Missões · 1"_s);
    EXPECT_EQ(texto(p, u"tarefas-em-execucao"_s), u"1 em execução"_s);
    // The click counts as the person's choice. With the list emptied next, the automatic choice
    // would be the settings tab, as at opening, so staying on the resources shows that the click
    // wins.
    p->findChild<QToolButton*>(u"aba-tarefas-recursos"_s)->click();
    servicos::missoesLongas().definirParaTeste({});
    Q_EMIT servicos::missoesLongas().mudou();
    girar();
    EXPECT_EQ(p->abaParaTeste(), AbaTarefasLongas::recursos) << "the person's choice stays";
    EXPECT_NE(p->findChild<PainelRecursosTarefa*>(), nullptr);
}

// The missions tab counts the visible missions up to 99; from 100 on it reads "99+".
TEST_F(PaginaDeTarefasLongas, TheMissionsTabCountsUpTo99ThenShows99Plus) {
    TarefasLongasPage* p = pagina();
    struct Caso {
        int missoes;
        const char16_t* rotulo;
    };
    // The cases sit on both sides of the limit: 99 is still written out, while 100 and 101 give
    // the same "99+". Zero is written too, not left blank.
    for (const Caso caso : {Caso{0, u"Missões · 0"},
                            {1, u"Missões · 1"},
                            {99, u"Missões · 99"},
                            {100, u"Missões · 99+"},
                            {101, u"Missões · 99+"}}) {
        SCOPED_TRACE(caso.missoes);
        // Ids run from "c0" upwards, all distinct and all passing the visibility rule, so the
        // number shown must equal the length of the list until the cap.
        QList<MissaoLonga> lista;
        for (int i = 0; i < caso.missoes; ++i)
            lista << missao(u"c"_s + QString::number(i), EstadoMissaoLonga::ativa);
        servicos::missoesLongas().definirParaTeste(lista);
        Q_EMIT servicos::missoesLongas().mudou();
        girar();
        EXPECT_EQ(aba(p, u"missoes"_s), QString::fromUtf16(caso.rotulo));
    }
    servicos::missoesLongas().definirParaTeste({});
}

// With no missions, follow mode still opens on the missions tab, whereas the mode with controls
// opens on the settings.
TEST_F(PaginaDeTarefasLongas, FollowModeShowsWorkAndHidesEveryControl) {
    TarefasLongasPage* p = pagina(true);
    EXPECT_EQ(p->abaParaTeste(), AbaTarefasLongas::missoes);
    EXPECT_EQ(aba(p, u"missoes"_s), u"Missões · 0"_s);
    EXPECT_EQ(aba(p, u"ajustes"_s), u"Sobre"_s);
    ASSERT_NE(p->central(), nullptr);
    // Null means the button is not built at all in follow mode, which is stronger than being
    // hidden.
    EXPECT_EQ(p->findChild<QPushButton*>(u"configurar-tarefas-longas"_s), nullptr)
        << "no limits to set from here";
    // The same enum value serves both modes; in follow mode its tab is labelled "Sobre" and has a
    // different heading.
    p->escolherAba(AbaTarefasLongas::ajustes);
    girar();
    EXPECT_EQ(texto(p, u"titulo-cabecalho"_s), u"Acompanhar tarefas"_s);
    EXPECT_EQ(p->findChild<QToolButton*>(u"abrir-acompanhar-tarefas"_s), nullptr);

    // With controls the empty central offers the settings.
    TarefasLongasPage* comControles = pagina();
    comControles->escolherAba(AbaTarefasLongas::missoes);
    girar();
    auto* configurar = comControles->findChild<QPushButton*>(u"configurar-tarefas-longas"_s);
    ASSERT_NE(configurar, nullptr);
    configurar->click();
    girar();
    EXPECT_EQ(comControles->abaParaTeste(), AbaTarefasLongas::ajustes);
}

// The settings tab ends, with controls and in follow mode alike, with the export button, which
// opens the safety and diagnostics page above the page it is on.
TEST_F(PaginaDeTarefasLongas, TheExportButtonOpensTheDiagnosticsPageInBothModes) {
    for (const bool acompanhar : {false, true}) {
        SCOPED_TRACE(acompanhar ? "follow" : "controls");
        TarefasLongasPage* p = pagina(acompanhar);
        p->escolherAba(AbaTarefasLongas::ajustes);
        girar();
        auto* exportar = p->findChild<QPushButton*>(u"exportar-diagnostico-tarefas"_s);
        ASSERT_NE(exportar, nullptr);
        EXPECT_EQ(exportar->text(), u"Exportar diagnóstico sanitizado"_s);
        EXPECT_FALSE(exportar->icon().isNull());
        exportar->click();
        girar();
        auto* diagnostico = qobject_cast<DiagnosticoCodingPage*>(navegador->paginaAtual());
        ASSERT_NE(diagnostico, nullptr);
        // Removing exactly the diagnostics page must make p current again, which shows it was
        // opened directly above p and did not replace it.
        navegador->retirar(diagnostico);
        girar();
        EXPECT_EQ(navegador->paginaAtual(), p);
    }
    capturar(
        [&] {
            TarefasLongasPage* p = pagina(true);
            p->escolherAba(AbaTarefasLongas::ajustes);
            return p;
        },
        u"tarefas_longas_sobre_exportar"_s);
}

// The page is built with acompanhar false, yet the open conversation's project, marked "rede",
// takes the controls away. The starting tab changes as well: resources, not the settings an empty
// list would otherwise give.
TEST_F(PaginaDeTarefasLongas, APairedProjectIsFollowedOnly) {
    Projeto rede;
    rede.nome = u"compartilhada"_s;
    rede.onde = u"rede"_s;
    rede.caminho = u"/pasta"_s;
    rede.host = u"192.168.0.9"_s;
    servicos::projetos().registrar(rede);
    // The conversation points to the project by its name, so this text must match rede.nome.
    abrirConversa(u"pc"_s, u"compartilhada"_s);
    TarefasLongasPage* p = pagina();
    EXPECT_TRUE(p->emPareadoParaTeste());
    EXPECT_FALSE(p->comControlesParaTeste());
    EXPECT_EQ(p->abaParaTeste(), AbaTarefasLongas::recursos);
    EXPECT_NE(p->findChild<PainelRecursosPareados*>(), nullptr);
    EXPECT_EQ(aba(p, u"ajustes"_s), u"Sobre"_s);
    p->escolherAba(AbaTarefasLongas::ajustes);
    girar();
    EXPECT_EQ(texto(p, u"titulo-cabecalho"_s), u"Acompanhar tarefas"_s);
    EXPECT_EQ(p->findChild<QToolButton*>(u"abrir-acompanhar-tarefas"_s), nullptr);
}

// The jobs only write their names in feitos, so its content and order show what each tick started.
// With one tick a second, tick 10 starts the reconciliation and the paired probe, tick 20 the
// paired probe alone, and tick 30 all three.
TEST_F(PaginaDeTarefasLongas, TheClockStartsTheBackgroundJobsWithoutOverlap) {
    QStringList feitos;
    auto portao = std::make_shared<Portao>();
    TrabalhosDaPaginaDeTarefas t;
    // Stays suspended at the gate until portao->completar(), which imitates a job that outlasts
    // the ten seconds between its turns.
    t.atualizarExecucoesExternas = [&]() -> QCoro::Task<> {
        feitos << u"reconciliar"_s;
        co_await portao->aguardar();
    };
    t.sondarPareado = [&](bool forcar) -> QCoro::Task<> {
        feitos << (forcar ? u"pareado forçado"_s : u"pareado"_s);
        co_return;
    };
    t.sondarExecutores = [&]() -> QCoro::Task<> {
        feitos << u"executores"_s;
        co_return;
    };
    TarefasLongasPage* p = pagina(false, t);
    // At start the paired probe is forced; the later ones from the clock are not. The
    // reconciliation is not among the starting jobs and waits for tick 10.
    EXPECT_EQ(feitos, (QStringList{u"executores"_s, u"pareado forçado"_s})) << "at start";
    feitos.clear();
    // Nine ticks start nothing; the tenth, one second later, does. The two steps pin the boundary.
    relogio::RelogioManual::atual()->avancar(9'000);
    girar();
    EXPECT_TRUE(feitos.isEmpty());
    relogio::RelogioManual::atual()->avancar(1'000);
    girar();
    EXPECT_EQ(p->tiques(), 10);
    EXPECT_EQ(feitos, (QStringList{u"reconciliar"_s, u"pareado"_s}));
    feitos.clear();
    relogio::RelogioManual::atual()->avancar(10'000);
    girar();
    EXPECT_EQ(feitos, QStringList{u"pareado"_s}) << "the reconciliation still runs: not started again";
    feitos.clear();
    // The gate opens and events run before the clock moves, so the first reconciliation has
    // finished by tick 30 and a new one may start.
    portao->completar();
    girar();
    relogio::RelogioManual::atual()->avancar(10'000);
    girar();
    EXPECT_EQ(p->tiques(), 30);
    EXPECT_EQ(feitos, (QStringList{u"reconciliar"_s, u"pareado"_s, u"executores"_s}));
}

// Compares redesenhos() before and after each cause. Repeated signals with an unchanged context
// cost nothing, a new conversation costs exactly one redraw, and seconds cost one each only while
// a visible mission is active.
TEST_F(PaginaDeTarefasLongas, OnlyAChangedContextOrARunningMissionRedraws) {
    abrirConversa(u"c1"_s);
    TarefasLongasPage* p = pagina();
    const int antes = p->redesenhos();
    for (int i = 0; i < 5; ++i)
        Q_EMIT estado().conversaAberta().mudou();
    girar();
    EXPECT_EQ(p->redesenhos(), antes) << "the same account, conversation and project";
    relogio::RelogioManual::atual()->avancar(3'000);
    girar();
    EXPECT_EQ(p->redesenhos(), antes) << "no mission in progress: the clock redraws nothing";
    abrirConversa(u"c2"_s);
    EXPECT_EQ(p->redesenhos(), antes + 1);
    servicos::missoesLongas().definirParaTeste(
        {missao(u"c2"_s, EstadoMissaoLonga::ativa), missao(u"alheia"_s, EstadoMissaoLonga::ativa)});
    Q_EMIT servicos::missoesLongas().mudou();
    girar();
    EXPECT_EQ(aba(p, u"missoes"_s), u"Missões · 1"_s) << "another account's mission is not listed";
    const int comMissao = p->redesenhos();
    // Two seconds pass in a single advance, and still two redraws are expected, not one merged
    // redraw.
    relogio::RelogioManual::atual()->avancar(2'000);
    girar();
    EXPECT_EQ(p->redesenhos(), comMissao + 2) << "one redraw a second while a mission runs";
}

TEST_F(PaginaDeTarefasLongas, ARegressionScenarioIsReviewedOnce) {
    const QString conv = u"reg"_s;
    servicos::missoesLongas().definirParaTeste({missao(conv, EstadoMissaoLonga::ativa)});
    // The feedback is tied to the mission set above by the conversation id. The reason "looped" is
    // the text the card later shows after "Motivo fechado".
    aguardar(servicos::missoesLongas().registrarFeedbackParaRegressao(
        relogio::agoraMs(), u"down"_s, conv, u"completed"_s, u"msg-1"_s, u"looped"_s));
    ASSERT_EQ(servicos::missoesLongas().aguardandoRevisao().size(), 1);
    // A copy, so its fields remain usable after the approval empties the list it came from.
    const CenarioRegressaoMissao cenario = servicos::missoesLongas().aguardandoRevisao().first();
    TarefasLongasPage* p = pagina();
    p->escolherAba(AbaTarefasLongas::ajustes);
    girar();
    auto* cartao = p->findChild<CenarioRegressaoCard*>();
    ASSERT_NE(cartao, nullptr);
    EXPECT_EQ(texto(cartao, u"cenario"_s), cenario.cenario);
    EXPECT_EQ(texto(cartao, u"detalhe"_s),
              u"Motivo fechado: looped · Ciclo "_s + QString::number(cenario.ciclo) +
                  (cenario.temCheckpoint ? u" · Checkpoint salvo"_s : u" · Sem checkpoint"_s));
    capturar(
        [&] {
            auto* pg = pagina();
            pg->escolherAba(AbaTarefasLongas::ajustes);
            return pg;
        },
        u"tarefas_longas_ajustes"_s);
    // Another theme while the page is open: its cards take the new colours.
    tema::aplicar(tema::Modo::escuro, 1.0);
    girar();
    // The card is looked up again after each theme change, so the test does not depend on the old
    // pointer surviving it.
    cartao = p->findChild<CenarioRegressaoCard*>();
    ASSERT_NE(cartao, nullptr);
    EXPECT_TRUE(cartao->findChild<QFrame*>(u"caixa-tarefas-longas"_s)
                    ->styleSheet()
                    .contains(tema::css(tema::atual().cores().containerMaisBaixo)));
    tema::aplicar(tema::Modo::claro, 1.0);
    girar();
    cartao = p->findChild<CenarioRegressaoCard*>();
    ASSERT_NE(cartao, nullptr);
    const qint64 gravacoes = servicos::missoesLongas().gravacoesFeitas();
    auto* aprovar = cartao->findChild<QPushButton*>(u"aprovar-cenario"_s);
    // Both clicks happen before any events run, so the second one arrives while the first decision
    // may still be in progress. The write counter must nevertheless rise by just 1.
    aprovar->click();
    aprovar->click();
    // Writes are awaited before counting; otherwise the difference could be read before the
    // decision was stored.
    aguardar(servicos::missoesLongas().aguardarGravacoes());
    girar();
    ASSERT_EQ(servicos::missoesLongas().regressoes().size(), 1);
    EXPECT_EQ(servicos::missoesLongas().regressoes().first().estado, EstadoRevisaoRegressao::aprovada);
    EXPECT_TRUE(servicos::missoesLongas().aguardandoRevisao().isEmpty());
    EXPECT_EQ(servicos::missoesLongas().gravacoesFeitas() - gravacoes, 1) << "one decision recorded";
    EXPECT_EQ(p->findChild<CenarioRegressaoCard*>(), nullptr) << "the card leaves the page";
}

// Four language codes give three texts, since "es" is expected to show the English one. The
// language is applied before each notice is built. With true and 2 both labels exist; with false
// and 0 there is no label at all.
TEST_F(PaginaDeTarefasLongas, ThePartialPriorityNoticeSpeaksThreeLanguages) {
    for (const auto& [lingua, inicio] :
         QList<std::pair<QString, QString>>{{u"pt"_s, u"Perfil salvo."_s},
                                            {u"es"_s, u"Profile saved."_s},
                                            {u"en"_s, u"Profile saved."_s},
                                            {u"ja"_s, u"プロファイルを保存しました。"_s}}) {
        Idioma::aplicar(lingua);
        AvisoPrioridadeParcial aviso(true, 2);
        auto* parcial = aviso.findChild<QLabel*>(u"prioridade-parcial"_s);
        ASSERT_NE(parcial, nullptr);
        EXPECT_TRUE(parcial->text().startsWith(inicio)) << lingua.toStdString();
        ASSERT_NE(aviso.findChild<QLabel*>(u"perfil-tarefas-pausadas"_s), nullptr);
    }
    Idioma::aplicar(u"pt"_s);
    AvisoPrioridadeParcial nada(false, 0);
    EXPECT_TRUE(nada.findChildren<QLabel*>().isEmpty());
}

TEST_F(PaginaDeTarefasLongas, TheMissionsTabWithAMissionAndItsDetail) {
    MissaoLonga m = missao(u"c1"_s, EstadoMissaoLonga::ativa);
    m.pedido = u"Migrar o módulo de pagamentos para a nova API"_s;
    m.modelo = u"gpt-4o"_s;
    m.executor = u"Build Mac"_s;
    m.ciclo = 4;
    // The cost is 320 of a maximum of 2000 centavos, or 16 percent of the budget.
    m.custoCentavos = 320;
    m.orcamentoMaximoCentavos = 2000;
    MissaoLonga p2 = missao(u"c2"_s, EstadoMissaoLonga::pausada);
    p2.modelo = u"claude"_s;
    servicos::missoesLongas().definirParaTeste({m, p2});
    TarefasLongasPage* p = pagina(true);
    ASSERT_NE(p->central(), nullptr);
    // Nothing was clicked, so the central must have picked a mission by itself: the active one,
    // m-c1, and not the paused m-c2. The assertion also guards the dereference on the next line.
    ASSERT_TRUE(p->central()->selecionada());
    EXPECT_EQ(p->central()->selecionada()->id, u"m-c1"_s);
    capturar([&] { return pagina(true); }, u"tarefas_longas_missoes"_s);
    // The resources tab of the detail is the page's task resources panel for that mission.
    TarefasLongasPage* q = pagina(true);
    // This number is an index among the detail's own tabs, unrelated to the page's
    // AbaTarefasLongas.
    q->central()->detalhe()->escolherAba(2);
    girar();
    EXPECT_NE(q->central()->detalhe()->findChild<PainelRecursosTarefa*>(), nullptr);
}

namespace {
// Adds nothing to the fixture. A separate class gives the timing tests their own suite name, so
// they can be selected or left out by filter.
class PaginaDeTarefasLongasSemTravar : public PaginaDeTarefasLongas {};
} // namespace

// A long record of missions, one running here: the page's clock redraws it every second and the
// local meter reads this computer (off the interface thread), and neither holds the interface.
TEST_F(PaginaDeTarefasLongasSemTravar, ManyMissionsAndTheLocalMeterKeepTheInterfaceFree) {
    // The device id is set before the missions are made, since their executorId "local:este" has
    // to match it for them to count as running on this computer.
    ASSERT_TRUE(aguardar(servicos::store().setIdAparelho(u"este"_s)));
    QList<MissaoLonga> ms;
    for (int i = 0; i < 1500; ++i) {
        MissaoLonga m = missao(u"c"_s + QString::number(i),
                               i == 0 ? EstadoMissaoLonga::ativa : EstadoMissaoLonga::concluida);
        m.executorId = u"local:este"_s;
        // Twenty marks per mission, one second apart going back from now, make 30,000 marks over
        // the 1500 missions.
        for (int k = 0; k < 20; ++k)
            m.marcos << MarcoDaMissaoLonga{relogio::agoraMs() - k * 1000, k, k % 2 == 0};
        ms << m;
    }
    servicos::missoesLongas().definirParaTeste(ms);
    TarefasLongasPage* p = pagina();
    ASSERT_EQ(p->abaParaTeste(), AbaTarefasLongas::missoes);
    // Drains the work left over from opening the page before the watcher exists, so that only the
    // clock's redraws are measured. Deferred deletions are sent explicitly because processEvents()
    // alone does not deliver them here.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    apoio::VigiaDaInterface vigia;
    for (int s = 0; s < 5; ++s) {
        relogio::RelogioManual::atual()->avancar(1000);
        QCoreApplication::processEvents();
    }
    EXPECT_LE(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs) << vigia.resumo();
    // At most 20 rows built for 1500 missions: the list must create rows as they are needed, not
    // one per mission.
    EXPECT_LE(p->central()->lista()->linhasConstruidas(), 20);

    // The resources tab with the meter of this computer, measured for real.
    p->escolherAba(AbaTarefasLongas::recursos);
    auto* medidor = p->findChild<RecursosDoExecutorLocal*>();
    ASSERT_NE(medidor, nullptr);
    // A fresh watcher keeps the meter's figures apart from those of the clock. qWaitFor keeps
    // events running for up to 30 seconds of real time, so any hold during the reading is seen.
    apoio::VigiaDaInterface vigiaDoMedidor;
    ASSERT_TRUE(QTest::qWaitFor([&] { return medidor->medido(); }, 30'000));
    EXPECT_LE(vigiaDoMedidor.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
        << vigiaDoMedidor.resumo();
    EXPECT_FALSE(servicos::recursosDasTarefas().de(u"__executor_local__"_s).isEmpty());
    capturar(
        [&] {
            auto* pg = pagina();
            pg->escolherAba(AbaTarefasLongas::recursos);
            return pg;
        },
        u"tarefas_longas_recursos"_s);
}

// 500 missions: the page opens, its tabs switch and the list scrolls without holding the window.
TEST_F(PaginaDeTarefasLongasSemTravar, FiveHundredMissionsOpenSwitchTabsAndScroll) {
    // The page opened and closed once with one mission first: the first widgets of each kind
    // this process makes pay style, font and icon costs that the running program paid long
    // before; what is measured is what 500 missions cost.
    servicos::missoesLongas().definirParaTeste({missao(u"c0"_s, EstadoMissaoLonga::pausada)});
    navegador->empurrar(new TarefasLongasPage(false, {}));
    for (AbaTarefasLongas aba :
         {AbaTarefasLongas::missoes, AbaTarefasLongas::recursos, AbaTarefasLongas::ajustes}) {
        qobject_cast<TarefasLongasPage*>(navegador->paginaAtual())->escolherAba(aba);
        QCoreApplication::processEvents();
    }
    navegador->voltar();
    // The warm-up page has to be really destroyed here, or its deletion would fall inside the
    // first measurement.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<MissaoLonga> ms;
    for (int i = 0; i < 500; ++i) {
        // Every third mission is paused, 167 of the 500, and none is active, so no running mission
        // adds redraws each second to the measurements.
        MissaoLonga m = missao(u"c"_s + QString::number(i),
                               i % 3 == 0 ? EstadoMissaoLonga::pausada : EstadoMissaoLonga::concluida);
        for (int k = 0; k < 10; ++k)
            m.marcos << MarcoDaMissaoLonga{relogio::agoraMs() - k * 1000, k, k % 2 == 0};
        ms << m;
    }
    servicos::missoesLongas().definirParaTeste(ms);
    // The watcher starts before the step and lives through five rounds of events, so work the step
    // only queued, deletions included, is charged to it. Returns the longest hold and its summary
    // for the failure message.
    const auto medir = [](auto&& passo) {
        apoio::VigiaDaInterface vigia;
        passo();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        return std::pair{vigia.maiorRetencaoMs(), vigia.resumo()};
    };
    TarefasLongasPage* p = nullptr;
    const auto [abrir, resumoAbrir] = medir([&] {
        p = new TarefasLongasPage(false, {});
        navegador->empurrar(p);
    });
    RecordProperty("abrir_ms", int(abrir));
    EXPECT_LE(abrir, apoio::VigiaDaInterface::kRetencaoAceitaMs) << resumoAbrir;
    qint64 abas = 0;
    QString resumoAbas;
    // The page opens on the missions, so starting with the settings makes all four steps real
    // changes. The last one returns to the missions, whose list is scrolled next.
    for (const AbaTarefasLongas aba : {AbaTarefasLongas::ajustes, AbaTarefasLongas::missoes,
                                       AbaTarefasLongas::recursos, AbaTarefasLongas::missoes}) {
        const auto [r, resumo] = medir([&] { p->escolherAba(aba); });
        // Keeps the slowest switch together with its own summary, so a failure describes the step
        // that caused it.
        if (r > abas) {
            abas = r;
            resumoAbas = resumo;
        }
    }
    RecordProperty("abas_ms", int(abas));
    EXPECT_LE(abas, apoio::VigiaDaInterface::kRetencaoAceitaMs) << resumoAbas;
    QScrollBar* barra = p->central()->lista()->verticalScrollBar();
    qint64 rolar = 0;
    QString resumoRolar;
    for (int i = 0; i < 10; ++i) {
        // One page further each time; the scroll bar clamps the value at its maximum, so ten steps
        // cannot overshoot.
        const auto [r, resumo] = medir([&] { barra->setValue(barra->value() + barra->pageStep()); });
        if (r > rolar) {
            rolar = r;
            resumoRolar = resumo;
        }
    }
    RecordProperty("rolar_ms", int(rolar));
    EXPECT_LE(rolar, apoio::VigiaDaInterface::kRetencaoAceitaMs) << resumoRolar;
    // Proves the list did move. Had there been nothing to scroll, the times above would pass
    // without measuring anything.
    EXPECT_GT(barra->value(), 0);
    EXPECT_LE(p->central()->lista()->linhasConstruidas(), 40);
}
