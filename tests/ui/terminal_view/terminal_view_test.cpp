// The terminal on screen: its header and notices built from the terminal's state, the keys
// that reach the shell, the screen's text shown as plain text, the destination chooser that
// opens the SSH form, the question of the server's home folder, and what a person sees in
// the dock and the side panel.

#include "ui/terminal_view/terminal_view.h"

#include "apoio/area_de_teste.h"
#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/sshd_local.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/emulador.h"
#include "core/terminal/terminal.h"
#include "data/store.h"
#include "main/objetos_da_janela.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tamanho_estavel.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/permissoes/permissoes_page.h"
#include "ui/terminal_view/casa_remota.h"
#include "ui/terminal_view/formulario_ssh.h"

#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using terminal_view::TelaDoTerminal;
using terminal_view::TerminalView;

namespace {

// Copies a saved capture to one fixed folder under a readable name. The results of the file calls
// are not checked, so a folder that cannot be written leaves the picture out without failing the
// test.
void guardarParaVer(const QString& captura, const QString& nome) {
    const QString destino = u"/tmp/shots/c83/"_s + nome + u".png"_s;
    QDir().mkpath(u"/tmp/shots/c83"_s);
    // QFile::copy does not overwrite: with an existing destination it returns false and leaves the
    // old file there. Removing it first makes the picture come from this run.
    QFile::remove(destino);
    QFile::copy(captura, destino);
}

// Gives the cases a test store, reset permissions, the light theme at scale 1.0 and a visible
// 1200x800 window that hosts the views. Terminals come from the shared service rather than from a
// view, so the end of a case has to close them itself. Views are locals of the test bodies and so
// are destroyed before this window.
class TelaDoTerminalTeste : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        apoio::reiniciarPermissoes();
        tema::aplicar(tema::Modo::claro, 1.0);
        janela.resize(1200, 800);
        janela.show();
    }
    void TearDown() override {
        // Waits for the shells to close before permissions and theme are put back. A terminal
        // outlives the view that showed it, so a shell left open here would still be running when
        // the next case starts.
        aguardar(servicos::terminais().fecharTodos());
        apoio::reiniciarPermissoes();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // The view opens its terminal on the turn after its first frame; the cases here start
    // from the terminal as it was, so it counts as open until that turn has passed.
    std::unique_ptr<TerminalView> vista(const QString& id, AreaTrabalho& area = servicos_ui::areaTrabalho()) {
        auto v = std::make_unique<TerminalView>(id, servicos::sessaoDaConta(), &janela,
                                                terminal_view::ServicosDaVistaDoTerminal{.area = area});
        v->setGeometry(0, 0, 900, 260);
        // Holding the shared pointer keeps the terminal valid through the turns of the event loop
        // below, whatever happens in them.
        const std::shared_ptr<Terminal> t = v->terminal();
        const bool aberto = t->shellRodando;
        t->shellRodando = true;
        v->show();
        // The first frame comes from real painting, so the loop has to run for it. The
        // processEvents that follows is the turn on which the view would open its terminal; with
        // shellRodando set it finds nothing to open.
        EXPECT_TRUE(apoio::girarAte([&] { return v->primeiroQuadro(); }, 10'000));
        QCoreApplication::processEvents();
        // Puts back the state read before showing and announces it, because the header and the
        // notice were built while the terminal passed for open. Without the announcement they
        // would still describe an open shell.
        t->shellRodando = aberto;
        t->avisarMudanca();
        return v;
    }
    QWidget janela;
};

TEST_F(TelaDoTerminalTeste, KeysBecomeWhatTheShellReads) {
    // An empty expected text means the key gives the shell nothing. Control with a letter gives
    // the letter's place in the alphabet: C is the third, so 3, and D the fourth, so 4. Backspace
    // sends 0x7f, and the arrows send escape sequences. Control+1 carries the text "1" and still
    // must yield nothing, so the modifier counts before the text does.
    const struct {
        Qt::Key tecla;
        Qt::KeyboardModifiers mods;
        QString texto;
        QString esperado;
    } casos[] = {
        {Qt::Key_A, Qt::NoModifier, u"a"_s, u"a"_s},
        {Qt::Key_Return, Qt::NoModifier, u"\r"_s, u"\r"_s},
        {Qt::Key_Backspace, Qt::NoModifier, {}, QString(QChar(0x7f))},
        {Qt::Key_C, Qt::ControlModifier, {}, QString(QChar(3))},
        {Qt::Key_D, Qt::ControlModifier, {}, QString(QChar(4))},
        {Qt::Key_Up, Qt::NoModifier, {}, u"\x1b[A"_s},
        {Qt::Key_Left, Qt::NoModifier, {}, u"\x1b[D"_s},
        {Qt::Key_Tab, Qt::NoModifier, {}, u"\t"_s},
        {Qt::Key_F5, Qt::NoModifier, {}, {}},
        {Qt::Key_1, Qt::ControlModifier, u"1"_s, {}},
    };
    for (const auto& c : casos) {
        // The translation is a static function of the event, so the table needs no view, focus or
        // shell.
        const QKeyEvent e(QEvent::KeyPress, c.tecla, c.mods, c.texto);
        EXPECT_EQ(TelaDoTerminal::teclaParaOShell(e), c.esperado) << int(c.tecla);
    }
    // Typed into the view, they reach whatever the open shell reads.
    auto v = vista(u"c1"_s);
    QString recebido;
    // Stands in for the shell's input. The callback holds a reference to a local string while the
    // terminal lives on in the shared service, so it has to be cleared before the test returns;
    // otherwise a later key would write to a string that is gone.
    v->terminal()->emulador().aoDigitar = [&](const QString& t) { recebido += t; };
    QTest::keyClicks(v->tela(), u"ls"_s);
    QTest::keyClick(v->tela(), Qt::Key_Return);
    QTest::keyClick(v->tela(), Qt::Key_C, Qt::ControlModifier);
    // Tab completes in the shell; it does not move the focus away.
    QTest::keyClick(v->tela(), Qt::Key_Tab);
    // One string compares both content and order: the two letters, the carriage return of Return,
    // character 3 of Control+C, then the tab. A Tab that moved the focus would leave the last
    // character out.
    EXPECT_EQ(recebido, u"ls\r"_s + QChar(3) + u'\t');
    v->terminal()->emulador().aoDigitar = nullptr;
}

// The screen takes every key for its shell, but the bench's shortcuts go first: Control+J and
// Control+` toggle the dock instead of reaching the shell as control characters, while a
// Control key the bench does not use still reaches it.
TEST_F(TelaDoTerminalTeste, TheBenchShortcutsGoFirstFromTheScreen) {
    auto v = vista(u"c-atalhos"_s);
    QString recebido;
    v->terminal()->emulador().aoDigitar = [&](const QString& t) { recebido += t; };
    QTest::keyClick(v->tela(), Qt::Key_J, Qt::ControlModifier);
    QTest::keyClick(v->tela(), Qt::Key_QuoteLeft, Qt::ControlModifier);
    QTest::keyClick(v->tela(), Qt::Key_K, Qt::ControlModifier);
    QTest::keyClicks(v->tela(), u"ls"_s);
    // K is the eleventh letter, so Control+K arrives as character 11. Control+J would have arrived
    // as 10 ahead of it, so the exact comparison also proves that both shortcuts were kept from
    // the shell.
    EXPECT_EQ(recebido, QString(QChar(11)) + u"ls"_s);
    v->terminal()->emulador().aoDigitar = nullptr;
    // The shortcuts acted on the shared work area, so it is rebuilt for the cases that follow.
    apoio::refazerAreaTrabalho();
}

TEST_F(TelaDoTerminalTeste, TheHeaderAndTheNoticeFollowTheTerminal) {
    // With the permission at "ask", the door is not blocked, so a closed terminal shows the
    // ended-session notice and the button to open it again. The blocked wording further down
    // depends on changing this.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    auto v = vista(u"c1"_s);
    const std::shared_ptr<Terminal> t = v->terminal();
    EXPECT_EQ(t, servicos::terminais().de(u"c1"_s)) << "the conversation's own terminal";
    EXPECT_EQ(v->findChild<QLabel*>(u"titulo"_s)->text(), u"bash"_s);
    EXPECT_FALSE(v->botaoEncerrar()->isEnabled()) << "nothing to end while closed";
    EXPECT_EQ(v->aviso(), u"Sessão encerrada."_s);
    EXPECT_TRUE(v->findChild<QPushButton*>(u"abrir-de-novo"_s)->isVisible());

    // A failure from outside is shown as it is, never as markup.
    t->falha = u"<b>recusado</b> por 10.0.0.1"_s;
    // Setting the field does not redraw anything by itself. The view rebuilds its notice when the
    // terminal announces a change, so the tests here pair a direct change with this call.
    t->avisarMudanca();
    EXPECT_EQ(v->aviso(), u"<b>recusado</b> por 10.0.0.1"_s);
    EXPECT_EQ(v->findChild<QLabel*>(u"texto-do-aviso"_s)->textFormat(), Qt::PlainText);

    // A failure alone does not offer the permissions page; that button belongs to the blocked
    // door.
    EXPECT_FALSE(v->findChild<QPushButton*>(u"abrir-permissoes"_s)->isVisible());

    // A blocked door says so, offers no reopening, and its one button opens the page where
    // the door is set.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::negar));
    t->avisarMudanca();
    // The test has not cleared the failure text set above, so this also shows that the blocked
    // notice takes precedence over a failure.
    EXPECT_EQ(v->aviso(), u"Terminal deste computador está bloqueado. Libere em Ajustes → Permissões."_s);
    EXPECT_FALSE(v->findChild<QPushButton*>(u"abrir-de-novo"_s)->isVisible());
    auto* permissoes = v->findChild<QPushButton*>(u"abrir-permissoes"_s);
    ASSERT_TRUE(permissoes->isVisible());
    // Starts from a newly built list of screens, so that whatever is current after the click was
    // put there by the button.
    apoio::refazerTelasNoLayout();
    servicos_ui::telasNoLayout().definirHospeda(true);
    QTest::mouseClick(permissoes, Qt::LeftButton);
    // This is a reference into the service, not a copy. It is last used to build the page below,
    // before the service is rebuilt again.
    const std::optional<TelaNoLayout>& aberta = servicos_ui::telasNoLayout().atual();
    ASSERT_TRUE(aberta.has_value());
    EXPECT_EQ(aberta->id, u"permissoes"_s);
    EXPECT_EQ(aberta->destino, DestinoDoTrilho::ajustes);
    // The entry holds a function that builds the page, not the page itself. The widget is made
    // here without a parent, so the test owns it through the unique_ptr.
    std::unique_ptr<QWidget> pagina(aberta->construtor());
    // qobject_cast gives null for any other page class, which is why the pointer is asserted
    // before the selector for this same permission is looked up.
    auto* pagina_ = qobject_cast<PermissoesPage*>(pagina.get());
    ASSERT_NE(pagina_, nullptr);
    EXPECT_NE(pagina_->seletorDe(Capacidade::terminalLocal), nullptr);
    apoio::refazerTelasNoLayout();
    // Allowed again, the notice leaves the permissions button behind.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    t->avisarMudanca();
    EXPECT_FALSE(permissoes->isVisible());
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::negar));
    t->avisarMudanca();
    // Allowed for a moment, the view may have opened the shell meanwhile: it goes, and its
    // prompt with it.
    aguardar(t->fechar());
    // Removes what the shell and its closing may have left on the screen, so that the exact
    // comparison below sees just the line written next.
    QTest::mouseClick(v->botaoLimpar(), Qt::LeftButton);

    // The screen's text, as plain text, and "Limpar" empties it.
    t->emulador().escrever(u"<i>saida</i> &amp; mais\r\n"_s);
    // Reads the emulator into the screen at once instead of waiting for the view's own refresh.
    // The line break that ends the output adds no empty line to the text.
    v->relerTela();
    EXPECT_EQ(v->tela()->toPlainText(), u"<i>saida</i> &amp; mais"_s);
    QTest::mouseClick(v->botaoLimpar(), Qt::LeftButton);
    EXPECT_TRUE(v->tela()->toPlainText().isEmpty());
}

// The person allows the terminal while its view shows it blocked: the notice and the blocked
// line go, and the terminal the view asked for opens.
TEST_F(TelaDoTerminalTeste, AllowingTheTerminalOpensItWithoutTheBlockedNotice) {
    // The door is blocked before the view exists, so its first opening is refused and there is
    // something to recover from once it is allowed.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::negar));
    auto v = vista(u"liberar"_s);
    const std::shared_ptr<Terminal> t = v->terminal();
    EXPECT_FALSE(aguardar(t->abrir()));
    // The refusal is also written into the terminal's own output, apart from the notice above the
    // screen. Both have to disappear later, so the test first makes sure that both are there.
    ASSERT_TRUE(apoio::girarAte([&] { return t->emulador().texto().contains(u"Bloqueado: "_s); }, 5'000));
    v->relerTela();
    ASSERT_FALSE(v->aviso().isEmpty());
    // From here on the test neither calls abrir nor announces a change. The opening has to follow
    // from the permission change itself.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
    EXPECT_TRUE(apoio::girarAte([&] { return t->aberto(); }, 20'000)) << "the allowed terminal opens";
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            // Rereads on each attempt, since the blocked line may leave the emulator some turns
            // after the terminal reports itself open.
            v->relerTela();
            return !v->tela()->toPlainText().contains(u"Bloqueado: "_s);
        },
        5'000))
        << v->tela()->toPlainText().toStdString();
    EXPECT_TRUE(v->aviso().isEmpty()) << v->aviso().toStdString();
    // Another door changing while it is open changes nothing here.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalSsh, Permissao::negar));
    EXPECT_TRUE(t->aberto());
}

// The header's buttons keep together at the right end, with a project or without one, at
// any width the bar is given.
TEST_F(TelaDoTerminalTeste, TheHeaderButtonsKeepTogetherAtAnyWidth) {
    auto v = vista(QString());
    // Makes the two placement buttons visible, so all five buttons take part in the measurement.
    v->mostrarLugar(true);
    QWidget* barra = v->findChild<QWidget*>(u"barra-do-terminal"_s);
    ASSERT_TRUE(barra);
    for (const bool comProjeto : {false, true}) {
        if (comProjeto) {
            Projeto p;
            p.nome = u"app"_s;
            p.caminho = QDir::tempPath();
            servicos::projetos().definirAtual(p);
        } else {
            // Rebuilding the projects leaves none current. This half runs first; the other half
            // then sets a project of its own.
            objetosDaRaiz().refazerProjetosParaTeste();
        }
        for (const int largura : {360, 520, 760, 1100, 1600}) {
            v->resize(largura, 260);
            QCoreApplication::processEvents();
            // Forces the layout to place the buttons for the new width now. Without it the
            // positions measured below could still be those of the previous width.
            barra->layout()->activate();
            const QList<QWidget*> botoes = {v->botaoEmbaixo(), v->botaoAoLado(), v->botaoDestino(),
                                            v->botaoLimpar(), v->botaoEncerrar()};
            for (qsizetype i = 1; i < botoes.size(); ++i) {
                // Both edges are mapped into the bar's coordinates so they can be compared even if
                // the buttons have different parents. With one button at x 100 and 24 wide, its
                // right edge is 124, and the next may start no later than 134.
                const int antes = botoes[i - 1]->mapTo(barra, QPoint(botoes[i - 1]->width(), 0)).x();
                const int depois = botoes[i]->mapTo(barra, QPoint(0, 0)).x();
                EXPECT_LE(depois - antes, 10)
                    << largura << (comProjeto ? " with" : " without") << " a project, button " << i;
            }
            const int fim = v->botaoEncerrar()->mapTo(barra, QPoint(v->botaoEncerrar()->width(), 0)).x();
            // Being close together is not enough, because the group could sit in the middle. The
            // last button must also end within 12 pixels of the bar's right edge: in a bar 760
            // wide, at 748 or beyond.
            EXPECT_GE(fim, barra->width() - 12) << largura;
        }
    }
    // The loop ended with a project set. It is dropped here so that the pictures show the header
    // without one.
    objetosDaRaiz().refazerProjetosParaTeste();
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        auto w = vista(QString());
        w->mostrarLugar(true);
        w->resize(760, 200);
        QCoreApplication::processEvents();
        const QString nome = u"terminal-cabecalho-"_s + (escuro ? u"escuro"_s : u"claro"_s);
        guardarParaVer(apoio::salvarCaptura(w.get(), nome), nome);
    }
}

TEST_F(TelaDoTerminalTeste, ChoosingAServerOpensTheSshForm) {
    // Clicks the destination button and waits for the dropdown in the host window. A lambda that
    // returns a value cannot use ASSERT, so a timeout is reported with EXPECT and null is
    // returned; the callers assert on it before using the pointer.
    auto abrirEscolha = [&](TerminalView& v) -> largura::Dropdown* {
        QTest::mouseClick(v.botaoDestino(), Qt::LeftButton);
        EXPECT_TRUE(apoio::girarAte([&] { return largura::dropdownAberto(&janela) != nullptr; }, 10'000));
        return largura::dropdownAberto(&janela);
    };
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        auto v = vista(u"c1"_s);
        largura::Dropdown* d = abrirEscolha(*v);
        ASSERT_TRUE(d);
        // A condition that stays false makes the loop run for the whole 300 ms. This is a plain
        // pause that still handles events, so the dropdown can finish appearing before it is
        // captured.
        apoio::girarAte([] { return false; }, 300);
        const QString nome = u"escolher-destino-"_s + (escuro ? u"escuro"_s : u"claro"_s);
        guardarParaVer(apoio::salvarCaptura(d->findChild<QWidget*>(u"escolher-destino"_s), nome), nome);
        QTest::keyClick(d, Qt::Key_Escape);
        // Waits until the dropdown is really gone. Otherwise the next round could find the old one
        // in the same window and work on a widget that is closing.
        ASSERT_TRUE(apoio::girarAte([&] { return largura::dropdownAberto(&janela) == nullptr; }, 10'000));
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    auto v = vista(u"c1"_s);
    largura::Dropdown* d = abrirEscolha(*v);
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->findChild<QPushButton*>(u"destino-local"_s));
    QPushButton* ssh = d->findChild<QPushButton*>(u"destino-ssh"_s);
    ASSERT_TRUE(ssh);
    EXPECT_EQ(ssh->findChild<QLabel*>(u"subtitulo"_s)->text(), u"Nenhum servidor conectado"_s);
    QTest::mouseClick(ssh, Qt::LeftButton);
    // The panel and its form are tested together, on each turn, because an open side panel alone
    // does not prove that it holds the SSH form.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return largura::painelAberto(&janela) && largura::painelAberto(&janela)->findChild<terminal_view::FormularioSsh*>(); },
        10'000))
        << "the SSH form opens for the terminal";
    auto* f = largura::painelAberto(&janela)->findChild<terminal_view::FormularioSsh*>();
    QTest::mouseClick(f->botaoCancelar, Qt::LeftButton);
    EXPECT_TRUE(apoio::girarAte([&] { return largura::painelAberto(&janela) == nullptr; }, 10'000));
    // Opening the form and cancelling it must leave the terminal as it was, on the local side.
    EXPECT_FALSE(v->terminal()->emSsh());
}

// A server connected elsewhere (another terminal, as the connections page keeps one) is what
// the chat terminal's "Servidor por SSH" names and fills its form with, not "no server".
TEST_F(TelaDoTerminalTeste, TheServerConnectedElsewhereIsTheOneOffered) {
    // Declared first, so the server is destroyed after the views of this test.
    apoio::SshdLocal sshd;
    ASSERT_TRUE(sshd.iniciar());
    // Built anew here and once more at the end, so this server's key meets a new list and the
    // following cases do not start with the one used here.
    partes_da_raiz::refazerChavesConhecidas();
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalSsh, Permissao::permitir));
    const std::shared_ptr<Terminal> outro = servicos::terminais().de(u"conexoes-teste"_s);
    // The connection belongs to a terminal with another id than the view's. The test depends on
    // that split: the chooser has to learn of the server from a terminal it does not show.
    aguardar(outro->conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
    ASSERT_TRUE(outro->conectado()) << outro->falha.toStdString();
    // What a person sees in the chooser, light and dark.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        auto visto = vista(u"c1"_s);
        QTest::mouseClick(visto->botaoDestino(), Qt::LeftButton);
        ASSERT_TRUE(apoio::girarAte([&] { return largura::dropdownAberto(&janela) != nullptr; }, 10'000));
        apoio::girarAte([] { return false; }, 300);
        const QString nome = u"escolher-destino-conectado-"_s + (escuro ? u"escuro"_s : u"claro"_s);
        guardarParaVer(
            apoio::salvarCaptura(largura::dropdownAberto(&janela)->findChild<QWidget*>(u"escolher-destino"_s),
                                 nome),
            nome);
        QTest::keyClick(largura::dropdownAberto(&janela), Qt::Key_Escape);
        ASSERT_TRUE(apoio::girarAte([&] { return largura::dropdownAberto(&janela) == nullptr; }, 10'000));
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    auto v = vista(u"c1"_s);
    // The precondition of the search below: if this terminal were connected itself, finding a
    // server would prove nothing about the others.
    ASSERT_FALSE(v->terminal()->conectado());
    const std::optional<Servidor> achado =
        terminal_view::servidorConectadoEmOutro(v->terminal(), servicos::terminais().todos());
    ASSERT_TRUE(achado);
    EXPECT_EQ(achado->porta, sshd.porta());
    // The list holds just the connected terminal that is asking, so the result must be empty even
    // though a connection exists.
    EXPECT_FALSE(terminal_view::servidorConectadoEmOutro(outro, {outro})) << "never itself";

    QTest::mouseClick(v->botaoDestino(), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return largura::dropdownAberto(&janela) != nullptr; }, 10'000));
    QPushButton* ssh = largura::dropdownAberto(&janela)->findChild<QPushButton*>(u"destino-ssh"_s);
    ASSERT_TRUE(ssh);
    EXPECT_EQ(ssh->findChild<QLabel*>(u"subtitulo"_s)->text(),
              u"Conectado em "_s + sshd.usuario() + u"@127.0.0.1"_s);
    QTest::mouseClick(ssh, Qt::LeftButton);
    terminal_view::FormularioSsh* f = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            // Set on each turn, so f goes back to null if the panel is missing and does not keep a
            // pointer from an earlier turn. After the ASSERT it points to the form that was open
            // on the last check.
            f = largura::painelAberto(&janela)
                    ? largura::painelAberto(&janela)->findChild<terminal_view::FormularioSsh*>()
                    : nullptr;
            return f != nullptr;
        },
        10'000));
    // Reads the server back out of the form, so the comparison covers what would be used to
    // connect and not merely what the labels show.
    const Servidor noFormulario = f->montar();
    EXPECT_EQ(noFormulario.host, u"127.0.0.1"_s);
    EXPECT_EQ(noFormulario.usuario, sshd.usuario());
    EXPECT_EQ(noFormulario.porta, sshd.porta());
    QTest::mouseClick(f->botaoCancelar, Qt::LeftButton);
    EXPECT_TRUE(apoio::girarAte([&] { return largura::painelAberto(&janela) == nullptr; }, 10'000));
    // The extra terminal was created in the shared service by this test, so it is discarded here
    // together with its connection.
    aguardar(servicos::terminais().descartar(u"conexoes-teste"_s));
    partes_da_raiz::refazerChavesConhecidas();
}

// A question about writing on a server: it names the server as plain text, answers yes only
// by its allow button, and looks right in both themes.
template <class Dialogo>
void conferirPerguntaDoServidor(QWidget& janela, QCoro::Task<bool> (*perguntar)(QPointer<QWidget>, Servidor),
                                const QString& captura) {
    // The host carries markup and the port is not the usual 22, so the label must show both
    // unchanged: "ana@<b>srv</b>:2222".
    const Servidor s{u"<b>srv</b>"_s, u"ana"_s, 2222, {}};
    const struct {
        const char* caso;
        // The way a person ends the dialog. Enter is among the refusals: pressing it without
        // choosing must not grant anything, so the allow button cannot be what Return triggers.
        std::function<void(Dialogo*)> fechar;
        bool resposta;
    } casos[] = {
        {"allow", [](auto* d) { QTest::mouseClick(d->botaoPermitir(), Qt::LeftButton); }, true},
        {"refuse", [](auto* d) { QTest::mouseClick(d->botaoRecusar(), Qt::LeftButton); }, false},
        {"Escape", [](auto* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        {"Enter", [](auto* d) { QTest::keyClick(d, Qt::Key_Return); }, false},
    };
    for (const auto& c : casos) {
        // Empty means not answered yet, which a plain bool could not tell apart from a refusal.
        std::optional<bool> resposta;
        // The lambda has to stay a named variable. Its coroutine reads the captures through the
        // lambda object after it suspends, so both it and the answer must live until the question
        // is resolved below.
        auto rodar = [&]() -> QCoro::Task<> { resposta = co_await perguntar(&janela, s); };
        QCoro::Task<> emCurso = rodar();
        Dialogo* d = nullptr;
        ASSERT_TRUE(apoio::girarAte([&] {
            d = janela.findChild<Dialogo*>();
            return d && d->isVisible();
        },
                                    10'000));
        // The type of d depends on the template parameter, so the word "template" is needed for
        // the compiler to read findChild<QLabel*> as a template call.
        EXPECT_TRUE(d->template findChild<QLabel*>(u"conteudo"_s)->text().contains(u"ana@<b>srv</b>:2222"_s));
        EXPECT_EQ(d->template findChild<QLabel*>(u"conteudo"_s)->textFormat(), Qt::PlainText);
        c.fechar(d);
        ASSERT_TRUE(apoio::girarAte([&] { return resposta.has_value(); }, 10'000));
        EXPECT_EQ(*resposta, c.resposta) << c.caso;
        // Lets the closed dialog be deleted before the next round. findChild looks it up by type
        // in the same window and could otherwise return the previous one.
        apoio::girarAte([&] { return !janela.findChild<Dialogo*>(); }, 5'000);
    }
    EXPECT_FALSE(aguardar(perguntar(nullptr, s))) << "nobody to ask allows nothing";
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        Dialogo d(Servidor{u"servidor.exemplo.com"_s, u"ana"_s, 22, {}});
        // As shown: the wrapped texts' height at the dialog's width.
        d.resize(480, std::max(d.heightForWidth(480), d.sizeHint().height()));
        d.show();
        apoio::girarAte([] { return false; }, 100);
        // The list must be empty, and when it is not, its entries become the failure message.
        EXPECT_TRUE(apoio::cortados(&d).isEmpty()) << apoio::cortados(&d).join(u", "_s).toStdString();
        const QString nome = captura + (escuro ? u"-escuro"_s : u"-claro"_s);
        guardarParaVer(apoio::salvarCaptura(&d, nome), nome);
    }
}

TEST_F(TelaDoTerminalTeste, TheHomeFolderQuestionAnswersOnlyByItsButtons) {
    // The class and the function have to belong together. The helper looks for the dialog by its
    // class, so a pair that did not match would find nothing and fail after the 10 seconds of
    // waiting.
    conferirPerguntaDoServidor<terminal_view::ConfirmacaoDaCasaRemota>(janela, &terminal_view::permitirCasaRemota,
                                                                       u"casa-remota"_s);
}

TEST_F(TelaDoTerminalTeste, TheChatArchiveQuestionAnswersOnlyByItsButtons) {
    conferirPerguntaDoServidor<terminal_view::ConfirmacaoDoArquivoRemoto>(
        janela, &terminal_view::permitirArquivoRemoto, u"arquivo-remoto"_s);
}

// A click on a "path:line" of the output opens that file of the project at that line in the
// bench's file viewer; text without a reference does nothing; a file that is missing or
// outside the project is told in a notice and opens nothing.
TEST_F(TelaDoTerminalTeste, AClickedFileReferenceOpensTheFileAtItsLine) {
    QTemporaryDir pasta;
    QDir(pasta.path()).mkpath(u"src"_s);
    QFile arquivo(pasta.filePath(u"src/app.cpp"_s));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("int main() {}\n");
    arquivo.close();
    Projeto p;
    p.nome = u"app"_s;
    p.onde = u"local"_s;
    p.caminho = pasta.path();
    servicos::projetos().abrir(p);
    // Rebuilt after the project is opened, so the viewer tabs and the work area start without what
    // earlier cases opened. The tab counts below rely on this.
    apoio::refazerObjetosDaJanela();
    apoio::refazerAreaTrabalho();

    auto v = vista(QString());
    Terminal& t = *v->terminal();
    t.limpar();
    // The first reference is wrapped in colour codes, which must not become part of the path. It
    // also carries a column, 3, after the line. The last line holds two references, so the place
    // of the click decides which one is meant.
    t.emulador().escrever(u"\x1b[31msrc/app.cpp:12:3: erro: falta ;\x1b[0m\r\nnada para abrir aqui\r\n"
                          u"veja lib/falta.cpp:3 e ../fora.cpp:2\r\n"_s);
    v->relerTela();
    TelaDoTerminal* tela = v->tela();
    // Clicks inside a piece of the output. It finds the block with the text, moves two characters
    // into it and clicks the middle of the cursor there, so the click does not fall on the edge.
    // For "lib/falta.cpp:3", which starts at 5 in its line, that is position 7.
    auto clicar = [&](const QString& trecho) {
        const QTextBlock bloco = tela->document()->find(trecho).block();
        // A text that is not found gives a null cursor and so an invalid block. The ASSERT leaves
        // just this lambda, not the test, and its message shows the whole screen.
        ASSERT_TRUE(bloco.isValid()) << trecho.toStdString() << " | " << tela->toPlainText().toStdString();
        QTextCursor c(bloco);
        c.setPosition(bloco.position() + int(bloco.text().indexOf(trecho)) + 2);
        QTest::mouseClick(tela->viewport(), Qt::LeftButton, {}, tela->cursorRect(c).center());
    };
    auto abas = [] { return servicos_ui::visualizadoresDeArquivo().abas(QString()); };

    clicar(u"src/app.cpp:12"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return abas().size() == 1; }, 10'000));
    EXPECT_EQ(abas().first().caminhoLocal, QDir(pasta.path()).filePath(u"src/app.cpp"_s));
    EXPECT_EQ(abas().first().nome, u"app.cpp"_s);
    EXPECT_EQ(abas().first().linha, 12);
    EXPECT_TRUE(servicos_ui::areaTrabalho().painelAberto());
    EXPECT_EQ(servicos_ui::areaTrabalho().atual().qual, Painel::arquivo);

    // Nothing can be waited for here, since nothing should happen. The count of tabs at the end of
    // the test shows that this click opened none.
    clicar(u"nada para abrir"_s);
    const struct {
        const char* trecho;
        // Null means that a notice has to appear but its wording is not compared.
        const char* aviso;
    } casos[] = {{"lib/falta.cpp:3", "Arquivo não encontrado"}, {"../fora.cpp:2", nullptr}};
    for (const auto& c : casos) {
        // Hides the previous notices first; otherwise the wait below could be satisfied by the one
        // from the round before.
        AvisoNoTopo::esconderAvisos();
        clicar(QString::fromUtf8(c.trecho));
        ASSERT_TRUE(apoio::girarAte([] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }, 10'000)) << c.trecho;
        if (c.aviso) EXPECT_EQ(AvisoNoTopo::avisosVisiveis().last(), QString::fromUtf8(c.aviso));
    }
    // Gives a wrongly started opening time to show up before the tabs are counted.
    apoio::girarAte([] { return false; }, 100);
    EXPECT_EQ(abas().size(), 1) << "only the file found was opened";
    AvisoNoTopo::esconderAvisos();
    servicos::projetos().esquecerTudo();
}

// On an SSH project the file is read over the terminal's connection and travels as text;
// without a connection the notice says so.
TEST_F(TelaDoTerminalTeste, AClickedReferenceOfAnSshProjectIsReadOverItsConnection) {
    apoio::SshdLocal sshd;
    ASSERT_TRUE(sshd.iniciar());
    partes_da_raiz::refazerChavesConhecidas();
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalSsh, Permissao::permitir));
    // The server runs on this same machine, so the temporary folder can serve as the project's
    // remote path, while the file is still fetched through the connection.
    QTemporaryDir pasta;
    QFile arquivo(pasta.filePath(u"main.py"_s));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("print('<b>oi</b>')\n");
    arquivo.close();
    Projeto p;
    p.nome = u"remoto"_s;
    p.onde = u"ssh"_s;
    p.host = u"127.0.0.1"_s;
    p.usuario = sshd.usuario();
    p.porta = sshd.porta();
    p.caminho = pasta.path();
    servicos::projetos().abrir(p);
    // Stores the key's path for exactly this host, port and user. The conectar call further down
    // passes no key path of its own.
    ASSERT_TRUE(aguardar(servicos::store().writeSshKeyPath(p.host, p.porta, p.usuario, sshd.chaveAutorizada())));
    apoio::refazerObjetosDaJanela();
    AvisoNoTopo::esconderAvisos();

    auto v = vista(QString());
    v->terminal()->limpar();
    v->terminal()->emulador().escrever(u"Traceback: main.py:1\r\n"_s);
    v->relerTela();
    // The search starts at the top of the document, so with the reference on screen more than once
    // the first one is clicked.
    auto clicar = [&] {
        TelaDoTerminal* tela = v->tela();
        const QTextBlock bloco = tela->document()->find(u"main.py:1"_s).block();
        QTextCursor c(bloco);
        c.setPosition(bloco.position() + int(bloco.text().indexOf(u"main.py")) + 1);
        QTest::mouseClick(tela->viewport(), Qt::LeftButton, {}, tela->cursorRect(c).center());
    };
    clicar();
    ASSERT_TRUE(apoio::girarAte([] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }, 10'000));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis().last(), u"Sem conexão com o servidor."_s);
    // Without a connection there must be no tab either, not even an empty one beside the notice.
    EXPECT_TRUE(servicos_ui::visualizadoresDeArquivo().abas(QString()).isEmpty());

    aguardar(v->terminal()->conectar(Servidor{p.host, p.usuario, p.porta, QString()}));
    ASSERT_TRUE(v->terminal()->conectado());
    // Connecting may have put the remote shell's own output on the screen, so the reference is
    // written again. The leading line break keeps it from being joined to a prompt.
    v->terminal()->emulador().escrever(u"\r\nTraceback: main.py:1\r\n"_s);
    v->relerTela();
    clicar();
    ASSERT_TRUE(apoio::girarAte([] { return !servicos_ui::visualizadoresDeArquivo().abas(QString()).isEmpty(); }, 20'000));
    const ArquivoVisualizavel aberto = servicos_ui::visualizadoresDeArquivo().abas(QString()).first();
    EXPECT_TRUE(aberto.caminhoLocal.isEmpty()) << "no local path for a server's file";
    // The content arrives as written, tags and final line break included.
    EXPECT_EQ(aberto.conteudo, u"print('<b>oi</b>')\n"_s);
    EXPECT_EQ(aberto.linha, 1);
    // With no local path, the file is identified by its full path on the server.
    EXPECT_EQ(aberto.identidade(), QDir(pasta.path()).filePath(u"main.py"_s));

    // A long file comes cut after 409,600 bytes, with the note saying so.
    QFile grande(pasta.filePath(u"grande.py"_s));
    ASSERT_TRUE(grande.open(QIODevice::WriteOnly));
    // 500,000 bytes are 90,400 more than are read. Being one repeated letter, they make the cut
    // easy to measure.
    grande.write(QByteArray(500'000, 'a'));
    grande.close();
    AvisoNoTopo::esconderAvisos();
    v->terminal()->emulador().escrever(u"\r\nTraceback: grande.py:3\r\n"_s);
    v->relerTela();
    {
        TelaDoTerminal* tela = v->tela();
        const QTextBlock bloco = tela->document()->find(u"grande.py:3"_s).block();
        QTextCursor c(bloco);
        c.setPosition(bloco.position() + int(bloco.text().indexOf(u"grande.py")) + 1);
        QTest::mouseClick(tela->viewport(), Qt::LeftButton, {}, tela->cursorRect(c).center());
    }
    ASSERT_TRUE(apoio::girarAte([] { return servicos_ui::visualizadoresDeArquivo().abas(QString()).size() == 2; }, 20'000))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    const ArquivoVisualizavel cortado = servicos_ui::visualizadoresDeArquivo().abas(QString()).last();
    // Exactly 409,600 letters come before the note. The next check looks for a run of 409,601,
    // which would mean that one byte too many was kept; the note's own letters cannot extend the
    // run, because line breaks and a bracket stand between.
    EXPECT_TRUE(cortado.conteudo.startsWith(QString(409'600, u'a') + u"\n\n[... arquivo cortado"_s));
    EXPECT_FALSE(cortado.conteudo.contains(QString(409'601, u'a')));
    EXPECT_EQ(cortado.linha, 3);
    AvisoNoTopo::esconderAvisos();
    servicos::projetos().esquecerTudo();
    partes_da_raiz::refazerChavesConhecidas();
}

// The strip under the header: what the last 400 lines of output report, read once the output
// has flowed for 700 ms (a stream is read once per 700 ms, and once more after it stops).
TEST_F(TelaDoTerminalTeste, TheOutputStripTellsProblemsAndTestsReadAtMostEvery700Ms) {
    // Installed before the view is created, so the view's waits follow this clock and 700 ms pass
    // when the test says so.
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    auto v = vista(QString());
    Terminal& t = *v->terminal();
    t.limpar();
    // Lets a reading left pending by the setup and by the clearing happen first, so the count
    // taken next is a steady starting point.
    relogio.avancar(700);
    const int antes = v->analises();
    relogio.avancar(5'000);
    EXPECT_EQ(v->analises(), antes) << "output that never changes is not read again";

    t.emulador().escrever(u"src/a.c:3:1: warning: unused\r\n\x1b[31msrc/b.c:10:5: error: boom\x1b[0m\r\n"_s);
    // One millisecond short of the limit: nothing has been read, and the strip is still hidden.
    relogio.avancar(699);
    EXPECT_EQ(v->analises(), antes);
    EXPECT_TRUE(v->barraDaSaida()->isHidden());
    // More output within the 700 ms starts no second reading.
    t.emulador().escrever(u"make: *** [all] Error 1\r\n"_s);
    // Completes the 700 ms counted from the first output, not from the later line. The single
    // reading covers all three lines, but the "make" line is not counted as a problem, which
    // leaves the warning and the error.
    relogio.avancar(1);
    EXPECT_EQ(v->analises(), antes + 1);
    ASSERT_EQ(v->problemas().size(), 2);
    EXPECT_FALSE(v->barraDaSaida()->isHidden());
    EXPECT_EQ(v->barraDaSaida()->botaoProblemas()->text(), u"2 Problemas"_s);
    // With a warning and an error present, the more serious one sets the look of the button.
    EXPECT_EQ(v->barraDaSaida()->tomDosProblemas(), u"erro"_s);
    EXPECT_TRUE(v->barraDaSaida()->linhaDosTestes()->isHidden()) << "no test counts yet";

    // A stream: one reading per 700 ms, and one more after it stops.
    for (int i = 0; i < 10; ++i) {
        t.emulador().escrever(u"test result: ok. 5 passed, 1 failed; 2 ignored\r\n"_s);
        relogio.avancar(100);
    }
    EXPECT_EQ(v->analises(), antes + 2);
    relogio.avancar(700);
    EXPECT_EQ(v->analises(), antes + 3);
    relogio.avancar(5'000);
    EXPECT_EQ(v->analises(), antes + 3);
    // The same summary was printed ten times and the strip still says 5, 1 and 2: the counts are
    // taken from one summary, not added up to 50, 10 and 20.
    EXPECT_EQ(v->barraDaSaida()->linhaDosTestes()->text(), u"Testes: 5 passaram · 1 falharam · 2 ignorados"_s);
    EXPECT_FALSE(v->barraDaSaida()->linhaDosTestes()->isHidden());

    // Only warnings: the muted warning look; counts of nothing are not shown.
    t.limpar();
    t.emulador().escrever(u"lib/x.dart:2:3: warning: Unused import [unused_import]\r\n"
                          u"test result: 0 passed; 0 failed\r\n"_s);
    relogio.avancar(700);
    ASSERT_EQ(v->problemas().size(), 1);
    // The code is the word in brackets at the end of the warning.
    EXPECT_EQ(v->problemas().first().codigo, u"unused_import"_s);
    EXPECT_EQ(v->barraDaSaida()->tomDosProblemas(), u"aviso"_s);
    EXPECT_EQ(v->barraDaSaida()->botaoProblemas()->text(), u"1 Problemas"_s);
    // A summary of zero passed and zero failed counts as no summary at all, so the test line hides
    // as well.
    EXPECT_FALSE(v->resumo().has_value());
    EXPECT_TRUE(v->barraDaSaida()->linhaDosTestes()->isHidden());
    // A run without failures reads in green; with neither problems nor counts the strip goes.
    t.limpar();
    t.emulador().escrever(u"Tests: 7 passed\r\n"_s);
    relogio.avancar(700);
    EXPECT_EQ(v->barraDaSaida()->linhaDosTestes()->text(), u"Testes: 7 passaram"_s);
    // The two halves of the strip hide independently: here the counts show without the problems
    // button.
    EXPECT_TRUE(v->barraDaSaida()->botaoProblemas()->isHidden());
    t.limpar();
    t.emulador().escrever(u"nothing to report\r\n"_s);
    relogio.avancar(700);
    EXPECT_TRUE(v->barraDaSaida()->isHidden());
    // The view goes before the clock is uninstalled, so none of its waits is left on a clock that
    // is no longer in place.
    v.reset();
    relogio::RelogioManual::desinstalar();
}

TEST_F(TelaDoTerminalTeste, OnlyTheLast400LinesOfTheOutputAreRead) {
    auto v = vista(QString());
    Terminal& t = *v->terminal();
    // One total above the limit and one below. From 1,000 lines, f600 to f999 remain, which is
    // 400; from 300 lines, all of them remain, f0 to f299. The empty line after the last break
    // does not use up one of the 400.
    for (const int total : {1'000, 300}) {
        t.limpar();
        QString saida;
        for (int i = 0; i < total; ++i)
            saida += u"f"_s + QString::number(i) + u".c:1:1: error: e\r\n"_s;
        t.emulador().escrever(saida);
        // Reads the output directly, so this test needs neither the 700 ms wait nor the manual
        // clock.
        v->relerSaida();
        const QList<ProblemaCodigo>& achados = v->problemas();
        ASSERT_EQ(achados.size(), std::min(total, 400)) << total;
        EXPECT_EQ(achados.first().caminho, u"f"_s + QString::number(std::max(0, total - 400)) + u".c"_s);
        EXPECT_EQ(achados.last().caminho, u"f"_s + QString::number(total - 1) + u".c"_s);
    }
}

// The problems button lists them, each with its file and line; a row opens its file there.
TEST_F(TelaDoTerminalTeste, TheProblemsListOpensAProblemsFileAtItsLine) {
    QTemporaryDir pasta;
    QDir(pasta.path()).mkpath(u"src"_s);
    // The tag is part of the file's name. It has to survive as text in the list and as a path when
    // the file is opened.
    QFile arquivo(pasta.filePath(u"src/<i>a.c"_s));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("int x;\n");
    arquivo.close();
    Projeto p;
    p.nome = u"app"_s;
    p.onde = u"local"_s;
    p.caminho = pasta.path();
    servicos::projetos().abrir(p);
    apoio::refazerObjetosDaJanela();
    apoio::refazerAreaTrabalho();

    auto v = vista(QString());
    Terminal& t = *v->terminal();
    t.limpar();
    // Just the second file exists. The first is there to be listed, and it carries a code in
    // brackets, which the second does not.
    t.emulador().escrever(u"src/other.c:1:1: warning: first [w1]\r\nsrc/<i>a.c:10:5: error: <i>boom</i>\r\n"_s);
    v->relerSaida();
    // Opens the list through the strip's button and returns it from the side panel, or null if the
    // panel did not open or holds something else. The callers assert on the result.
    auto abrirLista = [&](TerminalView& vista) -> QWidget* {
        QTest::mouseClick(vista.barraDaSaida()->botaoProblemas(), Qt::LeftButton);
        EXPECT_TRUE(apoio::girarAte([&] { return largura::painelAberto(&janela) != nullptr; }, 10'000));
        return largura::painelAberto(&janela) ? largura::painelAberto(&janela)->findChild<QWidget*>(u"problemas-do-terminal"_s)
                                              : nullptr;
    };
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // A second view with the same id shows the same terminal, so the output written above is
        // already there and t can be used to change its state.
        auto outra = vista(QString());
        // Makes the picture show an open terminal, with no shell process needed. The flag is put
        // back before the list is opened.
        t.shellRodando = true;
        outra->relerSaida();
        outra->relerTela();
        outra->tela()->setFocus();
        apoio::girarAte([] { return false; }, 100);
        const QString nome = u"terminal-com-problemas-"_s + (escuro ? u"escuro"_s : u"claro"_s);
        guardarParaVer(apoio::salvarCaptura(outra.get(), nome), nome);
        t.shellRodando = false;
        QWidget* lista = abrirLista(*outra);
        ASSERT_TRUE(lista);
        apoio::girarAte([] { return false; }, 200);
        guardarParaVer(apoio::salvarCaptura(lista, nome + u"-lista"_s), nome + u"-lista"_s);
        QTest::keyClick(largura::painelAberto(&janela), Qt::Key_Escape);
        // The panel must be closed before the next round, whose wait would otherwise be met by the
        // old panel at once.
        ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(&janela) == nullptr; }, 10'000));
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    QWidget* lista = abrirLista(*v);
    ASSERT_TRUE(lista);
    const struct {
        const char* linha;
        // The title is the message and the subtitle the file name without its folder, then the
        // line. The column is left out, and the code follows a dot when there is one:
        // "src/other.c:1:1 ... [w1]" becomes "other.c:1 · w1".
        QString titulo, subtitulo;
    } linhas[] = {
        {"problema-0", u"first"_s, u"other.c:1 · w1"_s},
        // The output's words stay as written.
        {"problema-1", u"<i>boom</i>"_s, u"<i>a.c:10"_s},
    };
    for (const auto& l : linhas) {
        auto* linha = lista->findChild<QPushButton*>(QString::fromUtf8(l.linha));
        ASSERT_TRUE(linha) << l.linha;
        EXPECT_EQ(linha->findChild<QLabel*>(u"titulo"_s)->text(), l.titulo);
        EXPECT_EQ(linha->findChild<QLabel*>(u"titulo"_s)->textFormat(), Qt::PlainText);
        EXPECT_EQ(linha->findChild<QLabel*>(u"subtitulo"_s)->text(), l.subtitulo);
    }
    // Rows are numbered from 0, so a third one would be problema-2.
    EXPECT_FALSE(lista->findChild<QPushButton*>(u"problema-2"_s));
    QTest::mouseClick(lista->findChild<QPushButton*>(u"problema-1"_s), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([] { return servicos_ui::visualizadoresDeArquivo().abas(QString()).size() == 1; }, 10'000));
    const ArquivoVisualizavel aberto = servicos_ui::visualizadoresDeArquivo().abas(QString()).first();
    EXPECT_EQ(aberto.caminhoLocal, QDir(pasta.path()).filePath(u"src/<i>a.c"_s));
    EXPECT_EQ(aberto.linha, 10);
    EXPECT_EQ(largura::painelAberto(&janela), nullptr) << "the list closed";
    servicos::projetos().esquecerTudo();
}

// The placement buttons: the terminal sits in the dock or in the side panel, never in both.
TEST_F(TelaDoTerminalTeste, TheTerminalSitsInTheDockOrBesideNeverInBoth) {
    // The terminal's places belong to code mode.
    apoio::LeiturasDaArea leituras;
    leituras.codigo = true;
    // A work area of the test's own, passed to the views by reference. It is declared before them
    // and so destroyed after them.
    AreaTrabalho area(leituras);
    auto daConversa = vista(u"c1"_s, area);
    EXPECT_FALSE(daConversa->botaoEmbaixo()->isVisible()) << "a conversation's own page places nothing";
    daConversa->mostrarLugar(true);
    EXPECT_TRUE(daConversa->botaoEmbaixo()->isVisible());
    daConversa.reset();

    auto v = vista(QString(), area);
    ASSERT_TRUE(v->botaoEmbaixo()->isVisible());
    ASSERT_TRUE(v->botaoAoLado()->isVisible());
    EXPECT_EQ(v->botaoEmbaixo()->toolTip(), u"Terminal embaixo"_s);
    EXPECT_EQ(v->botaoAoLado()->toolTip(), u"Terminal ao lado"_s);
    const bool naDoca = area.docaAberta();
    // The table starts from a closed dock, and its first row would not mean what it says
    // otherwise.
    ASSERT_FALSE(naDoca);
    const struct {
        const char* caso;
        // The state before the click and the state expected after it. A button sets a place and
        // does not toggle it: "beside while beside" stays beside. The "both" rows are set up
        // through the area directly, and one click must reduce them to a single place.
        bool docaAntes, ladoAntes;
        bool clicarEmbaixo;
        bool doca, lado;
    } casos[] = {
        {"beside from nowhere", false, false, false, false, true},
        {"beside from the dock", true, false, false, false, true},
        {"beside while both", true, true, false, false, true},
        {"beside while beside", false, true, false, false, true},
        {"below from nowhere", false, false, true, true, false},
        {"below from beside", false, true, true, true, false},
        {"below while both", true, true, true, true, false},
        {"below while below", true, false, true, true, false},
    };
    for (const auto& c : casos) {
        // alternarDoca switches the dock, so it is called only when the state differs from the one
        // the row asks for.
        if (area.docaAberta() != c.docaAntes) area.alternarDoca();
        const bool lado = area.painelAberto() && area.atual().qual == Painel::terminal;
        // Used here as a switch in both directions. The first row leaves the terminal beside, so
        // the second, which starts without it there, needs this call to close the panel.
        if (lado != c.ladoAntes) area.abrirPainelEm(Painel::terminal);
        QTest::mouseClick(c.clicarEmbaixo ? v->botaoEmbaixo() : v->botaoAoLado(), Qt::LeftButton);
        EXPECT_EQ(area.docaAberta(), c.doca) << c.caso;
        EXPECT_EQ(area.painelAberto() && area.atual().qual == Painel::terminal, c.lado) << c.caso;
        // The buttons must also mirror the area after the click, so that one of the two is pressed
        // and it is the right one.
        EXPECT_EQ(v->botaoEmbaixo()->isChecked(), c.doca) << c.caso;
        EXPECT_EQ(v->botaoAoLado()->isChecked(), c.lado) << c.caso;
    }
    // Another side panel stays where it is when the terminal goes below.
    area.mostrarPainelEm(Painel::tarefas);
    QTest::mouseClick(v->botaoEmbaixo(), Qt::LeftButton);
    EXPECT_TRUE(area.painelAberto());
    EXPECT_EQ(area.atual().qual, Painel::tarefas);
}

// The screen sits in the steady-size wrapper: a resize reaches it only once the size stays.
TEST_F(TelaDoTerminalTeste, TheScreenTakesANewSizeOnceItStays) {
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    auto v = vista(QString());
    // Real time passes here, but not on the manual clock, so the first layout settles before the
    // size is taken as the starting point.
    apoio::girarAte([] { return false; }, 50);
    ASSERT_TRUE(v->estabilizador());
    EXPECT_EQ(v->estabilizador()->filho(), v->tela());
    const QSize antes = v->tela()->size();
    v->resize(700, 400);
    apoio::girarAte([] { return false; }, 50);
    // The wrapper has its new size by now, yet the screen keeps the old one because the manual
    // clock has not moved.
    EXPECT_EQ(v->tela()->size(), antes);
    relogio.avancar(150);
    EXPECT_EQ(v->tela()->size(), v->estabilizador()->size());
    // Guards the check before it: without a real change of size, being equal to the wrapper would
    // prove nothing.
    EXPECT_NE(v->tela()->size(), antes);
    v.reset();
    relogio::RelogioManual::desinstalar();
}

// The screen draws the program's colours (the theme's sixteen, the cube, exact ones) and the
// block cursor where the shell has it, while a shell is open and the program shows it.
TEST_F(TelaDoTerminalTeste, TheScreenShowsTheProgramsColoursAndItsCursor) {
    // The default colour gives no value, leaving the theme's own. Indexes 16 to 231 are a 6x6x6
    // cube: 196 is 16 + 36 x 5, full red and nothing else. From 232 on come greys of 8 + 10 per
    // step, so 244 is 128. An exact colour splits into its bytes: 0x102030 is 10, 20 and 30 in
    // hexadecimal.
    const struct {
        CorDoTerminal cor;
        bool escuro;
        std::optional<QColor> esperada;
    } cores[] = {
        {{CorDoTerminal::Tipo::padrao, 0, 0}, false, std::nullopt},
        {{CorDoTerminal::Tipo::indice, 1, 0}, true, QColor(0xcd, 0x31, 0x31)},
        {{CorDoTerminal::Tipo::indice, 7, 0}, false, QColor(0x5f, 0x5f, 0x5f)},
        {{CorDoTerminal::Tipo::indice, 16, 0}, false, QColor(0, 0, 0)},
        {{CorDoTerminal::Tipo::indice, 196, 0}, false, QColor(255, 0, 0)},
        {{CorDoTerminal::Tipo::indice, 244, 0}, true, QColor(128, 128, 128)},
        {{CorDoTerminal::Tipo::rgb, 0, 0x102030}, false, QColor(0x10, 0x20, 0x30)},
    };
    for (const auto& c : cores)
        EXPECT_EQ(TelaDoTerminal::corNaTela(c.cor, c.escuro), c.esperada) << c.cor.indice;

    auto v = vista(QString());
    Terminal& t = *v->terminal();
    t.limpar();
    // Code 31 is the theme's colour 1, while 38;5;196 picks index 196, here together with bold.
    // The tags around "red" are ordinary output and must stay visible.
    t.emulador().escrever(u"\x1b[31m<b>red</b>\x1b[0m then \x1b[1;38;5;196mbold\x1b[0m\r\n$ "_s);
    v->relerTela();
    TelaDoTerminal* tela = v->tela();
    // The blank after the prompt is not in the screen's text, although the cursor further down
    // still stands after it.
    EXPECT_EQ(tela->toPlainText(), u"<b>red</b> then bold\n$"_s);
    // QTextCursor::charFormat describes the character before the cursor, so the cursor goes one
    // past the position asked for. "red" starts at 3, and its format is read at 4.
    auto formatoEm = [&](int posicao) {
        QTextCursor c(tela->document());
        c.setPosition(posicao + 1);
        return c.charFormat();
    };
    const QString texto = tela->toPlainText();
    EXPECT_EQ(formatoEm(int(texto.indexOf(u"red"))).foreground().color(),
              *TelaDoTerminal::corNaTela({CorDoTerminal::Tipo::indice, 1, 0}, false));
    // Text in the default colour carries no foreground of its own, rather than a copy of the
    // theme's colour.
    EXPECT_FALSE(formatoEm(int(texto.indexOf(u"then"))).hasProperty(QTextFormat::ForegroundBrush));
    const QTextCharFormat negrito = formatoEm(int(texto.indexOf(u"bold")));
    EXPECT_EQ(negrito.fontWeight(), QFont::Bold);
    EXPECT_EQ(negrito.foreground().color(), QColor(255, 0, 0));
    EXPECT_FALSE(tela->cursorNaTela()) << "no cursor while no shell is open";
    t.shellRodando = true;
    v->relerTela();
    ASSERT_TRUE(tela->cursorNaTela());
    // Line and column, both from 0: the second line, after the two characters of the "$ " prompt.
    EXPECT_EQ(*tela->cursorNaTela(), (std::pair{1, 2}));
    t.emulador().escrever(u"\x1b[?25l"_s);
    v->relerTela();
    EXPECT_FALSE(tela->cursorNaTela()) << "the program hid it";
    // Undoes the hiding and the pretended shell, because the terminal stays in the shared service
    // after this view is gone.
    t.emulador().escrever(u"\x1b[?25h"_s);
    t.shellRodando = false;
}

TEST_F(TelaDoTerminalTeste, WhatAPersonSees) {
    // Starts with the door not blocked, so the first pictures show the failure notice and not the
    // blocked one.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        const QString tom = escuro ? u"escuro"_s : u"claro"_s;
        auto v = vista(u"c2"_s);
        Terminal& t = *v->terminal();
        t.limpar();
        // Has an error with file and line as well as test counts, so the strip shows both of its
        // halves in the pictures.
        t.emulador().escrever(u"$ make\r\ngcc -o app main.c\r\n\x1b[1mmain.c:12:5: \x1b[31merror:\x1b[0m expected ';'\r\n"
                              u"\x1b[32m5 passed\x1b[0m, \x1b[31m1 failed\x1b[0m\r\n\x1b[36m$\x1b[0m "_s);
        v->relerSaida();
        t.escreverNaTela(u"Conectando em ana@servidor.exemplo.com:22..."_s, 36);
        // A long sentence, so that the notice has to wrap in the narrow panel; the check for cut
        // texts below covers it.
        t.falha = u"O servidor não respondeu. Pode ser a rede, o firewall ou a porta."_s;
        t.avisarMudanca();
        // The dock under the chat, and the side panel.
        for (const QSize tamanho : {QSize(900, 260), QSize(420, 600)}) {
            v->resize(tamanho);
            // The screen takes the new size once it has held for 150 ms.
            v->relerTela();
            apoio::girarAte([] { return false; }, 300);
            EXPECT_TRUE(apoio::cortados(v.get()).isEmpty()) << apoio::cortados(v.get()).join(u", "_s).toStdString();
            const QString nome = u"terminal-"_s + QString::number(tamanho.width()) + u'-' + tom;
            guardarParaVer(apoio::salvarCaptura(v.get(), nome), nome);
        }
        // Clears the failure before the door is blocked, so the next pictures start without it.
        t.falha.clear();
        // A blocked door: the notice and the button that opens the permissions page.
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::negar));
        t.avisarMudanca();
        for (const int largura : {900, 420}) {
            v->resize(largura, 260);
            apoio::girarAte([] { return false; }, 200);
            EXPECT_TRUE(apoio::cortados(v.get()).isEmpty())
                << apoio::cortados(v.get()).join(u", "_s).toStdString();
            const QString nome = u"terminal-bloqueado-"_s + QString::number(largura) + u'-' + tom;
            guardarParaVer(apoio::salvarCaptura(v.get(), nome), nome);
        }
        // Puts the door back for the second theme, which runs through the same steps.
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    }
}

} // namespace

namespace {

// The view shows first; its terminal opens on the turn of the loop after the screen's first
// frame, and only when it is not open. A view never shown opens nothing.
TEST_F(TelaDoTerminalTeste, TheTerminalOpensOnTheTurnAfterTheFirstFrame) {
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
    // Built directly and not through vista(), which passes the terminal off as open during the
    // first frame and would hide the very order this test checks.
    auto escondida = std::make_unique<TerminalView>(u"ordem"_s, servicos::sessaoDaConta(), &janela);
    const std::shared_ptr<Terminal> t = escondida->terminal();
    ASSERT_FALSE(t->aberto());
    apoio::girarAte([] { return false; }, 200);
    EXPECT_FALSE(escondida->primeiroQuadro());
    EXPECT_FALSE(t->aberto()) << "a view never shown opens nothing";
    EXPECT_EQ(t->pty(), nullptr);
    // The same id is used again below, so the second view gets the same terminal, still closed.
    escondida.reset();

    auto v = std::make_unique<TerminalView>(u"ordem"_s, servicos::sessaoDaConta(), &janela);
    v->setGeometry(0, 0, 900, 260);
    // What the terminal was when the screen drew its first frame.
    struct NoPrimeiroQuadro : QObject {
        std::shared_ptr<Terminal> terminal;
        std::optional<bool> aberto;
        std::optional<bool> comPty;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint && !aberto) {
                aberto = terminal->aberto();
                comPty = terminal->pty() != nullptr;
            }
            return false;
        }
    } olhar;
    olhar.terminal = t;
    // A scrolling widget paints its content on the viewport, so that is where the paint events
    // arrive. The filter goes on before show(), or the first frame could be missed.
    v->tela()->viewport()->installEventFilter(&olhar);
    v->show();
    EXPECT_FALSE(t->aberto()) << "showing does not open it by itself";
    ASSERT_TRUE(apoio::girarAte([&] { return olhar.aberto.has_value(); }, 10'000));
    EXPECT_FALSE(*olhar.aberto) << "the first frame comes before the shell";
    EXPECT_FALSE(*olhar.comPty);
    EXPECT_TRUE(v->primeiroQuadro());
    ASSERT_TRUE(apoio::girarAte([&] { return t->aberto(); }, 20'000)) << "then the terminal opens";
    // Its opening, with the permission history it writes, is over.
    EXPECT_TRUE(aguardar(t->abrir()));
    EXPECT_TRUE(v->aviso().isEmpty());
    EXPECT_TRUE(v->botaoEncerrar()->isEnabled());

    // The view goes first and the terminal is closed through the pointer held here. The closing
    // line must reach the output even with no view to show it.
    v.reset();
    aguardar(t->fechar());
    EXPECT_TRUE(apoio::girarAte([&] { return t->emulador().texto().contains(u"[sessão encerrada]"_s); }, 10'000));
}

} // namespace
