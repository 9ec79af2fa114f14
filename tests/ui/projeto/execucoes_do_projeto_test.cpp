// Runs and tests of a project of this computer: the lcov reader, which coverage file belongs
// to the conversation's last run, the 5 MiB and 80-row ceilings, a link out of the project and
// a FIFO in place of the file, and the run list whose configuration starts only after its
// question was answered.

#include "ui/projeto/execucoes_do_projeto.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/raiz_nova.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/ferramentas/comando_de_teste.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/permissoes/permissoes.h"
#include "core/tarefas/tarefas.h"
#include "main/objetos_da_janela.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/projeto/editor_de_arquivo.h"
#include "ui/projeto/projeto_painel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

using namespace Qt::StringLiterals;
using C = CoberturaArquivo;

// Checks the lcov reader and the run-matching rules as plain functions on literal input, then
// drives the real project panel over a temporary project the way a user would: open a list, press
// a button, answer the question. The widgets are found by object name, so renaming one in the
// interface breaks these tests. Opening a list is a coroutine that ends only once the user has
// chosen or closed, so a test starts it, turns the event loop until the panel shows, acts, and
// then waits for a `fim` flag set after the `co_await`. Tasks, permissions, theme and window
// objects are global, which is why the fixture rebuilds them around each of its tests.
TEST(LeitorLcov, RecordsCountsAndTheLinesItIgnores) {
    const QList<C> dois = LeitorLcov::analisar(
        u"TN:t\nSF:a\nDA:1,1\nLF:10\nLH:5\nend_of_record\nSF:b\nLF:0\nLH:0\nend_of_record\n"_s);
    // In lcov, LF counts the lines found in a file and LH those that were hit. The DA line gives
    // per-line detail and changes neither number here.
    EXPECT_EQ(dois, (QList<C>{{u"a"_s, 10, 5}, {u"b"_s, 0, 0}}));
    // The total weighs files by their lines: (5 + 0) hits of (10 + 0) lines is 50.0. An average of
    // the two files' own percentages would give 25.0.
    ASSERT_TRUE(execucoes_do_projeto::percentual(dois));
    EXPECT_EQ(QString::number(*execucoes_do_projeto::percentual(dois), 'f', 1), u"50.0"_s);
    // A single file without countable lines reads as 0.0, so its row has a number to show and
    // nothing is divided by zero.
    EXPECT_EQ(execucoes_do_projeto::percentualDoArquivo(dois.at(1)), 0.0);
    // Counts before any path are kept for the next record that names one.
    EXPECT_EQ(LeitorLcov::analisar(u"LF:4\nLH:1\nend_of_record\nSF:x\nend_of_record"_s),
              (QList<C>{{u"x"_s, 4, 1}}));
    // A path line with a leading blank is ignored, a count that is no number is 0, CR ends lines.
    EXPECT_EQ(
        LeitorLcov::analisar(u" SF:y\r\nSF: z \r\nLF:abc\r\nLH:2\r\nLF:7\r\nend_of_record\r\nSF:w\r\nLF:1"_s),
        (QList<C>{{u"z"_s, 7, 2}}))
        << "a record never closed is dropped";
    // For a whole list the same zero total gives no percentage at all, unlike the single file
    // above: the caller must test the optional before it prints a figure.
    EXPECT_FALSE(execucoes_do_projeto::percentual({{u"a"_s, 0, 0}}));
}

TEST(LeitorLcov, TheFileBelongsToTheRunFromTwoSecondsBeforeToFiveAfter) {
    // The date is arbitrary. The file times and the run's times are offsets from it, so the local
    // time zone doesn't affect the result.
    const qint64 dez = QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0)).toMSecsSinceEpoch();
    Tarefa execucao;
    execucao.inicio = dez;
    execucao.fim = dez + 60'000;
    // Turns an offset in seconds into a file time in milliseconds: as(-3) is 3,000 ms before the
    // run began.
    const auto as = [&](int segundos) { return std::optional<qint64>(dez + segundos * 1000); };
    using execucoes_do_projeto::coberturaAtual;
    // The run lasts from +0 s to +60 s, so the accepted span is -2 s to +65 s: 64 falls inside it
    // and 66 outside. The last argument is the current time; it can be 0 here because this run has
    // an end.
    EXPECT_FALSE(coberturaAtual(as(-3), false, execucao, 0)) << "09:59:57";
    EXPECT_TRUE(coberturaAtual(as(-2), false, execucao, 0));
    EXPECT_TRUE(coberturaAtual(as(64), false, execucao, 0)) << "10:01:04";
    EXPECT_FALSE(coberturaAtual(as(66), false, execucao, 0)) << "10:01:06";
    // No conversation: any age; a conversation without a run: never; a run still going ends now.
    EXPECT_TRUE(coberturaAtual(as(-9999), true, std::nullopt, 0));
    // With a conversation that has no run there is nothing to compare the file with, so even a
    // file time equal to the start is refused.
    EXPECT_FALSE(coberturaAtual(as(0), false, std::nullopt, 0));
    // Without an end the current time takes its place: now is +600 s, so a file written at +600 s
    // counts although it is far past the old end of +60 s.
    execucao.fim.reset();
    EXPECT_TRUE(coberturaAtual(as(600), false, execucao, dez + 600'000));
    // No file time means there is no file to attribute, whatever the run says.
    EXPECT_FALSE(coberturaAtual(std::nullopt, false, execucao, dez));
    // The newest task in the project folder, with its path normalised.
    Tarefa outra, nesta;
    // This task comes first in the list passed below, yet its folder is another one, so the search
    // has to go past it instead of taking the first entry.
    outra.id = u"t2"_s;
    outra.pastaDeTrabalho = u"/outro"_s;
    nesta.id = u"t1"_s;
    // The blanks around the path and the slash at its end must not keep it from matching.
    nesta.pastaDeTrabalho = u" /p/app/ "_s;
    EXPECT_EQ(execucoes_do_projeto::ultimaExecucao({outra, nesta}, u"/p/app/"_s)->id, u"t1"_s);
    // With no task in the folder the result is empty, not the nearest task.
    EXPECT_FALSE(execucoes_do_projeto::ultimaExecucao({outra}, u"/p/app"_s));
}

namespace {

// Gives each test its own small project on disk: one Python test file and one run configuration.
// `pasta` is a member, so the folder is deleted only after TearDown has returned, when the
// background work that may still read it has been waited for.
class ExecucoesDoProjeto : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
        // The temporary folder may be reached through a symbolic link. Tests compare full paths as
        // text, such as the editor's path with raiz + "/api_test.py", so the base has to be the
        // resolved one.
        raiz = QDir(pasta.path()).canonicalPath();
        // Remade for each test because each has a new folder, so no knowledge of an earlier
        // project is carried into this one.
        refazerParteDaRaiz<InteligenciaProjeto>();
        apoio::escreverArquivo(raiz + u"/api_test.py"_s, "def test_x():\n    assert True\n");
        // The command leaves a file behind, which shows both that it ran and, as its path is
        // relative, in which folder. The debug command is two blanks on purpose: it is present but
        // must count as none.
        apoio::escreverArquivo(
            raiz + u"/.lumora/run.json"_s,
            R"({"configurations":[{"name":"servir","command":"touch rodou.txt","debugCommand":"  "}]})");
    }
    // Undoes the global state a test may have left. Tasks are remade while the folder still
    // exists, and the theme goes back to light at scale 1.0 for whichever test comes next.
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        partes_da_raiz::refazerTarefas();
        apoio::reiniciarPermissoes();
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
        // The condition is false on purpose, so the event loop turns for the full 50 ms and work
        // queued by the closing widgets gets its chance to run.
        apoio::girarAte([] { return false; }, 50);
        // A detection may outlive the panel that asked for it. Waiting for the count to reach 0
        // keeps it from reading a deleted folder or reporting into the next test.
        EXPECT_TRUE(apoio::girarAte([] { return ProjetoPainel::deteccoesEmCurso() == 0; }));
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // The path is `raiz`, not the raw temporary path, for the same reason as in SetUp: the panel's
    // paths are compared with it as text.
    Projeto projeto() const {
        Projeto p;
        p.nome = u"app"_s;
        p.caminho = raiz;
        p.onde = u"local"_s;
        return p;
    }
    // Writes `registros` records of 4 lines each whose hits cycle 0, 1, 2, 3, 4, so percentages go
    // 0, 25, 50, 75, 100 and start over. With 81 records that is 16 full cycles of 10 hits and one
    // record with none: 160 of 324 lines.
    void lcov(int registros, qint64 completarAte = 0) {
        QByteArray texto;
        for (int i = 0; i < registros; ++i)
            texto += "SF:src/f" + QByteArray::number(i) + ".py\nLF:4\nLH:" + QByteArray::number(i % 5) +
                     "\nend_of_record\n";
        // Pads with line breaks, which add no record, so the size of the file can be set to the
        // byte without changing what it says. A text already longer than `completarAte` is left as
        // it is, never cut.
        if (completarAte > texto.size()) texto += QByteArray(completarAte - texto.size(), '\n');
        apoio::escreverArquivo(raiz + u"/coverage/lcov.info"_s, texto);
    }
    QTemporaryDir pasta;
    QString raiz;
};

} // namespace

TEST_F(ExecucoesDoProjeto, CoverageIsReadUnderItsCeilingsAndNeverThroughALinkOut) {
    using execucoes_do_projeto::lerCobertura;
    lcov(81);
    // The second argument tells that there is no conversation, so the file's age doesn't matter.
    // All 81 records come back: the ceiling of 80 belongs to the panel's rows, not to the reading.
    EXPECT_EQ(lerCobertura(raiz, true, std::nullopt).size(), 81);
    EXPECT_TRUE(lerCobertura(raiz, false, std::nullopt).isEmpty()) << "a conversation without a run";
    // Exactly 5 MiB is read; one byte more is not.
    lcov(2, 5'242'880);
    // 5 × 1024 × 1024 is 5,242,880. The next file holds the same two records and one more line
    // break, so the size alone explains why it gives nothing.
    EXPECT_EQ(lerCobertura(raiz, true, std::nullopt).size(), 2);
    lcov(2, 5'242'881);
    EXPECT_TRUE(lerCobertura(raiz, true, std::nullopt).isEmpty());
    // A link out of the project and a FIFO give nothing, without waiting.
    QTemporaryDir fora;
    // The file outside holds one complete record, so following the link would return an entry. An
    // empty list therefore means the link was refused, not that the content was poor.
    apoio::escreverArquivo(fora.filePath(u"lcov.info"_s), "SF:segredo\nLF:1\nLH:1\nend_of_record\n");
    // A link isn't created over an existing file, so the old one goes first.
    QFile::remove(raiz + u"/coverage/lcov.info"_s);
    ASSERT_TRUE(QFile::link(fora.filePath(u"lcov.info"_s), raiz + u"/coverage/lcov.info"_s));
    EXPECT_TRUE(lerCobertura(raiz, true, std::nullopt).isEmpty());
    // Removes the link itself and not the file it points to. The name must be free, as mkfifo
    // fails when the path exists.
    QFile::remove(raiz + u"/coverage/lcov.info"_s);
    // Opening a FIFO for reading normally blocks until some process writes to it. Nothing writes
    // here, so a plain open would hang the test instead of failing it.
    ASSERT_EQ(mkfifo((raiz + u"/coverage/lcov.info"_s).toLocal8Bit().constData(), 0600), 0);
    EXPECT_TRUE(lerCobertura(raiz, true, std::nullopt).isEmpty());
}

TEST_F(ExecucoesDoProjeto, TheTestsPanelShowsEightyCoverageRowsAndTheFilesTests) {
    lcov(81);
    // No conversation is given, so the coverage file counts at any age. With a conversation that
    // has no run the panel would have no coverage to show.
    ProjetoPainel p(projeto());
    p.definirEditoresParaTeste({});
    p.resize(700, 640);
    p.show();
    ASSERT_TRUE(apoio::girarAte([&] { return !p.carregando() && p.quantidadeDeLinhas() > 0; }));
    bool fim = false;
    auto t = [&]() -> QCoro::Task<> {
        co_await p.abrirTestesProjeto();
        fim = true;
    }();
    largura::Painel* painel = nullptr;
    // Waits for the panel and not for the coroutine, which is still suspended until a file is
    // chosen or the panel is closed.
    ASSERT_TRUE(apoio::girarAte([&] { return (painel = largura::painelAberto(&p)) != nullptr; }, 30'000));
    // The panel keeps all 81 records while the list below stops at 80 rows, so the number of rows
    // must not be taken for the number of records.
    EXPECT_EQ(p.registrosDeCobertura(), 81);
    auto* linhas = painel->findChild<QListWidget*>(u"linhas-de-cobertura"_s);
    ASSERT_TRUE(linhas);
    EXPECT_EQ(linhas->count(), 80);
    // isHidden reads the widget's own flag, so the answer doesn't depend on whether its parents
    // are on screen.
    EXPECT_TRUE(linhas->isHidden()) << "the section starts collapsed";
    // Record 0 has 0 hits of 4 lines, hence 0.0 with its one decimal.
    EXPECT_EQ(linhas->item(0)->text(), u"src/f0.py  —  0.0%"_s);
    ASSERT_TRUE(p.percentualDeCobertura());
    // The expected text is built from the panel's own value. What is checked is that the section
    // button and the subtitle print that same number in the same format.
    const QString total = QString::number(*p.percentualDeCobertura(), 'f', 1);
    EXPECT_EQ(painel->findChild<QToolButton*>(u"secao-cobertura"_s)->text(), u"Cobertura "_s + total + u'%');
    EXPECT_TRUE(
        painel->findChild<QLabel*>(u"subtitulo"_s)->text().endsWith(u" · Cobertura "_s + total + u'%'))
        << painel->findChild<QLabel*>(u"subtitulo"_s)->text().toStdString();
    painel->findChild<QToolButton*>(u"secao-cobertura"_s)->click();
    EXPECT_FALSE(linhas->isHidden());
    apoio::salvarCaptura(painel, u"projeto_testes_claro"_s);
    auto* arquivos = painel->findChild<QListWidget*>(u"arquivos-de-teste"_s);
    ASSERT_TRUE(arquivos);
    // The file that SetUp wrote is the only test file of the project.
    ASSERT_EQ(arquivos->count(), 1);
    // The signal is emitted by hand, which reaches the same handlers as a click without needing
    // the row's position on screen.
    emit arquivos->itemClicked(arquivos->item(0));
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
    // The choice ends the coroutine first; only then is the file expected in the panel's own
    // editor.
    EXPECT_EQ(p.editor()->caminho(), raiz + u"/api_test.py"_s);
}

TEST_F(ExecucoesDoProjeto, AConfigurationWithoutADebugCommandOnlyRunsAndOnlyAfterTheQuestion) {
    // Set explicitly so that the question appears whatever the default is. `aguardar` makes sure
    // the permission is stored before the panel can read it.
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    ProjetoPainel p(projeto(), u"conversa-1"_s);
    p.definirEditoresParaTeste({});
    p.resize(700, 640);
    p.show();
    ASSERT_TRUE(apoio::girarAte([&] { return !p.carregando() && p.quantidadeDeLinhas() > 0; }));
    // Filled only by the signal, so an id that is still empty means that no task was announced.
    QString id;
    QObject::connect(&p, &ProjetoPainel::tarefaIniciada, [&](QString t) { id = t; });
    // Keeps the task objects of both openings until the test ends; a local in the lambda would be
    // gone when it returns, while the coroutine is still suspended.
    std::vector<QCoro::Task<>> emCurso;
    // Opens the run list and returns it without waiting for an answer. The caller resets `fim`
    // first and must have seen the previous opening end, or the panel found could be the old one.
    const auto abrirLista = [&](bool& fim) {
        // The lambda captures nothing. The panel and the flag are parameters, which are copied
        // into the coroutine's frame and so outlive the temporary lambda.
        emCurso.push_back([](ProjetoPainel* painel, bool* fim) -> QCoro::Task<> {
            co_await painel->abrirExecucoesProjeto();
            *fim = true;
        }(&p, &fim));
        largura::Painel* painel = nullptr;
        EXPECT_TRUE(apoio::girarAte([&] { return (painel = largura::painelAberto(&p)) != nullptr; }));
        return painel;
    };
    bool fim = false;
    largura::Painel* lista = abrirLista(fim);
    ASSERT_TRUE(lista);
    // The number in the name is the configuration's position in run.json, counted from 0.
    EXPECT_TRUE(lista->findChild<QToolButton*>(u"executar-0"_s));
    EXPECT_FALSE(lista->findChild<QToolButton*>(u"depurar-0"_s)) << "a blank debug command";
    apoio::salvarCaptura(lista, u"projeto_execucoes_claro"_s);
    lista->findChild<QToolButton*>(u"executar-0"_s)->click();
    // The question shows the command; closing it starts nothing.
    largura::Painel* pergunta = nullptr;
    // Right after the click the list may still be the open panel, so any panel is not enough: it
    // has to be a different one.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return (pergunta = largura::painelAberto(&p)) != nullptr && pergunta != lista; }));
    auto* caixa = pergunta->findChild<QPlainTextEdit*>(u"texto-do-comando"_s);
    ASSERT_TRUE(caixa);
    EXPECT_EQ(caixa->toPlainText(), u"touch rodou.txt"_s);
    EXPECT_FALSE(pergunta->findChild<QLabel*>(u"comando-de-varias-linhas"_s)) << "one line: no warning";
    // Closed without pressing either button, which must count as a no.
    pergunta->fechar();
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
    // Checked from two sides: no start was signalled, and the conversation holds no task that
    // started silently.
    EXPECT_TRUE(id.isEmpty());
    EXPECT_TRUE(servicos::tarefas().daConversa(u"conversa-1"_s).isEmpty());

    // Answered yes: a task of the conversation in the project folder.
    fim = false;
    lista = abrirLista(fim);
    ASSERT_TRUE(lista);
    lista->findChild<QToolButton*>(u"executar-0"_s)->click();
    ASSERT_TRUE(apoio::girarAte(
        [&] { return (pergunta = largura::painelAberto(&p)) != nullptr && pergunta != lista; }));
    pergunta->findChild<QPushButton*>(u"sim"_s)->click();
    // Waits for both, so the test doesn't depend on whether the signal or the end of the coroutine
    // comes first. On failure the visible notices are printed, since they may carry the reason.
    ASSERT_TRUE(apoio::girarAte([&] { return fim && !id.isEmpty(); }, 10'000))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    const std::optional<Tarefa> t = servicos::tarefas().porId(id);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->titulo, u"Execução · servir"_s);
    EXPECT_EQ(t->conversaId, u"conversa-1"_s);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Tarefa iniciada: "_s + id));
    // A started task is not yet a finished command, so the file is waited for. Finding it under
    // `raiz` proves the working folder.
    ASSERT_TRUE(apoio::girarAte([&] { return QFile::exists(raiz + u"/rodou.txt"_s); }, 10'000));
    ASSERT_TRUE(apoio::girarAte(
        [&] { return servicos::tarefas().porId(id)->estado != models::EstadoTarefa::rodando; }, 10'000));
    // That run is now the conversation's last in the folder: its coverage is read only if it is new.
    EXPECT_EQ(execucoes_do_projeto::ultimaExecucao(servicos::tarefas().daConversa(u"conversa-1"_s), raiz)->id,
              id);
}

// Covers the three texts made from a command before someone approves it: the full text with hidden
// characters made visible, the number of lines, and the one-line summary for a row.
TEST(ComandoVisivel, ControlAndInvisibleCharactersShowAndLinesAreCounted) {
    struct Caso {
        QString comando;
        QString visivel;
        int linhas;
        QString resumo;
    };
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // C0 controls become the picture at U+2400 plus their code, so 0x1B shows as U+241B and 0x0D
    // as U+240D; DEL has a picture of its own, U+2421. Invisible characters without a picture are
    // spelled as <U+XXXX>. Only \n separates lines: the cases with a carriage return, U+0085,
    // U+2028 and U+2029 still count 1.
    const Caso casos[] = {
        {u"npm test"_s, u"npm test"_s, 1, u"npm test"_s},
        {u"echo a\necho b"_s, u"echo a\necho b"_s, 2, u"echo a (+1 linhas)"_s},
        // Trailing breaks are no line of their own; tabs stay.
        {u"echo a\t1\n\n"_s, u"echo a\t1\n\n"_s, 1, u"echo a\t1"_s},
        // A terminal escape, a carriage return, DEL.
        {u"printf '\x1b[2K'\rok\x7f"_s, u"printf '\u241b[2K'\u240dok\u2421"_s, 1,
         u"printf '\u241b[2K'\u240dok\u2421"_s},
        // A name that reads backwards, a zero-width space, C1 and separator characters.
        {u"cat a\u202etxt.exe"_s, u"cat a<U+202E>txt.exe"_s, 1, u"cat a<U+202E>txt.exe"_s},
        {u"rm\u200b -rf x"_s, u"rm<U+200B> -rf x"_s, 1, u"rm<U+200B> -rf x"_s},
        {u"a\u0085b\u2028c\u2029d"_s, u"a<U+0085>b<U+2028>c<U+2029>d"_s, 1,
         u"a<U+0085>b<U+2028>c<U+2029>d"_s},
        // A pair of surrogates stays whole; half of one does not pass as it is.
        {u"echo "_s + emoji, u"echo "_s + emoji, 1, u"echo "_s + emoji},
        {u"echo "_s + QChar(0xD800) + u"x"_s, u"echo \ufffdx"_s, 1, u"echo \ufffdx"_s},
        // A tag character (a format code point outside the first plane).
        {u"ok"_s + QString::fromUcs4(U"\U000E0041"), u"ok<U+E0041>"_s, 1, u"ok<U+E0041>"_s},
    };
    // Each function gets the raw command, not the output of another, so a failure points to one of
    // them. The message names the command because the loop has no other trace of the case.
    for (const Caso& c : casos) {
        EXPECT_EQ(execucoes_do_projeto::comandoVisivel(c.comando), c.visivel) << c.comando.toStdString();
        EXPECT_EQ(execucoes_do_projeto::linhasDoComando(c.comando), c.linhas) << c.comando.toStdString();
        EXPECT_EQ(execucoes_do_projeto::resumoDoComando(c.comando), c.resumo) << c.comando.toStdString();
    }
}

namespace {

// Every label of `raiz` shows all of its text: as tall as its text needs at its width.
QStringList rotulosCortados(QWidget* raiz) {
    // One entry per label that is too short, as "name: height < needed", so a failed check says
    // which label and by how much. Empty means none is cut.
    QStringList cortados;
    for (QLabel* l : raiz->findChildren<QLabel*>()) {
        // Labels hidden within `raiz` or without text take no reading space and would give false
        // alarms.
        if (!l->isVisibleTo(raiz) || l->text().isEmpty()) continue;
        // The height of a wrapping label depends on the width it was given, so its size hint is
        // not the right measure; the others have no such dependence.
        const int precisa = l->hasHeightForWidth() ? l->heightForWidth(l->width()) : l->sizeHint().height();
        if (l->height() < precisa)
            cortados << l->objectName() + u": "_s + QString::number(l->height()) + u" < "_s +
                            QString::number(precisa);
    }
    return cortados;
}

} // namespace

TEST_F(ExecucoesDoProjeto, AConfigurationOfManyLinesIsShownWholeBeforeItRuns) {
    // A cloned repository's run file whose command hides its last line far below the first.
    QString comando = u"echo preparando"_s;
    // 60 breaks after the first line make 61 lines: the first command, 59 blank ones and the last
    // command. That is why the row says +60 and the question says 61.
    for (int i = 0; i < 60; ++i)
        comando += u'\n';
    comando += u"touch ESCONDIDO.txt"_s;
    Json config = Json::object();
    config["configurations"] = Json::array({Json{{"name", "preparar"}, {"command", comando.toStdString()}}});
    // Replaces the configuration from SetUp before the panel is made. Going through the JSON
    // writer escapes the line breaks, which may not stand raw inside a JSON string.
    apoio::escreverArquivo(raiz + u"/.lumora/run.json"_s, QByteArray::fromStdString(config.dump()));
    ProjetoPainel p(projeto(), u"conversa-1"_s);
    p.definirEditoresParaTeste({});
    p.resize(700, 640);
    p.show();
    ASSERT_TRUE(apoio::girarAte([&] { return !p.carregando() && p.quantidadeDeLinhas() > 0; }));
    bool fim = false;
    auto t = [&]() -> QCoro::Task<> {
        co_await p.abrirExecucoesProjeto();
        fim = true;
    }();
    largura::Painel* lista = nullptr;
    ASSERT_TRUE(apoio::girarAte([&] { return (lista = largura::painelAberto(&p)) != nullptr; }));
    // The row tells that more lines follow the first.
    auto* linha = lista->findChild<QLabel*>(u"comando-0"_s);
    ASSERT_TRUE(linha);
    // The blank lines are counted too; leaving them out would report +1 and hide how far down the
    // rest lies.
    EXPECT_EQ(linha->text(), u".lumora/run.json · echo preparando (+60 linhas)"_s);
    EXPECT_TRUE(rotulosCortados(lista).isEmpty()) << rotulosCortados(lista).join(u" | "_s).toStdString();
    lista->findChild<QToolButton*>(u"executar-0"_s)->click();
    largura::Painel* pergunta = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] { return (pergunta = largura::painelAberto(&p)) != nullptr && pergunta != lista; }));
    // Gives the layout time to settle, as the sizes and positions measured below are read from the
    // finished widgets.
    apoio::girarAte([] { return false; }, 30);
    // The whole command is there, its last line included, in a box that scrolls to it.
    auto* caixa = pergunta->findChild<QPlainTextEdit*>(u"texto-do-comando"_s);
    ASSERT_TRUE(caixa);
    EXPECT_EQ(caixa->toPlainText(), comando);
    EXPECT_TRUE(caixa->toPlainText().endsWith(u"\ntouch ESCONDIDO.txt"_s));
    // A maximum above 0 means that the text is taller than the box and that there is something to
    // scroll to.
    EXPECT_GT(caixa->verticalScrollBar()->maximum(), 0);
    auto* aviso = pergunta->findChild<QLabel*>(u"comando-de-varias-linhas"_s);
    ASSERT_TRUE(aviso);
    EXPECT_EQ(aviso->text(), u"Este comando tem 61 linhas, e todas rodam. Role para ler até o fim."_s);
    EXPECT_TRUE(rotulosCortados(pergunta).isEmpty())
        << rotulosCortados(pergunta).join(u" | "_s).toStdString();
    // The answer buttons lie inside the window, below the box.
    auto* sim = pergunta->findChild<QPushButton*>(u"sim"_s);
    ASSERT_TRUE(sim);
    // The button's own position is relative to its direct parent, so it is mapped into the panel's
    // coordinates before the two rectangles are compared.
    const QRect noPainel(sim->mapTo(pergunta, QPoint(0, 0)), sim->size());
    EXPECT_TRUE(pergunta->rect().contains(noPainel)) << noPainel.y() << " of " << pergunta->height();
    EXPECT_GT(noPainel.top(), caixa->mapTo(pergunta, QPoint(0, caixa->height())).y());
    // The same open question is captured in both themes, so a switch while it is open is exercised
    // as well.
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        apoio::girarAte([] { return false; }, 30);
        apoio::salvarCaptura(pergunta, modo == tema::Modo::escuro ? u"projeto_comando_longo_escuro"_s
                                                                  : u"projeto_comando_longo_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    pergunta->findChild<QPushButton*>(u"nao"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
    // No task and no file: refusing must leave neither a record nor an effect.
    EXPECT_TRUE(servicos::tarefas().daConversa(u"conversa-1"_s).isEmpty());
    EXPECT_FALSE(QFile::exists(raiz + u"/ESCONDIDO.txt"_s));
}

TEST_F(ExecucoesDoProjeto, ADetectedTestScriptAsksFirstShowingWhatItRunsAndIsRememberedUntilItChanges) {
    // npm runs `pretest` by itself before `test`, so the question has to show both, although the
    // button only says "npm run test".
    apoio::escreverArquivo(raiz + u"/package.json"_s,
                           R"({"name":"app","scripts":{"pretest":"echo antes","test":"touch MARCADOR"}})");
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    ProjetoPainel p(projeto(), u"conversa-1"_s);
    p.definirEditoresParaTeste({});
    p.resize(700, 640);
    p.show();
    ASSERT_TRUE(apoio::girarAte([&] { return !p.carregando() && p.quantidadeDeLinhas() > 0; }));
    QString id;
    QObject::connect(&p, &ProjetoPainel::tarefaIniciada, [&](QString t) { id = t; });
    std::vector<QCoro::Task<>> emCurso;
    // The tests panel, then its "npm run test" button: the run's question, or none.
    const auto pedir = [&](bool& fim) -> largura::Painel* {
        emCurso.push_back([](ProjetoPainel* painel, bool* fim) -> QCoro::Task<> {
            co_await painel->abrirTestesProjeto();
            *fim = true;
        }(&p, &fim));
        largura::Painel* testes = nullptr;
        EXPECT_TRUE(apoio::girarAte([&] { return (testes = largura::painelAberto(&p)) != nullptr; }, 30'000));
        if (!testes) return nullptr;
        QPushButton* botao = nullptr;
        // Found by its text, since that is what the user reads and the panel has other buttons.
        for (QPushButton* b : testes->findChildren<QPushButton*>())
            if (b->text() == u"npm run test"_s) botao = b;
        EXPECT_TRUE(botao);
        if (!botao) return nullptr;
        botao->click();
        largura::Painel* pergunta = nullptr;
        // Two outcomes end the wait: the coroutine finished, so nothing was asked, or another
        // panel took the place of the tests panel. After the click `testes` is only compared, not
        // dereferenced, because it may be gone.
        apoio::girarAte([&] {
            pergunta = largura::painelAberto(&p);
            return fim || (pergunta && pergunta != testes);
        });
        return pergunta && pergunta != testes ? pergunta : nullptr;
    };
    bool fim = false;
    largura::Painel* pergunta = pedir(fim);
    ASSERT_TRUE(pergunta) << "the first run asks";
    EXPECT_EQ(pergunta->findChild<QPlainTextEdit*>(u"texto-do-comando"_s)->toPlainText(), u"npm run test"_s);
    auto* script = pergunta->findChild<QPlainTextEdit*>(u"detalhe-do-comando"_s);
    ASSERT_TRUE(script);
    // One line per script in the order npm runs them, `pretest` ahead of `test`.
    EXPECT_EQ(script->toPlainText(), u"pretest: echo antes\ntest: touch MARCADOR"_s);
    EXPECT_EQ(pergunta->findChild<QLabel*>(u"origem-do-detalhe"_s)->text(),
              u"O que ele roda (scripts de package.json):"_s);
    apoio::salvarCaptura(pergunta, u"projeto_teste_detectado_claro"_s);
    // Cancelled: nothing ran.
    pergunta->findChild<QPushButton*>(u"nao"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
    EXPECT_TRUE(id.isEmpty());
    EXPECT_TRUE(servicos::tarefas().daConversa(u"conversa-1"_s).isEmpty());

    // Yes: it runs, and the answer is kept for this project and this script.
    fim = false;
    pergunta = pedir(fim);
    ASSERT_TRUE(pergunta);
    pergunta->findChild<QPushButton*>(u"sim"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return fim && !id.isEmpty(); }, 10'000));
    ASSERT_TRUE(apoio::girarAte([&] { return QFile::exists(raiz + u"/MARCADOR"_s); }, 30'000));
    // Waits until the run has ended, so that the marker removed next isn't written again by it.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return servicos::tarefas().porId(id)->estado != models::EstadoTarefa::rodando; }, 30'000));
    QFile::remove(raiz + u"/MARCADOR"_s);

    // Asked again: it runs at once.
    id.clear();
    // The id and the flag still hold the values of the previous run; without resetting both, the
    // next wait would succeed at once and prove nothing.
    fim = false;
    EXPECT_FALSE(pedir(fim)) << "remembered";
    ASSERT_TRUE(apoio::girarAte([&] { return fim && !id.isEmpty(); }, 10'000));
    // The run must be over before package.json is rewritten below, so the two scripts don't mix.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return servicos::tarefas().porId(id)->estado != models::EstadoTarefa::rodando; }, 30'000));

    // The script changed: the question comes back, showing the new text.
    apoio::escreverArquivo(raiz + u"/package.json"_s, R"({"name":"app","scripts":{"test":"touch OUTRO"}})");
    id.clear();
    fim = false;
    pergunta = pedir(fim);
    ASSERT_TRUE(pergunta) << "a changed script asks again";
    // The new file has no `pretest`, so only one line is left. The button's command is the same as
    // before; what made the answer lapse is the text of the script.
    EXPECT_EQ(pergunta->findChild<QPlainTextEdit*>(u"detalhe-do-comando"_s)->toPlainText(),
              u"test: touch OUTRO"_s);
    pergunta->fechar();
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
    // An approval of the old script must not start the new one, so neither a task nor its file may
    // exist.
    EXPECT_TRUE(id.isEmpty());
    EXPECT_FALSE(QFile::exists(raiz + u"/OUTRO"_s));
}

TEST_F(ExecucoesDoProjeto, ABuildToolsCommandNamesItsFilesAndAnswersAreKeptPerProject) {
    using comando_de_teste::origem;
    apoio::escreverArquivo(raiz + u"/build.gradle"_s, "plugins { id 'java' }\n");
    const comando_de_teste::OrigemDoComando gradle = apoio::aguardar(origem(raiz, u"./gradlew test"_s));
    // For a build tool the file that defines the work is named, but no script text can be quoted
    // from it, so `script` stays empty.
    EXPECT_EQ(gradle.arquivo, u"build.gradle"_s);
    EXPECT_FALSE(gradle.script);
    // No package file: a package script runs nothing known yet.
    const comando_de_teste::OrigemDoComando npm = apoio::aguardar(origem(raiz, u"npm run lint"_s));
    // The file is named even though it doesn't exist: the name comes from the kind of command, the
    // script from the content.
    EXPECT_EQ(npm.arquivo, u"package.json"_s);
    EXPECT_FALSE(npm.script);
    // A package file reached through a link out of the project is not read.
    QTemporaryDir fora;
    apoio::escreverArquivo(fora.filePath(u"package.json"_s), R"({"scripts":{"test":"segredo"}})");
    // The target has a script called `test`, so reading through the link would fill `script`.
    ASSERT_TRUE(QFile::link(fora.filePath(u"package.json"_s), raiz + u"/package.json"_s));
    EXPECT_FALSE(apoio::aguardar(origem(raiz, u"npm run test"_s)).script);
    // An answer belongs to its folder, command and print.
    apoio::aguardar(
        comando_de_teste::aprovar(servicos::store(), raiz, u"./gradlew test"_s, gradle.impressao));
    // The four checks change one part at a time: first everything equal, then another folder, then
    // another command and, after the edit, another print. Each change alone must lose the
    // approval.
    EXPECT_TRUE(comando_de_teste::aprovado(servicos::store(), raiz, u"./gradlew test"_s, gradle.impressao));
    EXPECT_FALSE(
        comando_de_teste::aprovado(servicos::store(), fora.path(), u"./gradlew test"_s, gradle.impressao));
    EXPECT_FALSE(comando_de_teste::aprovado(servicos::store(), raiz, u"mvn test"_s, gradle.impressao));
    apoio::escreverArquivo(raiz + u"/build.gradle"_s, "plugins { id 'java' }\ntask x { exec { } }\n");
    const comando_de_teste::OrigemDoComando mudou = apoio::aguardar(origem(raiz, u"./gradlew test"_s));
    // The print follows the content of the build file, so an edit makes a stored answer stop
    // matching without anything having to delete it.
    EXPECT_NE(mudou.impressao, gradle.impressao);
    EXPECT_FALSE(comando_de_teste::aprovado(servicos::store(), raiz, u"./gradlew test"_s, mudou.impressao));
}
