// The memory page's points to go back to, over real folders: git points of a real repository
// (going back, its backup undone), a command's observed state, and the undoable turns of a
// folder outside git reached from the project panel's chip through the real review service.
// Every restore first shows the files that will change; a file changed since is never
// overwritten nor reported restored. Grabs light and dark.

#include "core/app_state/app_state.h"
#include "apoio/idioma_de_teste.h"
#include "core/app_state/servicos.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/projeto/memoria_projeto_ui.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/base/erros.h"
#include "core/checkpoints/checkpoints_git_projeto.h"
#include "core/checkpoints/snapshots_projeto.h"
#include "core/ferramentas/projeto_ssh_apoio.h"
#include "core/permissoes/permissoes.h"
#include "core/registros/execucao_tarefa.h"
#include "core/texto/idioma.h"
#include "ui/base/tema.h"
#include "ui/chat/bancada.h"
#include "ui/projeto/projeto_painel.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// A file that cannot be opened gives a marker text instead of empty bytes, so a missing file is
// not mistaken for an empty one.
QByteArray lerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// The notice shown when an action fails. Some checks expect exactly this text and others only that
// it starts the notice, because a reason or file names may follow on the next lines.
const QString kGenerica = u"A operação não foi concluída. Recarregue o projeto e tente novamente."_s;

// The page's restore (or join) button of the entry `id`, or none.
QPushButton* botaoDe(QWidget* pagina, const QString& id, const QString& nome = u"restaurar"_s) {
    // The rows' buttons share one object name, so the row is told by the button's "checkpoint"
    // property, which holds the entry's id.
    for (QPushButton* b : pagina->findChildren<QPushButton*>(nome))
        if (b->property("checkpoint").toString() == id) return b;
    return nullptr;
}

// The question is a window of its own, so it is searched among the top-level widgets and not
// inside the page. Hidden ones are skipped: an answered question may still exist until it is
// deleted.
ConfirmacaoDoCheckpoint* perguntaAberta() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<ConfirmacaoDoCheckpoint*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// Presses the entry's button, lets `olhar` read the question, answers it and waits for the
// page to be done.
void responder(MemoriaProjetoPage& pagina, const QString& id, bool confirmar,
               const std::function<void(ConfirmacaoDoCheckpoint&)>& olhar = {},
               const QString& nome = u"restaurar"_s) {
    // A failed ASSERT here leaves only this helper, and the calling test goes on. The checks that
    // follow a call may then fail as a consequence, so read the first failure.
    QPushButton* b = botaoDe(&pagina, id, nome);
    ASSERT_TRUE(b) << id.toStdString();
    ASSERT_TRUE(b->isEnabled());
    // The click returns before the person has answered, because the question does not block. That
    // is why the helper then waits for the window to appear.
    b->click();
    ASSERT_TRUE(apoio::girarAte([] { return perguntaAberta() != nullptr; }));
    ConfirmacaoDoCheckpoint* d = perguntaAberta();
    // One action at a time: the other buttons wait, and the page shows it is working.
    for (const QString& outros : {u"restaurar"_s, u"juntar"_s})
        for (QPushButton* outro : pagina.findChildren<QPushButton*>(outros))
            EXPECT_FALSE(outro->isEnabled());
    EXPECT_TRUE(pagina.findChild<QWidget*>(u"progresso"_s)->isVisible());
    // Runs before the answer, while the question is certain to be open. Its reference must not be
    // kept after that.
    if (olhar) olhar(*d);
    (confirmar ? d->confirmar() : d->cancelar())->click();
    // The page stops being busy only when the action has ended, so files and notices are read
    // after this. The short extra spin lets remaining events run.
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina.ocupada(); }));
    apoio::girarAte([] { return false; }, 5);
}

// Text in a hidden label does not count: the result is empty unless the person can see the notice.
QString avisoDe(MemoriaProjetoPage& pagina) {
    auto* l = pagina.findChild<QLabel*>(u"aviso"_s);
    return l && l->isVisible() ? l->text() : QString();
}

// Keeps the order of the page's data, so comparing the result also checks that the newest entry
// comes first.
QStringList idsDe(const MemoriaProjetoPage& pagina) {
    QStringList ids;
    for (const CheckpointPainelMemoriaProjeto& p : pagina.dados().checkpoints)
        ids << p.id;
    return ids;
}

// Each test gets a new repository in which notas.txt is committed with the content "antes\n", plus
// a project and a conversation that point to it.
class PontosDaMemoria : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        apoio::abrirStoreDeTeste();
        apoio::refazerIdioma();
        // Permissions, queues, checkpoints and project memory live outside the fixture, so they
        // are renewed here; otherwise a test could see points or grants of the previous one.
        apoio::reiniciarPermissoes();
        apoio::refazerFilasDosPontosGit();
        objetosDaRaiz().refazerCheckpointsParaTeste();
        AppState::instance().refazerMemoriaDosProjetosParaTeste();
        // The command scopes in the tests below name this same account, and the conversation is
        // made for it too.
        aguardar(servicos::store().setContaLocal(u"ana"_s));
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
        // The repository is a subfolder of the temporary folder, with symbolic links resolved so
        // that later path comparisons hold.
        raiz = QDir(pasta.path()).canonicalPath() + u"/loja"_s;
        apoio::criarRepositorio(raiz);
        apoio::escreverArquivo(raiz + u"/notas.txt"_s, "antes\n");
        apoio::git(raiz, {u"add"_s, u"notas.txt"_s});
        apoio::git(raiz, {u"commit"_s, u"-q"_s, u"-m"_s, u"notas"_s});
        projeto.nome = u"loja"_s;
        projeto.caminho = raiz;
        // The conversation's id becomes part of the points' ids, so points recorded with another
        // id would not be the ones the tests look for.
        conversa = memoria_projeto_ui::conversaDoPainel(anfitriao(), QString(), projeto, u"ana"_s);
    }
    void TearDown() override {
        while (ConfirmacaoDoCheckpoint* d = perguntaAberta()) d->reject();
        apoio::girarAte([] { return false; }, 10);
        objetosDaRaiz().refazerCheckpointsParaTeste();
        AppState::instance().refazerMemoriaDosProjetosParaTeste();
        apoio::reiniciarPermissoes();
        apoio::refazerIdioma();
        // A test that stops halfway may leave the dark theme on, so it is reset here as well as in
        // the tests.
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // A host that knows neither a conversation nor an account: both callbacks answer with an empty
    // value, so the page has to work from what it is given directly.
    static AnfitriaoMemoriaProjeto anfitriao() {
        AnfitriaoMemoriaProjeto a;
        a.conversa = [](const QString&) { return std::optional<Conversation>(); };
        a.contaId = [] { return std::optional<QString>(); };
        return a;
    }
    // Two points of one task: the first changes notas.txt, the second changes it again and
    // creates extra.txt.
    void doisPontos() {
        // The points are recorded straight through the git service, without a page, so the page
        // under test finds them as already existing history.
        CheckpointsGitProjeto git(apoio::acessoDoProcesso(), projeto, Zona{}, {});
        ASSERT_TRUE(aguardar(git.registrar({apoio::mudancaDoTurno(raiz, u"notas.txt"_s, "antes\n", "um\n")}, true,
                                           u"Primeira etapa"_s, u"t1"_s, conversa.id)));
        // Apart in time, so newest first is a fixed order.
        QTest::qWait(5);
        // The contents form a chain: notas.txt goes from "antes" to "um" and then to "dois". A
        // before value of nullopt means the file did not exist, which is why going back to the
        // first point deletes extra.txt.
        const QList<ArquivoDoCheckpoint> segunda{apoio::mudancaDoTurno(raiz, u"notas.txt"_s, "um\n", "dois\n"),
                                                 apoio::mudancaDoTurno(raiz, u"extra.txt"_s, std::nullopt, "extra\n")};
        ASSERT_TRUE(aguardar(git.registrar(segunda, true, u"Segunda etapa"_s, u"t2"_s, conversa.id)));
        // The id follows from the conversation and the turn, so the tests can name a point without
        // reading it from the list.
        primeiro = CheckpointsGitProjeto::idDoPonto(conversa.id, u"t1"_s);
        segundo = CheckpointsGitProjeto::idDoPonto(conversa.id, u"t2"_s);
    }
    std::unique_ptr<MemoriaProjetoPage> pagina() {
        auto p = std::make_unique<MemoriaProjetoPage>(anfitriao(), projeto, conversa);
        p->resize(760, 760);
        // The page must be shown and its tab selected, because the notice and progress checks ask
        // whether a widget is really visible.
        p->show();
        aguardar(p->recarregar());
        p->abas()->setCurrentIndex(2);
        return p;
    }
    // Finds the first backup left by going back, or gives an empty text when there is none, which
    // the tests use as proof that nothing was restored.
    QString backupListado(const MemoriaProjetoPage& p) const {
        for (const QString& id : idsDe(p))
            if (id.startsWith(u"backup:voltar-"_s)) return id;
        return {};
    }

    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
    // Holds empty values only until SetUp replaces it.
    Conversation conversa{QString(), QString(), QString(), QString(), 0, 0, QString()};
    // Both ids stay empty until doisPontos has run.
    QString primeiro;
    QString segundo;
};

TEST_F(PontosDaMemoria, GoingBackShowsTheFilesThatWillChangeAndItsBackupUndoesIt) {
    doisPontos();
    auto p = pagina();
    ASSERT_EQ(p->abas()->tabText(2), u"Checkpoints"_s);
    EXPECT_TRUE(p->findChild<QWidget*>(u"linha-checkpoints"_s)->isVisible());
    // The later point comes first, so position 1 of the page's data is the first stage.
    EXPECT_EQ(idsDe(*p), (QStringList{segundo, primeiro}));
    EXPECT_EQ(botaoDe(p.get(), primeiro)->text(), u"Voltar a este ponto"_s);
    EXPECT_EQ(p->dados().checkpoints.at(1).rotulo, u"Primeira etapa"_s);

    // The question names the entry and every file that will change; cancelling changes nothing.
    responder(*p, primeiro, false, [&](ConfirmacaoDoCheckpoint& d) {
        EXPECT_EQ(d.windowTitle(), u"Confirmar retorno ao checkpoint?"_s);
        EXPECT_EQ(d.texto(), u"Primeira etapa\n\nConfirme para aplicar o checkpoint selecionado."_s);
        // At the first point notas.txt held "um" and extra.txt did not exist. Compared with the
        // present state that is one deletion and one rewrite, with the deletion marked.
        EXPECT_EQ(d.mudancas(), u"extra.txt (será apagado)\nnotas.txt"_s);
        EXPECT_EQ(d.confirmar()->text(), u"Confirmar"_s);
        EXPECT_EQ(d.cancelar()->text(), u"Cancelar"_s);
        apoio::salvarCaptura(&d, u"memoria_pontos_pergunta_claro"_s);
    });
    EXPECT_EQ(lerArquivo(raiz + u"/notas.txt"_s), "dois\n");
    EXPECT_EQ(lerArquivo(raiz + u"/extra.txt"_s), "extra\n");
    // A cancelled question must not leave a backup, or the list would offer to undo something that
    // never happened.
    EXPECT_TRUE(backupListado(*p).isEmpty());

    responder(*p, primeiro, true);
    EXPECT_EQ(lerArquivo(raiz + u"/notas.txt"_s), "um\n");
    EXPECT_FALSE(QFileInfo::exists(raiz + u"/extra.txt"_s));
    // The count covers both kinds of change: one file rewritten and one deleted.
    EXPECT_EQ(avisoDe(*p), u"2 arquivo(s) restaurado(s)."_s);
    // The going back left a backup, listed first among the points, which undoes that stage.
    const QString backup = backupListado(*p);
    ASSERT_FALSE(backup.isEmpty());
    EXPECT_EQ(idsDe(*p), (QStringList{backup, segundo, primeiro}));
    EXPECT_EQ(botaoDe(p.get(), backup)->text(), u"Desfazer esta etapa"_s);
    EXPECT_EQ(p->dados().checkpoints.first().rotulo, u"Desfazer esta etapa"_s);
    apoio::salvarCaptura(p.get(), u"memoria_pontos_claro"_s);
    // The theme is changed before the second page is built, so the page and its question are both
    // created under it.
    tema::aplicar(tema::Modo::escuro, 1.0);
    {
        // A separate page reads the list again by itself, so finding the backup here also shows
        // that it was stored and not just held by the first page. Cancelling leaves the disk ready
        // for the steps below.
        auto escura = pagina();
        apoio::girarAte([] { return false; }, 5);
        apoio::salvarCaptura(escura.get(), u"memoria_pontos_escuro"_s);
        responder(*escura, backup, false,
                  [](ConfirmacaoDoCheckpoint& d) { apoio::salvarCaptura(&d, u"memoria_pontos_pergunta_escuro"_s); });
    }
    tema::aplicar(tema::Modo::claro, 1.0);

    // The newest point compares with itself: going there changes nothing, and the page says
    // no file changed (not that the files are there: they are at the first point).
    responder(*p, segundo, true, [](ConfirmacaoDoCheckpoint& d) {
        EXPECT_TRUE(d.mudancas().isEmpty());
        EXPECT_EQ(d.findChild<QLabel*>(u"tituloDasMudancas"_s)->text(), u"Nenhum arquivo vai mudar."_s);
    });
    EXPECT_EQ(avisoDe(*p), u"Nenhum arquivo mudou."_s);
    EXPECT_EQ(lerArquivo(raiz + u"/notas.txt"_s), "um\n");

    // Undoing the backup brings the newest state back, and the spent backup leaves the list.
    responder(*p, backup, true, [](ConfirmacaoDoCheckpoint& d) {
        // This time extra.txt has no deletion mark, because undoing brings the file back.
        EXPECT_EQ(d.mudancas(), u"extra.txt\nnotas.txt"_s);
    });
    EXPECT_EQ(lerArquivo(raiz + u"/notas.txt"_s), "dois\n");
    EXPECT_EQ(lerArquivo(raiz + u"/extra.txt"_s), "extra\n");
    EXPECT_EQ(avisoDe(*p), u"2 arquivo(s) restaurado(s)."_s);
    // Only the two original points remain: undoing a backup does not leave another backup behind.
    EXPECT_EQ(idsDe(*p), (QStringList{segundo, primeiro}));
}

TEST_F(PontosDaMemoria, JoiningFromThePageAsksMovesTheBranchAndSaysWhyItCouldNot) {
    doisPontos();
    // Read after the points are recorded, so any later difference in HEAD comes from the page's
    // join and not from the recording.
    const QString base = apoio::git(raiz, {u"rev-parse"_s, u"HEAD"_s});
    auto p = pagina();
    // Git points offer both; the join button reads as the person's language has it.
    ASSERT_TRUE(botaoDe(p.get(), segundo, u"juntar"_s));
    EXPECT_EQ(botaoDe(p.get(), segundo, u"juntar"_s)->text(), u"Juntar na minha branch"_s);
    EXPECT_TRUE(botaoDe(p.get(), primeiro, u"juntar"_s));
    EXPECT_FALSE(p->findChild<QWidget*>(u"progresso"_s)->isVisible());

    // An older point cannot join: the branch stays, and the page says why in plain text.
    responder(*p, primeiro, true, {}, u"juntar"_s);
    // A refusal must come before the branch is touched, so the commit is compared and not just the
    // notice.
    EXPECT_EQ(apoio::git(raiz, {u"rev-parse"_s, u"HEAD"_s}), base);
    EXPECT_EQ(avisoDe(*p), kGenerica + u"\ncheckpoint_not_latest"_s);
    // The notice can carry text from outside the interface, which must not be read as markup.
    EXPECT_EQ(p->findChild<QLabel*>(u"aviso"_s)->textFormat(), Qt::PlainText);

    // Cancelling the question changes nothing.
    responder(*p, segundo, false, [](ConfirmacaoDoCheckpoint& d) {
        EXPECT_EQ(d.windowTitle(), u"Confirmar integração na sua branch?"_s);
        EXPECT_EQ(d.texto(), u"Segunda etapa\n\nConfirme para integrar o trabalho selecionado na sua branch."_s);
        // The working files stay as they are: no list of files to change.
        EXPECT_FALSE(d.findChild<QLabel*>(u"tituloDasMudancas"_s));
        apoio::salvarCaptura(&d, u"memoria_juntar_pergunta_claro"_s);
    }, u"juntar"_s);
    // HEAD is compared again because the question was opened for a point that can be joined: only
    // the cancelled answer holds it back.
    EXPECT_EQ(apoio::git(raiz, {u"rev-parse"_s, u"HEAD"_s}), base);

    responder(*p, segundo, true, {}, u"juntar"_s);
    // Kept to show at the end that the cancelled question on the dark page does not move the
    // branch again.
    const QString juncao = apoio::git(raiz, {u"rev-parse"_s, u"HEAD"_s});
    // The format prints the parents and then the subject. Exactly one parent equal to the old HEAD
    // means a single ordinary commit on top of the branch, carrying the stage's label, and neither
    // a merge commit nor the chain of points.
    EXPECT_EQ(apoio::git(raiz, {u"log"_s, u"-1"_s, u"--format=%P %s"_s}), base + u" Lumora: Segunda etapa"_s);
    // HEAD must still name the branch. A detached HEAD could show the same commit while leaving
    // main behind.
    EXPECT_EQ(apoio::git(raiz, {u"symbolic-ref"_s, u"HEAD"_s}), u"refs/heads/main"_s);
    EXPECT_EQ(lerArquivo(raiz + u"/notas.txt"_s), "dois\n");
    EXPECT_EQ(lerArquivo(raiz + u"/extra.txt"_s), "extra\n");
    // Empty output means that the index, the files and the new commit agree. If only the branch
    // moved, notas.txt and extra.txt would show up as changes. The pathspec leaves one folder out
    // of the check.
    EXPECT_EQ(apoio::git(raiz, {u"status"_s, u"--porcelain"_s, u"--"_s, u":!.lumora"_s}), QString());
    EXPECT_EQ(avisoDe(*p), u"Trabalho integrado na sua branch."_s);
    EXPECT_FALSE(p->findChild<QWidget*>(u"progresso"_s)->isVisible());
    apoio::salvarCaptura(p.get(), u"memoria_juntar_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    {
        auto escura = pagina();
        apoio::girarAte([] { return false; }, 5);
        apoio::salvarCaptura(escura.get(), u"memoria_juntar_escuro"_s);
        responder(*escura, segundo, false,
                  [](ConfirmacaoDoCheckpoint& d) { apoio::salvarCaptura(&d, u"memoria_juntar_pergunta_escuro"_s); },
                  u"juntar"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    EXPECT_EQ(apoio::git(raiz, {u"rev-parse"_s, u"HEAD"_s}), juncao);
}

TEST_F(PontosDaMemoria, ClosingThePageWhileItAsksEndsTheRestoreAndChangesNothing) {
    doisPontos();
    auto p = pagina();
    // Called directly instead of through the button, so the test holds the task and can wait for
    // it after the page is gone. Position 1 is the first point, whose restore would change both
    // files.
    QCoro::Task<> restauro = p->restaurar(p->dados().checkpoints.at(1));
    ASSERT_TRUE(apoio::girarAte([] { return perguntaAberta() != nullptr; }));
    // Destroys the page while its task is still waiting for the answer. The task must then end
    // without using the page.
    p.reset();
    // The time limit turns a task that never ends into a failure here instead of a test that
    // hangs.
    aguardar(std::move(restauro), 10'000);
    EXPECT_EQ(perguntaAberta(), nullptr);
    EXPECT_EQ(lerArquivo(raiz + u"/notas.txt"_s), "dois\n");
    EXPECT_EQ(lerArquivo(raiz + u"/extra.txt"_s), "extra\n");
}

// The refusal protects the whole stage: when one file no longer has the expected content, the
// other files are left alone as well.
TEST_F(PontosDaMemoria, AFileChangedSinceIsNeverOverwrittenNorReportedRestored) {
    doisPontos();
    auto p = pagina();
    // The person edits a file of the task after its newest point.
    apoio::escreverArquivo(raiz + u"/notas.txt"_s, "da pessoa\n");
    // The question still opens and is confirmed, so the refusal has to come from the restore
    // itself.
    responder(*p, primeiro, true);
    EXPECT_EQ(avisoDe(*p), kGenerica);
    EXPECT_EQ(lerArquivo(raiz + u"/notas.txt"_s), "da pessoa\n");
    // extra.txt was not edited and could have been deleted, but it stays, because a half-applied
    // point would match no state of the task.
    EXPECT_EQ(lerArquivo(raiz + u"/extra.txt"_s), "extra\n");
    // With nothing changed there is nothing to undo, so no backup may appear.
    EXPECT_TRUE(backupListado(*p).isEmpty());

    // Going back cleanly, then editing a file it wrote: undoing the backup keeps the edit.
    apoio::escreverArquivo(raiz + u"/notas.txt"_s, "dois\n");
    // With the content of the newest point written back, the same point is accepted. What counts
    // is the file's content, not the fact that it was written in between.
    responder(*p, primeiro, true);
    ASSERT_EQ(lerArquivo(raiz + u"/notas.txt"_s), "um\n");
    const QString backup = backupListado(*p);
    ASSERT_FALSE(backup.isEmpty());
    apoio::escreverArquivo(raiz + u"/notas.txt"_s, "de novo da pessoa\n");
    responder(*p, backup, true);
    // Only the start is compared, since details may follow the general message.
    EXPECT_TRUE(avisoDe(*p).startsWith(kGenerica)) << avisoDe(*p).toStdString();
    EXPECT_FALSE(avisoDe(*p).contains(u"restaurado(s)"_s));
    EXPECT_EQ(lerArquivo(raiz + u"/notas.txt"_s), "de novo da pessoa\n");
    // Undoing would have created extra.txt again. Its absence shows that the edit of notas.txt
    // stopped the whole undo.
    EXPECT_FALSE(QFileInfo::exists(raiz + u"/extra.txt"_s));
}

// A command's record listed by the page and removed since: restoring it fails with
// "unknown_command_checkpoint" and changes no file.
TEST_F(PontosDaMemoria, AnObservedStateWhoseRecordWasRemovedRestoresNothing) {
    // The scope ties what a command changes to one turn, conversation, account and project. Its
    // two callbacks let everything through, so they do not influence the result.
    auto escopo = std::make_shared<EscopoCheckpointComando>();
    escopo->turno = u"turno-1"_s;
    escopo->conversa = conversa.id;
    escopo->conta = u"ana"_s;
    escopo->projeto = projeto;
    escopo->validar = [] {};
    escopo->permitido = [] { return true; };
    servicos::checkpointsComandos().abrirEscopo(escopo);
    // The order is essential: the snapshot is taken and registered first, then the file changes,
    // then the command is finalized. A write before the snapshot would belong to the starting
    // state and leave nothing to undo.
    const std::optional<SnapshotDoProjeto> snapshot =
        aguardar(SnapshotsProjeto::antesDeComandoLocal(objetosDaRaiz(), raiz));
    ASSERT_TRUE(snapshot);
    const auto ticket =
        aguardar(servicos::checkpointsComandos().antes(snapshot->id, escopo->turno, raiz, snapshot));
    ASSERT_TRUE(ticket);
    apoio::escreverArquivo(raiz + u"/notas.txt"_s, "depois\n");
    aguardar(servicos::checkpointsComandos().finalizarComando(ticket->chave));
    // The scope is closed before the record is read, so the listing works from what was stored.
    servicos::checkpointsComandos().encerrarEscopo(escopo->turno);

    // Uses the session without a page, because the record has to disappear between the listing and
    // the restore.
    const std::shared_ptr<SessaoMemoriaProjeto> s =
        aguardar(servicos::memoriaDosProjetos().abrir(anfitriao(), Zona{}, conversa, projeto));
    const DadosPainelMemoriaProjeto dados = aguardar(memoria_projeto_ui::carregarDados(s));
    ASSERT_EQ(dados.observados.size(), 1);
    const QString registro = dados.observados.first().id;
    // This scope is opened only to find the folder that holds the records of this conversation.
    const std::shared_ptr<EscopoCheckpointComando> consulta =
        s->escopoDeComandos(u"consulta-"_s + conversa.id);
    const QString arquivo = CheckpointsComandos::pastaDosRegistros(*consulta) + u'/' + registro + u".json"_s;
    // Checked before the removal, so a wrong path is reported as such.
    ASSERT_TRUE(QFile::exists(arquivo)) << arquivo.toStdString();
    ASSERT_TRUE(QFile::remove(arquivo));

    // Built by hand in the form the list uses: the prefix "observado:" followed by the record's
    // id. The label plays no part in the restore.
    const CheckpointPainelMemoriaProjeto entrada{u"observado:"_s + registro, u"x"_s,
                                                 QDateTime::currentDateTime(), true};
    // Stays empty if nothing is thrown, so a restore that wrongly succeeds fails the comparison
    // below.
    QString erro;
    try {
        aguardar(memoria_projeto_ui::restaurarCheckpoint(s, dados, entrada, {}));
    } catch (const ErroDeEstado& e) {
        erro = e.mensagem();
    }
    EXPECT_EQ(erro, u"unknown_command_checkpoint"_s);
    // A restore would have brought back "antes\n", so the unchanged text shows that nothing was
    // written.
    EXPECT_EQ(lerArquivo(raiz + u"/notas.txt"_s), "depois\n");
}

TEST_F(PontosDaMemoria, ACommandsObservedStateIsUndoneFromThePage) {
    // Written before the snapshot but never added to git, so bringing it back later shows that the
    // snapshot also covers files git does not track.
    apoio::escreverArquivo(raiz + u"/apagar.txt"_s, "vai sumir\n");
    // A command of a turn of this account and project, captured as the command runner does.
    auto escopo = std::make_shared<EscopoCheckpointComando>();
    escopo->turno = u"turno-1"_s;
    escopo->conversa = conversa.id;
    escopo->conta = u"ana"_s;
    escopo->projeto = projeto;
    escopo->validar = [] {};
    escopo->permitido = [] { return true; };
    servicos::checkpointsComandos().abrirEscopo(escopo);
    const std::optional<SnapshotDoProjeto> snapshot =
        aguardar(SnapshotsProjeto::antesDeComandoLocal(objetosDaRaiz(), raiz));
    ASSERT_TRUE(snapshot);
    const auto ticket = aguardar(servicos::checkpointsComandos().antes(snapshot->id, escopo->turno, raiz, snapshot));
    ASSERT_TRUE(ticket);
    // These three lines stand for the command and cover one edit, one creation and one deletion,
    // which are the three changes the undo must reverse.
    apoio::escreverArquivo(raiz + u"/notas.txt"_s, "depois\n");
    apoio::escreverArquivo(raiz + u"/novo.txt"_s, "novo\n");
    QFile::remove(raiz + u"/apagar.txt"_s);
    aguardar(servicos::checkpointsComandos().finalizarComando(ticket->chave));
    servicos::checkpointsComandos().encerrarEscopo(escopo->turno);

    auto p = pagina();
    ASSERT_EQ(p->dados().observados.size(), 1);
    // The record's own id has no prefix; the list's entries carry "observado:" in front of it, so
    // the two must be joined to find the row.
    const QString id = u"observado:"_s + p->dados().observados.first().id;
    ASSERT_TRUE(idsDe(*p).contains(id));
    EXPECT_EQ(p->dados().checkpoints.first().rotulo, u"Estado observado após comando"_s);
    EXPECT_EQ(botaoDe(p.get(), id)->text(), u"Desfazer esta etapa"_s);
    // Edited again since the command: nothing is put back, and nothing is called restored.
    apoio::escreverArquivo(raiz + u"/notas.txt"_s, "da pessoa\n");
    responder(*p, id, true);
    EXPECT_TRUE(avisoDe(*p).startsWith(kGenerica)) << avisoDe(*p).toStdString();
    EXPECT_FALSE(avisoDe(*p).contains(u"restaurado(s)"_s));
    EXPECT_EQ(lerArquivo(raiz + u"/notas.txt"_s), "da pessoa\n");
    // novo.txt and apagar.txt were not touched since the command, yet they too stay as they are:
    // one edited file stops the undo for all three.
    EXPECT_EQ(lerArquivo(raiz + u"/novo.txt"_s), "novo\n");
    EXPECT_FALSE(QFileInfo::exists(raiz + u"/apagar.txt"_s));
    // A refused undo keeps its entry, so the person can try again once the file is back in the
    // expected state.
    ASSERT_TRUE(idsDe(*p).contains(id));

    apoio::escreverArquivo(raiz + u"/notas.txt"_s, "depois\n");
    // notas.txt again holds what the command left, so the same entry is accepted. The names come
    // in alphabetical order, and only the file that the command created is marked for deletion.
    responder(*p, id, true, [](ConfirmacaoDoCheckpoint& d) {
        EXPECT_EQ(d.mudancas(), u"apagar.txt\nnotas.txt\nnovo.txt (será apagado)"_s);
    });
    // Three files: notas.txt rewritten, apagar.txt created again and novo.txt deleted.
    EXPECT_EQ(avisoDe(*p), u"3 arquivo(s) restaurado(s)."_s);
    EXPECT_EQ(lerArquivo(raiz + u"/notas.txt"_s), "antes\n");
    EXPECT_EQ(lerArquivo(raiz + u"/apagar.txt"_s), "vai sumir\n");
    EXPECT_FALSE(QFileInfo::exists(raiz + u"/novo.txt"_s));
    // Undone: nothing is left to offer.
    EXPECT_FALSE(idsDe(*p).contains(id));
}

TEST_F(PontosDaMemoria, WithoutWritingThePageOffersNoRestore) {
    DadosPainelMemoriaProjeto d = DadosPainelMemoriaProjeto::aguardando();
    d.checkpoints << CheckpointPainelMemoriaProjeto{QString(64, u'a'), u"<b>etapa</b>"_s, QDateTime::currentDateTime(),
                                                    false};
    MemoriaProjetoPage p(anfitriao(), projeto, conversa);
    // The data is handed to the page directly, without a reload, so the test decides exactly what
    // it shows.
    p.mostrar(d);
    // The search also finds hidden children, so the button must not exist at all and not merely be
    // out of sight.
    EXPECT_TRUE(p.findChildren<QPushButton*>(u"restaurar"_s).isEmpty());
    // The description is outside text: shown as written.
    auto* rotulo = p.abas()->widget(2)->findChild<QLabel*>(u"rotulo"_s);
    ASSERT_TRUE(rotulo);
    EXPECT_EQ(rotulo->textFormat(), Qt::PlainText);
    EXPECT_EQ(rotulo->text(), u"<b>etapa</b>"_s);
    // Calling the action directly goes round the absent button. The page must refuse by itself,
    // before it asks anything.
    aguardar(p.restaurar(d.checkpoints.first()));
    EXPECT_EQ(perguntaAberta(), nullptr);
}

TEST_F(PontosDaMemoria, TheQuestionSpeaksThePersonsLanguage) {
    // The label is the person's own text, so it must stay in Portuguese in every language while
    // the text around it changes.
    const CheckpointPainelMemoriaProjeto entrada{QString(64, u'a'), u"Primeira etapa"_s, QDateTime::currentDateTime(),
                                                 false};
    struct Caso {
        const char* lingua;
        QString titulo;
        QString texto;
        QString mudancas;
        QString confirmar;
    };
    const Caso casos[] = {
        {"en", u"Return to this checkpoint?"_s, u"Primeira etapa\n\nConfirm to apply the selected checkpoint."_s,
         u"Files that will change:"_s, u"Confirm"_s},
        {"es", u"¿Volver a este punto de control?"_s,
         u"Primeira etapa\n\nConfirma para aplicar el punto de control seleccionado."_s,
         u"Archivos que van a cambiar:"_s, u"Confirmar"_s},
        {"ja", u"このチェックポイントに戻りますか?"_s,
         u"Primeira etapa\n\n選択したチェックポイントを適用するには確認してください。"_s, u"変更されるファイル:"_s,
         u"確認"_s},
    };
    // The join has its own wording. It has no list of files, but adds the button's text and the
    // notice shown when it is done.
    struct CasoDaJuncao {
        const char* lingua;
        QString titulo;
        QString texto;
        QString botao;
        QString feito;
    };
    const CasoDaJuncao juntar[] = {
        {"en", u"Merge into your branch?"_s, u"Primeira etapa\n\nConfirm to merge the selected work into your branch."_s,
         u"Merge into my branch"_s, u"The work was merged into your branch."_s},
        {"es", u"¿Integrar en tu rama?"_s, u"Primeira etapa\n\nConfirma para integrar el trabajo seleccionado en tu rama."_s,
         u"Integrar en mi rama"_s, u"El trabajo se integró en tu rama."_s},
        {"ja", u"自分のブランチに統合しますか?"_s, u"Primeira etapa\n\n選択した作業を自分のブランチに統合するには確認してください。"_s,
         u"自分のブランチに統合"_s, u"作業を自分のブランチに統合しました。"_s},
    };
    for (const CasoDaJuncao& c : juntar) {
        SCOPED_TRACE(std::string("juntar ") + c.lingua);
        // Set before the question is built, so that its texts are looked up in this language.
        // TearDown renews the language, so the last one does not leak into other tests.
        Idioma::aplicar(QString::fromLatin1(c.lingua));
        // The last argument turns the question into the one for joining, which has another title
        // and no list of files, even though the entry is the same.
        ConfirmacaoDoCheckpoint d(entrada, {}, nullptr, true);
        EXPECT_EQ(d.windowTitle(), c.titulo);
        EXPECT_EQ(d.texto(), c.texto);
        EXPECT_FALSE(d.findChild<QLabel*>(u"tituloDasMudancas"_s));
        // These two texts belong to the page and not to the question, so they are looked up
        // directly, with the Portuguese text as the key.
        EXPECT_EQ(idioma::t(u"Juntar na minha branch"_s), c.botao);
        EXPECT_EQ(idioma::t(u"Trabalho integrado na sua branch."_s), c.feito);
    }
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.lingua);
        Idioma::aplicar(QString::fromLatin1(c.lingua));
        // The question shows the lines as it receives them. The deletion mark is translated here,
        // by the caller, before it is passed in.
        ConfirmacaoDoCheckpoint d(entrada, {u"notas.txt"_s, u"extra.txt "_s + idioma::t(u"(será apagado)"_s)});
        EXPECT_EQ(d.windowTitle(), c.titulo);
        EXPECT_EQ(d.texto(), c.texto);
        EXPECT_EQ(d.findChild<QLabel*>(u"tituloDasMudancas"_s)->text(), c.mudancas);
        EXPECT_EQ(d.confirmar()->text(), c.confirmar);
        // The list's full text is compared in Japanese only, where the translated mark differs
        // visibly from the source text, and the grab also shows how those characters are drawn.
        if (QByteArray(c.lingua) == "ja") {
            EXPECT_EQ(d.mudancas(), u"notas.txt\nextra.txt (削除されます)"_s);
            d.show();
            apoio::girarAte([] { return false; }, 5);
            apoio::salvarCaptura(&d, u"memoria_pontos_pergunta_ja"_s);
        }
    }
}

TEST_F(PontosDaMemoria, AnEntryThatWasNotListedRestoresNothing) {
    doisPontos();
    const std::shared_ptr<SessaoMemoriaProjeto> s =
        aguardar(servicos::memoriaDosProjetos().abrir(anfitriao(), Zona{}, conversa, projeto));
    const DadosPainelMemoriaProjeto dados = aguardar(memoria_projeto_ui::carregarDados(s));
    // Two real points are listed, so the refusals below cannot come from an empty list.
    ASSERT_EQ(dados.pontos.size(), 2);
    struct Caso {
        QString id;
        QString erro;
    };
    // The form of the id decides the error. An id with "observado:" or "backup:" gets the error of
    // its own kind, while the "turno:" id and the bare one share the general error.
    const Caso casos[] = {
        {u"observado:"_s + QString(64, u'0'), u"unknown_command_checkpoint"_s},
        {u"backup:voltar-1-2"_s, u"unknown_checkpoint_backup"_s},
        {u"turno:r1"_s, u"unknown_checkpoint"_s},
        {QString(64, u'f'), u"unknown_checkpoint"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.id.toStdString());
        const CheckpointPainelMemoriaProjeto entrada{c.id, u"x"_s, QDateTime::currentDateTime(), true};
        // The first pass asks which files would change and the second restores. Both must refuse
        // on their own, because a restore can be called without the preview.
        for (int vez = 0; vez < 2; ++vez) {
            QString erro;
            try {
                if (vez == 0)
                    aguardar(memoria_projeto_ui::mudancasDoCheckpoint(s, dados, entrada));
                else
                    aguardar(memoria_projeto_ui::restaurarCheckpoint(s, dados, entrada, {}));
            } catch (const ErroDeEstado& e) {
                erro = e.mensagem();
            }
            EXPECT_EQ(erro, c.erro) << vez;
        }
    }
    // After eight refused calls, four ids in two passes each, the files still hold the newest
    // point's content.
    EXPECT_EQ(lerArquivo(raiz + u"/notas.txt"_s), "dois\n");
    EXPECT_EQ(lerArquivo(raiz + u"/extra.txt"_s), "extra\n");
}

// A folder outside git, reached as a person does: in the workbench of a code conversation,
// the project panel's chip opens the memory page, whose Checkpoints tab lists the turns the
// review service can still undo.
class TurnosForaDoGit : public estado_teste::TurnoDoDono {
protected:
    void SetUp() override {
        // The base prepares the state that nova() and estado() use, so it runs first here and its
        // TearDown runs last.
        TurnoDoDono::SetUp();
        AppState::instance().refazerMemoriaDosProjetosParaTeste();
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
        ASSERT_TRUE(pasta.isValid());
        // A subfolder that is never made a repository here. It also leaves room beside it for a
        // second folder with a similar name.
        raiz = QDir(pasta.path()).canonicalPath() + u"/rascunhos"_s;
        QDir().mkpath(raiz);
        projeto.nome = u"rascunhos"_s;
        projeto.caminho = raiz;
        servicos::projetos().registrar(projeto);
        servicos::projetos().irPara(projeto.nome);
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::refazerAreaTrabalho();
        c = nova(u"c1"_s);
        // The conversation refers to the project by name, so the project is registered and made
        // current before this.
        c.projeto = projeto.nome;
        c.codigo = true;
        aguardar(servicos::db().upsertConversation(c));
        // The conversation is placed in the list and made the open one, besides being stored,
        // because the panel works from this state. The notice to the services comes after these
        // changes, so listeners read the final state.
        estado().lista().definirConversasParaTeste({c});
        estado().conversaAberta().mudarAtual(c);
        estado().conversaAberta().mudarMensagens(QList<Message>{});
        estado_teste::avisarMudancaDosServicos();
        bancada = new Bancada(new QWidget);
        auto* v = new QVBoxLayout(&janela);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(bancada);
        janela.resize(1100, 700);
        janela.show();
        apoio::girarAte([] { return false; }, 10);
    }
    void TearDown() override {
        while (ConfirmacaoDoCheckpoint* d = perguntaAberta()) d->reject();
        // Memory dialogs are windows of their own and do not close with the test's window, so they
        // are found by name and closed.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"dialogoMemoriaDoProjeto") w->close();
        apoio::girarAte([] { return false; }, 10);
        // The layout made the window its parent, but it is deleted earlier, before the services it
        // uses are renewed. Qt then removes it from the window, so it is not deleted twice.
        delete bancada.data();
        // The project panel's editor look-up runs processes of its own: it ends before the next test.
        EXPECT_TRUE(apoio::girarAte([] { return ProjetoPainel::deteccoesEmCurso() == 0; }));
        apoio::refazerAreaTrabalho();
        AppState::instance().refazerMemoriaDosProjetosParaTeste();
        TurnoDoDono::TearDown();
    }
    // An answer `id` whose turn changed a.txt and created novo.txt of `pasta` (the project's
    // folder unless told).
    void respostaQueMudou(const QString& id, qint64 quando, QString pasta = {}) {
        // The parameter hides the fixture's member of the same name: inside this helper it is the
        // folder to write to, and an empty value means the project's folder.
        if (pasta.isEmpty()) pasta = raiz;
        std::optional<CheckpointDoTurno> cp;
        // For each file the before state is recorded, then the disk is written, then the after
        // state is recorded. The content "a-antes" exists only in the record, so finding it on
        // disk later proves that the undo ran. The result is passed on, so both files end up in
        // one checkpoint.
        cp = Checkpoints::guardarAntes(cp, "a-antes", pasta + u"/a.txt"_s, true, id);
        apoio::escreverArquivo(pasta + u"/a.txt"_s, "a-depois");
        Checkpoints::guardarDepois(*cp, pasta + u"/a.txt"_s, "a-depois");
        // Empty content with false means that the file did not exist, which is different from an
        // empty file. The undo therefore deletes novo.txt.
        cp = Checkpoints::guardarAntes(cp, QByteArray(), pasta + u"/novo.txt"_s, false, id);
        apoio::escreverArquivo(pasta + u"/novo.txt"_s, "novo");
        Checkpoints::guardarDepois(*cp, pasta + u"/novo.txt"_s, "novo");
        Message m(id, c.id, u"assistant"_s, {ContentPart::text(u"feito"_s)}, quando, quando);
        m.status = QString::fromLatin1(models::statusConcluida);
        ExecucaoDaTarefa execucao;
        execucao.definir("etapa", "concluida");
        execucao.definir("evidencias", Json::array({"Editou"}));
        execucao.definir("pendencias", Json::array());
        // The checkpoint travels as JSON inside the message's execution data, so a message without
        // it would give the page nothing to undo.
        execucao.definir("checkpoint", cp->paraJson());
        m.execucao = execucao;
        aguardar(servicos::db().upsertMessage(m));
        // The open conversation shows its answers.
        QList<Message> abertas = estado().conversaAberta().mensagens();
        // Added to the messages already open, because the setter takes the complete list. A second
        // call therefore keeps the first answer.
        abertas << m;
        estado().conversaAberta().mudarMensagens(abertas);
    }
    // Follows the person's path from the panel to the chip to the dialog. It may return null, so
    // callers must check the result before using it.
    MemoriaProjetoPage* abrirPeloChip() {
        servicos_ui::areaTrabalho().abrirPainelEm(Painel::projeto);
        IndicadorMemoriaDoProjeto* indicador = nullptr;
        // The indicator may appear late and its chip may have no action at first, so both are
        // looked up again on each pass. EXPECT is used because ASSERT needs a function without a
        // return value.
        EXPECT_TRUE(apoio::girarAte([&] {
            indicador = bancada->painel()->findChild<IndicadorMemoriaDoProjeto*>();
            return indicador && indicador->chip()->temAcao();
        }, 20'000));
        if (!indicador) return nullptr;
        QTest::mouseClick(indicador->chip(), Qt::LeftButton);
        MemoriaProjetoPage* pagina = nullptr;
        apoio::girarAte([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == u"dialogoMemoriaDoProjeto" && w->isVisible())
                    pagina = w->findChild<MemoriaProjetoPage*>();
            // The dialog is visible before its data is loaded. The restore buttons depend on
            // writing being released, so the wait goes on until then.
            return pagina && pagina->dados().gravacaoLiberada;
        }, 20'000);
        return pagina;
    }

    QWidget janela;
    // Becomes null by itself when the workbench is deleted, so it cannot be left pointing at a
    // destroyed widget.
    QPointer<Bancada> bancada;
    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
    Conversation c{QString(), QString(), QString(), QString(), 0, 0, QString()};
};

TEST_F(TurnosForaDoGit, TheUndoableTurnsAreListedAndUndoneThroughTheReview) {
    // A turn of the conversation that wrote beside the project, not in it, is not offered here.
    const QString aoLado = QDir(pasta.path()).canonicalPath() + u"/rascunhos-velhos"_s;
    // The folder's path begins with the project's path as plain text: "rascunhos-velhos" starts
    // with "rascunhos". Comparing mere prefixes would wrongly list this turn, so the check must
    // respect folder boundaries.
    respostaQueMudou(u"r0"_s, 500, aoLado);
    respostaQueMudou(u"r1"_s, 1'000);
    MemoriaProjetoPage* p = abrirPeloChip();
    ASSERT_TRUE(p);
    p->abas()->setCurrentIndex(2);
    EXPECT_FALSE(p->dados().repositorioGit);
    // Without git the automatic checkpoints switch gives way to the tab's notice.
    EXPECT_FALSE(p->findChild<QWidget*>(u"linha-checkpoints"_s)->isVisible());
    EXPECT_EQ(idsDe(*p), QStringList{u"turno:r1"_s});
    EXPECT_EQ(botaoDe(p, u"turno:r1"_s)->text(), u"Desfazer esta etapa"_s);
    // The entry's time is the message's time, 1000 milliseconds after the epoch, and not the
    // moment when the list was made.
    EXPECT_EQ(p->dados().checkpoints.first().momento, QDateTime::fromMSecsSinceEpoch(1'000));
    apoio::girarAte([] { return false; }, 5);
    apoio::salvarCaptura(p->window(), u"memoria_turnos_claro"_s);

    responder(*p, u"turno:r1"_s, true, [](ConfirmacaoDoCheckpoint& d) {
        EXPECT_EQ(d.mudancas(), u"a.txt\nnovo.txt (será apagado)"_s);
    });
    EXPECT_EQ(lerArquivo(raiz + u"/a.txt"_s), "a-antes");
    EXPECT_FALSE(QFileInfo::exists(raiz + u"/novo.txt"_s));
    EXPECT_EQ(avisoDe(*p), u"2 arquivo(s) restaurado(s)."_s);
    // Undoing r1 must not reach the a.txt of the neighbouring folder, which was changed by another
    // turn of the same conversation.
    EXPECT_EQ(lerArquivo(aoLado + u"/a.txt"_s), "a-depois");
    // Undone: the turn is no longer offered.
    EXPECT_TRUE(idsDe(*p).isEmpty());
}

// Outside git a turn is offered to undo but nothing to join; once the folder is a git work
// tree, the same conversation's undoable turns are no longer listed.
TEST_F(TurnosForaDoGit, TurnsAreListedOnlyOutsideGitAndNothingIsJoinedThere) {
    respostaQueMudou(u"r1"_s, 1'000);
    MemoriaProjetoPage* p = abrirPeloChip();
    ASSERT_TRUE(p);
    p->abas()->setCurrentIndex(2);
    EXPECT_EQ(idsDe(*p), QStringList{u"turno:r1"_s});
    // Joining needs a branch, so outside git no join button exists for the turn.
    EXPECT_TRUE(p->findChildren<QPushButton*>(u"juntar"_s).isEmpty());

    // The folder becomes a repository while the page is open, so the reload has to look at the
    // folder again and not keep its first answer.
    apoio::git(raiz, {u"init"_s, u"-q"_s});
    apoio::git(raiz, {u"add"_s, u"."_s});
    apoio::git(raiz, {u"commit"_s, u"-q"_s, u"-m"_s, u"inicio"_s});
    aguardar(p->recarregar());
    EXPECT_TRUE(p->dados().repositorioGit);
    // Other entries may be listed once git is there, so only the absence of turns is required.
    for (const QString& id : idsDe(*p))
        EXPECT_FALSE(id.startsWith(u"turno:"_s)) << id.toStdString();
    EXPECT_TRUE(p->dados().turnos.isEmpty());
}

TEST_F(TurnosForaDoGit, ATurnWhoseFileChangedSinceIsNotReportedUndone) {
    respostaQueMudou(u"r1"_s, 1'000);
    // The edit comes before the page is opened, so the turn is still listed although its file has
    // changed.
    apoio::escreverArquivo(raiz + u"/a.txt"_s, "da pessoa");
    MemoriaProjetoPage* p = abrirPeloChip();
    ASSERT_TRUE(p);
    responder(*p, u"turno:r1"_s, true);
    const QString aviso = avisoDe(*p);
    // The general message is followed by a heading and the files that could not be put back, so
    // the person knows where to look.
    EXPECT_TRUE(aviso.startsWith(kGenerica + u"\nNão consegui restaurar:\n"_s)) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(u"a.txt"_s));
    EXPECT_FALSE(aviso.contains(u"restaurado(s)"_s));
    EXPECT_EQ(lerArquivo(raiz + u"/a.txt"_s), "da pessoa");
    // novo.txt still has the content that the turn wrote, but it is not deleted, because a.txt
    // stopped the undo.
    EXPECT_EQ(lerArquivo(raiz + u"/novo.txt"_s), "novo");
}


// The memory page of an SSH project: its git points are read on the server.
class PontosEmSsh : public projeto_ssh_teste::ProjetoEmSsh {
protected:
    void SetUp() override {
        projeto_ssh_teste::ProjetoEmSsh::SetUp();
        // A skip or fatal failure in the base only returns from the base's own SetUp. Without this
        // check the lines below would run without the environment it should have prepared.
        if (IsSkipped() || HasFatalFailure()) return;
        AppState::instance().refazerMemoriaDosProjetosParaTeste();
        apoio::refazerFilasDosPontosGit();
        apoio::criarRepositorio(raiz);
        apoio::escreverArquivo(raiz + u"/notas.txt"_s, "antes\n");
        apoio::git(raiz, {u"add"_s, u"."_s});
        apoio::git(raiz, {u"commit"_s, u"-q"_s, u"-m"_s, u"inicio"_s});
    }
    void TearDown() override {
        // The project memory is renewed before the base takes down its environment, so no session
        // outlives the connection it uses.
        AppState::instance().refazerMemoriaDosProjetosParaTeste();
        projeto_ssh_teste::ProjetoEmSsh::TearDown();
    }
};

TEST_F(PontosEmSsh, TheServersGitPointsGoBackAndJoinFromThePage) {
    const QString base = apoio::git(raiz, {u"rev-parse"_s, u"HEAD"_s});
    // With an SSH client the service works through the connection. The checks read the same folder
    // from the local disk, so they see what was really written at the other end.
    CheckpointsGitProjeto git(
        apoio::acessoDoProcesso(), projeto, Zona{}, [] {}, terminal->clienteSsh());
    const QList<ArquivoDoCheckpoint> um{apoio::mudancaDoTurno(raiz, u"notas.txt"_s, "antes\n", "um\n")};
    const auto primeiro = aguardar(git.registrar(um, true, u"Primeira etapa"_s, u"t0"_s, u"c1"_s));
    ASSERT_TRUE(primeiro);
    // Separates the two points in time, so the order from newest to oldest is fixed.
    QTest::qWait(5);
    const QList<ArquivoDoCheckpoint> arquivos{apoio::mudancaDoTurno(raiz, u"notas.txt"_s, "um\n", "depois\n")};
    const auto ponto = aguardar(git.registrar(arquivos, true, u"Trocar as notas"_s, u"t1"_s, u"c1"_s));
    ASSERT_TRUE(ponto);

    AnfitriaoMemoriaProjeto a;
    a.conversa = [](const QString&) { return std::optional<Conversation>(); };
    a.contaId = [] { return std::optional<QString>(); };
    const std::shared_ptr<ClienteSsh> cliente = terminal->clienteSsh();
    // The client is captured by value, so the host shares its ownership and hands out the same
    // connection whenever the page asks.
    a.sftpDaConversa = [cliente](QString, Projeto) -> QCoro::Task<std::shared_ptr<ClienteSsh>> { co_return cliente; };
    // The id must be the "c1" under which the points were recorded, or the page would not find
    // them as its own.
    Conversation c(u"c1"_s, u"t"_s, u"p"_s, u"m"_s, 1, 1, u"ana@exemplo.com"_s);
    c.projeto = projeto.nome;
    MemoriaProjetoPage pagina(a, projeto, c);
    pagina.resize(760, 760);
    pagina.show();
    aguardar(pagina.recarregar());
    // A reference into the page's data, read before the actions below that make the page load it
    // again.
    const DadosPainelMemoriaProjeto& d = pagina.dados();
    EXPECT_TRUE(d.repositorioGit);
    ASSERT_EQ(d.pontos.size(), 2);
    // The second recorded point comes first, as with a local repository.
    EXPECT_EQ(d.pontos.first().id, ponto->id);
    pagina.abas()->setCurrentIndex(2);

    // Going back to the first point on the server, from the page.
    responder(pagina, primeiro->id, true,
              [](ConfirmacaoDoCheckpoint& d) { EXPECT_EQ(d.mudancas(), u"notas.txt"_s); });
    // The first point is the state after its own change, so the file holds "um" and not the
    // committed "antes".
    EXPECT_EQ(lerArquivo(raiz + u"/notas.txt"_s), "um\n");
    EXPECT_EQ(avisoDe(pagina), u"1 arquivo(s) restaurado(s)."_s);
    // Its backup is listed and undoes it.
    QString backup;
    // Accepts the prefix "backup:" with anything after it. Only one going back has happened, so
    // one match is expected.
    for (const QString& id : idsDe(pagina))
        if (id.startsWith(u"backup:"_s)) backup = id;
    ASSERT_FALSE(backup.isEmpty());
    responder(pagina, backup, true);
    // Undoing the backup returns the file to the newest point, which is the state the join then
    // starts from.
    EXPECT_EQ(lerArquivo(raiz + u"/notas.txt"_s), "depois\n");

    // Joining the newest point: one commit on the base, the files as they were.
    responder(pagina, ponto->id, true, {}, u"juntar"_s);
    EXPECT_EQ(avisoDe(pagina), u"Trabalho integrado na sua branch."_s);
    // One parent, equal to the commit from before the points, shows that the branch received a
    // single commit although two points were recorded.
    EXPECT_EQ(apoio::git(raiz, {u"log"_s, u"-1"_s, u"--format=%P %s"_s}), base + u" Lumora: Trocar as notas"_s);
    EXPECT_EQ(lerArquivo(raiz + u"/notas.txt"_s), "depois\n");
    // No pending change may remain outside the excluded folder: the index on the server must have
    // followed the branch.
    EXPECT_EQ(apoio::git(raiz, {u"status"_s, u"--porcelain"_s, u"--"_s, u":!.lumora"_s}), QString());
}
} // namespace
