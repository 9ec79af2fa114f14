#include "ui/chat/bancada.h"

#include "core/app_state/servicos.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/terminal/terminal.h"
#include "main/objetos_da_janela.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/terminal_view/terminal_view.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "ui/arquivos/visualizador_arquivo.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/contexto_conversa.h"
#include "ui/base/tema.h"
#include "ui/projeto/editor_de_arquivo.h"
#include "ui/projeto/projeto_painel.h"
#include "ui/tarefas/tarefas_painel.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// A view that takes every key for itself, as a terminal does.
class Engolidor : public QWidget {
public:
    // Strong focus lets a plain QWidget take the keyboard focus that SetUp gives it.
    Engolidor() { setFocusPolicy(Qt::StrongFocus); }
    // Key presses that got as far as the view. A shortcut handled before the view leaves this
    // unchanged, and nothing resets it within a test.
    int teclas = 0;

protected:
    // QTest sends a press for each modifier before the key itself, so Ctrl+Shift+J arrives as
    // three presses and must count as one.
    void keyPressEvent(QKeyEvent* e) override {
        // The modifiers pressed on their own are not counted.
        if (!QList<int>{Qt::Key_Control, Qt::Key_Alt, Qt::Key_Shift, Qt::Key_Meta}.contains(e->key()))
            ++teclas;
        // An accepted key event does not travel on to the parent widget, so the bench cannot rely
        // on receiving what the view left over.
        e->accept();
    }
};

// Holds a bench in a 1100 by 700 window, with one Engolidor as its chat. Tests change the
// conversation through abrir() and send keys through teclar().
class BancadaDoChat : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::refazerObjetosDaJanela();
        chat = new Engolidor;
        bancada = new Bancada(chat);
        auto* v = new QVBoxLayout(&janela);
        // Without margins the bench is exactly as wide as the window, which lets the tests choose
        // its width by resizing the window.
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(bancada);
        janela.resize(1100, 700);
        janela.show();
        chat->setFocus();
        girar();
    }
    void TearDown() override {
        // The window is a fixture member and outlives TearDown, so its child bench is deleted by
        // hand while the services and workspace it was built on still stand. Deletion also takes
        // it out of the window's children, so it is not deleted twice.
        delete bancada.data();
        apoio::refazerAreaTrabalho();
        TurnoDoDono::TearDown();
    }
    // Saves a conversation and makes it the open one, with no messages. Calling it again with the
    // same id and another value of codigo is how the tests make one conversation enter or leave
    // code mode.
    void abrir(const QString& id, bool codigo, const QString& projeto = {}) {
        Conversation c = nova(id);
        c.codigo = codigo;
        c.projeto = projeto;
        // The save is awaited before the conversation becomes current, so what reacts to the
        // change finds the row already stored.
        aguardar(servicos::db().upsertConversation(c));
        estado().conversaAberta().mudarAtual(c);
        estado().conversaAberta().mudarMensagens(QList<Message>{});
        avisarMudancaDosServicos();
        girar();
    }
    // The key goes straight to the chat view and not to whichever widget has the focus, so a
    // shortcut has to work with the view as the receiver.
    void teclar(Qt::Key tecla, Qt::KeyboardModifiers mod = Qt::ControlModifier) {
        QTest::keyClick(chat, tecla, mod);
        girar();
    }
    // A missing label and a blank one both give an empty string, so comparing with a non-empty
    // text checks that the label exists as well.
    QString textoDoPainel(const char* nome) const {
        auto* l = bancada->painel()->findChild<QLabel*>(QString::fromLatin1(nome));
        return l ? l->text() : QString();
    }

    QWidget janela;
    // Clears itself when the bench is destroyed, so TearDown's delete is harmless if the bench was
    // never made.
    QPointer<Bancada> bancada;
    Engolidor* chat = nullptr;
};

} // namespace

// Ctrl+J and Ctrl+backquote toggle the dock, and Ctrl+Alt+T is tried in the plain conversation,
// where none of the three may open anything.
TEST_F(BancadaDoChat, TheDockShortcutsWorkInCodeModeOnlyEvenFromAViewThatTakesEveryKey) {
    abrir(u"plain"_s, false);
    for (Qt::Key k : {Qt::Key_J, Qt::Key_QuoteLeft})
        teclar(k);
    teclar(Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(bancada->doca()->isVisible());
    EXPECT_FALSE(bancada->painel()->isVisible());

    abrir(u"code"_s, true);
    chat->setFocus();
    teclar(Qt::Key_J);
    EXPECT_TRUE(bancada->doca()->isVisible());
    EXPECT_EQ(bancada->doca()->height(), 260);
    // The counter still includes the plain conversation, so zero also says that the three presses
    // that opened nothing there were kept from the view.
    EXPECT_EQ(chat->teclas, 0);
    teclar(Qt::Key_J);
    EXPECT_FALSE(bancada->doca()->isVisible());
    teclar(Qt::Key_QuoteLeft);
    EXPECT_TRUE(bancada->doca()->isVisible());
    // Shift, or Alt where the entry has none, leaves the key to the view.
    teclar(Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    teclar(Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(bancada->doca()->isVisible());
    // One for Ctrl+Shift+J and one for Ctrl+Alt+J; the earlier shortcuts added nothing.
    EXPECT_EQ(chat->teclas, 2);
    // An auto-repeated key acts again.
    QKeyEvent repetida(QEvent::KeyPress, Qt::Key_J, Qt::ControlModifier, QString(), true);
    // The event is made by hand because its last argument marks it as auto-repeat, which keyClick
    // does not offer. The dock is open at this point, so acting again means closing it.
    QApplication::sendEvent(chat, &repetida);
    girar();
    EXPECT_FALSE(bancada->doca()->isVisible());
}

// Runs in a plain conversation: the tasks and viewer panels, unlike the dock, do not need code
// mode.
TEST_F(BancadaDoChat, PanelShortcutsToggleAndTheHeaderCloses) {
    abrir(u"c"_s, false);
    teclar(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(bancada->painel()->isVisible());
    EXPECT_EQ(bancada->painel()->width(), 380);
    // The key joins the panel's kind and the conversation's id, here "tarefas-" and "c", so
    // another conversation gets another key.
    EXPECT_EQ(bancada->chaveDoPainel(), u"tarefas-c"_s);
    EXPECT_EQ(textoDoPainel("rotulo-do-painel"), u"Tarefas"_s);
    // The tasks panel is the conversation's own.
    EXPECT_TRUE(bancada->painel()->findChild<TarefasPainel*>());
    teclar(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(bancada->painel()->isVisible());

    // The viewer's shortcut; without an active file it says how to get one.
    teclar(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(bancada->painel()->isVisible());
    EXPECT_EQ(textoDoPainel("sem-arquivo"), u"Abra um arquivo da conversa ou do projeto para visualizar."_s);
    auto* fechar = bancada->painel()->findChild<QToolButton*>(u"fechar-painel"_s);
    ASSERT_TRUE(fechar);
    EXPECT_EQ(fechar->toolTip(), u"Fechar painel"_s);
    QTest::mouseClick(fechar, Qt::LeftButton);
    girar();
    EXPECT_FALSE(bancada->painel()->isVisible());

    // Opens the viewer through the workspace service this time, with no key involved; the bench
    // has to follow the service's state.
    servicos_ui::areaTrabalho().abrirPainelEm(Painel::arquivo);
    girar();
    ArquivoVisualizavel a;
    // The test counts on this path not existing, since the error state is what it waits for below.
    a.caminhoLocal = u"/tmp/a.txt"_s;
    a.nome = u"a.txt"_s;
    // The file is set for conversation "c", the one that is open, and the panel's key changes to
    // the file's identity.
    servicos_ui::visualizadoresDeArquivo().definir(a, u"c"_s);
    girar();
    EXPECT_EQ(bancada->chaveDoPainel(), u"arquivo-"_s + a.identidade());
    // The viewer panel draws the file (here, that it is gone).
    auto* vista = bancada->painel()->findChild<VisualizadorArquivo*>();
    ASSERT_TRUE(vista);
    // The viewer reaches its final state some time after it appears, so the test waits for it
    // instead of checking at once.
    ASSERT_TRUE(apoio::girarAte([&] { return vista->estado() == VisualizadorArquivo::Estado::erro; }));
    EXPECT_EQ(vista->erro(), u"Arquivo não encontrado"_s);
}

// The library and the browser have no screen on this desktop: their shortcuts pass the key
// on, and a layout saved with one of them open leaves the chat whole.
TEST_F(BancadaDoChat, KindsWithoutAScreenAreNeverShown) {
    abrir(u"c"_s, true);
    for (const Qt::Key k : {Qt::Key_N, Qt::Key_L, Qt::Key_Y}) {
        SCOPED_TRACE(int(k));
        teclar(k, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_FALSE(bancada->painel()->isVisible());
        // Not even a notice that the panel is unavailable may be built.
        EXPECT_FALSE(bancada->painel()->findChild<QLabel*>(u"painel-indisponivel"_s));
    }
    // One press for each of the three shortcuts: with no screen to open, the key belongs to the
    // view.
    EXPECT_EQ(chat->teclas, 3);
    for (const Painel p : {Painel::biblioteca, Painel::navegador}) {
        SCOPED_TRACE(AreaTrabalho::texto(p).toStdString());
        // Puts the kind into the layout as a restored one would have it. The service then reports
        // an open panel while the bench shows none, and the two answers are meant to differ.
        servicos_ui::areaTrabalho().mostrarPainelEm(p);
        girar();
        EXPECT_TRUE(servicos_ui::areaTrabalho().painelAberto()) << "the saved layout keeps its kind";
        EXPECT_FALSE(bancada->painel()->isVisible());
        // A visible handle would leave a strip at the edge with nothing to resize.
        EXPECT_FALSE(bancada->puxadorDoPainel()->isVisible());
    }
    // A built panel opens over it as usual.
    servicos_ui::areaTrabalho().abrirPainelEm(Painel::tarefas);
    girar();
    EXPECT_TRUE(bancada->painel()->isVisible());
}

// The chat keeps its width beside a side panel: wide, the panel sits beside it at the width
// asked; narrower, the panel gives way down to its own minimum; narrower still, it lies over
// the chat's right side and the chat stays whole underneath. Back wide, it is beside it again.
TEST_F(BancadaDoChat, TheChatKeepsItsWidthAndThePanelGivesWayOrLiesOver) {
    abrir(u"c"_s, true);
    servicos_ui::areaTrabalho().abrirPainelEm(Painel::tarefas);
    girar();
    // A window width, whether the panel should lie over the chat there, and the panel width
    // expected.
    struct Caso {
        int largura;
        bool sobreposto;
        int painel;
    };
    constexpr int puxador = 6;
    constexpr int chatMinimo = Bancada::kLarguraMinimaDoChat;
    // With M as the chat's minimum, a window of M+6+300 leaves the panel 300, and M+6+280 leaves
    // just its minimum. M+6+200 would leave 200, below 280, so the panel goes over the chat and
    // takes its asked 380 again. The final 1100 follows two overlaid cases and checks the way
    // back.
    for (const Caso& c : {Caso{1400, false, 380}, Caso{chatMinimo + puxador + 300, false, 300},
                          Caso{chatMinimo + puxador + Bancada::kLarguraMinimaDoPainel, false, 280},
                          Caso{chatMinimo + puxador + 200, true, 380}, Caso{500, true, 380},
                          Caso{320, true, 280}, Caso{1100, false, 380}}) {
        SCOPED_TRACE(c.largura);
        janela.resize(c.largura, 700);
        girar();
        ASSERT_TRUE(bancada->painel()->isVisible());
        EXPECT_EQ(bancada->painelSobreposto(), c.sobreposto);
        EXPECT_EQ(bancada->painel()->width(), c.painel);
        // The handle belongs to the side-by-side layout only; a panel lying over the chat has
        // none.
        EXPECT_EQ(bancada->puxadorDoPainel()->isVisible(), !c.sobreposto);
        const QRect painel = bancada->painel()->geometry();
        // QRect::right() is the last column inside the rectangle, left + width - 1, hence the - 1
        // on the bench's width.
        EXPECT_EQ(painel.right(), bancada->width() - 1) << "the panel ends at the right edge";
        if (c.sobreposto) {
            EXPECT_EQ(chat->width(), bancada->width()) << "the chat stays whole under the panel";
            EXPECT_EQ(painel.height(), bancada->height());
        } else {
            EXPECT_GE(chat->width(), Bancada::kLarguraMinimaDoChat);
            EXPECT_LE(chat->geometry().right(), painel.left()) << "side by side, nothing covered";
        }
    }
    // Closing the panel lying over the chat leaves nothing over it; opening it again there lies over.
    janela.resize(chatMinimo + puxador + 200, 700);
    girar();
    // Asking for the kind that is already open closes it, so this call hides the panel and the
    // same call below brings it back.
    servicos_ui::areaTrabalho().abrirPainelEm(Painel::tarefas);
    girar();
    EXPECT_FALSE(bancada->painel()->isVisible());
    EXPECT_FALSE(bancada->painelSobreposto());
    servicos_ui::areaTrabalho().abrirPainelEm(Painel::tarefas);
    girar();
    EXPECT_TRUE(bancada->painelSobreposto());
}

// The panel still opens, with a hint in place of content, while Ctrl+J does nothing because there
// is no conversation in code mode.
TEST_F(BancadaDoChat, WithoutAConversationThePanelAsksForOne) {
    estado().conversaAberta().fechar();
    avisarMudancaDosServicos();
    girar();
    teclar(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(bancada->painel()->isVisible());
    EXPECT_EQ(textoDoPainel("sem-conversa"), u"Abra uma conversa primeiro."_s);
    teclar(Qt::Key_J);
    EXPECT_FALSE(bancada->doca()->isVisible());
}

// Follows a layout through three changes: to another conversation, back to the first one outside
// code mode, and into code mode again.
TEST_F(BancadaDoChat, EachConversationKeepsItsLayoutAndLeavingCodeModeHidesCodePanels) {
    abrir(u"a"_s, true);
    servicos_ui::areaTrabalho().abrirPainelEm(Painel::terminal);
    // The terminal is now open in the side panel and in the dock at once.
    servicos_ui::areaTrabalho().alternarDoca();
    girar();
    EXPECT_EQ(bancada->chaveDoPainel(), u"term-a"_s);
    EXPECT_TRUE(bancada->doca()->isVisible());
    // Both show the conversation's own terminal, and being a conversation's, neither offers
    // the placement buttons of the loose terminal.
    for (QWidget* onde : {bancada->painel(), bancada->doca()}) {
        auto* vista = onde->findChild<terminal_view::TerminalView*>();
        ASSERT_TRUE(vista);
        // Two separate views hold the same terminal object, the one registered under the
        // conversation's id.
        EXPECT_EQ(vista->terminal(), servicos::terminais().porId(u"a"_s));
        // The buttons exist in the view and are only hidden, so the check is on visibility and not
        // on a missing child.
        EXPECT_FALSE(vista->botaoEmbaixo()->isVisible());
        EXPECT_FALSE(vista->botaoAoLado()->isVisible());
        EXPECT_FALSE(vista->findChild<QWidget*>(u"lugar-do-terminal"_s)->isVisible());
    }

    // Conversation "b" has opened nothing, so the layout left by "a" must not show through.
    abrir(u"b"_s, false);
    EXPECT_FALSE(bancada->painel()->isVisible());
    EXPECT_FALSE(bancada->doca()->isVisible());

    // The same conversation leaving code mode hides its code panels; coming back shows them.
    abrir(u"a"_s, false);
    EXPECT_FALSE(bancada->painel()->isVisible());
    EXPECT_FALSE(bancada->doca()->isVisible());
    abrir(u"a"_s, true);
    // Nothing reopened the panels in between, so their layout was hidden outside code mode and not
    // cleared.
    EXPECT_TRUE(bancada->painel()->isVisible());
    EXPECT_TRUE(bancada->doca()->isVisible());
    EXPECT_EQ(bancada->chaveDoPainel(), u"term-a"_s);
}

// The panel starts at 380 and the dock at 260. Dragging left widens the panel and dragging up
// raises the dock, so negative deltas make them grow.
TEST_F(BancadaDoChat, DraggingTheHandlesResizesWithinTheBounds) {
    abrir(u"a"_s, true);
    servicos_ui::areaTrabalho().abrirPainelEm(Painel::tarefas);
    servicos_ui::areaTrabalho().alternarDoca();
    girar();
    Puxador* lado = bancada->puxadorDoPainel();
    ASSERT_TRUE(lado->isVisible());
    EXPECT_EQ(lado->width(), 6);
    EXPECT_EQ(lado->cursor().shape(), Qt::SizeHorCursor);
    // Presses at the handle's centre, moves by delta and releases there. The move is built by hand
    // to carry the held left button and the matching global position.
    auto arrastar = [](Puxador* p, QPoint delta) {
        const QPoint inicio = p->rect().center();
        QTest::mousePress(p, Qt::LeftButton, {}, inicio);
        QMouseEvent mover(QEvent::MouseMove, QPointF(inicio + delta), p->mapToGlobal(QPointF(inicio + delta)),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(p, &mover);
        QTest::mouseRelease(p, Qt::LeftButton, {}, inicio + delta);
    };
    arrastar(lado, {-100, 0});
    girar();
    EXPECT_EQ(servicos_ui::areaTrabalho().larguraDoPainel(), 480);
    EXPECT_EQ(bancada->painel()->width(), 480);
    arrastar(lado, {-400, 0});
    girar();
    // 480 + 400 would be 880, so the width stops at its limit of 720. Only the stored value is
    // compared: in a window of 1100 it would leave the chat 1100 - 6 - 720 = 374, and the drawn
    // width also depends on the chat's minimum.
    EXPECT_EQ(servicos_ui::areaTrabalho().larguraDoPainel(), 720);

    Puxador* baixo = bancada->puxadorDaDoca();
    EXPECT_EQ(baixo->height(), 6);
    EXPECT_EQ(baixo->cursor().shape(), Qt::SizeVerCursor);
    arrastar(baixo, {0, -100});
    girar();
    EXPECT_EQ(servicos_ui::areaTrabalho().alturaDaDoca(), 360);
    EXPECT_EQ(bancada->doca()->height(), 360);
    arrastar(baixo, {0, -600});
    girar();
    // 360 + 600 would be 960, held at 700. That is the height of the whole window, so again only
    // the stored value is compared.
    EXPECT_EQ(servicos_ui::areaTrabalho().alturaDaDoca(), 700);
}

// The dock's handle is something a person sees: a grip in the middle of its strip, in both
// themes, with a hint of what dragging it does; the height it gives is what the layout keeps.
TEST_F(BancadaDoChat, TheDocksHandleShowsAGrip) {
    abrir(u"a"_s, true);
    servicos_ui::areaTrabalho().alternarDoca();
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        girar();
        Puxador* baixo = bancada->puxadorDaDoca();
        ASSERT_TRUE(baixo->isVisible());
        // The whole window is captured, so both sample points are mapped from the handle to window
        // coordinates. They are used directly as image pixels, which holds at a device pixel ratio
        // of 1.
        const QImage imagem = janela.grab().toImage();
        const QPoint meio = baixo->mapTo(&janela, baixo->rect().center());
        // A point near the left end of the same strip stands for the bare background; the middle
        // differs from it only if a grip is painted there.
        const QPoint canto = baixo->mapTo(&janela, QPoint(4, baixo->height() / 2));
        EXPECT_NE(imagem.pixel(meio), imagem.pixel(canto))
            << (escuro ? "dark" : "light") << ": no grip drawn";
        EXPECT_FALSE(baixo->toolTip().isEmpty());
        apoio::salvarCaptura(&janela, escuro ? u"bancada-puxador-escuro"_s : u"bancada-puxador-claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(BancadaDoChat, AsAPersonSeesIt) {
    abrir(u"a"_s, true);
    servicos_ui::areaTrabalho().abrirPainelEm(Painel::tarefas);
    servicos_ui::areaTrabalho().alternarDoca();
    for (bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        girar();
        apoio::salvarCaptura(&janela, escuro ? u"bancada-escuro"_s : u"bancada-claro"_s);
        // An entry in this list fails the test, and the entries are joined into the failure
        // message to show which ones were found.
        const QStringList cortados = apoio::cortados(&janela);
        EXPECT_TRUE(cortados.isEmpty()) << cortados.join(u" | "_s).toStdString();
    }
    // The conversation's terminal at the side too: its header shows no placement buttons.
    servicos_ui::areaTrabalho().abrirPainelEm(Painel::terminal);
    for (bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        girar();
        apoio::salvarCaptura(&janela, escuro ? u"bancada-terminal-escuro"_s : u"bancada-terminal-claro"_s);
        const QStringList cortados = apoio::cortados(&janela);
        EXPECT_TRUE(cortados.isEmpty()) << cortados.join(u" | "_s).toStdString();
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

// The project panel is reached from the bench: a click on a file opens it in the panel's own
// editor, and viewing it shows its text in the bench's viewer panel.
TEST_F(BancadaDoChat, AProjectFileOpensInThePanelsEditorAndItsViewerFromTheBench) {
    QTemporaryDir pasta;
    // A temporary folder can be reached through a symbolic link, so the resolved path is used for
    // the project and for the file alike.
    const QString raiz = QDir(pasta.path()).canonicalPath();
    QFile arquivo(raiz + u"/main.py"_s);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("def oi():\n    return 'bancada'\n");
    // Closing flushes the text to disk before the project panel reads the folder.
    arquivo.close();
    Projeto p;
    p.nome = u"bancada-projeto"_s;
    p.caminho = raiz;
    p.onde = u"local"_s;
    servicos::projetos().abrir(p);
    // Files are allowed before the panel is opened, and the call is awaited so that the permission
    // is in force by then.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    // The conversation refers to the project by its name, not by its path.
    abrir(u"c"_s, true, p.nome);
    servicos_ui::areaTrabalho().abrirPainelEm(Painel::projeto);
    girar();
    // The bench may replace the panel while events run, so the pointer is one that clears itself
    // and is tested again before later use.
    QPointer<ProjetoPainel> painel = bancada->painel()->findChild<ProjetoPainel*>();
    ASSERT_TRUE(painel);
    // The listing arrives later; main.py is the only entry, so one row means it is complete.
    ASSERT_TRUE(apoio::girarAte([&] { return painel->quantidadeDeLinhas() == 1; }));
    const QModelIndex linha = painel->lista()->model()->index(0, 0);
    // An item view receives its mouse events on the viewport, and visualRect() is given in
    // viewport coordinates.
    QTest::mouseClick(painel->lista()->viewport(), Qt::LeftButton, {},
                      painel->lista()->visualRect(linha).center());
    ASSERT_TRUE(apoio::girarAte([&] { return painel->editor()->aberto(); }));
    EXPECT_TRUE(painel->editor()->isVisible());
    EXPECT_EQ(painel->editor()->codigo()->toPlainText(), u"def oi():\n    return 'bancada'\n"_s);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        girar();
        apoio::salvarCaptura(&janela, escuro ? u"bancada_editor_escuro"_s : u"bancada_editor_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    girar();

    ASSERT_TRUE(painel);
    // Viewing a file from the project panel switches the bench's side panel from the project to
    // the viewer, so the viewer is looked up afresh below.
    aguardar(painel->abrirArquivo(raiz + u"/main.py"_s));
    girar();
    EXPECT_EQ(servicos_ui::areaTrabalho().atual().qual, Painel::arquivo);
    auto* vista = bancada->painel()->findChild<VisualizadorArquivo*>();
    ASSERT_TRUE(vista);
    ASSERT_TRUE(apoio::girarAte([&] { return vista->estado() == VisualizadorArquivo::Estado::pronto; }));
    EXPECT_TRUE(vista->codigo()->toPlainText().contains(u"bancada"_s));
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        girar();
        apoio::salvarCaptura(&janela,
                             escuro ? u"bancada_visualizador_escuro"_s : u"bancada_visualizador_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    servicos::projetos().fechar();
}

// The panel shows the project its conversation names, whatever project the registry has
// current; a conversation that names none, or a name the registry no longer lists, is offered
// the choice of a folder. Changing the conversation's project changes the tree.
TEST_F(BancadaDoChat, TheProjectPanelShowsTheProjectItsConversationNames) {
    QTemporaryDir pastaA;
    QTemporaryDir pastaB;
    // Makes a project whose folder holds a single file, so that file's name tells which tree is on
    // screen. The file is closed, and so flushed, when f goes out of scope.
    auto projetoEm = [](const QTemporaryDir& pasta, const QString& nome, const QByteArray& arquivo) {
        const QString raiz = QDir(pasta.path()).canonicalPath();
        QFile f(raiz + u'/' + QString::fromLatin1(arquivo));
        // ASSERT_TRUE would not compile here, because it returns without a value and this lambda
        // returns a Projeto.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x\n");
        Projeto p;
        p.nome = nome;
        p.caminho = raiz;
        p.onde = u"local"_s;
        return p;
    };
    const Projeto a = projetoEm(pastaA, u"projeto-da-conversa"_s, "so_em_a.py");
    const Projeto b = projetoEm(pastaB, u"projeto-atual"_s, "so_em_b.py");
    servicos::projetos().registrar(a);
    // The registry's current project is the other one throughout.
    servicos::projetos().abrir(b);
    // Registering only lists a project, while opening makes it current. The whole test rests on
    // the two being different.
    ASSERT_EQ(servicos::projetos().atual()->nome, b.nome);

    struct Caso {
        QString nomeDaConversa;
        QString arquivoEsperado; // empty: the folder choice is offered
    };
    // The order matters: it goes from one tree to another, then to the folder choice for no name
    // and for an unknown one, and finally from the choice back to a tree.
    const QList<Caso> casos = {
        {a.nome, u"so_em_a.py"_s},           {b.nome, u"so_em_b.py"_s}, {QString(), QString()},
        {u"projeto-que-sumiu"_s, QString()}, {a.nome, u"so_em_a.py"_s},
    };
    abrir(u"c"_s, true, casos.first().nomeDaConversa);
    servicos_ui::areaTrabalho().abrirPainelEm(Painel::projeto);
    girar();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nomeDaConversa.toStdString());
        // The same conversation names another project (as moving it to a project does).
        Conversation c = *estado().conversaAberta().atual();
        c.projeto = caso.nomeDaConversa;
        // Only the open conversation changes; nothing is saved and no service change is announced,
        // so the panel has to follow this signal alone.
        estado().conversaAberta().mudarAtual(c);
        girar();
        ASSERT_EQ(servicos_ui::areaTrabalho().atual().qual, Painel::projeto);
        QPointer<ProjetoPainel> painel = bancada->painel()->findChild<ProjetoPainel*>();
        if (caso.arquivoEsperado.isEmpty()) {
            // The tree of the previous case must be gone, not just covered, since findChild would
            // still find a hidden one.
            EXPECT_FALSE(painel);
            auto* escolha = bancada->painel()->findChild<EstadoDaSuperficie*>();
            ASSERT_TRUE(escolha);
            EXPECT_EQ(escolha->campos().titulo, u"Escolha a pasta do projeto."_s);
            continue;
        }
        ASSERT_TRUE(painel);
        // The project's name is part of the key, so a new project means a new key even though the
        // conversation and the panel's kind stay the same.
        EXPECT_TRUE(bancada->chaveDoPainel().contains(u'|' + caso.nomeDaConversa + u'|'));
        // The pointer is checked on every turn because the panel could be replaced while the
        // events run.
        ASSERT_TRUE(apoio::girarAte([&] { return painel && painel->quantidadeDeLinhas() == 1; }));
        EXPECT_EQ(painel->lista()->model()->index(0, 0).data().toString(), caso.arquivoEsperado);
    }
    // Showing the first project's tree has not made it the registry's current one.
    EXPECT_EQ(servicos::projetos().atual()->nome, b.nome);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        girar();
        apoio::salvarCaptura(&janela, escuro ? u"bancada_projeto_da_conversa_escuro"_s
                                             : u"bancada_projeto_da_conversa_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    servicos::projetos().fechar();
}
