/*
 * Tests the screen that lists long missions, from its plain helper functions up to real widgets
 * driven by synthetic clicks, hovers and wheel turns. The first group feeds hand-built missions to
 * the filter, text, cost and action functions and compares results exactly, order included. The
 * rest share a fixture that owns one window, puts a central or a detail in it, and notes what the
 * agent hooks were asked to do. Data goes from a mission list into the widget through its
 * constructor or definir, and user gestures come back out through agirNaMissao to the registries.
 * Queued work has to run before results are read, hence the calls to girar, aguardar and ate.
 */
#include "core/app_state/servicos.h"
#include "ui/tarefas/tarefas_longas_central.h"

#include "apoio/agentes_de_teste.h"
#include "apoio/captura.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/formatos.h"
#include "core/texto/idioma.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/tarefas/tarefas_longas_detalhe.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace estado_teste;
using namespace Qt::StringLiterals;
using namespace tarefas_longas_central;

namespace {

// Text fields are built from the id, so a test can predict every label and search hit. The update
// time does not follow the start time: it defaults to 1000, and tests that sort or measure a
// duration must set it themselves.
MissaoLonga missaoDeTeste(const QString& id, EstadoMissaoLonga estado, qint64 atualizada = 1000,
                          const QString& conversa = {}) {
    MissaoLonga m;
    m.id = id;
    // Without a conversation the id supplies one, such as "conv-a" for "a", so missions with
    // different ids do not share tasks by accident.
    m.conversaId = conversa.isEmpty() ? u"conv-"_s + id : conversa;
    m.estado = estado;
    m.pedido = u"Pedido "_s + id;
    m.modelo = u"modelo-"_s + id;
    m.provedorId = u"prov"_s;
    m.executor = u"Executor "_s + id;
    // The start is 65 s before the clock's present reading, so two calls give the same start only
    // while that clock stands still.
    m.iniciadaEm = relogio::agoraMs() - 65'000;
    m.atualizadaEm = atualizada;
    m.ciclo = 3;
    return m;
}

// Keeps the incoming order, so comparing the result checks sorting as well as membership.
QStringList ids(const QList<MissaoLonga>& ms) {
    QStringList r;
    for (const MissaoLonga& m : ms)
        r << m.id;
    return r;
}

// Turns actions into their names so that a failed comparison prints readable words; the order is
// kept because it decides which buttons a row shows.
QStringList nomes(const QList<AcaoDaMissao>& as) {
    QStringList r;
    for (AcaoDaMissao a : as)
        r << nomeDaAcao(a);
    return r;
}

} // namespace

TEST(RotinasDaCentralDeMissoes, FiltersSortAndSearch) {
    // The update times work against the states on purpose: "cont" is the newest at 9000 yet must
    // come after "ativa" at 100, which proves that being in progress outranks recency. Within each
    // group the higher time wins, as with "rede" (500) before "ativa" (100).
    const QList<MissaoLonga> ms = {missaoDeTeste(u"cont"_s, EstadoMissaoLonga::aguardandoContinuacao, 9000),
                                   missaoDeTeste(u"ativa"_s, EstadoMissaoLonga::ativa, 100),
                                   missaoDeTeste(u"rede"_s, EstadoMissaoLonga::aguardandoRede, 500),
                                   missaoDeTeste(u"pausa"_s, EstadoMissaoLonga::pausada, 700),
                                   missaoDeTeste(u"fim"_s, EstadoMissaoLonga::concluida, 800),
                                   missaoDeTeste(u"limite"_s, EstadoMissaoLonga::limiteAtingido, 300),
                                   missaoDeTeste(u"parada"_s, EstadoMissaoLonga::parada, 200)};
    // In progress first (newest update first), then the rest by update.
    EXPECT_EQ(
        ids(filtrarMissoes(ms, {}, FiltroDeMissoes::todas)),
        (QStringList{u"rede"_s, u"ativa"_s, u"cont"_s, u"fim"_s, u"pausa"_s, u"limite"_s, u"parada"_s}));
    // A mission waiting for the network still counts as running, unlike one waiting for a
    // continuation.
    EXPECT_EQ(ids(filtrarMissoes(ms, {}, FiltroDeMissoes::execucao)), (QStringList{u"rede"_s, u"ativa"_s}));
    EXPECT_EQ(ids(filtrarMissoes(ms, {}, FiltroDeMissoes::pausadas)), QStringList{u"pausa"_s});
    EXPECT_EQ(ids(filtrarMissoes(ms, {}, FiltroDeMissoes::concluidas)), QStringList{u"fim"_s});
    // Reaching the limit and being stopped share the failures filter; 300 sorts before 200.
    EXPECT_EQ(ids(filtrarMissoes(ms, {}, FiltroDeMissoes::falhas)), (QStringList{u"limite"_s, u"parada"_s}));
    // Waiting for a continuation passes "Todas" only and is not in progress.
    for (FiltroDeMissoes f : kFiltros)
        EXPECT_EQ(missaoNoFiltro(ms[0], f), f == FiltroDeMissoes::todas) << nomeDoFiltro(f).toStdString();
    EXPECT_FALSE(ms[0].emAndamento());

    MissaoLonga gpt = missaoDeTeste(u"gpt"_s, EstadoMissaoLonga::pausada);
    gpt.modelo = u"gpt-4o"_s;
    // The needle has outer blanks and upper case, so a match needs both trimming and case folding.
    // It occurs in the request, model and executor alike; the loop below separates the fields.
    EXPECT_EQ(ids(filtrarMissoes({gpt, ms[1]}, u"  GPT "_s, FiltroDeMissoes::todas)), QStringList{u"gpt"_s});
    EXPECT_EQ(filtrarMissoes({gpt, ms[1]}, u"   "_s, FiltroDeMissoes::todas).size(), 2) << "blanks keep all";
    // Each needle occurs in a single field of the mission: the request, the provider and the
    // executor in turn. Dropping one of them from the search fails the matching pass.
    for (const QString& campo : {u"Pedido ativa"_s, u"prov"_s, u"EXECUTOR ATIVA"_s})
        EXPECT_EQ(ids(filtrarMissoes({ms[1]}, campo, FiltroDeMissoes::todas)), QStringList{u"ativa"_s})
            << campo.toStdString();
}

TEST(RotinasDaCentralDeMissoes, ShortTextsDurationsAndCost) {
    // The expected texts are Portuguese and the language is global, so it is set before the first
    // text is built.
    Idioma::aplicar(u"pt"_s);
    // Negative spans clamp to 0s. Under an hour the seconds are padded to two digits: 61,000 ms is
    // 1 min and 1 s, hence "1min 01s". From an hour up the seconds are dropped and the minutes
    // padded: 7,500,000 ms is 125 minutes, hence "2h 05min".
    for (const auto& [ms, texto] : QList<std::pair<qint64, QString>>{{0, u"0s"_s},
                                                                     {-5000, u"0s"_s},
                                                                     {42'000, u"42s"_s},
                                                                     {61'000, u"1min 01s"_s},
                                                                     {187'000, u"3min 07s"_s},
                                                                     {3'600'000, u"1h 00min"_s},
                                                                     {7'500'000, u"2h 05min"_s}})
        EXPECT_EQ(duracaoCurtaDaMissao(ms), texto) << ms;

    MissaoLonga m = missaoDeTeste(u"m"_s, EstadoMissaoLonga::ativa);
    // A request or executor made of blanks counts as absent and gives way to a fixed fallback
    // text.
    m.pedido = u"   "_s;
    m.executor = u"  "_s;
    EXPECT_EQ(tituloDaMissao(m), u"Missão de Código"_s);
    EXPECT_EQ(executorDaMissao(m), u"Não informado"_s);
    // No budget has been set yet, so the text has no percentage and says that there is no ceiling.
    m.custoCentavos = 150;
    EXPECT_EQ(custoDaMissao(m), formatos::formatarDinheiro(150) + u" gasto · sem teto de orçamento"_s);
    m.orcamentoMaximoCentavos = 0;
    EXPECT_TRUE(custoDaMissao(m).endsWith(u"sem teto de orçamento"_s)) << "a budget below 1 cent is none";
    m.orcamentoMaximoCentavos = 1000;
    // The share is spent over budget: 150 of 1000 cents is 15%.
    EXPECT_EQ(custoDaMissao(m),
              formatos::formatarDinheiro(150) + u" de "_s + formatos::formatarDinheiro(1000) + u" · 15%"_s);
    // 20,000 of 1000 cents would be 2000%; the shown share is capped at 999 while the amounts stay
    // as they are.
    m.custoCentavos = 20'000;
    EXPECT_TRUE(custoDaMissao(m).endsWith(u" · 999%"_s)) << custoDaMissao(m).toStdString();
    m.custoCentavos = 5;
    EXPECT_TRUE(custoDaMissao(m).endsWith(u" · 1%"_s)) << "0.5 % rounds away from zero";

    m = missaoDeTeste(u"r"_s, EstadoMissaoLonga::pausada);
    m.estado = EstadoMissaoLonga::pausada;
    // The start lies 65 s back but the update only 61 s after it. The expected "1min 01s"
    // therefore shows that a paused mission's duration ends at its last update and does not grow
    // with the clock.
    m.atualizadaEm = m.iniciadaEm + 61'000;
    const QStringList linhas = resumoDaMissao(m).split(u'\n');
    // The line count is asserted before indexing, since reading past the end of the list would
    // abort the whole run.
    ASSERT_EQ(linhas.size(), 6);
    EXPECT_EQ(linhas[0], u"Pedido r"_s);
    EXPECT_EQ(linhas[1], u"Estado: Pausada"_s);
    EXPECT_EQ(linhas[2], u"Modelo: prov · modelo-r"_s);
    EXPECT_EQ(linhas[3], u"Executor: Executor r"_s);
    EXPECT_EQ(linhas[4], u"Ciclo 3 · 1min 01s"_s);
    EXPECT_TRUE(linhas[5].startsWith(u"Custo: "_s));

    // The summary is translated when it is built, so the same mission reads differently after a
    // language change. Portuguese is put back because the setting outlives this test.
    Idioma::aplicar(u"en"_s);
    EXPECT_EQ(resumoDaMissao(m).split(u'\n')[1], u"State: Paused"_s);
    Idioma::aplicar(u"pt"_s);
}

TEST(RotinasDaCentralDeMissoes, ActionsFollowTheStateAndControl) {
    EXPECT_EQ(nomes(acoesDaMissao(missaoDeTeste(u"a"_s, EstadoMissaoLonga::ativa), true)),
              (QStringList{u"pausar"_s, u"parar"_s, u"abrirConversa"_s, u"copiarResumo"_s}));
    // Waiting for SSH offers the same actions as running, so such a mission can still be paused or
    // stopped.
    EXPECT_EQ(nomes(acoesDaMissao(missaoDeTeste(u"a"_s, EstadoMissaoLonga::aguardandoSsh), true)),
              (QStringList{u"pausar"_s, u"parar"_s, u"abrirConversa"_s, u"copiarResumo"_s}));
    // Both states can be resumed, and neither offers stopping.
    for (EstadoMissaoLonga e : {EstadoMissaoLonga::pausada, EstadoMissaoLonga::aguardandoContinuacao})
        EXPECT_EQ(nomes(acoesDaMissao(missaoDeTeste(u"p"_s, e), true)),
                  (QStringList{u"retomar"_s, u"abrirConversa"_s, u"copiarResumo"_s}));
    EXPECT_EQ(nomes(acoesDaMissao(missaoDeTeste(u"f"_s, EstadoMissaoLonga::concluida), true)),
              (QStringList{u"abrirConversa"_s, u"copiarResumo"_s}));
    // With false as the second argument even a running mission keeps only the actions that do not
    // change it: opening the conversation and copying the summary.
    EXPECT_EQ(nomes(acoesDaMissao(missaoDeTeste(u"a"_s, EstadoMissaoLonga::ativa), false)),
              (QStringList{u"abrirConversa"_s, u"copiarResumo"_s}));
}

TEST(RotinasDaCentralDeMissoes, OnlyAnActiveMissionsIconTurnsWithTheClock) {
    // The manual clock replaces the real one before the icons exist, so time moves only when the
    // test advances it. It is global and has to be uninstalled at the end.
    relogio::RelogioManual::instalar(1'700'000'000'000);
    IconeDeEstadoDaMissao ativa(missaoDeTeste(u"a"_s, EstadoMissaoLonga::ativa), 17);
    IconeDeEstadoDaMissao pausada(missaoDeTeste(u"p"_s, EstadoMissaoLonga::pausada), 17);
    QList<int> vistos;
    // Five readings one second apart show a full cycle: one quarter turn per second, then back to
    // 0 after the fourth. The paused icon is read at the same instants and stays at 0.
    for (int s = 0; s < 5; ++s) {
        vistos << ativa.quartos();
        EXPECT_EQ(pausada.quartos(), 0);
        relogio::RelogioManual::atual()->avancar(1000);
    }
    EXPECT_EQ(vistos, (QList<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(ativa.accessibleName(), u"Em execução"_s);
    EXPECT_EQ(pausada.accessibleName(), u"Pausada"_s);
    relogio::RelogioManual::desinstalar();
}

namespace {

// The central and its detail over the real mission and task registries, a signed-in owner and the
// conversation service; agent tasks pause and resume through noted hooks.
class CentralDeMissoesNaTela : public TurnoDoDono {
protected:
    // The base class prepares the owner and the services first, because the hooks and helpers
    // below rely on them. Theme and language are set explicitly, as both are global and text
    // comparisons depend on the language.
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        Idioma::aplicar(u"pt"_s);
        // Stands in for the ownership check: any conversation id counts as the owner's except an
        // empty one and "alheia". Tests can thus use invented ids without storing a conversation,
        // and use "alheia" for the refusal cases.
        objetosDaRaiz().definirVisibilidadeDasTarefas(
            [](const QString& id) { return !id.isEmpty() && id != u"alheia"_s; });
        // The task comes by value, so the coroutine frame holds its own copy. The lambda captures
        // the fixture, which is why TearDown has to clear these hooks.
        apoio::agentesDeTeste().aoPausar = [this](Tarefa t) -> QCoro::Task<bool> {
            feitas << u"pausar "_s + t.id;
            co_return true;
        };
        // The request is noted before the answer, so refused tasks appear in feitas too. The
        // answer is read on each call, which lets a test change it between two attempts.
        apoio::agentesDeTeste().aoRetomar = [this](Tarefa t) -> QCoro::Task<bool> {
            feitas << u"retomar "_s + t.id;
            co_return retomarAceita;
        };
        apoio::agentesDeTeste().aoCancelar = [this](Tarefa t) -> QCoro::Task<bool> {
            feitas << u"parar "_s + t.id;
            co_return true;
        };
        janela.resize(1100, 720);
        new QVBoxLayout(&janela);
        janela.layout()->setContentsMargins(0, 0, 0, 0);
        janela.show();
    }
    // Runs in the reverse order of SetUp: the hooks that point into this fixture go first, then
    // the notices and widgets, and the base services last, so no widget of the window outlives the
    // services it was built over.
    void TearDown() override {
        apoio::agentesDeTeste().aoPausar = nullptr;
        apoio::agentesDeTeste().aoRetomar = nullptr;
        apoio::agentesDeTeste().aoCancelar = nullptr;
        AvisoNoTopo::esconderAvisos();
        // Only direct children are deleted, since each takes its own descendants with it; a
        // recursive list would delete those a second time.
        qDeleteAll(janela.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        girar();
        TurnoDoDono::TearDown();
    }
    // The width is applied before the widget is built, so the first layout is already the wide one
    // (1100) or the narrow one (600 in the tests). The window owns the returned central, so the
    // pointer lasts until TearDown or capturar empties the window.
    CentralDeMissoes* central(const QList<MissaoLonga>& ms, std::function<void()> aoConfigurar = {},
                              int largura = 1100) {
        janela.resize(largura, 720);
        auto* c = new CentralDeMissoes(
            ms, true,
            [](QWidget*, const MissaoLonga& m) {
                // A labelled stub takes the place of the resources panel, so these tests do not
                // depend on its content.
                auto* l = new QLabel(u"recursos de "_s + m.id);
                l->setObjectName(u"recursos-de-teste"_s);
                return l;
            },
            std::move(aoConfigurar));
        janela.layout()->addWidget(c);
        girar();
        return c;
    }
    // A task belongs to a mission through the conversation id alone. The owner key comes from the
    // store, so the task counts as one of the signed-in owner's.
    Tarefa agente(const QString& id, models::EstadoTarefa estado, const QString& conversa) const {
        Tarefa t;
        t.id = id;
        t.conversaId = conversa;
        t.tipo = models::TipoTarefa::agente;
        t.estado = estado;
        t.titulo = id;
        t.donoLocal = servicos::store().chaveDoDonoDasTarefas();
        t.inicio = relogio::agoraMs() - 1000;
        return t;
    }
    // A missing root and a missing label both give an empty string, so a wrong widget name shows
    // up as a failed comparison and not as a crash.
    static QString texto(QWidget* raiz, const QString& nome) {
        auto* l = raiz ? raiz->findChild<QLabel*>(nome) : nullptr;
        return l ? l->text() : QString();
    }
    // Takes a builder and not a widget because every theme needs a fresh one, built after the
    // theme is applied. It first deletes everything in the window, so pointers a test holds into
    // it are dead afterwards; call it as the last step.
    void capturar(const std::function<QWidget*()>& montar, const QString& nome) {
        for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
            tema::aplicar(modo, 1.0);
            qDeleteAll(janela.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
            janela.layout()->addWidget(montar());
            girar();
            apoio::salvarCaptura(&janela, nome + (modo == tema::Modo::escuro ? u"_escuro"_s : u"_claro"_s));
            EXPECT_TRUE(apoio::cortados(&janela).isEmpty())
                << apoio::cortados(&janela).join(u'\n').toStdString();
        }
        tema::aplicar(tema::Modo::claro, 1.0);
    }

    QWidget janela;
    // One entry per hook call, as verb and task id, in call order. Tests clear it between steps so
    // that each comparison covers one action.
    QStringList feitas;
    // The answer the resume hook gives; false plays an agent that refuses to resume.
    bool retomarAceita = true;
};

} // namespace

TEST_F(CentralDeMissoesNaTela, ChipsCountsSearchAndEmptyStates) {
    bool configurou = false;
    CentralDeMissoes* c = central({}, [&] { configurou = true; });
    EXPECT_EQ(texto(c, u"vazio-titulo"_s), u"Nenhuma missão longa registrada neste aparelho."_s);
    auto* configurar = c->findChild<QPushButton*>(u"configurar-tarefas-longas"_s);
    ASSERT_NE(configurar, nullptr);
    configurar->click();
    EXPECT_TRUE(configurou);
    // Redefining without a callback rebuilds the empty state, so the button held in configurar is
    // gone from here on.
    c->definir({}, true, {}, {});
    girar();
    EXPECT_EQ(c->findChild<QPushButton*>(u"configurar-tarefas-longas"_s), nullptr)
        << "no callback, no button";

    const QList<MissaoLonga> ms = {missaoDeTeste(u"a"_s, EstadoMissaoLonga::ativa, 100),
                                   missaoDeTeste(u"b"_s, EstadoMissaoLonga::aguardandoContinuacao, 500),
                                   missaoDeTeste(u"c"_s, EstadoMissaoLonga::concluida, 300)};
    // All three count for the "Todas" chip, but only "a" is in progress: "b" waits for a
    // continuation, so the header reads three missions and one running.
    c->definir(ms, true, {}, [] {});
    girar();
    EXPECT_EQ(c->findChild<QToolButton*>(u"filtro-missoes-todas"_s)->text(), u"Todas · 3"_s);
    EXPECT_EQ(c->findChild<QToolButton*>(u"filtro-missoes-execucao"_s)->text(), u"Em execução · 1"_s);
    EXPECT_EQ(texto(c, u"contagem-missoes"_s), u"3 missões · 1 em execução"_s);
    // isVisibleTo asks whether the button would show if the central did, so the answer does not
    // depend on the window itself.
    EXPECT_FALSE(c->findChild<QToolButton*>(u"limpar-filtros"_s)->isVisibleTo(c));

    // A search of blanks keeps every mission and still counts as a filter; chip counts ignore it.
    auto* campo = c->findChild<QLineEdit*>(u"buscar-missoes"_s);
    QTest::keyClicks(campo, u"   "_s);
    girar();
    EXPECT_TRUE(c->findChild<QToolButton*>(u"limpar-filtros"_s)->isVisibleTo(c));
    EXPECT_EQ(c->lista()->linhasConstruidas(), 3);
    campo->clear();
    QTest::keyClicks(campo, u"nada assim"_s);
    girar();
    EXPECT_EQ(texto(c, u"vazio-titulo"_s), u"Nenhuma missão corresponde aos filtros."_s);
    // The empty text for a fruitless search comes without the configure button, even though a
    // callback is now set: missions exist and are merely filtered out.
    EXPECT_EQ(c->findChild<QPushButton*>(u"configurar-tarefas-longas"_s), nullptr);
    EXPECT_EQ(c->findChild<QToolButton*>(u"filtro-missoes-todas"_s)->text(), u"Todas · 3"_s);
    // Clearing must reset the stored search and the text in the field together; otherwise the list
    // would show everything beneath a needle that is still visible.
    c->findChild<QToolButton*>(u"limpar-filtros"_s)->click();
    girar();
    EXPECT_EQ(c->busca(), QString());
    EXPECT_EQ(campo->text(), QString());
    EXPECT_EQ(c->lista()->linhasConstruidas(), 3);
}

TEST_F(CentralDeMissoesNaTela, WideLayoutSelectsTheFirstAndFollowsTheFilter) {
    // "b" has the oldest update and is the only one in progress, so selecting it first shows that
    // the central picks from the sorted list and not from the order given.
    const QList<MissaoLonga> ms = {missaoDeTeste(u"a"_s, EstadoMissaoLonga::pausada, 900),
                                   missaoDeTeste(u"b"_s, EstadoMissaoLonga::ativa, 100),
                                   missaoDeTeste(u"c"_s, EstadoMissaoLonga::concluida, 300)};
    CentralDeMissoes* c = central(ms);
    ASSERT_TRUE(c->largo());
    ASSERT_TRUE(c->selecionada());
    EXPECT_EQ(c->selecionada()->id, u"b"_s) << "the one in progress sorts first";
    ASSERT_NE(c->detalhe(), nullptr);
    EXPECT_EQ(c->detalhe()->missao().id, u"b"_s);
    c->tocar(u"c"_s);
    girar();
    EXPECT_EQ(c->detalhe()->missao().id, u"c"_s);
    // A filter that drops the remembered mission: the first kept takes its place.
    c->escolherFiltro(FiltroDeMissoes::pausadas);
    girar();
    EXPECT_EQ(c->detalhe()->missao().id, u"a"_s);
    // The filter was chosen by code and not by a click, so the chip has to follow the state of the
    // central.
    EXPECT_TRUE(c->findChild<QToolButton*>(u"filtro-missoes-pausadas"_s)->isChecked());
    // From here on c is deleted; each capture builds its own central and selects a row before it
    // is drawn.
    capturar(
        [&] {
            auto* nova = new CentralDeMissoes(ms, true, {}, {});
            nova->tocar(u"b"_s);
            return nova;
        },
        u"central_de_missoes_larga"_s);
}

TEST_F(CentralDeMissoesNaTela, NarrowLayoutOpensTheDetailAndAChipGoesBack) {
    const QList<MissaoLonga> ms = {missaoDeTeste(u"a"_s, EstadoMissaoLonga::ativa, 100),
                                   missaoDeTeste(u"b"_s, EstadoMissaoLonga::pausada, 50)};
    // At this width the list and the detail take turns: one accessor returns null while the other
    // is shown.
    CentralDeMissoes* c = central(ms, {}, 600);
    ASSERT_FALSE(c->largo());
    EXPECT_EQ(c->detalhe(), nullptr);
    LinhaDeMissao* linha = c->lista()->linha(u"b"_s);
    ASSERT_NE(linha, nullptr);
    // The click lands near the left edge at half height, away from the row's buttons. It replaces
    // the list with the detail, so linha must not be used afterwards.
    QTest::mouseClick(linha, Qt::LeftButton, {}, QPoint(40, linha->height() / 2));
    girar();
    ASSERT_NE(c->detalhe(), nullptr);
    EXPECT_EQ(c->detalhe()->missao().id, u"b"_s);
    EXPECT_NE(c->findChild<QToolButton*>(u"voltar-missoes"_s), nullptr);
    EXPECT_EQ(c->lista(), nullptr);
    // "Todas" is already the active filter, so this click changes no filter; it still has to close
    // the detail and bring the list back.
    c->findChild<QToolButton*>(u"filtro-missoes-todas"_s)->click();
    girar();
    EXPECT_FALSE(c->detalheAberto());
    EXPECT_EQ(c->detalhe(), nullptr);
    ASSERT_NE(c->lista(), nullptr);
    // The chips that do not fit scroll sideways under the wheel, with no bar over them.
    auto* faixa = c->findChild<FaixaRolavelDasTarefasLongas*>();
    ASSERT_NE(faixa, nullptr);
    // Without overflow the wheel would have nothing to move and the check below would mean
    // nothing.
    ASSERT_GT(faixa->horizontalScrollBar()->maximum(), 0);
    // The delta is purely vertical, two notches down at 120 units each, so any horizontal movement
    // comes from the strip turning it sideways. It is sent to the viewport, where a scroll area
    // receives its wheel events.
    QWheelEvent roda(QPointF(20, 10), faixa->mapToGlobal(QPointF(20, 10)), QPoint(), QPoint(0, -240),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(faixa->viewport(), &roda);
    EXPECT_GT(faixa->horizontalScrollBar()->value(), 0);
    EXPECT_FALSE(faixa->horizontalScrollBar()->isVisible());
    capturar([&] { return new CentralDeMissoes(ms, true, {}, {}); }, u"central_de_missoes_estreita"_s);
}

TEST_F(CentralDeMissoesNaTela, TheListBuildsOnlyTheRowsInView) {
    QList<MissaoLonga> ms;
    // Falling update times fix the order: m0 at 10,000 comes first and m399 at 9601 last, so the
    // test knows which rows lie at each end.
    for (int i = 0; i < 400; ++i)
        ms << missaoDeTeste(u"m"_s + QString::number(i), EstadoMissaoLonga::concluida, 10'000 - i);
    CentralDeMissoes* c = central(ms);
    // Whole rows that fit, plus one cut at the bottom. The checks allow one more, because a
    // scrolled view can cut a row at both ends: a 600-pixel view with 48-pixel rows gives 12 + 1 =
    // 13, and the limit is 14.
    const int emVista = c->lista()->viewport()->height() / c->lista()->alturaDaLinha() + 1;
    EXPECT_LE(c->lista()->linhasConstruidas(), emVista + 1);
    // The lower bound keeps an empty list from passing the limit above.
    EXPECT_GT(c->lista()->linhasConstruidas(), 3);
    EXPECT_EQ(c->lista()->linha(u"m399"_s), nullptr);
    c->lista()->verticalScrollBar()->setValue(c->lista()->verticalScrollBar()->maximum());
    girar();
    EXPECT_NE(c->lista()->linha(u"m399"_s), nullptr);
    // Rows that leave the view are dropped, so linha returns null for a mission that is in the
    // list but out of sight, and a row pointer should not be kept across a scroll.
    EXPECT_EQ(c->lista()->linha(u"m0"_s), nullptr);
    EXPECT_LE(c->lista()->linhasConstruidas(), emVista + 1);
}

TEST_F(CentralDeMissoesNaTela, HoverShowsTheFirstTwoActionsAndTheMenuOffersAll) {
    const QList<MissaoLonga> ms = {missaoDeTeste(u"a"_s, EstadoMissaoLonga::ativa, 100),
                                   missaoDeTeste(u"p"_s, EstadoMissaoLonga::pausada, 50)};
    CentralDeMissoes* c = central(ms);
    // The expected buttons are the first two entries of each mission's action list, so reordering
    // that list changes what a hover offers.
    for (const auto& [id, esperadas] : QList<std::pair<QString, QStringList>>{
             {u"a"_s, {u"linha-acao-pausar"_s, u"linha-acao-parar"_s}},
             {u"p"_s, {u"linha-acao-retomar"_s, u"linha-acao-abrirConversa"_s}}}) {
        LinhaDeMissao* linha = c->lista()->linha(id);
        ASSERT_NE(linha, nullptr);
        // The enter event is synthesized, so the result does not depend on where the real pointer
        // is. sendEvent delivers it at once and the buttons can be read right away.
        QEnterEvent entrada(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(linha, &entrada);
        QStringList vistas;
        // The name prefix leaves out other tool buttons on the row, such as "mais".
        for (QToolButton* b : linha->findChildren<QToolButton*>())
            if (b->objectName().startsWith(u"linha-acao-"_s)) vistas << b->objectName();
        EXPECT_EQ(vistas, esperadas) << id.toStdString();
        EXPECT_EQ(linha->findChild<QLabel*>(u"ciclo"_s), nullptr) << "the cycle column gives way";
        QEvent saida(QEvent::Leave);
        QCoreApplication::sendEvent(linha, &saida);
        EXPECT_NE(linha->findChild<QLabel*>(u"ciclo"_s), nullptr);
    }
    LinhaDeMissao* linha = c->lista()->linha(u"a"_s);
    QList<AcaoDaMissao> oferecidas;
    // The hook takes the place of the popup: it records what was offered and returns no choice, so
    // the menu ends without acting on the mission.
    linha->escolherNoMenu = [&](const QList<AcaoDaMissao>& a) {
        oferecidas = a;
        return std::optional<AcaoDaMissao>();
    };
    aguardar(linha->menuParaTeste(std::nullopt));
    EXPECT_EQ(nomes(oferecidas),
              (QStringList{u"pausar"_s, u"parar"_s, u"abrirConversa"_s, u"copiarResumo"_s}));
    // A press held down opens the same menu and does not select the row.
    oferecidas.clear();
    QTest::mousePress(linha, Qt::LeftButton, {}, QPoint(40, 10));
    // This wait passes in real time while events are processed. It has to stay longer than the
    // row's hold time, or the release would count as a tap.
    QTest::qWait(700);
    QTest::mouseRelease(linha, Qt::LeftButton, {}, QPoint(40, 10));
    girar();
    EXPECT_EQ(oferecidas.size(), 4);
    EXPECT_FALSE(c->detalheAberto()) << "a long press is no tap";
    // On a small screen the "Mais" button gives a sheet from the bottom with the title and the actions.
    linha->escolherNoMenu = nullptr;
    linha->larguraDaTelaParaTeste = [] { return 400; };
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        // Notices from the first theme are cleared, or the wait below could be met in the second
        // pass by an old "Resumo copiado".
        AvisoNoTopo::esconderAvisos();
        QStringList naFolha;
        // Armed before the click, so that it can find and operate the sheet once it is up. It
        // writes to naFolha by reference, and the wait further down keeps that variable alive
        // until the timer has run.
        QTimer::singleShot(50, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == u"folha-de-acoes"_s && w->isVisible()) {
                    for (QToolButton* b : w->findChildren<QToolButton*>())
                        naFolha << b->objectName();
                    naFolha << texto(w, u"titulo"_s);
                    apoio::salvarCaptura(w, modo == tema::Modo::escuro ? u"folha_de_acoes_escuro"_s
                                                                       : u"folha_de_acoes_claro"_s);
                    w->findChild<QToolButton*>(u"folha-copiarResumo"_s)->click();
                }
        });
        linha->findChild<QToolButton*>(u"mais"_s)->click();
        // Waits for both effects, the sheet having been read and the copy confirmed, since they
        // arrive in separate steps. The title is appended after the buttons, hence its last place
        // in the expected list.
        ate([&] {
            return !naFolha.isEmpty() && AvisoNoTopo::avisosVisiveis() == QStringList{u"Resumo copiado"_s};
        });
        EXPECT_EQ(naFolha, (QStringList{u"folha-pausar"_s, u"folha-parar"_s, u"folha-abrirConversa"_s,
                                        u"folha-copiarResumo"_s, u"Pedido a"_s}));
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    linha->larguraDaTelaParaTeste = nullptr;
    linha->escolherNoMenu = [&](const QList<AcaoDaMissao>& a) {
        oferecidas = a;
        return std::optional<AcaoDaMissao>();
    };
    // A right click too.
    oferecidas.clear();
    QContextMenuEvent direito(QContextMenuEvent::Mouse, QPoint(40, 10), linha->mapToGlobal(QPoint(40, 10)));
    QCoreApplication::sendEvent(linha, &direito);
    girar();
    EXPECT_EQ(oferecidas.size(), 4);
}

TEST_F(CentralDeMissoesNaTela, StopPauseAndResumeReachTheRegistries) {
    const QString conv = u"cm"_s;
    MissaoLonga m = missaoDeTeste(u"m"_s, EstadoMissaoLonga::ativa, relogio::agoraMs(), conv);
    servicos::missoesLongas().definirParaTeste({m});
    // One running and one paused task share the mission's conversation, and "outra" belongs to a
    // different one. "outra" must not turn up in feitas, which shows that actions stay within the
    // conversation.
    servicos::tarefas().definirParaTeste({agente(u"t1"_s, models::EstadoTarefa::rodando, conv),
                                          agente(u"t2"_s, models::EstadoTarefa::pausada, conv),
                                          agente(u"outra"_s, models::EstadoTarefa::rodando, u"x"_s)});
    aguardar(agirNaMissao(&janela, m, AcaoDaMissao::pausar));
    // Only the running task is asked to pause; t2 is already paused and is skipped.
    EXPECT_EQ(feitas, QStringList{u"pausar t1"_s});
    ASSERT_TRUE(servicos::missoesLongas().daConversa(conv));
    EXPECT_EQ(servicos::missoesLongas().daConversa(conv)->estado, EstadoMissaoLonga::pausada);
    EXPECT_EQ(servicos::missoesLongas().daConversa(conv)->proximoPasso, u"Pausada pela pessoa."_s);

    // Resume without a last message: the tasks only.
    feitas.clear();
    // The mission passed to agirNaMissao is a snapshot. The local copy still says active, so it is
    // read again to act on the paused state.
    m = *servicos::missoesLongas().daConversa(conv);
    ASSERT_TRUE(m.ultimaMensagemId.isEmpty());
    aguardar(agirNaMissao(&janela, m, AcaoDaMissao::retomar));
    EXPECT_EQ(feitas, (QStringList{u"retomar t1"_s, u"retomar t2"_s}));
    EXPECT_EQ(servicos::missoesLongas().daConversa(conv)->estado, EstadoMissaoLonga::pausada)
        << "no turn resumed, the mission is left alone";

    // Stopping writes the person's reason, and no other.
    feitas.clear();
    servicos::missoesLongas().definirParaTeste({missaoDeTeste(u"m"_s, EstadoMissaoLonga::ativa, 1, conv)});
    aguardar(agirNaMissao(&janela, *servicos::missoesLongas().daConversa(conv), AcaoDaMissao::parar));
    // Stopping also writes the mission out; pending writes are awaited before the result is read.
    aguardar(servicos::missoesLongas().aguardarGravacoes());
    EXPECT_EQ(servicos::missoesLongas().daConversa(conv)->estado, EstadoMissaoLonga::parada);
    EXPECT_EQ(servicos::missoesLongas().daConversa(conv)->proximoPasso, u"Parada pela pessoa."_s);
    // Stopping reaches both tasks of the conversation, t1 and t2.
    EXPECT_EQ(feitas, (QStringList{u"parar t1"_s, u"parar t2"_s}));

    // Another account's mission: nothing at all.
    feitas.clear();
    // The visibility rule in SetUp refuses this conversation id, so the stop must leave the
    // mission active.
    MissaoLonga alheia = missaoDeTeste(u"z"_s, EstadoMissaoLonga::ativa, 1, u"alheia"_s);
    servicos::missoesLongas().definirParaTeste({alheia});
    aguardar(agirNaMissao(&janela, alheia, AcaoDaMissao::parar));
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"alheia"_s)->estado, EstadoMissaoLonga::ativa);

    aguardar(agirNaMissao(&janela, missaoDeTeste(u"m"_s, EstadoMissaoLonga::ativa, 1, conv),
                          AcaoDaMissao::copiarResumo));
    // The expected text comes from a second mission built the same way. The two agree only because
    // both get the same start from the clock.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              resumoDaMissao(missaoDeTeste(u"m"_s, EstadoMissaoLonga::ativa, 1, conv)));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Resumo copiado"_s});
}

TEST_F(CentralDeMissoesNaTela, OpeningTheConversationGoesBackToTheHomeScreen) {
    // Opening needs a conversation that exists in the database, unlike the pause and stop tests,
    // where an id is enough.
    aguardar(servicos::db().upsertConversation(nova(u"alvo"_s)));
    Navegador nav;
    // The start page and one page pushed above it give the navigator something to go back from.
    // The action is launched from that upper page.
    nav.definirInicio(new QWidget);
    auto* acima = new QWidget;
    nav.empurrar(acima);
    nav.show();
    girar();
    ASSERT_TRUE(nav.podeVoltar());
    aguardar(agirNaMissao(acima, missaoDeTeste(u"m"_s, EstadoMissaoLonga::pausada, 1, u"alvo"_s),
                          AcaoDaMissao::abrirConversa));
    girar();
    ASSERT_TRUE(estado().conversaAberta().atual());
    EXPECT_EQ(estado().conversaAberta().atual()->id, u"alvo"_s);
    EXPECT_FALSE(nav.podeVoltar()) << "the home screen shows the conversation";
    // Another account's conversation is not opened.
    aguardar(agirNaMissao(&janela, missaoDeTeste(u"z"_s, EstadoMissaoLonga::pausada, 1, u"alheia"_s),
                          AcaoDaMissao::abrirConversa));
    // The conversation opened before stays open, so a refusal neither closes nor replaces it.
    EXPECT_EQ(estado().conversaAberta().atual()->id, u"alvo"_s);
}

TEST_F(CentralDeMissoesNaTela, ARefusedTaskResumeLeavesTheTurnAlone) {
    const QString conv = u"cr"_s;
    MissaoLonga m = missaoDeTeste(u"m"_s, EstadoMissaoLonga::pausada, 1, conv);
    // A last message id is what makes resuming go on from the tasks to the turn; the earlier test
    // leaves it empty and stops at the tasks. As no such message exists, the turn's resume ends in
    // a recorded refusal, which the test uses as proof that it was asked.
    m.ultimaMensagemId = u"msg-que-nao-existe"_s;
    servicos::missoesLongas().definirParaTeste({m});
    servicos::tarefas().definirParaTeste({agente(u"t1"_s, models::EstadoTarefa::pausada, conv),
                                          agente(u"t2"_s, models::EstadoTarefa::pausada, conv)});
    // Both tasks refuse, so the action must end before the turn. The second attempt differs only
    // in this flag, which ties the different outcome to the tasks' answer.
    retomarAceita = false;
    aguardar(agirNaMissao(&janela, m, AcaoDaMissao::retomar));
    EXPECT_EQ(feitas.size(), 2) << "every paused task is still tried";
    EXPECT_FALSE(estado().missoes().recusaDaRetomada(conv)) << "the turn was never asked to resume";
    retomarAceita = true;
    aguardar(agirNaMissao(&janela, m, AcaoDaMissao::retomar));
    EXPECT_TRUE(estado().missoes().recusaDaRetomada(conv)) << "asked, and refused for want of a resume point";
}

namespace {

// Milestones lie one second apart with cycles 1 to n, and every third one from the first is a
// checkpoint: cycles 1, 4, 7 and so on. Zero gives a mission with no milestones, for the empty
// texts.
MissaoLonga comMarcos(int n) {
    MissaoLonga m = missaoDeTeste(u"longa"_s, EstadoMissaoLonga::ativa, 1);
    for (int i = 0; i < n; ++i)
        m.marcos << MarcoDaMissaoLonga{1'700'000'000'000 + i * 1000, i + 1, i % 3 == 0};
    return m;
}

// Counts the rows that exist as widgets at this moment, not the entries in the mission.
int eventos(DetalheDaMissao* d) {
    return int(d->findChildren<QWidget*>(u"evento"_s).size());
}

} // namespace

TEST_F(CentralDeMissoesNaTela, DetailOverviewTellsWhetherClosingIsSafe) {
    MissaoLonga m = missaoDeTeste(u"d"_s, EstadoMissaoLonga::ativa, 1);
    // End and outcome are both absent, which is how a task still at work is represented.
    m.tarefas << TarefaDaMissao{u"t"_s, relogio::agoraMs() - 5000, std::nullopt, std::nullopt, u"compilar"_s};
    m.proximoPasso = u"A pessoa interrompeu a execução."_s;
    m.falhas << FalhaDaMissao{1, u"quebrou"_s};
    auto* d = new DetalheDaMissao(m, true, {});
    janela.layout()->addWidget(d);
    girar();
    // Looks the card up again on every call, because definir can replace it. A card that is not
    // there gives an empty string.
    const auto valor = [&](const QString& nome) { return texto(d->findChild<QWidget*>(nome), u"valor"_s); };
    // A running task decides this text first: the mission has no checkpoint either, but the
    // warning is about the processes that closing would interrupt.
    EXPECT_EQ(valor(u"info-fechar"_s), u"Fechar interrompe os processos com checkpoint"_s);
    EXPECT_NE(d->findChild<QWidget*>(u"info-fechar"_s)->findChild<QLabel*>(u"icone-ampulheta"_s), nullptr)
        << "closing interrupts the background task: no lock beside it";
    EXPECT_EQ(valor(u"info-segundo-plano"_s), u"1 tarefa em segundo plano"_s);
    EXPECT_EQ(d->findChild<QWidget*>(u"info-ultimo-motivo"_s), nullptr) << "in progress: no last reason";
    EXPECT_EQ(d->findChild<QLabel*>(u"titulo-plano"_s), nullptr);
    EXPECT_EQ(valor(u"info-checkpoint"_s), u"Nenhum checkpoint salvo ainda"_s);

    // With no task left and the mission still active, the current cycle becomes the reason to
    // wait, even though an earlier checkpoint exists.
    m.tarefas.clear();
    m.ultimoCheckpoint = u"ck-1"_s;
    m.plano = {u"Compila"_s, u"Passa nos testes"_s};
    d->definir(m, true);
    EXPECT_EQ(valor(u"info-fechar"_s), u"Aguarde o checkpoint: o ciclo atual ainda está gravando"_s);
    EXPECT_NE(d->findChild<QWidget*>(u"info-fechar"_s)->findChild<QLabel*>(u"icone-ampulheta"_s), nullptr);
    EXPECT_EQ(valor(u"info-checkpoint"_s), u"Último checkpoint salvo"_s)
        << "no milestone marked as checkpoint";
    EXPECT_EQ(texto(d, u"titulo-plano"_s), u"Plano persistido (2)"_s);
    EXPECT_EQ(d->findChild<QWidget*>(u"info-segundo-plano"_s), nullptr);

    m.estado = EstadoMissaoLonga::parada;
    // Cycle 2 is a checkpoint and the newer cycle 3 is not. The card must name 2, so it looks for
    // the last milestone marked as a checkpoint and not simply the last one.
    m.marcos << MarcoDaMissaoLonga{1, 2, true} << MarcoDaMissaoLonga{2, 3, false};
    d->definir(m, true);
    EXPECT_EQ(valor(u"info-fechar"_s), u"Pode fechar com segurança"_s);
    EXPECT_NE(d->findChild<QWidget*>(u"info-fechar"_s)->findChild<QLabel*>(u"icone-cadeado"_s), nullptr);
    EXPECT_EQ(valor(u"info-checkpoint"_s), u"Último checkpoint salvo no ciclo 2"_s);
    // The failure was there from the start, but it is shown as the last reason only now that the
    // mission is no longer in progress.
    EXPECT_EQ(valor(u"info-ultimo-motivo"_s), u"quebrou"_s);
    EXPECT_EQ(valor(u"info-proximo"_s), u"A pessoa interrompeu a execução."_s);
    QStringList botoes;
    for (QToolButton* b : d->findChildren<QToolButton*>())
        if (b->objectName().startsWith(u"missao-acao-"_s)) botoes << b->objectName();
    EXPECT_EQ(botoes, QStringList{u"missao-acao-abrirConversa"_s});
    // The stored reason stays in Portuguese and is translated for display. The detail has to be
    // defined again for texts already built to change.
    Idioma::aplicar(u"en"_s);
    d->definir(m, true);
    EXPECT_EQ(valor(u"info-proximo"_s), u"The person interrupted the run."_s)
        << "the fixed reason is translated";
    Idioma::aplicar(u"pt"_s);
    // The capture deletes d, and valor reads through d, so neither may be used after this point.
    capturar(
        [&] {
            MissaoLonga rica = missaoDeTeste(u"d"_s, EstadoMissaoLonga::ativa, 1);
            rica.pedido = u"Migrar o módulo de pagamentos para a nova API e manter os testes verdes"_s;
            rica.plano = {u"Compila sem avisos"_s, u"Todos os testes passam"_s};
            rica.ultimoCheckpoint = u"ck"_s;
            rica.marcos << MarcoDaMissaoLonga{relogio::agoraMs(), 3, true};
            rica.orcamentoMaximoCentavos = 1000;
            rica.custoCentavos = 150;
            auto* w = new DetalheDaMissao(rica, true, {});
            return w;
        },
        u"detalhe_da_missao_visao_geral"_s);
}

TEST_F(CentralDeMissoesNaTela, DetailListTabsBuildAtMostTheNumberShown) {
    auto* d = new DetalheDaMissao(comMarcos(120), true, {});
    janela.layout()->addWidget(d);
    girar();
    d->findChild<QToolButton*>(u"missao-aba-1"_s)->click();
    girar();
    // The timeline builds 50 rows at a time: 50, then 100, then 120 after two more requests. With
    // nothing left to load, the button goes away.
    EXPECT_EQ(eventos(d), 50);
    // The last milestone has index 119, and 119 % 3 is 2, so it is no checkpoint and reads as a
    // started cycle.
    EXPECT_EQ(texto(d->findChildren<QWidget*>(u"evento"_s).first(), u"titulo"_s), u"Ciclo 120 · Iniciado"_s)
        << "newest first";
    for (int i = 0; i < 2; ++i) {
        auto* mais = d->findChild<QToolButton*>(u"missao-carregar-mais"_s);
        ASSERT_NE(mais, nullptr) << i;
        mais->click();
        girar();
    }
    EXPECT_EQ(eventos(d), 120);
    EXPECT_EQ(d->findChild<QToolButton*>(u"missao-carregar-mais"_s), nullptr);
    d->findChild<QToolButton*>(u"missao-aba-0"_s)->click();
    d->findChild<QToolButton*>(u"missao-aba-1"_s)->click();
    girar();
    EXPECT_EQ(eventos(d), 50) << "another tab and back: 50 again";
    // The pointer is kept to compare identity: a rebuilt tab would be a different widget, and the
    // user would lose their place in the timeline.
    QWidget* conteudo = d->findChild<QWidget*>(u"conteudo-missao-1"_s);
    EXPECT_NE(conteudo, nullptr);
    // The host's redraw of the same mission a second later leaves the timeline as it is.
    relogio::RelogioManual::atual()->avancar(1000);
    d->definir(d->missao(), true);
    EXPECT_EQ(d->findChild<QWidget*>(u"conteudo-missao-1"_s), conteudo);

    // The log: a task ending before it started lasts 0s.
    MissaoLonga m = comMarcos(0);
    // Both tasks start at 5000, and the one added later is listed first. It runs until 70,000, so
    // 65 s reads "1min 05s". The other ends at 1000, which would be minus 4 s and clamps to 0s;
    // its empty description falls back to "Tarefa".
    m.tarefas << TarefaDaMissao{u"x"_s, 5000, 1000, true, QString()}
              << TarefaDaMissao{u"y"_s, 5000, 70'000, false, u"testes"_s};
    d->definir(m, true);
    d->escolherAba(3);
    const QList<QWidget*> linhas = d->findChildren<QWidget*>(u"evento"_s);
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(texto(linhas[0], u"titulo"_s), u"testes"_s);
    EXPECT_TRUE(texto(linhas[0], u"subtitulo"_s).endsWith(u" · 1min 05s · Falhou"_s));
    EXPECT_EQ(texto(linhas[1], u"titulo"_s), u"Tarefa"_s);
    EXPECT_TRUE(texto(linhas[1], u"subtitulo"_s).endsWith(u" · 0s · Concluída"_s));
    d->escolherAba(4);
    EXPECT_EQ(texto(d, u"nada"_s), u"Nenhuma falha registrada."_s);
    d->escolherAba(1);
    EXPECT_EQ(texto(d, u"nada"_s), u"Sem marcos ainda. Cada ciclo aparece aqui."_s);
}

TEST_F(CentralDeMissoesNaTela, TheResourcesTabReadsShorterInPortuguese) {
    for (const auto& [lingua, rotulo] : QList<std::pair<QString, QString>>{
             {u"pt"_s, u"Recursos"_s}, {u"en"_s, u"Task resources"_s}, {u"ja"_s, u"タスクのリソース"_s}}) {
        // The language is set before the detail is built, since the tab labels are read right
        // after construction. Each detail is deleted within its own pass, so the window never
        // holds two.
        Idioma::aplicar(lingua);
        auto* d = new DetalheDaMissao(comMarcos(1), true,
                                      [](QWidget*, const MissaoLonga&) { return new QLabel(u"r"_s); });
        janela.layout()->addWidget(d);
        EXPECT_EQ(d->findChild<QToolButton*>(u"missao-aba-2"_s)->text(), rotulo) << lingua.toStdString();
        delete d;
    }
    // Puts the global language back for the tests that follow.
    Idioma::aplicar(u"pt"_s);
}
