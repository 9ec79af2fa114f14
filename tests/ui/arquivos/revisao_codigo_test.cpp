// The review dialog over a real window: real file reviews of a turn's checkpoint on disk,
// the file list and its filter, one action at a time, refusing everything only after the
// question, and failures shown where they belong.

#include "ui/arquivos/revisao_codigo.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/captura.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/sinal_de_fim.h"
#include "core/texto/idioma.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Ten passes over the Qt event queue, each limited to about 5 ms, so queued clicks, layouts and
// resumed coroutines get a turn. It waits for no condition and reports nothing. Where a test
// depends on a result that arrives later, it uses apoio::girarAte with a condition instead.
void girar() {
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Joins the pieces into file content and ends every one with a line feed, the last included:
// {"um", "DOIS"} gives "um\nDOIS\n". An empty list gives an empty array.
QByteArray linhas(std::initializer_list<const char*> l) {
    QByteArray r;
    for (const char* x : l)
        r += QByteArray(x) + '\n';
    return r;
}

// Fixture for the whole dialog. SetUp writes four files into a temporary git folder and records
// them in one checkpoint, abrir() shows the dialog over a real window, and the operations it hands
// over act on that same checkpoint and note their calls in `chamadas`. Tests read the result from
// the widgets, from the disk or from that list.
class DialogoDeRevisaoTeste : public ::testing::Test {
protected:
    void SetUp() override {
        // The theme is global to the process, so each test starts from the light one at scale 1.0
        // whatever ran before.
        tema::aplicar(tema::Modo::claro, 1.0);
        // The canonical path has symbolic links resolved. Tests compare whole paths as strings, in
        // the list, in the calls and in the notices, so every path must start from this one form
        // of the root.
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        // The summary tab shows the output of git status, which needs a repository here. Nothing
        // is ever committed, so the files stay untracked.
        apoio::git(raiz, {u"init"_s, u"-q"_s});
        // A turn that edited two files, created one and removed another.
        mudar(u"src/app.txt"_s,
              linhas({"um", "dois", "tres", "quatro", "cinco", "seis", "sete", "oito", "nove", "dez", "onze",
                      "doze"}),
              linhas({"um", "DOIS", "tres", "quatro", "cinco", "seis", "sete", "oito", "nove", "dez", "onze",
                      "DOZE", "treze"}));
        // The order of these calls is the order of the list in the dialog: app.txt is row 0 and
        // opens first, guia.md is row 1, novo.txt row 2 and velho.txt row 3. Tests that click a
        // row or press the arrow key depend on it.
        mudar(u"docs/guia.md"_s, "# Guia\nantigo\n", "# Guia\nnovo texto\n");
        // No content before means that the turn created the file.
        mudar(u"novo.txt"_s, std::nullopt, "criado\n");
        // No content after means that the turn removed the file.
        mudar(u"velho.txt"_s, "sai\n", std::nullopt);
        janela = std::make_unique<QWidget>();
        janela->resize(1000, 700);
        janela->show();
        girar();
        // The confirmation question is a replaceable function. This one shows no window: it notes
        // the title and answers with `responder`, read at the moment of the question, so a test
        // can change the answer midway. It captures the fixture, so TearDown must put the saved
        // function back.
        revisao_codigo::perguntar() = [this](QWidget*, QString titulo, QString) -> QCoro::Task<bool> {
            perguntas << titulo;
            co_return responder;
        };
    }
    // The order matters. The global hooks are put back first, then the panel is closed and the
    // events run while the window still exists, and only then is the window destroyed.
    void TearDown() override {
        DialogoDeRevisao::perguntarRecusa() = padrao;
        revisao_codigo::perguntar() = padraoDaPergunta;
        // A test may already have closed the dialog, with Escape for example, so there may be no
        // panel left.
        if (auto* p = painel()) p->fechar();
        AvisoNoTopo::esconderAvisos();
        girar();
        janela.reset();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // Plays one file of the turn, on disk and in the checkpoint together. `antes` empty means
    // created, `depois` empty means removed, and both present means edited. Each call adds its
    // file to the checkpoint of the calls before it.
    void mudar(const QString& nome, std::optional<QByteArray> antes, std::optional<QByteArray> depois) {
        const QString caminho = raiz + u'/' + nome;
        if (antes) apoio::escreverArquivo(caminho, *antes);
        // On the first call the checkpoint has no id yet, so nullopt is passed and a new one
        // starts. Later calls pass the current one and keep what comes back, which gathers the
        // four files in a single checkpoint. The flag antes.has_value() is what tells a file that
        // did not exist from one that was empty, since both send "" as content.
        checkpoint =
            Checkpoints::guardarAntes(checkpoint.id.isEmpty() ? std::nullopt : std::optional(checkpoint),
                                      antes.value_or(""), caminho, antes.has_value(), u"turno-dialogo"_s);
        // The disk and the record must get the same final state. If they differed, the review
        // would take the file as changed since the turn and disable its accept and reject buttons.
        if (depois) {
            apoio::escreverArquivo(caminho, *depois);
            Checkpoints::guardarDepois(checkpoint, caminho, *depois);
        } else {
            QFile::remove(caminho);
            Checkpoints::guardarAusenciaDepois(checkpoint, caminho);
        }
    }
    QString caminho(const QString& nome) const { return raiz + u'/' + nome; }
    // Operations on the real checkpoint; every call is recorded.
    OperacoesDaRevisao operacoes(bool todas = true) {
        OperacoesDaRevisao op;
        // The file's record is looked up in the fixture's checkpoint at each call, not when the
        // operation is built, so a reload sees the current record. The path must belong to the
        // checkpoint, because the result of the lookup is dereferenced without a test.
        op.carregarArquivo = [this](QString c) -> QCoro::Task<ArquivoParaRevisao> {
            co_return co_await RevisaoDoCheckpoint::revisar(
                AcessoAosArquivos::local(apoio::acessoDoProcesso()), *checkpoint.arquivo(c));
        };
        op.aceitarArquivo = [this](QString c) -> QCoro::Task<> {
            chamadas << u"aceitar "_s + c;
            co_await RevisaoDoCheckpoint::aceitar(AcessoAosArquivos::local(apoio::acessoDoProcesso()),
                                                  *checkpoint.arquivo(c));
        };
        // Restores through a list with a single path, so the other files of the turn keep their
        // content.
        op.desfazerArquivo = [this](QString c) -> QCoro::Task<> {
            chamadas << u"desfazer "_s + c;
            Checkpoints::restaurar(apoio::acessoDoProcesso(), checkpoint, QStringList{c});
            co_return;
        };
        op.desfazerHunk = [this](QString c, int h) -> QCoro::Task<> {
            chamadas << u"desfazer-trecho "_s + c + u' ' + QString::number(h);
            // A restore reports conflicts and errors in its result instead of throwing. The dialog
            // learns of a failure through an exception, so an unfinished result is turned into
            // one, with one conflict or error per line.
            const ResultadoDeRestauracao r = co_await RevisaoDoCheckpoint::restaurarHunk(
                AcessoAosArquivos::local(apoio::acessoDoProcesso()), checkpoint, *checkpoint.arquivo(c), h);
            if (!r.concluiu()) throw ErroDeEstado((r.conflitos + r.erros).join(u'\n'));
        };
        // With `todas` false the operations below stay empty: accepting a hunk, accepting all,
        // refusing the turn and the two git getters. The dialog must then leave out the buttons
        // that need them.
        if (!todas) return op;
        op.aceitarHunk = [this](QString c, int h) -> QCoro::Task<> {
            chamadas << u"aceitar-trecho "_s + c + u' ' + QString::number(h);
            co_await RevisaoDoCheckpoint::aceitarHunk(AcessoAosArquivos::local(apoio::acessoDoProcesso()),
                                                      *checkpoint.arquivo(c), h);
        };
        op.aceitarTodos = [this]() -> QCoro::Task<> {
            chamadas << u"aceitar-tudo"_s;
            // With `portao` set the batch stops here, which lets a test look at the busy dialog
            // for as long as it needs. The failure comes after the gate, so it happens only once
            // the test opens it.
            if (portao) co_await portao->aguardar();
            if (falharTudo) throw ErroDeEstado(u"O lote falhou."_s);
        };
        // Only records the call. The files on disk stay as they are, so a test checks this action
        // through `chamadas`.
        op.desfazerTurno = [this]() -> QCoro::Task<> {
            chamadas << u"recusar-tudo"_s;
            co_return;
        };
        op.pastaGit = [this]() -> QCoro::Task<std::optional<QString>> {
            // A copy: GCC 12 moves a member named in co_return (see core/base/gcc12.h).
            std::optional<QString> pasta = raiz;
            co_return pasta;
        };
        // The real state of the folder, as the review's getter reads it.
        op.contextoGit = [this]() -> QCoro::Task<std::optional<QString>> {
            // Counted so that a test can prove that the state was read again after an action, even
            // when the text comes back the same.
            ++leiturasDoGit;
            std::optional<QString> estado = apoio::git(raiz, {u"status"_s, u"--short"_s, u"--branch"_s});
            co_return estado;
        };
        return op;
    }
    // Opens the dialog and returns once the first file's first hunk card is on screen. The
    // selected file must therefore have a hunk with id 1, which src/app.txt does. Without `acoes`
    // the activity gets one edit action; an empty list is different and means a turn without
    // actions.
    void abrir(OperacoesDaRevisao op, std::optional<QList<AcaoDaIa>> acoes = std::nullopt,
               std::optional<ExecucaoDaTarefa> execucao = std::nullopt) {
        QList<ArquivoDoCheckpoint> arquivos;
        for (const ArquivoDoCheckpoint& a : checkpoint.arquivos)
            arquivos << a;
        if (!acoes) {
            AcaoDaIa::Campos acao;
            acao.ferramenta = u"editar_arquivo"_s;
            acao.rotulo = u"Editou src/app.txt"_s;
            acao.detalhe = caminho(u"src/app.txt"_s);
            acoes = QList<AcaoDaIa>{AcaoDaIa(acao)};
        }
        // The coroutine ends when the dialog closes. It is kept in the fixture so that it stays
        // alive during the test and so that a test can ask whether the caller's wait is over.
        tarefa =
            revisao_codigo::mostrarRevisaoDeCodigo(janela.get(), arquivos, *acoes, execucao, std::move(op));
        girar();
        ASSERT_TRUE(dialogo());
        ASSERT_TRUE(apoio::girarAte([&] { return !visiveis<QFrame>(u"trecho-1"_s).isEmpty(); }));
    }
    // Null without a window or without an open panel. dialogo() builds on it, so a null from there
    // is how tests see that the dialog has closed.
    largura::Painel* painel() const { return janela ? largura::painelAberto(janela.get()) : nullptr; }
    DialogoDeRevisao* dialogo() const {
        return painel() ? painel()->findChild<DialogoDeRevisao*>() : nullptr;
    }
    // The widgets of that name on screen (a replaced file view is hidden until it is deleted).
    template <typename T> QList<T*> visiveis(const QString& nome) const {
        // isVisibleTo asks whether the widget would show if the dialog did, so a card scrolled out
        // of sight still counts. Pages of the tabs that are not current are hidden and do not
        // count, so a test must select the tab before looking for its widgets.
        QList<T*> r;
        if (dialogo())
            for (T* w : dialogo()->findChildren<T*>(nome))
                if (w->isVisibleTo(dialogo())) r << w;
        return r;
    }
    // The first visible match or null. Tests use the null to check that a widget is absent, so
    // check for it before using the result of a widget that may not be there.
    template <typename T> T* achar(const QString& nome) const {
        const QList<T*> r = visiveis<T>(nome);
        return r.isEmpty() ? nullptr : r.first();
    }
    // Reads the full path stored in each row, not the text drawn, so the result does not depend on
    // how names are shown. In the narrow layout there is no list and the result is empty.
    QStringList linhasDaLista() const {
        QStringList r;
        if (auto* l = achar<QListWidget>(u"lista-de-arquivos"_s))
            for (int i = 0; i < l->count(); ++i)
                r << l->item(i)->data(Qt::UserRole).toString();
        return r;
    }

    // Copied while the fixture is being constructed, which comes before SetUp replaces the hook.
    // Moving this copy into SetUp after the replacement would save the test's own function.
    const std::function<QCoro::Task<bool>(QWidget*)> padrao = DialogoDeRevisao::perguntarRecusa();
    const std::function<QCoro::Task<bool>(QWidget*, QString, QString)> padraoDaPergunta =
        revisao_codigo::perguntar();
    QStringList perguntas;
    // Questions are answered with yes unless a test changes this, so a click on a restore button
    // goes through.
    bool responder = true;
    // Removed from disk with the fixture. It is declared before the window and the task, so it is
    // destroyed after them.
    QTemporaryDir pasta;
    QString raiz;
    // Its id stays empty until the first mudar(), which uses that to know that a new checkpoint
    // must start.
    CheckpointDoTurno checkpoint;
    QStringList chamadas;
    int leiturasDoGit = 0;
    // Null means that the batch does not wait.
    std::shared_ptr<SinalDeFim> portao;
    bool falharTudo = false;
    std::unique_ptr<QWidget> janela;
    std::optional<QCoro::Task<>> tarefa;
};

} // namespace

TEST(RevisaoCodigoRegras, NamesAndWidths) {
    // Both separators count. The folder keeps its final separator, so "src/app.txt" splits into
    // "src/" and "app.txt". A name without a separator comes back whole from both functions, as
    // "a.txt" shows.
    const struct {
        QString caminho, base, pasta;
    } casos[] = {
        {u"docs\\ui\\tela.md"_s, u"tela.md"_s, u"docs\\ui\\"_s},
        {u"src/app.txt"_s, u"app.txt"_s, u"src/"_s},
        {u"a.txt"_s, u"a.txt"_s, u"a.txt"_s},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(revisao_codigo::_base(c.caminho), c.base);
        EXPECT_EQ(revisao_codigo::_pasta(c.caminho), c.pasta);
    }
    // Three ranges: a narrow window is used whole (700 gives 700), a middle one leaves a margin
    // (1000 gives 900), and a wide one stops at 1320.
    EXPECT_EQ(revisao_codigo::larguraDoDialogo(700), 700);
    EXPECT_EQ(revisao_codigo::larguraDoDialogo(1000), 900);
    EXPECT_EQ(revisao_codigo::larguraDoDialogo(2000), 1320);
    // Created by the turn and removed again: still a new file.
    ArquivoDoCheckpoint a;
    // "-" in hashDepois marks a file absent after the turn. With `existia` false it must still be
    // "novo", which fixes the order of the tests: whether the file existed before is asked first,
    // and "-" means removed only for a file that did.
    a.existia = false;
    a.hashDepois = u"-"_s;
    EXPECT_EQ(revisao_codigo::tipoDoArquivoParaTeste(a), u"novo"_s);
    a.existia = true;
    EXPECT_EQ(revisao_codigo::tipoDoArquivoParaTeste(a), u"removido"_s);
}

// One dialog goes through a chain of steps, each starting from the state the last one left:
// filter, undo a hunk, fail to undo the other, then move to other files. Reordering the steps
// changes what the later ones find.
TEST_F(DialogoDeRevisaoTeste, ListsFilesFiltersAndUndoesOneHunkOnDisk) {
    abrir(operacoes());
    EXPECT_EQ(achar<QLabel>(u"subtitulo-da-revisao"_s)->text(),
              u"Pro · 4 arquivos protegidos pelo checkpoint"_s);
    EXPECT_EQ(linhasDaLista().size(), 4);
    // Nothing was chosen yet, so the first file of the checkpoint is the one open.
    EXPECT_EQ(dialogo()->selecionado(), caminho(u"src/app.txt"_s));
    // Outside text (paths, diff lines) is never markup.
    for (QLabel* l : dialogo()->findChildren<QLabel*>())
        EXPECT_TRUE(l->textFormat() == Qt::PlainText || l->text().isEmpty()) << l->text().toStdString();
    apoio::salvarCaptura(painel()->moldura(), u"revisao_codigo_claro"_s);

    // The filter ignores case and looks at the folder as well as the name: "SRC/" finds
    // src/app.txt and leaves the other three out.
    dialogo()->definirFiltro(u"SRC/"_s);
    EXPECT_EQ(linhasDaLista(), QStringList{caminho(u"src/app.txt"_s)});
    // An empty filter brings the four rows back, which the click on row 1 further down needs.
    dialogo()->definirFiltro(QString());

    // Undo the second hunk (DOZE/treze) after its question: the file on disk loses exactly that change.
    QList<QToolButton*> desfazer = visiveis<QToolButton>(u"rejeitar-trecho"_s);
    ASSERT_EQ(desfazer.size(), 2);
    // The round goes up by one when an action has ended, whether it worked or not. Reading it
    // before the click and waiting for the next value is how the tests know that the action is
    // over.
    const int rodada = dialogo()->rodada();
    QTest::mouseClick(desfazer[1], Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return dialogo()->rodada() == rodada + 1; }));
    EXPECT_EQ(perguntas, QStringList{u"Restaurar este trecho?"_s});
    QFile f(caminho(u"src/app.txt"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // DOIS, from the first hunk, is still there, while DOZE is "doze" again and "treze" is gone.
    // Only the chosen hunk was reversed.
    EXPECT_EQ(f.readAll(), linhas({"um", "DOIS", "tres", "quatro", "cinco", "seis", "sete", "oito", "nove",
                                   "dez", "onze", "doze"}));
    // The view is loaded again after the undo, so the wait is for the new one, which has only the
    // first hunk left.
    ASSERT_TRUE(apoio::girarAte([&] { return visiveis<QToolButton>(u"rejeitar-trecho"_s).size() == 1; }));

    // A failed hunk undo is said in a notice; the file is loaded again and the dialog stays usable.
    apoio::escreverArquivo(caminho(u"src/app.txt"_s), "à mão\n");
    const int antes = dialogo()->rodada();
    QTest::mouseClick(visiveis<QToolButton>(u"rejeitar-trecho"_s)[0], Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] {
        return AvisoNoTopo::avisosVisiveis().contains(caminho(u"src/app.txt"_s)) &&
               dialogo()->rodada() == antes + 1;
    }));
    EXPECT_FALSE(dialogo()->ocupado());
    // Changed on disk since the turn: the new view says so and offers nothing to accept or reject.
    ASSERT_TRUE(apoio::girarAte([&] { return achar<QWidget>(u"mudou-depois"_s) != nullptr; }));
    EXPECT_FALSE(achar<QPushButton>(u"aceitar-arquivo"_s)->isEnabled());
    EXPECT_FALSE(achar<QPushButton>(u"rejeitar-arquivo"_s)->isEnabled());

    // Another file chosen in the list.
    auto* lista = achar<QListWidget>(u"lista-de-arquivos"_s);
    // visualItemRect is in the coordinates of the viewport, so the click goes to the viewport and
    // not to the list itself.
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(lista->item(1)).center());
    girar();
    EXPECT_EQ(dialogo()->selecionado(), caminho(u"docs/guia.md"_s));
    // From the keyboard: the arrow moves on from the file shown and Enter opens that row.
    lista = achar<QListWidget>(u"lista-de-arquivos"_s);
    lista->setFocus();
    // From row 1, the file now shown, Down leads to row 2, novo.txt. The keyboard position
    // therefore has to follow the file that the mouse chose.
    QTest::keyClick(lista, Qt::Key_Down);
    QTest::keyClick(lista, Qt::Key_Return);
    girar();
    EXPECT_EQ(dialogo()->selecionado(), caminho(u"novo.txt"_s));
    // The selection changes at once but the file loads later, so the path in the header is waited
    // for.
    ASSERT_TRUE(apoio::girarAte([&] {
        auto* nome = achar<QLabel>(u"caminho-em-revisao"_s);
        return nome && nome->text() == caminho(u"novo.txt"_s);
    }));
}

TEST_F(DialogoDeRevisaoTeste, OneWholeSetActionAtATimeAndRefusingAllAsksFirst) {
    // The batch will stop at this gate and then fail, so one click serves to test the busy state,
    // the dropped second action and the failure notice.
    portao = std::make_shared<SinalDeFim>();
    falharTudo = true;
    abrir(operacoes());
    QTest::mouseClick(achar<QPushButton>(u"aceitar-tudo"_s), Qt::LeftButton);
    girar();
    // The action is now held at the gate: the dialog is busy and its button disabled until the
    // gate opens.
    EXPECT_TRUE(dialogo()->ocupado());
    EXPECT_FALSE(achar<QPushButton>(u"aceitar-tudo"_s)->isEnabled());
    // Escape does not close the dialog while an action runs.
    QTest::keyClick(dialogo(), Qt::Key_Escape);
    girar();
    ASSERT_TRUE(dialogo());
    const int rodada = dialogo()->rodada();
    assincrono::soltar(dialogo()->agirParaTeste(operacoes().aceitarTodos), u"[teste] "_s); // dropped
    // Opening the gate lets the first action go on to its exception. The dialog must leave the
    // busy state on a failure too, or no other action could run.
    portao->completar();
    ASSERT_TRUE(apoio::girarAte([&] { return !dialogo()->ocupado(); }));
    // One call although two actions were asked for: the second was refused while the first ran. It
    // added no round either, so the round rises by one and not by two.
    EXPECT_EQ(chamadas.count(u"aceitar-tudo"_s), 1);
    EXPECT_EQ(dialogo()->rodada(), rodada + 1);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"O lote falhou."_s));

    // "Cancelar" changes nothing; "Recusar tudo" undoes the turn.
    bool resposta = false;
    // The answer is held by reference, so the same hook says no to the first click and yes to the
    // second once `resposta` changes.
    DialogoDeRevisao::perguntarRecusa() = [&resposta](QWidget*) -> QCoro::Task<bool> { co_return resposta; };
    QTest::mouseClick(achar<QPushButton>(u"recusar-tudo"_s), Qt::LeftButton);
    girar();
    EXPECT_FALSE(chamadas.contains(u"recusar-tudo"_s));
    // A cancelled question is not an action: the round stays where the batch left it.
    EXPECT_EQ(dialogo()->rodada(), rodada + 1);
    resposta = true;
    QTest::mouseClick(achar<QPushButton>(u"recusar-tudo"_s), Qt::LeftButton);
    ASSERT_TRUE(
        apoio::girarAte([&] { return chamadas.contains(u"recusar-tudo"_s) && !dialogo()->ocupado(); }));
    EXPECT_EQ(dialogo()->rodada(), rodada + 2);
    // Idle, Escape closes it and the caller's wait ends.
    QTest::keyClick(dialogo(), Qt::Key_Escape);
    // Both must come true: the dialog is gone, and the coroutine that the caller would be waiting
    // for has finished.
    ASSERT_TRUE(apoio::girarAte([&] { return !dialogo() && tarefa->isReady(); }));
}

TEST_F(DialogoDeRevisaoTeste, OptionalOperationsAndTheNarrowWindow) {
    // Kept in a variable because abrir() receives a copy. The test opens the dialog once with
    // these operations, adds one and opens it again.
    OperacoesDaRevisao op = operacoes(false);
    abrir(op);
    EXPECT_FALSE(achar<QPushButton>(u"aceitar-tudo"_s));
    EXPECT_FALSE(achar<QPushButton>(u"recusar-tudo"_s));
    // Without an accept-hunk operation the cards offer only "Rejeitar trecho".
    EXPECT_TRUE(visiveis<QToolButton>(u"aceitar-trecho"_s).isEmpty());
    // Both hunks of src/app.txt can still be rejected, since desfazerHunk is set even in the short
    // set of operations.
    EXPECT_EQ(visiveis<QToolButton>(u"rejeitar-trecho"_s).size(), 2);
    painel()->fechar();
    girar();

    // Only the refusal is added. On the second opening its button must appear while "aceitar-tudo"
    // stays absent, which shows that each button depends on its own operation and not on the
    // other.
    op.desfazerTurno = [this]() -> QCoro::Task<> {
        chamadas << u"recusar-tudo"_s;
        co_return;
    };
    // Resized with the dialog closed, so the second opening builds its layout for the narrow
    // window from the start.
    janela->resize(700, 640);
    girar();
    abrir(op);
    EXPECT_FALSE(achar<QPushButton>(u"aceitar-tudo"_s));
    EXPECT_TRUE(achar<QPushButton>(u"recusar-tudo"_s));
    // The frame must fit in the 700 of the window and still use most of it. At this width the list
    // of files gives way to a chooser.
    EXPECT_GE(painel()->moldura()->width(), 600);
    EXPECT_LE(painel()->moldura()->width(), 700);
    EXPECT_FALSE(achar<QListWidget>(u"lista-de-arquivos"_s));
    EXPECT_TRUE(achar<QWidget>(u"escolha-do-arquivo"_s));
    apoio::salvarCaptura(painel()->moldura(), u"revisao_codigo_estreito_claro"_s);
}

TEST_F(DialogoDeRevisaoTeste, DarkTheme) {
    // The theme is set before the dialog is built, so every widget is created with the dark
    // colours. TearDown puts the light theme back.
    tema::aplicar(tema::Modo::escuro, 1.0);
    abrir(operacoes());
    apoio::salvarCaptura(painel()->moldura(), u"revisao_codigo_escuro"_s);
    auto* abas = achar<QTabWidget>(u"abas-da-revisao"_s);
    ASSERT_TRUE(abas);
    abas->setCurrentIndex(2);
    // The git text arrives through an asynchronous getter, so the capture waits for it. "## " is
    // the start of the branch line.
    ASSERT_TRUE(apoio::girarAte([&] {
        auto* git = achar<QLabel>(u"resumo-git"_s);
        return git && git->text().startsWith(u"## "_s);
    }));
    apoio::salvarCaptura(painel()->moldura(), u"revisao_codigo_resumo_escuro"_s);
    abas->setCurrentIndex(1);
    girar();
    QTest::mouseClick(visiveis<QPushButton>(u"abrir-acao"_s)[0], Qt::LeftButton);
    girar();
    apoio::salvarCaptura(painel()->moldura(), u"revisao_codigo_atividade_escuro"_s);
    EXPECT_TRUE(apoio::cortados(painel()->moldura()).isEmpty())
        << apoio::cortados(painel()->moldura()).join(u", "_s).toStdString();
}

// ---- Sizes, pages and lines

TEST(RevisaoCodigoRegras, SizesPagesAndDiffLines) {
    // The limits of each unit. 1023 is still in bytes and 1024 is "1.0 KB". One byte short of a
    // megabyte is "1024.0 KB": the unit is chosen from the exact size, 1023.999 KB, and only then
    // is the number rounded. Rounding first would give "1.0 MB".
    const struct {
        qint64 bytes;
        const char16_t* texto;
    } tamanhos[] = {
        {0, u"0 B"},       {512, u"512 B"},           {1023, u"1023 B"},      {1024, u"1.0 KB"},
        {1536, u"1.5 KB"}, {1'048'575, u"1024.0 KB"}, {1'048'576, u"1.0 MB"}, {2'097'152, u"2.0 MB"},
    };
    for (const auto& t : tamanhos)
        EXPECT_EQ(revisao_codigo::bytesParaTeste(t.bytes), QString::fromUtf16(t.texto)) << t.bytes;
    // The point stays the separator in a language whose numbers use a comma.
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(revisao_codigo::bytesParaTeste(1536), u"1.5 KB"_s);
    QLocale::setDefault(antes);

    // Pages hold 120 lines, rounded up: 120 lines make one page and 121 make two. Zero lines still
    // count as one page, so "1/1" stays valid. The last case has 1,199,881 lines, which would need
    // 10,000 pages, and stops at the limit of 9,999.
    const struct {
        qsizetype linhas;
        int paginas;
    } paginas[] = {{0, 1}, {1, 1}, {120, 1}, {121, 2}, {240, 2}, {241, 3}, {120LL * 9999 + 1, 9999}};
    for (const auto& p : paginas)
        EXPECT_EQ(revisao_codigo::paginasDoTrecho(p.linhas), p.paginas) << p.linhas;

    // Two columns of four places, old number then new, each followed by a space, then the sign, a
    // space and the text. A missing number leaves its four places blank, so 12 alone comes after
    // seven spaces. A number with five digits is not cut: it pushes the rest to the right, as
    // 10000 does. A moved line has a sign of two characters.
    const struct {
        LinhaDoDiff linha;
        const char16_t* texto;
    } linhas[] = {
        {{TipoLinhaDoDiff::contexto, u"igual"_s, 9, 9}, u"   9    9   igual"},
        {{TipoLinhaDoDiff::adicionada, u"nova"_s, std::nullopt, 12}, u"       12 + nova"},
        {{TipoLinhaDoDiff::removida, u"velha"_s, 10'000, std::nullopt}, u"10000      - velha"},
        {{TipoLinhaDoDiff::movidaDe, u"foi"_s, 3, std::nullopt}, u"   3      ↔- foi"},
        {{TipoLinhaDoDiff::movidaPara, u"veio"_s, std::nullopt, 40}, u"       40 ↔+ veio"},
    };
    for (const auto& l : linhas)
        EXPECT_EQ(revisao_codigo::textoDaLinha(l.linha), QString::fromUtf16(l.texto));
}

namespace {

// A hunk made only of added lines, "linha 1" to "linha N", whose new numbers match their texts and
// whose old numbers are empty. The number in a text shows at once which page a line came from.
HunkDoDiff trechoDe(int linhas) {
    HunkDoDiff h;
    h.id = 7;
    h.inicioAntigo = h.inicioNovo = 1;
    for (int i = 0; i < linhas; ++i)
        h.linhas << LinhaDoDiff{TipoLinhaDoDiff::adicionada, u"linha "_s + QString::number(i + 1),
                                std::nullopt, i + 1};
    return h;
}

} // namespace

TEST(CartaoDoTrechoTela, LinesComeOneHundredAndTwentyAPage) {
    // The expected texts are in Portuguese, so the language is set up before any widget is built.
    apoio::refazerIdioma();
    tema::aplicar(tema::Modo::claro, 1.0);
    // 121 lines is the smallest hunk that needs a second page. After the hunk come the accepted
    // mark, the disabled mark, and the actions for accepting and for rejecting.
    CartaoDoTrecho longo(trechoDe(121), false, false, [] {}, [] {});
    longo.resize(900, 400);
    longo.show();
    EXPECT_TRUE(longo.linhaDasPaginas()->isVisible());
    EXPECT_EQ(longo.findChild<QLabel*>(u"pagina-do-trecho"_s)->text(), u"Página 1/2"_s);
    EXPECT_EQ(longo.linhas()->textos().size(), 120);
    EXPECT_TRUE(longo.linhas()->textos().first().endsWith(u"+ linha 1"_s));
    auto* anterior = longo.findChild<QToolButton*>(u"pagina-anterior"_s);
    auto* proxima = longo.findChild<QToolButton*>(u"proxima-pagina"_s);
    EXPECT_FALSE(anterior->isEnabled());
    ASSERT_TRUE(proxima->isEnabled());
    QTest::mouseClick(proxima, Qt::LeftButton);
    // pagina() counts from zero and the label from one, so index 1 is shown as "Página 2/2".
    EXPECT_EQ(longo.pagina(), 1);
    EXPECT_EQ(longo.findChild<QLabel*>(u"pagina-do-trecho"_s)->text(), u"Página 2/2"_s);
    // The last page holds just what is left, 121 - 120 = 1 line, and keeps the number it has in
    // the file instead of starting again from 1.
    EXPECT_EQ(longo.linhas()->textos(), QStringList{u"      121 + linha 121"_s});
    EXPECT_TRUE(anterior->isEnabled());
    EXPECT_FALSE(proxima->isEnabled());
    // The lines' column keeps its width bounds whatever the page holds.
    EXPECT_GE(longo.linhas()->width(), 780);
    EXPECT_LE(longo.linhas()->width(), 1600);
    // The tile opens and closes from its title.
    QTest::mouseClick(longo.findChild<QToolButton*>(u"abrir-trecho"_s), Qt::LeftButton);
    EXPECT_FALSE(longo.linhas()->isVisible());
    EXPECT_FALSE(longo.aberto());

    // Exactly 120 lines fit in one page, so the row of page buttons is hidden. The empty function
    // for accepting makes the card leave that button out, while rejecting stays available.
    CartaoDoTrecho exato(trechoDe(120), false, false, {}, [] {});
    exato.show();
    EXPECT_FALSE(exato.linhaDasPaginas()->isVisible());
    EXPECT_EQ(exato.linhas()->textos().size(), 120);
    EXPECT_FALSE(exato.findChild<QToolButton*>(u"aceitar-trecho"_s));
    EXPECT_TRUE(exato.findChild<QToolButton*>(u"rejeitar-trecho"_s)->isEnabled());

    // Three context lines, two removed and one added from line 10.
    HunkDoDiff h;
    // The counts in the header come from the lines: the old side has 3 context + 2 removed = 5,
    // and the new side 3 context + 1 added = 4. The two starts are not filled in here, so the 10
    // in the header can come only from the first numbered line of each side.
    h.linhas = {{TipoLinhaDoDiff::contexto, u"a"_s, 10, 10},
                {TipoLinhaDoDiff::contexto, u"b"_s, 11, 11},
                {TipoLinhaDoDiff::contexto, u"c"_s, 12, 12},
                {TipoLinhaDoDiff::removida, u"d"_s, 13, std::nullopt},
                {TipoLinhaDoDiff::removida, u"e"_s, 14, std::nullopt},
                {TipoLinhaDoDiff::adicionada, u"E"_s, std::nullopt, 13}};
    EXPECT_EQ(h.cabecalho(), u"@@ -10,5 +10,4 @@"_s);
    // Accepted and disabled: the mark instead of "Aceitar trecho", and "Rejeitar trecho" still
    // offered but not enabled.
    CartaoDoTrecho aceito(h, true, true, [] {}, [] {});
    EXPECT_EQ(aceito.findChild<QToolButton*>(u"abrir-trecho"_s)->text(), u"@@ -10,5 +10,4 @@"_s);
    EXPECT_EQ(aceito.findChild<QLabel*>(u"trecho-aceito"_s)->toolTip(), u"Trecho aceito"_s);
    EXPECT_FALSE(aceito.findChild<QToolButton*>(u"aceitar-trecho"_s));
    EXPECT_FALSE(aceito.findChild<QToolButton*>(u"rejeitar-trecho"_s)->isEnabled());
}

TEST(CartaoDoTrechoTela, TheBadgeSaysTheReviewState) {
    apoio::refazerIdioma();
    // A pending review shows neither tip nor image. A state that the badge does not know, such as
    // "outra", is shown as partial, so a new state would need a case of its own to look different.
    const struct {
        const char16_t* estado;
        const char16_t* dica;
    } casos[] = {{u"pendente", u""},
                 {u"aceita", u"Revisão aceita"},
                 {u"rejeitada", u"Revisão recusada"},
                 {u"parcial", u"Revisão parcial"},
                 {u"outra", u"Revisão parcial"}};
    for (const auto& c : casos) {
        EstadoDaRevisao selo(QString::fromUtf16(c.estado));
        EXPECT_EQ(selo.toolTip(), QString::fromUtf16(c.dica)) << QString::fromUtf16(c.estado).toStdString();
        EXPECT_EQ(selo.pixmap().isNull(), QString::fromUtf16(c.estado) == u"pendente");
    }
}

// ---- One file, loaded by a stand-in of the review calls

namespace {

// Fixture for the view of one file without the dialog around it. The review comes from a structure
// that the test fills in, so binary files, conflicts and failed loads need no checkpoint on disk.
// The questions, the try-out actions and the file operations are replaced by functions that only
// record.
class VistaDeUmArquivo : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::refazerIdioma();
        tema::aplicar(tema::Modo::claro, 1.0);
        janela = std::make_unique<QWidget>();
        janela->resize(900, 700);
        janela->show();
        revisao_codigo::perguntar() = [this](QWidget*, QString titulo, QString texto) -> QCoro::Task<bool> {
            perguntas << titulo + u" | "_s + texto;
            co_return responder;
        };
        // Both ways of trying a page are replaced, so a click in a test opens neither a window nor
        // the system's browser. The text recorded shows which button was used and with what path.
        revisao_codigo::testarNoLumora() = [this](QWidget*, QString arquivo,
                                                  QString titulo) -> QCoro::Task<> {
            testes << u"lumora "_s + arquivo + u' ' + titulo;
            co_return;
        };
        revisao_codigo::testarNoNavegador() = [this](QWidget*, QString arquivo) -> QCoro::Task<> {
            testes << u"navegador "_s + arquivo;
            co_return;
        };
    }
    void TearDown() override {
        // These hooks are global and hold a pointer to this fixture, so the originals go back
        // before the fixture ends.
        revisao_codigo::perguntar() = padraoDaPergunta;
        revisao_codigo::testarNoLumora() = padraoNoLumora;
        revisao_codigo::testarNoNavegador() = padraoNoNavegador;
        AvisoNoTopo::esconderAvisos();
        vista = nullptr;
        // The view is a child of the window and is destroyed with it.
        janela.reset();
        girar();
    }
    // A view of `r` under a window; every operation is recorded and waits for `portao` when set.
    void mostrar(ArquivoParaRevisao r, bool comAceitarTrecho = true) {
        // Kept in the fixture, because the load operation runs later and reads it from there.
        // Tests also use it afterwards to reach the diff and the ids of its hunks.
        revisao = std::move(r);
        OperacoesDaRevisao op;
        op.carregarArquivo = [this](QString) -> QCoro::Task<ArquivoParaRevisao> {
            // Thrown inside the coroutine, so the failure reaches the view when it awaits the
            // load, as an error of a real load would.
            if (falharCarga) throw ErroDeEstado(u"Não consegui ler o checkpoint."_s);
            ArquivoParaRevisao copia = revisao;
            co_return copia;
        };
        // The three steps have a fixed order: record, wait, fail. A call is therefore visible
        // while it is still held at the gate, and a failure happens only after release. Code
        // resumed after the wait reads the fixture through this lambda's capture, so the lambda
        // must outlive the wait; each operation below holds its own copy.
        const auto registrar = [this](QString nome) -> QCoro::Task<> {
            chamadas << nome;
            if (portao) co_await portao->aguardar();
            if (falhar) throw ErroDeEstado(u"Restauração incompleta:\nsrc/a.txt"_s);
        };
        op.aceitarArquivo = [registrar](QString c) { return registrar(u"aceitar "_s + c); };
        op.desfazerArquivo = [registrar](QString c) { return registrar(u"restaurar "_s + c); };
        op.desfazerHunk = [registrar](QString c, int h) {
            return registrar(u"restaurar-trecho "_s + c + u' ' + QString::number(h));
        };
        // Left empty when the test asks for it; the cards must then offer no accept button.
        if (comAceitarTrecho)
            op.aceitarHunk = [registrar](QString c, int h) {
                return registrar(u"aceitar-trecho "_s + c + u' ' + QString::number(h));
            };
        // The work is passed to a static coroutine with the action as a parameter. Parameters are
        // kept in the coroutine's frame, so the action stays alive through its waits even after
        // this lambda has returned.
        ArquivoEmRevisao::Individual individual = [this](std::function<QCoro::Task<>()> acao) {
            return comoODialogo(this, std::move(acao));
        };
        // The window given as parent owns the view. A test that deletes the view itself takes it
        // out of the window first, so it is not deleted twice.
        vista = new ArquivoEmRevisao(revisao.arquivo, op, std::move(individual), false, janela.get());
        vista->resize(900, 700);
        vista->show();
        assincrono::soltar(vista->carregar(), u"[teste] "_s);
        // The placeholder disappears whether the load worked or failed, so the same wait serves
        // the failed load.
        ASSERT_TRUE(apoio::girarAte([&] { return !vista->findChild<QWidget*>(u"carregando-arquivo"_s); }));
        girar();
    }
    // The dialog's busy flag around the action.
    static QCoro::Task<> comoODialogo(VistaDeUmArquivo* t, std::function<QCoro::Task<>()> acao) {
        t->ocupadoDoDialogo = true;
        std::exception_ptr erro;
        try {
            co_await acao();
        } catch (...) {
            erro = std::current_exception();
        }
        t->ocupadoDoDialogo = false;
        if (erro) std::rethrow_exception(erro);
    }
    // First visible widget of that name in the view, or null. It needs a living view, so it cannot
    // be called between a `delete vista` and the next mostrar().
    template <typename T> T* achar(const QString& nome) const {
        for (T* w : vista->findChildren<T*>(nome))
            if (w->isVisibleTo(vista)) return w;
        return nullptr;
    }
    template <typename T> QList<T*> todos(const QString& nome) const {
        QList<T*> r;
        for (T* w : vista->findChildren<T*>(nome))
            if (w->isVisibleTo(vista)) r << w;
        return r;
    }
    // An edited file without conflict. The two hashes are mere marks: they only have to differ.
    // The diff is a real one, made from the two texts, and the current text equals the one after
    // the turn. Sizes are counted in UTF-8 bytes, not in characters.
    static ArquivoParaRevisao comTexto(const QString& caminho, const QString& antes, const QString& depois) {
        ArquivoParaRevisao r;
        r.arquivo.caminho = caminho;
        r.arquivo.existia = true;
        r.arquivo.hashAntes = u"a"_s;
        r.arquivo.hashDepois = u"b"_s;
        r.diff = DiffProfissional::criar(antes, depois);
        r.textoAtual = depois;
        r.bytesAntes = antes.toUtf8().size();
        r.bytesDepois = depois.toUtf8().size();
        return r;
    }

    const std::function<QCoro::Task<bool>(QWidget*, QString, QString)> padraoDaPergunta =
        revisao_codigo::perguntar();
    const std::function<QCoro::Task<>(QWidget*, QString, QString)> padraoNoLumora =
        revisao_codigo::testarNoLumora();
    const std::function<QCoro::Task<>(QWidget*, QString)> padraoNoNavegador =
        revisao_codigo::testarNoNavegador();
    std::unique_ptr<QWidget> janela;
    // Becomes null by itself when the view is destroyed, by the test or with the window.
    QPointer<ArquivoEmRevisao> vista;
    ArquivoParaRevisao revisao;
    QStringList perguntas, chamadas, testes;
    // Here questions are answered with no unless a test changes this, the reverse of the dialog's
    // fixture.
    bool responder = false;
    bool falhar = false;
    bool falharCarga = false;
    bool ocupadoDoDialogo = false;
    std::shared_ptr<SinalDeFim> portao;
};

} // namespace

TEST_F(VistaDeUmArquivo, BinaryNewRemovedAndRestoredFilesSayWhatTheyAre) {
    ArquivoParaRevisao binario;
    binario.arquivo.caminho = u"/p/logo.svg"_s;
    binario.arquivo.existia = true;
    // A binary file gets no diff: the view shows the two sizes in place of the hunks and no count
    // of lines.
    binario.binario = true;
    binario.bytesAntes = 512;
    binario.bytesDepois = 2'097'152;
    mostrar(binario);
    ASSERT_TRUE(achar<QLabel>(u"tamanhos-do-binario"_s));
    EXPECT_EQ(achar<QLabel>(u"tamanhos-do-binario"_s)->text(), u"512 B → 2.0 MB"_s);
    // A page name, but binary: nothing to try out.
    EXPECT_FALSE(achar<QPushButton>(u"testar-no-lumora"_s));
    EXPECT_FALSE(achar<QPushButton>(u"testar-no-navegador"_s));
    EXPECT_FALSE(achar<QLabel>(u"contador-mais"_s));
    apoio::salvarCaptura(vista, u"revisao_arquivo_binario_claro"_s);
    // Deleting the view empties the pointer and takes the view out of the window, so the next
    // mostrar() starts with nothing left from this one.
    delete vista;

    // All four have no difference to draw, and the text says why. The cases fix which reason wins:
    // a new file says so even when empty, and a restored one has no pending difference although
    // its hash is still "-", the mark of a removed file.
    const struct {
        const char* nome;
        bool existia;
        QString hashDepois;
        bool restaurado;
        const char16_t* texto;
    } casos[] = {
        {"new and empty", false, u"e3b0"_s, false, u"Novo arquivo"},
        {"removed", true, u"-"_s, false, u"Arquivo removido"},
        {"restored", true, u"-"_s, true, u"Não há diferença pendente."},
        {"unchanged text", true, u"b"_s, false, u"Não há diferença pendente."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ArquivoParaRevisao r;
        r.arquivo.caminho = u"/p/x.txt"_s;
        r.arquivo.existia = c.existia;
        r.arquivo.hashDepois = c.hashDepois;
        r.arquivo.restaurado = c.restaurado;
        // Two empty texts give a diff without hunks, which is what leads the view to the
        // explanation.
        r.diff = DiffProfissional::criar(QString(), QString());
        mostrar(r);
        ASSERT_TRUE(achar<QLabel>(u"sem-diferenca"_s));
        EXPECT_EQ(achar<QLabel>(u"sem-diferenca"_s)->text(), QString::fromUtf16(c.texto));
        // A restored file offers no file action.
        EXPECT_EQ(achar<QPushButton>(u"aceitar-arquivo"_s)->isEnabled(), !c.restaurado);
        EXPECT_EQ(achar<QPushButton>(u"rejeitar-arquivo"_s)->isEnabled(), !c.restaurado);
        delete vista;
    }
}

TEST_F(VistaDeUmArquivo, AConflictDisablesEveryAcceptAndRejectButStillTests) {
    // One line replaced by two, hence the counters +2 and -1. The path does not exist on disk,
    // which shows that the try-out buttons are enabled by the kind of file and not by its
    // presence.
    ArquivoParaRevisao r =
        comTexto(u"/nao/existe/pagina.html"_s, u"<p>um</p>\n"_s, u"<p>dois</p>\n<p>tres</p>\n"_s);
    r.conflito = true;
    r.aviso = u"O arquivo mudou depois deste turno."_s;
    // Set by hand, as this diff has no moved line. The test needs only the count that the label
    // shows.
    r.diff->movidas = 3;
    mostrar(r);
    ASSERT_TRUE(achar<QWidget>(u"movimentos"_s));
    EXPECT_EQ(achar<QWidget>(u"movimentos"_s)->findChild<QLabel*>(u"texto"_s)->text(), u"3 movimentos"_s);
    ASSERT_TRUE(achar<QWidget>(u"mudou-depois"_s));
    EXPECT_EQ(achar<QWidget>(u"mudou-depois"_s)->findChild<QLabel*>(u"texto"_s)->text(),
              u"Mudou depois do turno"_s);
    EXPECT_EQ(achar<QLabel>(u"contador-mais"_s)->text(), u"+2"_s);
    EXPECT_EQ(achar<QLabel>(u"contador-menos"_s)->text(), u"-1"_s);
    EXPECT_FALSE(achar<QPushButton>(u"aceitar-arquivo"_s)->isEnabled());
    EXPECT_FALSE(achar<QPushButton>(u"rejeitar-arquivo"_s)->isEnabled());
    // Without at least one button the loop below would pass while checking nothing.
    ASSERT_FALSE(todos<QToolButton>(u"rejeitar-trecho"_s).isEmpty());
    for (QToolButton* b : todos<QToolButton>(u"rejeitar-trecho"_s) + todos<QToolButton>(u"aceitar-trecho"_s))
        EXPECT_FALSE(b->isEnabled());
    // Still a page to try out: both buttons are there and enabled.
    EXPECT_TRUE(achar<QPushButton>(u"testar-no-lumora"_s)->isEnabled());
    EXPECT_TRUE(achar<QPushButton>(u"testar-no-navegador"_s)->isEnabled());
    apoio::salvarCaptura(vista, u"revisao_arquivo_conflito_claro"_s);
    // The theme changes first and the view is built again after it, so the second capture shows a
    // view created in the dark theme.
    tema::aplicar(tema::Modo::escuro, 1.0);
    delete vista;
    mostrar(r);
    apoio::salvarCaptura(vista, u"revisao_arquivo_conflito_escuro"_s);
    EXPECT_TRUE(apoio::cortados(vista).isEmpty()) << apoio::cortados(vista).join(u", "_s).toStdString();
    tema::aplicar(tema::Modo::claro, 1.0);
    EXPECT_TRUE(chamadas.isEmpty());
}

TEST_F(VistaDeUmArquivo, RestoringAsksFirstAndOneActionRunsAtATime) {
    // The answer is still no, so the next two clicks reach the question and stop there.
    mostrar(comTexto(u"/p/a.txt"_s, u"um\n"_s, u"dois\n"_s));
    // "Cancelar" runs nothing and leaves both busy flags down.
    QTest::mouseClick(achar<QPushButton>(u"rejeitar-arquivo"_s), Qt::LeftButton);
    girar();
    ASSERT_EQ(perguntas.size(), 1);
    EXPECT_EQ(perguntas[0],
              u"Restaurar este arquivo? | Somente este arquivo voltará ao estado anterior ao turno. "
              u"Os demais serão preservados."_s);
    EXPECT_TRUE(chamadas.isEmpty());
    EXPECT_FALSE(vista->ocupado());
    EXPECT_FALSE(ocupadoDoDialogo);
    QTest::mouseClick(todos<QToolButton>(u"rejeitar-trecho"_s)[0], Qt::LeftButton);
    girar();
    EXPECT_EQ(perguntas.size(), 2);
    // Restoring a hunk asks too, with a text of its own. Only the start is compared.
    EXPECT_TRUE(perguntas[1].startsWith(
        u"Restaurar este trecho? | O Lumora aplicará o inverso somente deste hunk"_s));
    EXPECT_TRUE(chamadas.isEmpty());

    // Accepting asks nothing; while it runs every button waits and a second action is dropped.
    portao = std::make_shared<SinalDeFim>();
    QTest::mouseClick(achar<QPushButton>(u"aceitar-arquivo"_s), Qt::LeftButton);
    girar();
    EXPECT_EQ(chamadas, QStringList{u"aceitar /p/a.txt"_s});
    EXPECT_TRUE(vista->ocupado());
    EXPECT_TRUE(ocupadoDoDialogo);
    EXPECT_FALSE(achar<QPushButton>(u"aceitar-arquivo"_s)->isEnabled());
    EXPECT_FALSE(todos<QToolButton>(u"aceitar-trecho"_s)[0]->isEnabled());
    // Asked for while the accept is held, so it must never run: "segunda" has to stay out of
    // `chamadas`.
    assincrono::soltar(vista->executarParaTeste([this]() -> QCoro::Task<> {
        chamadas << u"segunda"_s;
        co_return;
    }),
                       u"[teste] "_s);
    // With the answer now yes, a refusal could no longer be what stops the restore. Only the busy
    // state is left to stop it.
    responder = true;
    assincrono::soltar(vista->rejeitarArquivoParaTeste(), u"[teste] "_s);
    girar();
    portao->completar();
    ASSERT_TRUE(apoio::girarAte([&] { return !vista->ocupado(); }));
    girar();
    EXPECT_EQ(chamadas, QStringList{u"aceitar /p/a.txt"_s});
    // Still two questions: the restore was dropped before it asked, so the person is not asked
    // about something that will not happen.
    EXPECT_EQ(perguntas.size(), 2);

    // Confirmed, the restore runs; its failure becomes a notice with every line it gave.
    portao.reset();
    falhar = true;
    QTest::mouseClick(achar<QPushButton>(u"rejeitar-arquivo"_s), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return chamadas.size() == 2 && !vista->ocupado(); }));
    girar();
    EXPECT_EQ(chamadas[1], u"restaurar /p/a.txt"_s);
    // The message has two lines, the reason and the path, and the notice must keep both.
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Restauração incompleta:\nsrc/a.txt"_s));
    EXPECT_FALSE(ocupadoDoDialogo);
    QTest::mouseClick(todos<QToolButton>(u"rejeitar-trecho"_s)[0], Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return chamadas.size() == 3; }));
    // The number passed is the id of the hunk, not its position in the view.
    EXPECT_EQ(chamadas[2], u"restaurar-trecho /p/a.txt "_s + QString::number(revisao.diff->hunks[0].id));
}

TEST_F(VistaDeUmArquivo, APageIsTriedWhereItIsAndAMissingOneOpensNothing) {
    QTemporaryDir pasta;
    // A real file, since this button checks that the page exists when it is clicked. Its title is
    // the name of the file without the folder.
    const QString pagina = pasta.filePath(u"index.html"_s);
    apoio::escreverArquivo(pagina, "<p>oi</p>\n");
    mostrar(comTexto(pagina, u"<p>ola</p>\n"_s, u"<p>oi</p>\n"_s), false);
    // Without an accept-hunk action only "Rejeitar trecho" is offered.
    EXPECT_TRUE(todos<QToolButton>(u"aceitar-trecho"_s).isEmpty());
    EXPECT_EQ(todos<QToolButton>(u"rejeitar-trecho"_s).size(), 1);
    QTest::mouseClick(achar<QPushButton>(u"testar-no-lumora"_s), Qt::LeftButton);
    QTest::mouseClick(achar<QPushButton>(u"testar-no-navegador"_s), Qt::LeftButton);
    girar();
    EXPECT_EQ(testes, (QStringList{u"lumora "_s + pagina + u" index.html"_s, u"navegador "_s + pagina}));
    // The button is still there and enabled, but the page is gone, so the click must add nothing
    // to `testes`, which stays at two.
    QFile::remove(pagina);
    QTest::mouseClick(achar<QPushButton>(u"testar-no-lumora"_s), Qt::LeftButton);
    girar();
    EXPECT_EQ(testes.size(), 2);
    // A plain text file has nothing to try out.
    delete vista;
    mostrar(comTexto(u"/p/notas.txt"_s, u"a\n"_s, u"b\n"_s));
    EXPECT_FALSE(achar<QPushButton>(u"testar-no-lumora"_s));
}

TEST_F(VistaDeUmArquivo, AHundredHunksOpenWithTheFirstCardsAndTheRestComeWhileScrolling) {
    QString antes, depois;
    // Every tenth line differs, from 0 to 990, which makes 100 changes. The nine equal lines
    // between neighbours keep each change in a hunk of its own.
    for (int i = 0; i < 1'000; ++i) {
        antes += u"linha "_s + QString::number(i) + u'\n';
        depois += (i % 10 == 0 ? u"LINHA "_s : u"linha "_s) + QString::number(i) + u'\n';
    }
    mostrar(comTexto(u"/p/grande.txt"_s, antes, depois));
    ASSERT_EQ(revisao.diff->hunks.size(), 100);
    // The view reports the first batch, and the count of card widgets confirms that the others
    // have not been built yet.
    EXPECT_EQ(vista->trechosMostrados(), ArquivoEmRevisao::kTrechosPorVez);
    EXPECT_EQ(vista->findChildren<CartaoDoTrecho*>().size(), ArquivoEmRevisao::kTrechosPorVez);
    auto* rolagem = vista->findChild<QScrollArea*>();
    ASSERT_TRUE(rolagem);
    // Reaching the end of what is built brings the next cards, until the last hunk's.
    for (int i = 0; i < 50 && vista->trechosMostrados() < 100; ++i) {
        rolagem->verticalScrollBar()->setValue(rolagem->verticalScrollBar()->maximum());
        girar();
    }
    EXPECT_EQ(vista->trechosMostrados(), 100);
    EXPECT_EQ(vista->findChildren<CartaoDoTrecho*>().size(), 100);
    // The cards must follow the order of the hunks, so the last one built carries the id of the
    // last hunk.
    EXPECT_EQ(vista->findChildren<CartaoDoTrecho*>().last()->objectName(),
              u"trecho-"_s + QString::number(revisao.diff->hunks.last().id));
}

TEST_F(VistaDeUmArquivo, AFailedLoadShowsItsTextInThePlaceOfTheFile) {
    falharCarga = true;
    ArquivoParaRevisao r;
    // A path with tags in it, which the view has to accept like any other name.
    r.arquivo.caminho = u"/p/<b>a</b>.txt"_s;
    mostrar(r);
    ASSERT_TRUE(achar<QLabel>(u"erro-da-revisao"_s));
    EXPECT_EQ(achar<QLabel>(u"erro-da-revisao"_s)->text(), u"Não consegui ler o checkpoint."_s);
    EXPECT_FALSE(achar<QPushButton>(u"aceitar-arquivo"_s));
}

// ---- The evidence text

namespace {

// A record whose hashes differ, or are equal when `mudou` is false. Equal hashes mean that the
// turn left the file as it was, and the evidence text then leaves it out.
ArquivoDoCheckpoint alterado(const QString& caminho, bool mudou = true) {
    ArquivoDoCheckpoint a;
    a.caminho = caminho;
    a.existia = true;
    a.hashAntes = u"a"_s;
    a.hashDepois = mudou ? u"b"_s : u"a"_s;
    return a;
}

ExecucaoDaTarefa execucaoCom(const QStringList& evidencias, const QStringList& pendencias = {},
                             const QStringList& criterios = {}) {
    const auto lista = [](const QStringList& l) {
        // Started as an array so that an empty list is written as [] and not as null.
        Json j = Json::array();
        for (const QString& t : l)
            j.push_back(t.toStdString());
        return j;
    };
    ExecucaoDaTarefa e;
    // The stage is what the evidence text prints as its "Estado".
    e.definir("etapa", Json("verificando"));
    e.definir("evidencias", lista(evidencias));
    e.definir("pendencias", lista(pendencias));
    e.definir("criterios", lista(criterios));
    return e;
}

AcaoDaIa acao(const QString& ferramenta, bool ok, const QString& detalhe = {}, const QString& saida = {},
              const QString& rotulo = {}) {
    AcaoDaIa::Campos c;
    c.ferramenta = ferramenta;
    c.ok = ok;
    c.detalhe = detalhe;
    c.saida = saida;
    c.rotulo = rotulo;
    return AcaoDaIa(c);
}

} // namespace

TEST(EvidenciasDaRevisao, CountsTheTurnAndListsAtMostFortyFiles) {
    const QString fim = u"\n_Gerado pelo Lumora após confirmação da pessoa._\n"_s;
    // No actions, no record: the counts say 0 and the text ends with its signature.
    const QString vazio = revisao_codigo::evidenciasMarkdownParaTeste({}, {}, std::nullopt);
    EXPECT_EQ(
        vazio,
        u"## Evidências do Lumora\n\n- Estado: \n- Arquivos alterados: 0\n- Ações executadas: 0 (0 falharam)\n"_s +
            fim);

    // 45 files plus docs/pasta/ and b.ps1 make the 47 changed ones. igual.txt has equal hashes and
    // enters neither the count nor the list.
    QList<ArquivoDoCheckpoint> arquivos;
    for (int i = 1; i <= 45; ++i)
        arquivos << alterado(u"src/f"_s + QString::number(i) + u".txt"_s);
    arquivos << alterado(u"src/igual.txt"_s, false) << alterado(u"docs/pasta/"_s)
             << alterado(u"C:\\w\\b.ps1"_s);
    // Three actions with two failures, one a command and one an edit: both kinds count as executed
    // and as failed.
    const QString md = revisao_codigo::evidenciasMarkdownParaTeste(
        {acao(u"rodar_comando"_s, true), acao(u"rodar_comando"_s, false), acao(u"editar_arquivo"_s, false)},
        arquivos, execucaoCom({u"npm test passou"_s}, {u"revisar a API"_s}));
    EXPECT_TRUE(md.contains(
        u"- Estado: `verificando`\n- Arquivos alterados: 47\n- Ações executadas: 3 (2 falharam)\n"_s))
        << md.toStdString();
    EXPECT_TRUE(md.contains(u"\n### Arquivos\n\n- `f1.txt`\n"_s));
    EXPECT_TRUE(md.contains(u"- `f40.txt`\n"_s));
    EXPECT_FALSE(md.contains(u"f41.txt"_s));
    EXPECT_FALSE(md.contains(u"igual.txt"_s));
    // The total says 47 while the list stops at 40, so f41 and everything after it is left out.
    // The limit falls on the list and not on the count.
    EXPECT_EQ(md.count(u"\n- `f"_s), 40);
    EXPECT_TRUE(md.contains(u"\n### Verificações\n\n- `npm test passou`\n"_s));
    EXPECT_TRUE(md.contains(u"\n### Pendências\n\n- `revisar a API`\n"_s));
    EXPECT_TRUE(md.endsWith(fim));

    // The base name is the last non-empty piece, with either separator.
    const QString nomes = revisao_codigo::evidenciasMarkdownParaTeste(
        {}, {alterado(u"docs/pasta/"_s), alterado(u"C:\\w\\b.ps1"_s)}, std::nullopt);
    EXPECT_TRUE(nomes.contains(u"- `pasta`\n- `b.ps1`\n"_s)) << nomes.toStdString();
}

TEST(EvidenciasDaRevisao, EveryTextOfTheTurnIsMadeSafeBeforeItLeaves) {
    // The first text is blank and the next four hold an address, a user's folder, markup with a
    // mention, and an access token. They come before the twenty plain ones so that they fall
    // within the limit of the section.
    QStringList evidencias = {u"\r\n  \n"_s, u"enviei para ana.souza@Example.COM\r\ne conferi"_s,
                              u"log em /home/ana/projeto/saida.txt"_s,
                              u"[clique](https://mal.example/x) <img src=x onerror=alert(1)> @todos #12"_s,
                              u"token Bearer abcdefghijklmnopqrstuvwxyz0123456789"_s};
    for (int i = 0; i < 20; ++i)
        evidencias << u"passo "_s + QString::number(i);
    const QString md = revisao_codigo::evidenciasMarkdownParaTeste(
        {}, {alterado(u"src/a`b.txt"_s), alterado(u"src/`x`"_s), alterado(u"/home/ana/\nsegredo.txt"_s)},
        execucaoCom(evidencias, {u"\n"_s, u"ligar para +55 11 91234-5678"_s}));
    const QStringList linhas = md.split(u'\n');
    // A blank text is dropped; the line breaks inside one become a space.
    EXPECT_TRUE(md.contains(u"- `enviei para [E-MAIL REDIGIDO] e conferi`\n"_s)) << md.toStdString();
    EXPECT_TRUE(md.contains(u"[PASTA DO USUÁRIO]"_s));
    // The name appears in the mail address and in the folders, so this fails if either one gets
    // through.
    EXPECT_FALSE(md.contains(u"ana"_s));
    EXPECT_FALSE(md.contains(u"abcdefghijklmnopqrstuvwxyz0123456789"_s));
    EXPECT_TRUE(md.contains(u"- `ligar para [TELEFONE REDIGIDO]`\n"_s)) << md.toStdString();
    // Links, HTML, mentions and issue references stay inside a code span, read as text.
    EXPECT_TRUE(
        md.contains(u"- `[clique](https://mal.example/x) <img src=x onerror=alert(1)> @todos #12`\n"_s));
    // A backtick in a file name cannot close the span it sits in.
    EXPECT_TRUE(md.contains(u"- ``a`b.txt``\n"_s)) << md.toStdString();
    EXPECT_TRUE(md.contains(u"- `` `x` ``\n"_s)) << md.toStdString();
    // Twelve verifications at most; no line of the turn starts a block of its own.
    EXPECT_EQ(md.count(u"- `passo "_s), 12 - 4);
    // Each line of the result must be empty or start as a list item, a heading or the signature. A
    // line break that survived inside a text would show up here as a line with another start.
    for (const QString& l : linhas)
        EXPECT_TRUE(l.isEmpty() || l.startsWith(u"- "_s) || l.startsWith(u"#"_s) ||
                    l.startsWith(u"_Gerado"_s))
            << l.toStdString();
}

TEST(EvidenciasDaRevisao, ALongTextIsCutAtNineThousandFiveHundredUnitsWithoutSplittingAPair) {
    // The text around one verification of `n` letters is `fixo` long.
    const auto com = [](const QString& verificacao) {
        return revisao_codigo::evidenciasMarkdownParaTeste({}, {}, execucaoCom({verificacao}));
    };
    // The length of everything around the text, found by taking away the single letter. The
    // lengths below are computed from it, so a change in the headings does not break them.
    const qsizetype fixo = com(u"a"_s).size() - 1;
    // Fills the text to exactly 9,500 units, the longest size that is kept whole, with its
    // signature at the end.
    const QString exato = com(QString(9500 - fixo, u'a'));
    ASSERT_EQ(exato.size(), 9500);
    EXPECT_TRUE(exato.endsWith(u"confirmação da pessoa._\n"_s));
    const QString longo = com(QString(9501 - fixo, u'a'));
    // One unit too many: the first 9,500 are kept and a line feed and an ellipsis follow, which
    // makes 9,502. The limit is on the text kept, not on the final size.
    ASSERT_EQ(longo.size(), 9502);
    EXPECT_TRUE(longo.endsWith(u"\n…"_s));
    EXPECT_EQ(longo.left(9500), com(QString(9501 - fixo, u'a')).left(9500));
    // A pair whose high half is unit 9,499 goes whole after the cut.
    const qsizetype inicio = com(u"a"_s).indexOf(u"`a`"_s) + 1;
    // The emoji takes two UTF-16 units, here 9,499 and 9,500. A cut after 9,500 units would keep
    // only its first half, so one unit less is kept and the result is 9,499 + 2 = 9,501. The 200
    // letters at the end make sure that the text is over the limit.
    QString comPar = QString(9499 - inicio, u'a') + QString::fromUcs4(U"\U0001F600", 1) + QString(200, u'b');
    const QString cortado = com(comPar);
    EXPECT_EQ(cortado.size(), 9499 + 2);
    EXPECT_TRUE(cortado.endsWith(u"a\n…"_s));
    for (const QChar ch : cortado)
        EXPECT_FALSE(ch.isSurrogate());
    // One unit earlier, the pair ends inside the limit and stays.
    const QString inteiro =
        com(QString(9498 - inicio, u'a') + QString::fromUcs4(U"\U0001F600", 1) + QString(200, u'b'));
    EXPECT_EQ(inteiro.size(), 9500 + 2);
    EXPECT_TRUE(inteiro.endsWith(QString::fromUcs4(U"\U0001F600", 1) + u"\n…"_s));
}

// ---- The activity and the final summary, in the dialog

TEST_F(DialogoDeRevisaoTeste, TheActivityAndTheSummaryOfTheTurn) {
    // The second action has no label, so its card must use the name of the tool as title. The
    // third has neither detail nor output, so it opens empty.
    const QList<AcaoDaIa> acoes = {
        acao(u"rodar_comando"_s, true, u"npm test"_s, u"12 passing"_s, u"Rodou os testes"_s),
        acao(u"rodar_comando"_s, false, u"npm run lint"_s, u"<b>2 erros</b>"_s),
        acao(u"editar_arquivo"_s, true, QString(), QString(), u"Editou src/app.txt"_s),
    };
    // Created outside the turn: it must appear in the git state as untracked, while the count of
    // files of the review stays at four.
    apoio::escreverArquivo(caminho(u"solto.txt"_s), "x\n");
    abrir(operacoes(), acoes,
          execucaoCom({u"testes verdes"_s}, {u"documentar"_s}, {u"o app abre"_s, u"<i>sem</i> erros"_s}));
    auto* abas = achar<QTabWidget>(u"abas-da-revisao"_s);
    ASSERT_TRUE(abas);
    EXPECT_EQ(abas->tabText(0), u"Arquivos 4"_s);
    EXPECT_EQ(abas->tabText(1), u"Atividade"_s);
    EXPECT_EQ(abas->tabText(2), u"Resumo final"_s);

    // Activity: one closed card per action; opening shows the detail and the output as plain text.
    abas->setCurrentIndex(1);
    girar();
    QList<QPushButton*> cabecas = visiveis<QPushButton>(u"abrir-acao"_s);
    ASSERT_EQ(cabecas.size(), 3);
    EXPECT_EQ(visiveis<QLabel>(u"titulo-da-acao"_s)[1]->text(), u"rodar_comando"_s);
    EXPECT_EQ(visiveis<QLabel>(u"acao-falhou"_s).size(), 1);
    EXPECT_TRUE(visiveis<QLabel>(u"saida-da-acao"_s).isEmpty());
    QTest::mouseClick(cabecas[1], Qt::LeftButton);
    girar();
    ASSERT_EQ(visiveis<QLabel>(u"saida-da-acao"_s).size(), 1);
    EXPECT_EQ(visiveis<QLabel>(u"saida-da-acao"_s)[0]->text(), u"<b>2 erros</b>"_s);
    EXPECT_EQ(visiveis<QLabel>(u"saida-da-acao"_s)[0]->textFormat(), Qt::PlainText);
    EXPECT_EQ(visiveis<QLabel>(u"detalhe-da-acao"_s)[0]->text(), u"npm run lint"_s);
    // An action without detail or output opens empty.
    QTest::mouseClick(cabecas[2], Qt::LeftButton);
    girar();
    EXPECT_EQ(visiveis<QLabel>(u"saida-da-acao"_s).size(), 1);
    apoio::salvarCaptura(painel()->moldura(), u"revisao_codigo_atividade_claro"_s);
    QTest::mouseClick(cabecas[1], Qt::LeftButton);
    girar();
    EXPECT_TRUE(visiveis<QLabel>(u"saida-da-acao"_s).isEmpty());

    // Summary: the counts, the record's sections, the commands and the folder's git state.
    abas->setCurrentIndex(2);
    ASSERT_TRUE(apoio::girarAte([&] { return achar<QLabel>(u"resumo-git"_s) != nullptr; }));
    // The empty text for an absent metric lets the waits below call this while the page is being
    // built, without touching a null widget.
    const auto valor = [this](const QString& metrica) {
        auto* m = achar<QWidget>(metrica);
        return m ? m->findChild<QLabel*>(u"valor"_s)->text() : QString();
    };
    EXPECT_EQ(valor(u"metrica-arquivos"_s), u"4"_s);
    EXPECT_EQ(valor(u"metrica-aceitos"_s), u"0"_s);
    EXPECT_EQ(valor(u"metrica-restaurados"_s), u"0"_s);
    // Two of the three actions ran a command. The edit is not counted, and the failed command is.
    EXPECT_EQ(valor(u"metrica-comandos"_s), u"2"_s);
    const auto itens = [this](const QString& secao) {
        QStringList r;
        if (auto* s = achar<QWidget>(secao))
            for (QLabel* l : s->findChildren<QLabel*>(u"item"_s))
                r << l->text();
        return r;
    };
    EXPECT_EQ(itens(u"secao-criterios"_s), (QStringList{u"• o app abre"_s, u"• <i>sem</i> erros"_s}));
    EXPECT_EQ(itens(u"secao-evidencias"_s), QStringList{u"• testes verdes"_s});
    EXPECT_EQ(itens(u"secao-pendencias"_s), QStringList{u"• documentar"_s});
    QStringList comandos;
    for (QLabel* l : achar<QWidget>(u"secao-comandos"_s)->findChildren<QLabel*>(u"comando"_s))
        comandos << l->text();
    // The list keeps the order of the actions and marks each command with its result.
    EXPECT_EQ(comandos, (QStringList{u"✓ npm test"_s, u"✕ npm run lint"_s}));
    EXPECT_TRUE(achar<QLabel>(u"resumo-git"_s)->text().startsWith(u"## "_s));
    EXPECT_TRUE(achar<QLabel>(u"resumo-git"_s)->text().contains(u"?? solto.txt"_s));
    apoio::salvarCaptura(painel()->moldura(), u"revisao_codigo_resumo_claro"_s);

    // Accepting a file in the first tab counts in the summary, whose git state is read again.
    // From the keyboard: the keyboard stays on that button of the view that replaces this one.
    abas->setCurrentIndex(0);
    // Taken before the accept, so that any later reading shows as an increase.
    const int leituras = leiturasDoGit;
    girar();
    auto* aceitar = achar<QPushButton>(u"aceitar-arquivo"_s);
    ASSERT_TRUE(aceitar && aceitar->isEnabled());
    // Qt gives the keyboard only to a widget in the active window, so the window is activated
    // first and the focus waited for. Sending the key earlier would test nothing about the focus.
    aceitar->window()->activateWindow();
    QApplication::setActiveWindow(aceitar->window());
    aceitar->setFocus();
    ASSERT_TRUE(apoio::girarAte([&] { return aceitar->hasFocus(); }, 5'000));
    QTest::keyClick(aceitar, Qt::Key_Space);
    ASSERT_TRUE(
        apoio::girarAte([&] { return !dialogo()->ocupado() && achar<QPushButton>(u"aceitar-arquivo"_s); }));
    // The accept replaces the view, and the button that had the focus goes with it. The check is
    // by name and visibility because the focus must end on another widget, the same button of the
    // new view.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            QWidget* f = QApplication::focusWidget();
            return f && f->objectName() == u"aceitar-arquivo"_s && f->isVisible();
        },
        5'000));
    abas->setCurrentIndex(2);
    // The count goes from 0 to 1 once the summary is refreshed, which happens some time after the
    // accept.
    ASSERT_TRUE(apoio::girarAte([&] { return valor(u"metrica-aceitos"_s) == u"1"_s; }, 10'000));
    EXPECT_GT(leiturasDoGit, leituras);
    EXPECT_EQ(chamadas, QStringList{u"aceitar "_s + caminho(u"src/app.txt"_s)});
}

TEST_F(DialogoDeRevisaoTeste, WithoutActionsOrGitStateTheSummaryShowsOnlyItsCounts) {
    OperacoesDaRevisao op = operacoes();
    // A state made only of blanks counts as none, so no git block may be shown for it.
    op.contextoGit = []() -> QCoro::Task<std::optional<QString>> { co_return u"  \n "_s; };
    // An empty list, not a missing one, which abrir() would replace by its default action.
    abrir(op, QList<AcaoDaIa>{});
    auto* abas = achar<QTabWidget>(u"abas-da-revisao"_s);
    abas->setCurrentIndex(1);
    girar();
    EXPECT_TRUE(visiveis<QPushButton>(u"abrir-acao"_s).isEmpty());
    abas->setCurrentIndex(2);
    girar();
    EXPECT_EQ(achar<QWidget>(u"metrica-comandos"_s)->findChild<QLabel*>(u"valor"_s)->text(), u"0"_s);
    EXPECT_FALSE(achar<QWidget>(u"secao-comandos"_s));
    EXPECT_FALSE(achar<QWidget>(u"secao-criterios"_s));
    EXPECT_FALSE(achar<QWidget>(u"bloco-do-git"_s));
    // A getter that fails shows no block either.
    painel()->fechar();
    girar();
    // The co_return after the throw is never reached, but it is what makes this lambda a
    // coroutine. The exception is then kept in the task and appears when the task is awaited;
    // without it the throw would leave from the call itself.
    op.contextoGit = []() -> QCoro::Task<std::optional<QString>> {
        throw ErroDeEstado(u"git"_s);
        co_return std::nullopt;
    };
    abrir(op, QList<AcaoDaIa>{});
    achar<QTabWidget>(u"abas-da-revisao"_s)->setCurrentIndex(2);
    girar();
    EXPECT_FALSE(achar<QWidget>(u"bloco-do-git"_s));
}

TEST_F(DialogoDeRevisaoTeste, InJapaneseNothingAPersonReadsIsCutOff) {
    // Set before the dialog opens, so that its texts are built in Japanese from the start.
    Idioma::aplicar(u"ja"_s);
    abrir(operacoes(), QList<AcaoDaIa>{acao(u"rodar_comando"_s, true, u"npm test"_s)},
          execucaoCom({u"テストは成功"_s}, {u"ドキュメント"_s}, {u"アプリが起動する"_s}));
    EXPECT_EQ(achar<QPushButton>(u"rejeitar-arquivo"_s)->text(), u"ファイルを却下"_s);
    EXPECT_TRUE(apoio::cortados(painel()->moldura()).isEmpty())
        << apoio::cortados(painel()->moldura()).join(u", "_s).toStdString();
    apoio::salvarCaptura(painel()->moldura(), u"revisao_codigo_japones_claro"_s);
    // The check for cut texts is made again here, because the widgets of the summary are not
    // visible while the first tab is current.
    achar<QTabWidget>(u"abas-da-revisao"_s)->setCurrentIndex(2);
    ASSERT_TRUE(apoio::girarAte([&] { return achar<QLabel>(u"resumo-git"_s) != nullptr; }));
    EXPECT_EQ(achar<QWidget>(u"metrica-arquivos"_s)->findChild<QLabel*>(u"nome"_s)->text(),
              u"変更されたファイル"_s);
    EXPECT_TRUE(apoio::cortados(painel()->moldura()).isEmpty())
        << apoio::cortados(painel()->moldura()).join(u", "_s).toStdString();
    apoio::salvarCaptura(painel()->moldura(), u"revisao_codigo_resumo_japones_claro"_s);
    // The language belongs to the whole process and other tests compare Portuguese texts, so it is
    // put back at the end.
    apoio::refazerIdioma();
}
