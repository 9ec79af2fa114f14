/*
 * Checks the panel of parallel workers through its real widgets: the rows and their menus, the
 * terminal page, the tab in the tasks panel and the form that starts a new worker. Tests put tasks
 * into the registry with definirParaTeste, build the panel, let the event loop turn and then find
 * widgets by object name. Actions are triggered from the menus, and their effect is read back from
 * the fixture's notes, the terminal service or the page registry. Services, hooks, theme and
 * language are shared by the whole process, so the fixture sets up and clears what its tests have
 * in common, and a test that changes more, such as the language, puts it back itself.
 */
#include "ui/tarefas/tarefas_paralelas_painel.h"

#include "apoio/agentes_de_teste.h"
#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/repositorio_git.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/permissoes/permissoes.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/pty_isolado.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/revisao_codigo/fluxo_git_guiado.h"
#include "ui/tarefas/formulario_paralelo.h"
#include "ui/tarefas/objetivo_conversa.h"
#include "ui/tarefas/tarefas_painel.h"
#include "ui/terminal_view/terminal_view.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// The task registry in memory, seen by the current account except for the conversation
// "alheia"; the pause, resume and stop of a worker are noted, not run.
class PainelDeParalelas : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString& id) { return id != u"alheia"_s; });
        // The three hooks finish at once and append a verb and the task's id to feitas, for
        // example "pausar r". They capture this, so TearDown has to unset them while the fixture
        // still exists.
        apoio::agentesDeTeste().aoPausar = [this](Tarefa t) -> QCoro::Task<bool> {
            feitas << u"pausar "_s + t.id;
            co_return true;
        };
        apoio::agentesDeTeste().aoCancelar = [this](Tarefa t) -> QCoro::Task<bool> {
            feitas << u"cancelar "_s + t.id;
            co_return true;
        };
        apoio::agentesDeTeste().aoRetomar = [this](Tarefa t) -> QCoro::Task<bool> {
            feitas << u"retomar "_s + t.id;
            co_return true;
        };
        // The page tests read atual() to learn whether a page was shown, so the registry starts
        // afresh for each test; the host flag comes after the rebuild so that it applies to the
        // registry the test will use.
        apoio::refazerTelasNoLayout();
        servicos_ui::telasNoLayout().definirHospeda(true);
        janela.resize(460, 520);
        // The layout belongs to the window, and a panel added to it becomes the window's child and
        // is owned by it.
        new QVBoxLayout(&janela);
        // Shown before any panel is added: isVisible() on a descendant can only be true while the
        // window itself is visible.
        janela.show();
    }
    void TearDown() override {
        apoio::agentesDeTeste().aoPausar = nullptr;
        apoio::agentesDeTeste().aoCancelar = nullptr;
        apoio::agentesDeTeste().aoRetomar = nullptr;
        // The window is a member and outlives TearDown, so the panels are deleted here, before the
        // base class takes its state down. Only direct children are listed because each one
        // deletes its own descendants; a recursive list would hold pointers already freed by the
        // time they were reached.
        qDeleteAll(janela.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        apoio::refazerTelasNoLayout();
        // Waits for the shells a test opened to close, so that none runs on into the next test or
        // into the removal of the temporary folder.
        aguardar(servicos::terminais().fecharTodos());
        girar();
        TurnoDoDono::TearDown();
    }
    // A parallel worker of `conversa` on the branch "lumora/<id>", started `idadeMs` ago.
    Tarefa paralela(const QString& id, const QString& conversa, models::EstadoTarefa estado,
                    qint64 idadeMs = 61'000) const {
        Tarefa t;
        t.id = id;
        t.conversaId = conversa;
        t.tipo = models::TipoTarefa::agente;
        t.estado = estado;
        t.titulo = u"Corrigir "_s + id;
        t.donoLocal = servicos::store().chaveDoDonoDasTarefas();
        // The flag and areaGit together make a task a parallel worker here; the row test clears
        // both to get a worker that the panel must leave out.
        t.areaParalela = true;
        AreaGitParalela area;
        area.id = id;
        // The origin and the worktree are the same folder by default. A test that cares which one
        // is used gives caminho a folder of its own.
        area.origem = pasta.path();
        area.caminho = pasta.path();
        area.branch = u"lumora/"_s + id;
        area.branchBase = u"main"_s;
        // Forty characters, the length of a full SHA-1 commit id; no commit with this id is
        // created.
        area.commitBase = QString(40, u'a');
        t.areaGit = area;
        t.pastaDeTrabalho = area.caminho;
        // The age is counted back from the clock, so the text of a row depends on when it is
        // drawn. The default of 61'000 reads "1min" and has almost another minute before it would
        // read "2min".
        t.inicio = relogio::agoraMs() - idadeMs;
        // Running and paused tasks stay open, without an end time. The other states get one, which
        // makes their duration about idadeMs: 7'200'000 for a finished task reads "120min".
        if (estado != models::EstadoTarefa::rodando && estado != models::EstadoTarefa::pausada)
            t.fim = relogio::agoraMs();
        t.eventos = {EventoTarefa{u"inicio"_s, {}, {}, t.inicio}};
        return t;
    }
    // With todas false the panel lists only the tasks of `conversa`; with true it lists those of
    // the whole account. The window owns the result, but a test may delete it earlier, since Qt
    // then takes it out of its parent and layout.
    TarefasParalelasPainel* painel(const QString& conversa = u"c"_s, bool todas = false) {
        auto* p = new TarefasParalelasPainel(conversa, todas);
        janela.layout()->addWidget(p);
        girar();
        return p;
    }
    // Ids of the rows in the order findChildren gives them, which is the order of the object tree
    // and not a measured position on screen. A widget counts as a row only if it has both the
    // "tarefa" property and a name that starts with "paralela-".
    static QStringList linhas(QWidget* p) {
        QStringList ids;
        for (QWidget* w : p->findChildren<QWidget*>())
            if (w->property("tarefa").isValid() && w->objectName().startsWith(u"paralela-"_s))
                ids << w->property("tarefa").toString();
        return ids;
    }
    // Reads the whole text of the label, even where the screen shows it shortened. The cast relies
    // on the widget named "subtitulo" being a RotuloLimitado. A missing row or label gives an
    // empty string, which splits into one part and so fails a check for three lines.
    static QString subtitulo(QWidget* p, const QString& id) {
        QWidget* linha = p->findChild<QWidget*>(u"paralela-"_s + id);
        auto* l = linha ? linha->findChild<QLabel*>(u"subtitulo"_s) : nullptr;
        return l ? static_cast<RotuloLimitado*>(l)->textoInteiro() : QString();
    }
    // Compares actions by object name, so the result does not depend on the language; a null menu
    // gives an empty list.
    static QStringList itens(QMenu* menu) {
        QStringList nomes;
        if (menu)
            for (QAction* a : menu->actions())
                nomes << a->objectName();
        return nomes;
    }
    // The assertion returns from this helper only, not from the test that called it: a missing
    // action is reported and not triggered, and the test goes on to its next check.
    static void acionar(QMenu* menu, const QString& nome) {
        QAction* a = menu ? menu->findChild<QAction*>(nome) : nullptr;
        ASSERT_TRUE(a) << nome.toStdString();
        a->trigger();
    }

    QWidget janela;
    // Removed with its contents when the fixture is destroyed, which happens after TearDown has
    // closed the terminals working inside it.
    QTemporaryDir pasta;
    QStringList feitas;
};

} // namespace

TEST(TempoDaParalela, WholeMinutesFromOneMinuteElseWholeSeconds) {
    struct Caso {
        qint64 ms;
        const char* texto;
    };
    // Times are cut, not rounded: 59'999 stays "59s" and 61'000 drops its extra second to read
    // "1min". Minutes are not turned into hours, and a negative span, as from a clock set back,
    // reads "0s".
    for (const Caso& c :
         QList<Caso>{{0, "0s"}, {59'999, "59s"}, {61'000, "1min"}, {7'200'000, "120min"}, {-3, "0s"}})
        EXPECT_EQ(tarefas_paralelas_painel::tempo(c.ms), QString::fromLatin1(c.texto)) << c.ms;
}

// Each state's row and menu: what it says on its first and third lines and which actions
// its menu offers.
TEST_F(PainelDeParalelas, EachRowTellsItsStateBranchAndWaitAndOffersWhatTheStateAllows) {
    // A task waiting for a slot is stored as paused with aguardandoVaga set. The flag wins over
    // the state: the row reads "Esperando vaga" instead of "pausada", and the menu offers stopping
    // but no resuming.
    Tarefa esperando = paralela(u"e"_s, u"c"_s, models::EstadoTarefa::pausada, 5'000);
    esperando.aguardandoVaga = true;
    esperando.eventos.clear();
    struct Caso {
        Tarefa tarefa;
        QString primeira;
        QStringList menu;
    };
    const QString git = u"paralela-git"_s;
    const QString terminal = u"paralela-terminal"_s;
    // The menus are compared as lists, so the order of the actions counts too. Git and terminal
    // are offered in every state, pause only while running, resume only when paused without
    // waiting, and stop only for tasks that have not ended.
    const QList<Caso> casos = {
        {paralela(u"r"_s, u"c"_s, models::EstadoTarefa::rodando),
         u"rodando · 1min"_s,
         {git, terminal, u"paralela-pausar"_s, u"paralela-cancelar"_s}},
        {paralela(u"p"_s, u"c"_s, models::EstadoTarefa::pausada, 59'000),
         u"pausada · 59s"_s,
         {git, terminal, u"paralela-retomar"_s, u"paralela-cancelar"_s}},
        {esperando, u"Esperando vaga · 5s"_s, {git, terminal, u"paralela-cancelar"_s}},
        {paralela(u"t"_s, u"c"_s, models::EstadoTarefa::terminou, 7'200'000),
         u"concluída · 120min"_s,
         {git, terminal}},
        {paralela(u"f"_s, u"c"_s, models::EstadoTarefa::falhou), u"falhou · 1min"_s, {git, terminal}},
        {paralela(u"s"_s, u"c"_s, models::EstadoTarefa::parada), u"parada · 1min"_s, {git, terminal}},
    };
    QList<Tarefa> todas;
    for (const Caso& c : casos)
        todas << c.tarefa;
    // Neither another conversation's task nor a worker without a parallel area is listed.
    todas << paralela(u"outra"_s, u"d"_s, models::EstadoTarefa::rodando);
    Tarefa semArea = paralela(u"sem"_s, u"c"_s, models::EstadoTarefa::rodando);
    semArea.areaParalela = false;
    semArea.areaGit.reset();
    todas << semArea;
    servicos::tarefas().definirParaTeste(todas);
    auto* p = painel();
    // The rows keep the order in which the tasks were given to the registry, with the two that do
    // not belong here left out.
    EXPECT_EQ(linhas(p), (QStringList{u"r"_s, u"p"_s, u"e"_s, u"t"_s, u"f"_s, u"s"_s}));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tarefa.id.toStdString());
        const QStringList partes = subtitulo(p, c.tarefa.id).split(u'\n');
        ASSERT_EQ(partes.size(), 3);
        EXPECT_EQ(partes[0], c.primeira);
        EXPECT_EQ(partes[1], u"lumora/"_s + c.tarefa.id);
        // One finished task is too little to estimate from; a running one never waits.
        EXPECT_EQ(partes[2], u"Sem previsão ainda"_s);
        EXPECT_EQ(itens(p->abrirMenu(c.tarefa.id)), c.menu);
    }
    // A task that has no row in this panel gives no menu, even though the registry knows it.
    EXPECT_EQ(p->abrirMenu(u"outra"_s), nullptr);

    // The whole account's panel lists the other conversation's task too.
    auto* geral = painel(u"c"_s, true);
    EXPECT_TRUE(linhas(geral).contains(u"outra"_s));
    EXPECT_FALSE(linhas(geral).contains(u"sem"_s));

    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        // Both panels go in the first round, and geral is set to null so that deleting it again in
        // the second round does nothing. The panel is rebuilt after the theme changes, so each
        // capture shows one made under that theme.
        delete geral;
        geral = nullptr;
        delete p;
        p = painel();
        if (auto* m = p->findChild<QMenu*>()) m->close();
        EXPECT_TRUE(apoio::cortados(p).isEmpty()) << apoio::cortados(p).join(u", "_s).toStdString();
        apoio::salvarCaptura(&janela,
                             modo == tema::Modo::escuro ? u"paralelas_escuro"_s : u"paralelas_claro"_s);
    }
}

TEST_F(PainelDeParalelas, AWaitingTaskShowsItsEstimateOnceThreeFinishedTasksTeachIt) {
    Tarefa esperando = paralela(u"e"_s, u"c"_s, models::EstadoTarefa::pausada, 1'000);
    // Turns the paused task into a waiting one, the kind of row whose third line can show an
    // estimate.
    esperando.aguardandoVaga = true;
    QList<Tarefa> lista = {esperando};
    // Three finished tasks of about ten minutes each, the number named in the test's title as
    // enough to estimate from.
    for (const QString& id : {u"t1"_s, u"t2"_s, u"t3"_s})
        lista << paralela(id, u"c"_s, models::EstadoTarefa::terminou, 600'000);
    servicos::tarefas().definirParaTeste(lista);
    auto* p = painel();
    // The expected value comes from the panel's own function, so what is checked is that the row
    // shows the estimate, not how large it is. Index 0 is the waiting task because it was put
    // first in the list.
    const std::optional<qint64> espera =
        tarefas_paralelas_painel::esperaEstimada(servicos::tarefas().tudo()[0]);
    ASSERT_TRUE(espera);
    EXPECT_EQ(subtitulo(p, u"e"_s).split(u'\n').value(2),
              u"Espera estimada: "_s + tarefas_paralelas_painel::tempo(*espera));
    // Even with enough finished tasks to learn from, a row that is not waiting shows no estimate.
    EXPECT_EQ(subtitulo(p, u"t1"_s).split(u'\n').value(2), u"Sem previsão ainda"_s);
}

// Pausing, resuming and stopping reach the task service; an action taken from a menu built
// before the task list was reloaded or before the account changed does nothing.
TEST_F(PainelDeParalelas, ActionsReachTheTaskOnlyWhileTheirRowIsCurrent) {
    servicos::tarefas().definirParaTeste({paralela(u"r"_s, u"c"_s, models::EstadoTarefa::rodando),
                                          paralela(u"p"_s, u"c"_s, models::EstadoTarefa::pausada)});
    auto* p = painel();
    acionar(p->abrirMenu(u"r"_s), u"paralela-pausar"_s);
    // The action is carried out by a coroutine, so its note is waited for and not read straight
    // after the trigger.
    ate([&] { return feitas.contains(u"pausar r"_s); });
    acionar(p->abrirMenu(u"p"_s), u"paralela-cancelar"_s);
    ate([&] { return feitas.contains(u"cancelar p"_s); });

    servicos::tarefas().definirParaTeste({paralela(u"p"_s, u"c"_s, models::EstadoTarefa::pausada)});
    // Lets the panel take in the new list before its menu is opened, so the menu belongs to the
    // current entry.
    girar();
    QMenu* menu = p->abrirMenu(u"p"_s);
    QAction* retomar = menu ? menu->findChild<QAction*>(u"paralela-retomar"_s) : nullptr;
    ASSERT_TRUE(retomar);
    // The same id, a new registry entry: the old row's action is stale.
    servicos::tarefas().definirParaTeste({paralela(u"p"_s, u"c"_s, models::EstadoTarefa::pausada)});
    // Triggered with no turn of the event loop since the reload, so this is still the action built
    // for the old entry. The turn that follows gives a wrongly accepted resume the time to leave
    // its note.
    retomar->trigger();
    girar();
    EXPECT_FALSE(feitas.contains(u"retomar p"_s));

    // A fresh menu for the current entry. This time the list stays as it is and only the account
    // changes, so the refusal has to come from the owner and not from a stale row.
    menu = p->abrirMenu(u"p"_s);
    retomar = menu ? menu->findChild<QAction*>(u"paralela-retomar"_s) : nullptr;
    ASSERT_TRUE(retomar);
    ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"outra-conta"_s)));
    retomar->trigger();
    girar();
    EXPECT_FALSE(feitas.contains(u"retomar p"_s)) << feitas.join(u", "_s).toStdString();
}

// "Terminal" opens the task's own terminal (kept under the task's id, not the conversation's)
// in its worktree, then shows the page that holds its terminal view.
TEST_F(PainelDeParalelas, TerminalOpensTheTasksOwnShellInItsWorktreeAndShowsItsPage) {
    ASSERT_TRUE(QDir(pasta.path()).mkpath(u"arvore"_s));
    // With the local terminal allowed, opening it does not stop at a question.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
    Tarefa t = paralela(u"r"_s, u"c"_s, models::EstadoTarefa::rodando);
    // Only the worktree path moves to the subfolder; the origin and pastaDeTrabalho stay at the
    // parent. The folder the shell starts in therefore tells which of the paths was used.
    t.areaGit->caminho = pasta.filePath(u"arvore"_s);
    servicos::tarefas().definirParaTeste({t});
    auto* p = painel();
    acionar(p->abrirMenu(u"r"_s), u"paralela-terminal"_s);
    ate([] { return servicos_ui::telasNoLayout().atual().has_value(); });
    // The wait alone does not prove that a page came, and the next line reads through the
    // optional, so the test stops here when it is empty.
    ASSERT_TRUE(servicos_ui::telasNoLayout().atual());
    EXPECT_EQ(servicos_ui::telasNoLayout().atual()->id, u"terminal-paralela-r"_s);

    const std::shared_ptr<Terminal> terminal = servicos::terminais().porId(u"r"_s);
    ASSERT_TRUE(terminal);
    EXPECT_NE(servicos::terminais().porId(u"c"_s), terminal);
    ASSERT_TRUE(terminal->pty()) << terminal->falha.toStdString();
    // On Linux /proc/<pid>/cwd is a link to the folder the process is working in. Both sides are
    // resolved because the temporary path may itself pass through links.
    EXPECT_EQ(
        QFileInfo(u"/proc/"_s + QString::number(terminal->pty()->pid()) + u"/cwd"_s).canonicalFilePath(),
        QFileInfo(t.areaGit->caminho).canonicalFilePath());

    // The registered page is a builder that makes a new widget on each call, and the caller owns
    // it. Being local, it is gone before TearDown closes the terminal it shows.
    std::unique_ptr<QWidget> pagina(servicos_ui::telasNoLayout().atual()->construtor());
    auto* vista = pagina->findChild<terminal_view::TerminalView*>(u"terminal-da-paralela"_s);
    ASSERT_TRUE(vista);
    EXPECT_EQ(vista->terminal(), terminal);
    // isVisibleTo asks whether the button would show if the view did, so it gives a useful answer
    // before the page is shown.
    EXPECT_FALSE(vista->botaoEmbaixo()->isVisibleTo(vista)) << "the bench's placement is not this page's";
    bool titulo = false;
    for (QLabel* l : pagina->findChildren<QLabel*>())
        titulo = titulo || l->text() == u"Corrigir r"_s;
    EXPECT_TRUE(titulo);
    pagina->resize(700, 420);
    pagina->show();
    // The terminal view is waited for until it has drawn its first frame.
    ate([&] { return vista->primeiroQuadro(); });
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        // A second page on the same terminal, built after the theme changes, while the first one
        // is still open.
        std::unique_ptr<QWidget> outra(servicos_ui::telasNoLayout().atual()->construtor());
        outra->resize(700, 420);
        outra->show();
        girar();
        apoio::salvarCaptura(outra.get(), modo == tema::Modo::escuro ? u"terminal_paralela_escuro"_s
                                                                     : u"terminal_paralela_claro"_s);
    }
}

// A task stopped and reloaded while its terminal opened shows no page.
TEST_F(PainelDeParalelas, ATerminalWhoseRowWentMeanwhileShowsNoPage) {
    servicos::tarefas().definirParaTeste({paralela(u"r"_s, u"c"_s, models::EstadoTarefa::rodando)});
    auto* p = painel();
    // A copy, because the registry is emptied below. It is read back from the registry and not
    // taken from the helper, which does not set instancia.
    const Tarefa t = servicos::tarefas().tudo()[0];
    // A QCoro task starts running when it is called and goes on up to its first real wait.
    // Emptying the registry before awaiting it puts the loss of the row in the middle of the
    // opening, and the coroutine must notice that when it resumes.
    QCoro::Task<bool> abrindo =
        p->abrirTerminal(t.id, t.instancia, servicos::store().chaveDoDonoDasTarefas());
    servicos::tarefas().definirParaTeste({});
    EXPECT_FALSE(aguardar(std::move(abrindo)));
    EXPECT_FALSE(servicos_ui::telasNoLayout().atual());
}

TEST_F(PainelDeParalelas, TheTasksPanelHasTheParallelTabAndTakesItsRequest) {
    servicos::tarefas().definirParaTeste({paralela(u"r"_s, u"c"_s, models::EstadoTarefa::rodando)});
    // The request is left before the panel exists, and the panel picks it up as it is built;
    // asking afterwards would test another path.
    objetivo_conversa::pedidoDeAbaDasTarefas().pedir(u"paralelas"_s);
    auto* tarefas = new TarefasPainel(u"c"_s);
    janela.layout()->addWidget(tarefas);
    girar();
    EXPECT_EQ(tarefas->abaAtual(), u"paralelas"_s);
    EXPECT_EQ(tarefas->abas()->tabText(tarefas->abas()->currentIndex()), u"Em paralelo"_s);
    ASSERT_TRUE(tarefas->painelDeParalelas());
    EXPECT_TRUE(tarefas->painelDeParalelas()->isVisible());
    EXPECT_EQ(linhas(tarefas->painelDeParalelas()), QStringList{u"r"_s});
    // At the bench's side panel width the five tabs scroll sideways: each label reads whole and
    // the tab shown is wholly on screen; a panel opened on "Agora" starts at the left.
    janela.layout()->setContentsMargins(0, 0, 0, 0);
    // With the margins at zero, the panel gets the full 380 pixels of the window.
    janela.resize(380, 520);
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        delete tarefas;
        // Asked again for each new panel, because the previous one has already taken its request.
        objetivo_conversa::pedidoDeAbaDasTarefas().pedir(u"paralelas"_s);
        tarefas = new TarefasPainel(u"c"_s);
        janela.layout()->addWidget(tarefas);
        girar();
        const QTabBar* abas = tarefas->abas();
        // Dressed by the theme, in the theme of the moment.
        EXPECT_EQ(abas->styleSheet(), tema::atual().estiloDeAbas());
        EXPECT_TRUE(abas->styleSheet().contains(tema::css(tema::atual().cores().primaria)));
        EXPECT_TRUE(abas->usesScrollButtons());
        EXPECT_EQ(abas->elideMode(), Qt::ElideNone);
        // tabRect is in the tab bar's own coordinates and moves with the scrolling. A left edge of
        // at least 0 and a right edge within the width mean that no part of the current tab is
        // scrolled out of sight.
        EXPECT_GE(abas->tabRect(abas->currentIndex()).left(), 0);
        EXPECT_LE(abas->tabRect(abas->currentIndex()).right(), abas->width());
        apoio::salvarCaptura(&janela, modo == tema::Modo::escuro ? u"abas_das_tarefas_escuro"_s
                                                                 : u"abas_das_tarefas_claro"_s);
    }
    // In every language the tabs fit whole.
    for (const QString& idioma : {u"en"_s, u"es"_s, u"ja"_s}) {
        Idioma::aplicar(idioma);
        delete tarefas;
        // Built without a request, so it opens on its first tab, and a left edge of exactly 0
        // shows that the bar has not scrolled.
        tarefas = new TarefasPainel(u"c"_s);
        janela.layout()->addWidget(tarefas);
        girar();
        const QTabBar* abas = tarefas->abas();
        EXPECT_EQ(abas->tabRect(0).left(), 0) << idioma.toStdString();
        EXPECT_LE(abas->tabRect(0).right(), abas->width()) << idioma.toStdString();
        EXPECT_EQ(abas->elideMode(), Qt::ElideNone) << idioma.toStdString();
        apoio::salvarCaptura(&janela, u"abas_das_tarefas_"_s + idioma);
    }
    // The language is shared by the whole process. It goes back to Portuguese before the list is
    // emptied because the text for the empty list is compared in Portuguese below.
    Idioma::aplicar(u"pt"_s);

    // The panel already on screen must follow the registry: its last row goes and the empty text
    // appears without rebuilding it.
    servicos::tarefas().definirParaTeste({});
    girar();
    auto* vazio = tarefas->painelDeParalelas()->findChild<QLabel*>(u"sem-paralelas"_s);
    ASSERT_TRUE(vazio);
    EXPECT_EQ(vazio->text(), u"Nenhuma tarefa em paralelo."_s);
}

// A parallel task asked on a project with uncommitted changes: the form says so before any
// question is asked, keeps the name and the goal typed, and offers the review of the changes;
// once they are committed the same values start the task, after the doors' questions.
TEST_F(PainelDeParalelas, APendingChangeIsToldInTheFormBeforeAnyQuestionAndTheTypingIsKept) {
    // The temporary path is resolved first, so that a link in it does not make the project's path
    // differ from the one git reports.
    const QString repo = QFileInfo(pasta.path()).canonicalFilePath() + u"/repo"_s;
    apoio::criarRepositorio(repo);
    // Written after the repository was created and not added to it, so this file is the pending
    // change.
    apoio::escreverArquivo(repo + u"/docs.md"_s, "rascunho\n");
    Projeto projeto;
    projeto.nome = u"app"_s;
    projeto.caminho = repo;
    projeto.dono = Projetos::esteAparelho();
    servicos::projetos().registrar(projeto);
    Conversation c = nova(u"c"_s);
    // The conversation finds its project by name, so this has to match projeto.nome.
    c.projeto = u"app"_s;
    c.codigo = true;
    aguardar(servicos::db().upsertConversation(c));
    // The local terminal comes blocked on a fresh install: here it asks, as the other doors do.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    // Counts the permission questions. Each is answered yes at once, so no dialog holds up the
    // test.
    int perguntas = 0;
    apoio::pedidosDeTeste().autorizacao = [&](Zona, Capacidade,
                                              PedidoDeAutorizacao) -> QCoro::Task<bool> {
        ++perguntas;
        co_return true;
    };
    // The worker itself is not this test's: it ends at once.
    apoio::agentesDeTeste().aoExecutar = [](Tarefa) -> QCoro::Task<> { co_return; };
    // Where a person finds it: the tasks panel's parallel tab.
    objetivo_conversa::pedidoDeAbaDasTarefas().pedir(u"paralelas"_s);
    auto* tarefas = new TarefasPainel(u"c"_s);
    janela.layout()->addWidget(tarefas);
    janela.resize(520, 640);
    girar();
    auto* formulario = tarefas->painelDeParalelas()->findChild<FormularioParalelo*>();
    ASSERT_TRUE(formulario);
    // Opens the form from its button and presses continue. With preencher false the fields are
    // left untouched, so the second call goes through only if the form brought back what was typed
    // in the first.
    const auto preencherEContinuar = [&](bool preencher) {
        QTest::mouseClick(formulario->botao(), Qt::LeftButton);
        EXPECT_TRUE(formulario->janela());
        if (!formulario->janela()) return;
        auto* nome = formulario->janela()->findChild<QLineEdit*>(u"campo-0"_s);
        auto* objetivo = formulario->janela()->findChild<QPlainTextEdit*>(u"campo-1"_s);
        if (preencher) {
            nome->setText(u"docs"_s);
            objetivo->setPlainText(u"Escrever a documentação"_s);
        }
        QTest::mouseClick(formulario->janela()->findChild<QPushButton*>(u"continuar"_s), Qt::LeftButton);
    };
    preencherEContinuar(true);
    // The form is looked up again on each try because janela() may be null while the project is
    // being checked.
    ASSERT_TRUE(apoio::girarAte([&] {
        auto* aviso =
            formulario->janela() ? formulario->janela()->findChild<QLabel*>(u"impedimento"_s) : nullptr;
        return aviso && aviso->isVisible();
    })) << "the form says why";
    QFrame* janelaDoFormulario = formulario->janela();
    EXPECT_EQ(janelaDoFormulario->findChild<QLabel*>(u"impedimento"_s)->text(),
              u"Revise e registre as alterações pendentes antes de continuar."_s);
    auto* remedio = janelaDoFormulario->findChild<QPushButton*>(u"remedio"_s);
    ASSERT_TRUE(remedio->isVisible());
    EXPECT_EQ(remedio->text(), u"Revisar alterações"_s);
    // The pending change is found before any permission is asked for, so the user does not answer
    // questions for a start that is then refused.
    EXPECT_EQ(perguntas, 0) << "no door was asked for a task that cannot start";
    EXPECT_TRUE(servicos::tarefas().filaParalelaDaConta().isEmpty());
    EXPECT_EQ(janelaDoFormulario->findChild<QLineEdit*>(u"campo-0"_s)->text(), u"docs"_s)
        << "the typing stays";
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        janelaDoFormulario->update();
        apoio::salvarCaptura(janelaDoFormulario, modo == tema::Modo::claro
                                                     ? u"paralela_alteracoes_pendentes_claro"_s
                                                     : u"paralela_alteracoes_pendentes_escuro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);

    // "Revisar alterações" opens the project's pending changes in the guided git flow.
    QTest::mouseClick(remedio, Qt::LeftButton);
    largura::Painel* revisao = nullptr;
    // The condition also stores the panel it finds, so revisao is set once the wait succeeds.
    ASSERT_TRUE(apoio::girarAte([&] { return (revisao = largura::painelAberto(&janela)) != nullptr; }));
    auto* fluxo = revisao->findChild<FluxoGitGuiado*>();
    ASSERT_TRUE(fluxo);
    // The state is read through right after this, so the wait needs both a finished reading and a
    // state that exists.
    ASSERT_TRUE(apoio::girarAte([&] { return fluxo->leituraConcluida() && fluxo->estado(); }, 20'000));
    EXPECT_TRUE(fluxo->estado()->arquivos.join(u" "_s).contains(u"docs.md"_s))
        << "it shows the pending change";
    girar();
    apoio::salvarCaptura(&janela, u"paralela_revisar_alteracoes_claro"_s);
    QTest::mouseClick(revisao->findChild<QToolButton*>(u"revisar-alteracoes-fechar"_s), Qt::LeftButton);
    // The review has to be gone before the form's button is clicked again in the same window.
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(&janela) == nullptr; }));

    // Committed, the form opens with what was typed, and the task starts after the questions.
    apoio::git(repo, {u"add"_s, u"."_s});
    apoio::git(repo, {u"commit"_s, u"-q"_s, u"-m"_s, u"docs"_s});
    preencherEContinuar(false);
    // The new task is recognised by its title, which is the name typed in the form, and by its
    // parallel flag. It is created after work that does not finish within the click, hence the
    // polling.
    const auto criada = [] {
        for (const Tarefa& t : servicos::tarefas().tudo())
            if (t.areaParalela && t.titulo == u"docs"_s) return true;
        return false;
    };
    ASSERT_TRUE(apoio::girarAte(criada, 20'000))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    int aPerguntar = 0;
    // The expected count comes from the permissions in force, not from a fixed number: if two of
    // the three doors are set to ask, it is 2. The terminal was set to ask above, so the count
    // cannot be 0, and the comparison below cannot pass just because nobody asked.
    for (const Capacidade porta : {Capacidade::agentes, Capacidade::terminalLocal, Capacidade::arquivos})
        aPerguntar += servicos::permissoes().de(Zona{}, porta) == Permissao::perguntar;
    EXPECT_GT(aPerguntar, 0);
    EXPECT_EQ(perguntas, aPerguntar) << "each door that asks, once";
    // TearDown unsets only the pause, stop and resume hooks, so these two are cleared here; the
    // first refers to the local counter perguntas.
    apoio::pedidosDeTeste().autorizacao = nullptr;
    apoio::agentesDeTeste().aoExecutar = nullptr;
}
