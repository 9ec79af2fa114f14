// The guided git flow panel and its conflicts dialog over a real window: real git
// repositories, fake gh programs that record what they were asked, and the panel's
// questions answered by the test (the conflicts dialog itself is the real one).

#include "ui/revisao_codigo/dialogo_conflitos_git.h"
#include "ui/revisao_codigo/fluxo_git_guiado.h"

#include "apoio/captura.h"
#include "apoio/forja_falsa.h"
#include "apoio/programas_falsos.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "core/texto/redator.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::git;
using apoio::girarAte;

// Ten short turns of the event loop with no condition to wait for. It suits layout, focus and
// repaint; work done by git or gh needs girarAte with a condition.
void girarUmPouco() {
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A merge of branch "deles" into main that stops on every one of `arquivos`.
void conflitarArquivos(const QString& repo, const QStringList& arquivos) {
    // The files are committed on main first, because `commit -a` further down takes only files git
    // already tracks. Both branches then rewrite the same single line, which is what makes the
    // merge stop: a.txt becomes "deles a.txt" on one side and "nosso a.txt" on the other.
    for (const QString& a : arquivos)
        apoio::escreverArquivo(repo + u'/' + a, "base\n");
    git(repo, {u"add"_s, u"-A"_s});
    git(repo, {u"commit"_s, u"-qm"_s, u"base"_s});
    git(repo, {u"checkout"_s, u"-q"_s, u"-b"_s, u"deles"_s});
    for (const QString& a : arquivos)
        apoio::escreverArquivo(repo + u'/' + a, "deles " + a.toUtf8() + "\n");
    git(repo, {u"commit"_s, u"-qam"_s, u"deles"_s});
    git(repo, {u"checkout"_s, u"-q"_s, u"main"_s});
    for (const QString& a : arquivos)
        apoio::escreverArquivo(repo + u'/' + a, "nosso " + a.toUtf8() + "\n");
    git(repo, {u"commit"_s, u"-qam"_s, u"nosso"_s});
    // The merge is run directly so that its exit code can be read: here a non-zero code is the
    // wanted result. The ASSERT leaves only this helper, not the test that called it.
    QProcess p;
    p.setWorkingDirectory(repo);
    p.start(u"git"_s, {u"-c"_s, u"user.name=T"_s, u"-c"_s, u"user.email=t@exemplo.invalid"_s, u"merge"_s, u"deles"_s});
    p.waitForFinished();
    ASSERT_NE(p.exitCode(), 0);
}

// Builds the JSON that the fake gh gives for `pr view`, with one check per entry of `situacoes`.
// Names count from 1 and run numbers from 100, so index 2 is "teste <b>3</b> & co" in run 102. The
// names carry markup and "&" to test how outside text is shown. The values go in unescaped, so
// they must not hold quotes or backslashes.
QByteArray checksDaPr(const QStringList& situacoes, const char* mesclavel = "MERGEABLE") {
    QByteArray lista;
    for (int i = 0; i < situacoes.size(); ++i) {
        if (i) lista += ',';
        lista += "{\"name\": \"teste <b>" + QByteArray::number(i + 1) + "</b> & co\", \"conclusion\": \"" +
                 situacoes[i].toUtf8() + "\", \"detailsUrl\": \"https://github.com/d/r/actions/runs/" +
                 QByteArray::number(100 + i) + "/job/1\"}";
    }
    return "{\"number\": 7, \"state\": \"OPEN\", \"reviewDecision\": \"APPROVED\", \"mergeable\": \"" +
           QByteArray(mesclavel) + "\", \"statusCheckRollup\": [" + lista + "]}";
}

// Each test gets its own repository, a fake gh that answers as signed in, and a shown window. A
// test sets the gh replies it needs, calls montar() to put the panel in the window, waits with
// lido(), and then presses buttons by object name. Questions take their answers from the queues
// below, which must be filled before the press.
class TelasDoFluxoGit : public ::testing::Test {
protected:
    QTemporaryDir pasta;
    QString repo;
    // Held by pointer so that a test can drop the fake programs before it ends, as the one without
    // gh does.
    std::unique_ptr<apoio::ForjaFalsa> forja = std::make_unique<apoio::ForjaFalsa>();
    std::unique_ptr<QWidget> janela;
    // The window owns the panel once it is in the layout. This pointer turns null when the panel
    // is deleted, whether with the window or by a test.
    QPointer<FluxoGitGuiado> fluxo;
    // The answers the panel's questions get, in order, and what they asked.
    QList<std::optional<QString>> respostas;
    QList<bool> confirmacoes;
    QStringList perguntado;

    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        repo = QFileInfo(pasta.path()).canonicalFilePath() + u"/repo"_s;
        apoio::criarRepositorio(repo);
        // The identity is written to the repository itself, so the commits the panel makes do not
        // depend on the git settings of the computer.
        git(repo, {u"config"_s, u"user.name"_s, u"Teste"_s});
        git(repo, {u"config"_s, u"user.email"_s, u"teste@exemplo.invalid"_s});
        forja->responder(u"gh"_s, u"auth status"_s, "Logged in to github.com");
        janela = std::make_unique<QWidget>();
        janela->resize(900, 700);
        new QVBoxLayout(janela.get());
        janela->show();
    }
    void TearDown() override {
        // An open dialog is closed and the event loop turned before the window goes, so that
        // whatever waits for the dialog's answer can finish while the widgets still exist.
        if (auto* p = largura::painelAberto(janela.get())) p->fechar();
        girarUmPouco();
        janela.reset();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // Creates the panel for the folder `onde` and replaces its two questions with ones that answer
    // at once from the queues. Nothing is read yet when it returns, so callers wait with lido().
    // An empty `onde` stands for a project without a folder.
    void montar(std::optional<QString> onde, const QString& evidencias = u"### Arquivos\n- `a.txt`"_s) {
        fluxo = new FluxoGitGuiado([onde]() -> QCoro::Task<std::optional<QString>> { co_return onde; }, evidencias);
        fluxo->perguntas().pedir = [this](QWidget*, QString titulo, QString rotulo,
                                          int linhas) -> QCoro::Task<std::optional<QString>> {
            // Recorded as "title | label | lines", for example "Criar commit | Mensagem do commit
            // | 1". An empty queue answers nullopt, the same as cancelling.
            perguntado << titulo + u" | "_s + rotulo + u" | "_s + QString::number(linhas);
            co_return respostas.isEmpty() ? std::nullopt : respostas.takeFirst();
        };
        fluxo->perguntas().confirmar = [this](QWidget*, QString titulo, QString texto) -> QCoro::Task<bool> {
            // A confirmation is recorded with two parts, title and text. With no answer queued it
            // says no, so an unexpected question cannot let an operation go ahead.
            perguntado << titulo + u" | "_s + texto;
            co_return !confirmacoes.isEmpty() && confirmacoes.takeFirst();
        };
        janela->layout()->addWidget(fluxo);
        // The stretch takes the spare height, so the panel keeps its own height at the top of the
        // window.
        static_cast<QVBoxLayout*>(janela->layout())->addStretch();
    }
    bool lido() {
        // True once there is a git state, the read has ended and no operation runs. A folder
        // outside git never gets a state, so this would wait out its limit there; such a test
        // waits for leituraConcluida() alone.
        return girarAte([&] { return fluxo && fluxo->estado() && fluxo->leituraConcluida() && !fluxo->ocupado(); },
                        30'000);
    }
    template <typename T> T* achar(const QString& nome) { return fluxo->findChild<T*>(nome); }
    void apertar(const QString& nome) {
        // Checked for presence and for being enabled, because click() on a disabled button does
        // nothing and the caller would then wait for an operation that never began.
        auto* b = achar<QPushButton>(nome);
        ASSERT_TRUE(b) << nome.toStdString();
        ASSERT_TRUE(b->isEnabled()) << nome.toStdString();
        b->click();
    }
    // Presses and waits for the operation and the read after it.
    void executar(const QString& nome) {
        // The count is taken before the press, so an operation that ends inside click() is still
        // noticed.
        const int antes = fluxo->pressoesConcluidas();
        apertar(nome);
        ASSERT_TRUE(girarAte([&] { return fluxo->pressoesConcluidas() > antes; }, 30'000));
        ASSERT_TRUE(lido());
    }
    QList<QToolButton*> chips() {
        return fluxo->findChildren<QToolButton*>(u"check-da-pr"_s);
    }
};

TEST_F(TelasDoFluxoGit, TheBranchTheRequestAndSixOfNineChecks) {
    // Nine checks, all passed except index 2, which still runs. That single one is enough to make
    // the whole CI read as pending.
    QStringList nove(9, u"SUCCESS"_s);
    nove[2] = u"IN_PROGRESS"_s;
    forja->responder(u"gh"_s, u"pr view"_s, checksDaPr(nove));
    montar(repo);
    ASSERT_TRUE(lido());
    // lido() does not look at the pull request, so its arrival needs a wait of its own.
    ASSERT_TRUE(girarAte([&] { return fluxo->pullRequest().existe; }, 30'000));
    EXPECT_TRUE(fluxo->isVisible());
    EXPECT_EQ(achar<QLabel>(u"titulo-do-fluxo"_s)->text(), u"Publicar com Git · main"_s);
    EXPECT_EQ(achar<QLabel>(u"titulo-da-pr"_s)->text(), u"PR #7 · OPEN"_s);
    EXPECT_EQ(achar<QLabel>(u"decisao-da-pr"_s)->text(), u"APPROVED"_s);
    EXPECT_EQ(achar<QToolButton>(u"ci-da-pr"_s)->text(), u"CI pendente"_s);
    QList<QToolButton*> c = chips();
    // Nine checks came in, but the row holds six chips.
    ASSERT_EQ(c.size(), 6);
    // Outside names are plain: markup stays as typed and "&" is no mnemonic.
    EXPECT_EQ(c[0]->text(), u"teste <b>1</b> && co"_s);
    EXPECT_EQ(c[0]->toolTip(), u"SUCCESS"_s);
    // Of the six, the chip at index 2, the check that has not passed, is the one that can be
    // pressed.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c[i]->isEnabled(), i == 2) << i;
    // Without a remote the branch can be neither updated nor pushed; gh is signed in.
    for (const auto& [nome, ligado] :
         {std::pair{u"ver-diff"_s, true}, std::pair{u"conflitos"_s, true}, std::pair{u"atualizar-branch"_s, false},
          std::pair{u"comentar-pr"_s, true}, std::pair{u"comentar-linha"_s, true},
          std::pair{u"publicar-evidencias"_s, true}, std::pair{u"mesclar-pr"_s, true},
          std::pair{u"criar-branch"_s, true}, std::pair{u"commit"_s, true}, std::pair{u"enviar-branch"_s, false},
          std::pair{u"abrir-pr"_s, true}})
        EXPECT_EQ(achar<QPushButton>(nome)->isEnabled(), ligado) << nome.toStdString();
    apoio::salvarCaptura(fluxo, u"fluxo_git_guiado_claro"_s);
    EXPECT_TRUE(apoio::cortados(fluxo).isEmpty()) << apoio::cortados(fluxo).join(u'\n').toStdString();

    // One check still runs: the merge is refused before any question.
    const int vistas = int(forja->chamadas(u"gh"_s, u"pr view"_s).size());
    executar(u"mesclar-pr"_s);
    EXPECT_EQ(fluxo->mensagem(), u"A PR precisa estar mesclável e com CI aprovado."_s);
    EXPECT_TRUE(perguntado.isEmpty());
    EXPECT_TRUE(forja->chamadas(u"gh"_s, u"pr merge"_s).isEmpty());
    EXPECT_EQ(forja->chamadas(u"gh"_s, u"pr view"_s).size(), vistas + 1) << "the merge reads the request again";

    // The pending check's chip re-runs its run after the question.
    confirmacoes << true;
    // The chips are looked up again because the panel has read its state since, and the earlier
    // pointers may belong to chips that were replaced.
    c = chips();
    const int pressoes = fluxo->pressoesConcluidas();
    // A chip is a QToolButton, which apertar() does not look for, so the press and the wait are
    // written out here.
    c[2]->click();
    ASSERT_TRUE(girarAte([&] { return fluxo->pressoesConcluidas() > pressoes; }, 30'000));
    // Run 102 comes from the check's details address: index 2 was given ".../runs/102/job/1".
    EXPECT_EQ(forja->chamadas(u"gh"_s, u"run rerun"_s).first(),
              (QStringList{u"run"_s, u"rerun"_s, u"102"_s, u"--failed"_s}));
    // The question stands at index 0, which also shows that the refused merge asked nothing.
    EXPECT_EQ(perguntado.value(0),
              u"Reexecutar check falho? | Somente as etapas que falharam nesta execução serão reiniciadas."_s);
    ASSERT_TRUE(lido());

    tema::aplicar(tema::Modo::escuro, 1.0);
    achar<QToolButton>(u"reler-fluxo"_s)->click();
    ASSERT_TRUE(lido());
    girarUmPouco();
    apoio::salvarCaptura(fluxo, u"fluxo_git_guiado_escuro"_s);
}

TEST_F(TelasDoFluxoGit, DrawingAgainRunsNothingAndAnOperationReadsOnceAfter) {
    forja->responder(u"gh"_s, u"pr view"_s, checksDaPr({u"SUCCESS"_s}));
    montar(repo);
    ASSERT_TRUE(lido());
    ASSERT_TRUE(girarAte([&] { return fluxo->pullRequest().existe; }, 30'000));
    // Counts the calls to gh whatever their arguments, so a stray read of any kind during the
    // resizing would show.
    const int gh = int(forja->chamadas(u"gh"_s).size());
    // Inside the loop this variable hides the namespace `largura`, so largura::painelAberto cannot
    // be reached through that short name here.
    for (int largura : {700, 1100, 900}) {
        janela->resize(largura, 700);
        fluxo->update();
        girarUmPouco();
    }
    EXPECT_EQ(forja->chamadas(u"gh"_s).size(), gh);
    executar(u"ver-diff"_s);
    // auth status and pr view once each after the operation.
    EXPECT_EQ(forja->chamadas(u"gh"_s).size(), gh + 2);
}

TEST_F(TelasDoFluxoGit, AMergeableRequestWithEveryCheckPassedMergesBySquashAfterTheQuestion) {
    // The lower-case "skipped" and "mergeable" are on purpose: the states are compared without
    // regard to case, and a skipped check counts as passed.
    forja->responder(u"gh"_s, u"pr view"_s, checksDaPr({u"SUCCESS"_s, u"skipped"_s}, "mergeable"));
    montar(repo);
    ASSERT_TRUE(lido());
    ASSERT_TRUE(girarAte([&] { return fluxo->pullRequest().existe; }, 30'000));
    EXPECT_EQ(achar<QToolButton>(u"ci-da-pr"_s)->text(), u"CI aprovado"_s);
    // The first press is answered no and the second yes, so the one recorded merge can only come
    // from the second.
    confirmacoes << false;
    executar(u"mesclar-pr"_s);
    ASSERT_EQ(perguntado.size(), 1);
    EXPECT_EQ(perguntado[0],
              u"Mesclar pull request? | A PR será mesclada por squash. O Lumora não usará force nem excluirá a branch."_s);
    EXPECT_TRUE(forja->chamadas(u"gh"_s, u"pr merge"_s).isEmpty()) << "no is no";
    confirmacoes << true;
    executar(u"mesclar-pr"_s);
    ASSERT_EQ(forja->chamadas(u"gh"_s, u"pr merge"_s).size(), 1);
    // The whole argument list is compared, so an added flag such as one for forcing or for
    // deleting the branch would fail here. The request is named by its branch, main.
    EXPECT_EQ(forja->chamadas(u"gh"_s, u"pr merge"_s).first(),
              (QStringList{u"pr"_s, u"merge"_s, u"main"_s, u"--squash"_s}));
    EXPECT_EQ(fluxo->mensagem(), u"ok"_s);
}

TEST_F(TelasDoFluxoGit, WithoutGhTheLocalPartStays) {
    // PATH holds git alone: no gh on this computer.
    forja.reset();
    apoio::ProgramasFalsos soGit;
    // git is looked up while PATH is still the usual one; after soEstesNoPath() only the linked
    // programs can be found.
    soGit.ligar(QStandardPaths::findExecutable(u"git"_s));
    const QByteArray pathAntes = qgetenv("PATH");
    soGit.soEstesNoPath();
    montar(repo);
    // The result is kept and PATH restored before the ASSERT. Otherwise a failed read would leave
    // the test with PATH still cut down, and the tests after it in the same process would inherit
    // that.
    const bool leu = lido();
    qputenv("PATH", pathAntes);
    ASSERT_TRUE(leu);
    EXPECT_TRUE(fluxo->isVisible());
    EXPECT_FALSE(fluxo->ghConectado());
    EXPECT_TRUE(achar<QLabel>(u"sem-pr"_s));
    for (const QString& nome : {u"comentar-pr"_s, u"comentar-linha"_s, u"publicar-evidencias"_s, u"mesclar-pr"_s,
                                u"abrir-pr"_s})
        EXPECT_FALSE(achar<QPushButton>(nome)->isEnabled()) << nome.toStdString();

    // The commit asks for its message; the flow refuses a short one and commits a good one.
    respostas << u"ab"_s;
    // "ab" has 2 characters and the message must have from 3 to 240, so the flow refuses it after
    // the question and before any commit.
    executar(u"commit"_s);
    EXPECT_EQ(perguntado.value(0), u"Criar commit | Mensagem do commit | 1"_s);
    EXPECT_EQ(fluxo->mensagem(), u"Use uma mensagem de commit entre 3 e 240 caracteres."_s);
    // Gives the next commit something to record.
    apoio::escreverArquivo(repo + u"/novo.txt"_s, "novo\n");
    respostas << u"Adiciona novo"_s;
    executar(u"commit"_s);
    EXPECT_EQ(git(repo, {u"log"_s, u"-1"_s, u"--format=%s"_s}), u"Adiciona novo"_s);
    EXPECT_FALSE(fluxo->mensagem().isEmpty());
    // A cancelled question does nothing.
    const QString antes = fluxo->mensagem();
    // No answer is queued here, so the question returns nullopt as if cancelled. The earlier
    // message and the current branch must both stay as they were.
    executar(u"criar-branch"_s);
    EXPECT_EQ(perguntado.last(), u"Nova branch | feature/minha-alteracao | 1"_s);
    EXPECT_EQ(fluxo->mensagem(), antes);
    EXPECT_EQ(git(repo, {u"branch"_s, u"--show-current"_s}), u"main"_s);
}

TEST_F(TelasDoFluxoGit, AVeryLongBranchNameIsCutInsideThePanel) {
    // "feature/" has 8 characters, and with 192 more the name reaches 200.
    const QString longa = u"feature/"_s + QString(192, u'x');
    ASSERT_EQ(longa.size(), 200);
    git(repo, {u"checkout"_s, u"-q"_s, u"-b"_s, longa});
    forja->responder(u"gh"_s, u"pr view"_s, checksDaPr({u"SUCCESS"_s}));
    montar(repo);
    ASSERT_TRUE(lido());
    girarUmPouco();
    auto* titulo = achar<QLabel>(u"titulo-do-fluxo"_s);
    ASSERT_TRUE(titulo);
    // The panel keeps the window's width; the title ends in an ellipsis and its tooltip holds
    // the whole name, as typed.
    EXPECT_LE(fluxo->width(), janela->width());
    EXPECT_LE(titulo->geometry().right(), titulo->parentWidget()->width());
    EXPECT_TRUE(titulo->text().endsWith(u"…"_s)) << titulo->text().toStdString();
    // Less than width + 1 means at most the width: the shortened text fits its label whole,
    // ellipsis included.
    EXPECT_LT(titulo->fontMetrics().horizontalAdvance(titulo->text()), titulo->width() + 1);
    EXPECT_TRUE(titulo->toolTip().contains(longa)) << titulo->toolTip().toStdString();
    EXPECT_TRUE(apoio::cortados(fluxo).isEmpty()) << apoio::cortados(fluxo).join(u'\n').toStdString();
    apoio::salvarCaptura(janela.get(), u"fluxo_git_branch_longa_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    achar<QToolButton>(u"reler-fluxo"_s)->click();
    ASSERT_TRUE(lido());
    girarUmPouco();
    apoio::salvarCaptura(janela.get(), u"fluxo_git_branch_longa_escuro"_s);
}

TEST_F(TelasDoFluxoGit, NoRepositoryOrNoFolderShowsNoPanel) {
    QTemporaryDir solta;
    // Three ways to have nothing to show: a folder outside git, no folder at all, and a blank one.
    // In each the panel stays hidden and builds no buttons.
    for (const std::optional<QString>& onde :
         {std::optional<QString>(QFileInfo(solta.path()).canonicalFilePath()), std::optional<QString>(),
          std::optional<QString>(u" "_s)}) {
        montar(onde);
        // lido() would never be true here, because no state is ever set.
        ASSERT_TRUE(girarAte([&] { return fluxo->leituraConcluida(); }, 30'000));
        girarUmPouco();
        EXPECT_FALSE(fluxo->isVisible());
        EXPECT_FALSE(fluxo->estado());
        EXPECT_FALSE(achar<QPushButton>(u"commit"_s));
        // Deleted by hand because the next round mounts another panel in the same window. Deleting
        // it also takes it out of the layout.
        delete fluxo.data();
    }
}

TEST_F(TelasDoFluxoGit, AThrowingOperationLeavesTheBusyState) {
    montar(repo);
    ASSERT_TRUE(lido());
    // Set after the panel has read the repository, so the read succeeds and the failure comes from
    // the commit itself, which now has to be signed.
    git(repo, {u"config"_s, u"commit.gpgSign"_s, u"true"_s});
    respostas << u"mensagem boa"_s;
    executar(u"commit"_s);
    // An operation that throws must still end like any other: the busy mark gone, the buttons
    // usable again, and the failure's own sentence as the message.
    EXPECT_FALSE(fluxo->ocupado());
    EXPECT_EQ(fluxo->mensagem(), FalhaGitParalelo(u"assinatura_git"_s).frase());
    EXPECT_TRUE(achar<QPushButton>(u"commit"_s)->isEnabled());
    EXPECT_FALSE(achar<QWidget>(u"fluxo-ocupado"_s));
}

TEST_F(TelasDoFluxoGit, PostedEvidenceHasNoSecretsAndALineCommentIsCheckedFirst) {
    // Put together here to have the shape of a token: a prefix of 4 characters and 36 letters.
    const QString segredo = u"ghp_"_s + QString(36, u'A');
    // The evidence holds the two things that must not leave the computer, the full local path and
    // the token, on one line.
    montar(repo, u"### Arquivos\n- `"_s + repo + u"/a.txt` — token "_s + segredo);
    ASSERT_TRUE(lido());
    confirmacoes << true;
    executar(u"publicar-evidencias"_s);
    EXPECT_EQ(perguntado.value(0), u"Publicar evidências na PR | O resumo de arquivos, verificações e pendências será "
                                   u"publicado como comentário na PR atual."_s);
    const QList<QStringList> comentarios = forja->chamadas(u"gh"_s, u"pr comment"_s);
    ASSERT_EQ(comentarios.size(), 1);
    // The comment's text is the argument after `--body`, at index 4; the checks below read it
    // there. The token has been replaced by the redactor's mark, and the path has become relative
    // to the repository: `a.txt`.
    EXPECT_EQ(comentarios[0].mid(0, 4), (QStringList{u"pr"_s, u"comment"_s, u"main"_s, u"--body"_s}));
    EXPECT_FALSE(comentarios[0].value(4).contains(segredo));
    EXPECT_TRUE(comentarios[0].value(4).contains(QString::fromUtf16(RedatorDeSegredos::kMarca)));
    EXPECT_TRUE(comentarios[0].value(4).contains(u"- `a.txt` — token"_s)) << comentarios[0].value(4).toStdString();
    EXPECT_FALSE(comentarios[0].value(4).contains(repo)) << "no local folder goes out";
    // The cleaning is done on the text that is sent, so the panel's own evidence is unchanged.
    EXPECT_TRUE(fluxo->evidencias().contains(segredo)) << "the review keeps its own text";

    // File, line, comment: a path from the root is refused without gh.
    perguntado.clear();
    respostas << u"/x"_s << u" 3 "_s << u"um comentário"_s;
    executar(u"comentar-linha"_s);
    // All three questions are asked before anything is checked, even though the first answer,
    // "/x", is already invalid. The comment is the one that takes four lines.
    EXPECT_EQ(perguntado, (QStringList{u"Comentar em uma linha | Arquivo | 1"_s, u"Comentar em uma linha | Linha | 1"_s,
                                       u"Comentar em uma linha | Comentário | 4"_s}));
    EXPECT_EQ(fluxo->mensagem(), u"Arquivo, linha ou comentário inválido."_s);
    EXPECT_TRUE(forja->chamadas(u"gh"_s, u"pr view"_s).size() <= 3);
    // `repo view` is never reached, which shows that the refusal comes before the line comment
    // asks gh about the repository.
    EXPECT_TRUE(forja->chamadas(u"gh"_s, u"repo view"_s).isEmpty());
    // A line that is no number: the comment is still asked, then nothing happens.
    perguntado.clear();
    respostas << u"a.txt"_s << u"três"_s << u"um comentário"_s;
    executar(u"comentar-linha"_s);
    EXPECT_EQ(perguntado.size(), 3);
    // "três" is not read as a number, so the line is invalid although the file and the comment are
    // good.
    EXPECT_EQ(fluxo->mensagem(), u"Arquivo, linha ou comentário inválido."_s);
    EXPECT_TRUE(forja->chamadas(u"gh"_s, u"repo view"_s).isEmpty());
}

TEST_F(TelasDoFluxoGit, ConflictsOpenTheDialogWhoseLastSaveBecomesTheMessage) {
    montar(repo);
    ASSERT_TRUE(lido());
    // With no conflict the operation ends without a dialog, so executar() can wait for it in the
    // usual way.
    executar(u"conflitos"_s);
    EXPECT_EQ(fluxo->mensagem(), u"Nenhum conflito encontrado."_s);
    EXPECT_FALSE(largura::painelAberto(janela.get()));

    // The conflict is made after the panel was read, so the press itself has to ask git for the
    // conflicted files.
    conflitarArquivos(repo, {u"um.txt"_s});
    const int pressoes = fluxo->pressoesConcluidas();
    // Not executar(): this operation ends only when the dialog is closed, and the test has to
    // answer the dialog in between.
    apertar(u"conflitos"_s);
    ASSERT_TRUE(girarAte([&] { return largura::painelAberto(janela.get()); }, 30'000));
    auto* dialogo = largura::painelAberto(janela.get())->findChild<DialogoConflitosGit*>();
    ASSERT_TRUE(dialogo);
    ASSERT_TRUE(girarAte([&] { return !dialogo->carregando(); }, 30'000));
    // The result starts as the current side, main's text, and not as the file with git's markers.
    EXPECT_EQ(dialogo->resultado()->toPlainText(), u"nosso um.txt\n"_s);
    dialogo->resultado()->setPlainText(u"os dois\n"_s);
    dialogo->findChild<QPushButton*>(u"salvar-resolucao"_s)->click();
    // The only file is resolved, so the dialog closes by itself and its last message becomes the
    // panel's. The backup it names lies inside .git, where it does not show up as a new file of
    // the repository.
    ASSERT_TRUE(girarAte([&] { return !largura::painelAberto(janela.get()); }, 30'000));
    ASSERT_TRUE(girarAte([&] { return fluxo->pressoesConcluidas() > pressoes; }, 30'000));
    ASSERT_TRUE(lido());
    const QString prefixo = u"Conflito resolvido e marcado no Git. Backup: "_s;
    EXPECT_TRUE(fluxo->mensagem().startsWith(prefixo + repo + u"/.git/lumora-conflicts/"_s))
        << fluxo->mensagem().toStdString();
    // Resolved means two things in git: the file is staged, and the list of unmerged paths (filter
    // U) is empty.
    EXPECT_TRUE(git(repo, {u"diff"_s, u"--cached"_s, u"--name-only"_s}).contains(u"um.txt"_s));
    EXPECT_TRUE(git(repo, {u"diff"_s, u"--name-only"_s, u"--diff-filter=U"_s}).isEmpty());
}

TEST_F(TelasDoFluxoGit, TheQuestionDialogsAnswerTheirFieldOrNothing) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // The call returns at its first wait, with the dialog still to be answered. The test turns
        // the event loop until the dialog is there, answers it, and only then awaits the result.
        auto pedido = fluxo_git_guiado::pedir(janela.get(), u"Comentar na PR"_s, u"Comentário"_s, 4);
        ASSERT_TRUE(girarAte([&] { return largura::painelAberto(janela.get()); }, 10'000));
        auto* painel = largura::painelAberto(janela.get());
        auto* campo = painel->findChild<QPlainTextEdit*>(u"campo"_s);
        ASSERT_TRUE(campo) << "four lines take a multi-line field";
        girarUmPouco();
        EXPECT_TRUE(campo->hasFocus());
        campo->setPlainText(u"  duas\nlinhas  "_s);
        apoio::salvarCaptura(painel->moldura(), escuro ? u"fluxo_git_pedido_escuro"_s : u"fluxo_git_pedido_claro"_s);
        painel->findChild<QPushButton*>(u"continuar"_s)->click();
        // Blanks at the ends and the line break come back as typed; trimming is left to the
        // caller.
        EXPECT_EQ(apoio::aguardar(std::move(pedido)), std::optional(u"  duas\nlinhas  "_s)) << "unchanged";
    }
    auto vazio = fluxo_git_guiado::pedir(janela.get(), u"Nova branch"_s, u"feature/minha-alteracao"_s, 1);
    ASSERT_TRUE(girarAte([&] { return largura::painelAberto(janela.get()); }, 10'000));
    // One line gives a QLineEdit and four a QPlainTextEdit, both named "campo", so a lookup has to
    // ask for the right type.
    EXPECT_TRUE(largura::painelAberto(janela.get())->findChild<QLineEdit*>(u"campo"_s));
    largura::painelAberto(janela.get())->findChild<QPushButton*>(u"continuar"_s)->click();
    // Callers can tell the two apart: an empty string means the person continued without typing,
    // nullopt means the question was cancelled.
    EXPECT_EQ(apoio::aguardar(std::move(vazio)), std::optional(QString())) << "an empty answer is an answer";
    auto cancelado = fluxo_git_guiado::pedir(janela.get(), u"Nova branch"_s, u"feature/minha-alteracao"_s, 1);
    ASSERT_TRUE(girarAte([&] { return largura::painelAberto(janela.get()); }, 10'000));
    largura::painelAberto(janela.get())->findChild<QPushButton*>(u"cancelar"_s)->click();
    EXPECT_EQ(apoio::aguardar(std::move(cancelado)), std::nullopt);

    auto pergunta = fluxo_git_guiado::confirmar(janela.get(), u"Mesclar pull request?"_s, u"texto"_s);
    ASSERT_TRUE(girarAte([&] { return largura::painelAberto(janela.get()); }, 10'000));
    largura::painelAberto(janela.get())->findChild<QPushButton*>(u"sim"_s)->click();
    EXPECT_TRUE(apoio::aguardar(std::move(pergunta)));
    auto recusada = fluxo_git_guiado::confirmar(janela.get(), u"Mesclar pull request?"_s, u"texto"_s);
    ASSERT_TRUE(girarAte([&] { return largura::painelAberto(janela.get()); }, 10'000));
    largura::painelAberto(janela.get())->findChild<QPushButton*>(u"nao"_s)->click();
    EXPECT_FALSE(apoio::aguardar(std::move(recusada)));
}

// Opens the conflicts dialog directly in the window, without the guided panel, so a test can
// choose the file list and see what the dialog hands back when it ends.
class DialogoDeConflitos : public TelasDoFluxoGit {
protected:
    // Two levels: the outer one is empty until the dialog ends, and the inner one is empty when it
    // was closed without finishing. A message inside means that the last file was saved.
    std::optional<std::optional<QString>> fim;
    QPointer<DialogoConflitosGit> dialogo;

    void abrir(const QStringList& arquivos) {
        const FluxoGit f(HospedagemGit::github, repo, ExecutorDeGit());
        dialogo = new DialogoConflitosGit(f, arquivos, [this](std::optional<QString> r) { fim = r; });
        janela->layout()->addWidget(dialogo);
        ASSERT_TRUE(girarAte([&] { return !dialogo->carregando(); }, 30'000));
    }
    QPushButton* botao(const QString& nome) { return dialogo->findChild<QPushButton*>(nome); }
    // Presses save and waits until the dialog has ended or is idle again. True does not mean that
    // the file was saved: a refused result also leaves the dialog idle, so callers check the
    // message or the file list.
    bool salvo() {
        botao(u"salvar-resolucao"_s)->click();
        return girarAte([&] { return fim || (!dialogo->salvando() && !dialogo->carregando()); }, 30'000);
    }
};

TEST_F(DialogoDeConflitos, ThreeFilesOneAfterAnother) {
    conflitarArquivos(repo, {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s});
    abrir({u"a.txt"_s, u"b.txt"_s, u"c.txt"_s});
    // The list offers all three files, and the first is loaded with both sides apart: main's text
    // as the current side, the merged branch's as the received one.
    EXPECT_EQ(dialogo->findChild<QComboBox*>(u"arquivo-em-conflito"_s)->count(), 3);
    EXPECT_EQ(dialogo->findChild<LadoConflito*>(u"lado-atual"_s)->texto(), u"nosso a.txt\n"_s);
    EXPECT_EQ(dialogo->findChild<LadoConflito*>(u"lado-recebido"_s)->texto(), u"deles a.txt\n"_s);

    // A result that still holds a marker line is refused and the file stays listed.
    dialogo->resultado()->setPlainText(u"x\n=======\ny\n"_s);
    ASSERT_TRUE(salvo());
    EXPECT_EQ(dialogo->mensagem(), u"Arquivo ou resultado de conflito inválido."_s);
    // The refused file was not taken off the list, so all three are still there.
    EXPECT_EQ(dialogo->arquivos().size(), 3);
    // "Usar atual" after editing brings the current side back unchanged; "Usar recebido" the other.
    botao(u"usar-recebido"_s)->click();
    EXPECT_EQ(dialogo->resultado()->toPlainText(), u"deles a.txt\n"_s);
    dialogo->resultado()->setPlainText(u"editado"_s);
    botao(u"usar-atual"_s)->click();
    EXPECT_EQ(dialogo->resultado()->toPlainText(), u"nosso a.txt\n"_s);

    apoio::salvarCaptura(dialogo, u"dialogo_conflitos_git_claro"_s);
    ASSERT_TRUE(salvo());
    // Two files remain, so the dialog has not ended; it drops a.txt and moves on to b.txt.
    EXPECT_FALSE(fim);
    EXPECT_EQ(dialogo->arquivos(), (QStringList{u"b.txt"_s, u"c.txt"_s}));
    EXPECT_EQ(dialogo->selecionado(), u"b.txt"_s);
    EXPECT_EQ(dialogo->mensagem(), QString()) << "loading the next file clears the message";
    EXPECT_EQ(dialogo->findChild<QComboBox*>(u"arquivo-em-conflito"_s)->count(), 2);
    EXPECT_EQ(dialogo->resultado()->toPlainText(), u"nosso b.txt\n"_s);

    // Choosing the last file, then saving both.
    dialogo->selecionar(u"c.txt"_s);
    // Choosing a file loads it asynchronously, and until that ends the fields may still hold the
    // previous file.
    ASSERT_TRUE(girarAte([&] { return !dialogo->carregando(); }, 30'000));
    EXPECT_EQ(dialogo->resultado()->toPlainText(), u"nosso c.txt\n"_s);
    ASSERT_TRUE(salvo());
    // c.txt was the last in the list, so after it is saved the choice goes back to b.txt, the one
    // file left.
    EXPECT_EQ(dialogo->selecionado(), u"b.txt"_s);
    ASSERT_TRUE(salvo());
    ASSERT_TRUE(fim);
    ASSERT_TRUE(fim->has_value());
    EXPECT_TRUE((*fim)->startsWith(u"Conflito resolvido e marcado no Git. Backup: "_s));
    // The message is about the last file saved, b.txt, whatever the order of the list was.
    EXPECT_TRUE((*fim)->endsWith(u"/b.txt"_s));
    EXPECT_TRUE(git(repo, {u"diff"_s, u"--name-only"_s, u"--diff-filter=U"_s}).isEmpty());
}

TEST_F(DialogoDeConflitos, AnUnreadableConflictAndClosingMidway) {
    conflitarArquivos(repo, {u"a.txt"_s});
    // A path git does not list as conflicted cannot be read: nothing to save.
    abrir({u"fora.txt"_s, u"a.txt"_s});
    // Git has no conflict sides for "fora.txt", so there is no content and the notice is shown in
    // its place.
    EXPECT_FALSE(dialogo->conteudo());
    EXPECT_TRUE(dialogo->findChild<QLabel*>(u"conflito-ilegivel"_s)->isVisible());
    // Pressed directly, since nothing is expected to start: no save runs and both files stay
    // listed.
    botao(u"salvar-resolucao"_s)->click();
    girarUmPouco();
    EXPECT_FALSE(dialogo->salvando());
    EXPECT_EQ(dialogo->arquivos().size(), 2);
    dialogo->selecionar(u"a.txt"_s);
    // An unreadable file does not block the others: a.txt loads normally afterwards.
    ASSERT_TRUE(girarAte([&] { return !dialogo->carregando(); }, 30'000));
    EXPECT_TRUE(dialogo->conteudo());
    dialogo->findChild<QToolButton*>(u"fechar-conflitos"_s)->click();
    ASSERT_TRUE(fim);
    // Closing does end the dialog, but with no message, and git still lists a.txt as unmerged, so
    // nothing was resolved on the way out.
    EXPECT_FALSE(fim->has_value());
    EXPECT_EQ(git(repo, {u"diff"_s, u"--name-only"_s, u"--diff-filter=U"_s}), u"a.txt"_s);
}

TEST_F(DialogoDeConflitos, SizesAndBothThemes) {
    // At a width of 700 the margin is 12 in all, and from 800 on it is 48: 1000 by 700 gives 952
    // by 652. The size stops at 1280 by 840. The width decides the margin: 560 high loses 48 in
    // the wide window, while 600 high loses 12 in the narrow one.
    EXPECT_EQ(dialogo_conflitos_git::tamanho({700, 600}), QSize(688, 588));
    EXPECT_EQ(dialogo_conflitos_git::tamanho({1000, 700}), QSize(952, 652));
    EXPECT_EQ(dialogo_conflitos_git::tamanho({1600, 1000}), QSize(1280, 840));
    EXPECT_EQ(dialogo_conflitos_git::tamanho({800, 560}), QSize(752, 512));
    // The two sides are stacked below 760 and stand next to each other from 760 on.
    EXPECT_TRUE(dialogo_conflitos_git::empilhado(759));
    EXPECT_FALSE(dialogo_conflitos_git::empilhado(760));

    // A path with folders and blanks, long enough to try the room in the file list.
    conflitarArquivos(repo, {u"src/pasta com nome longo/arquivo_de_exemplo.txt"_s, u"b.txt"_s});
    tema::aplicar(tema::Modo::escuro, 1.0);
    // Resized before opening, so that the frame can be compared with the 952 by 652 worked out
    // above.
    janela->resize(1000, 700);
    girarUmPouco();
    const FluxoGit f(HospedagemGit::github, repo, ExecutorDeGit());
    auto aberto = dialogo_conflitos_git::mostrar(janela.get(), f,
                                                 {u"src/pasta com nome longo/arquivo_de_exemplo.txt"_s, u"b.txt"_s});
    ASSERT_TRUE(girarAte([&] { return largura::painelAberto(janela.get()); }, 10'000));
    auto* painel = largura::painelAberto(janela.get());
    auto* d = painel->findChild<DialogoConflitosGit*>();
    ASSERT_TRUE(girarAte([&] { return !d->carregando(); }, 30'000));
    girarUmPouco();
    EXPECT_EQ(painel->moldura()->size(), QSize(952, 652));
    apoio::salvarCaptura(painel->moldura(), u"dialogo_conflitos_git_escuro"_s);
    // At 700 wide the dialog gets 688, which is below 760, so resizing while it is open must
    // restack the two sides.
    janela->resize(700, 640);
    girarUmPouco();
    auto* atual = d->findChild<LadoConflito*>(u"lado-atual"_s);
    auto* recebido = d->findChild<LadoConflito*>(u"lado-recebido"_s);
    EXPECT_LT(atual->geometry().bottom(), recebido->geometry().top()) << "stacked when narrow";
    apoio::salvarCaptura(painel->moldura(), u"dialogo_conflitos_git_estreito_escuro"_s);
    d->findChild<QToolButton*>(u"fechar-conflitos"_s)->click();
    // Closing with files left gives nullopt here too; awaiting it also lets the call finish before
    // the window is destroyed.
    EXPECT_EQ(apoio::aguardar(std::move(aberto)), std::nullopt);
}

} // namespace
