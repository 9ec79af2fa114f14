// Runs and tests of a project of this computer: the lcov reader, which coverage file belongs
// to the conversation's last run, the 5 MiB and 80-row ceilings, a link out of the project and
// a FIFO in place of the file, and the run list whose configuration starts only after its
// question was answered.

#include "ui/projeto/execucoes_do_projeto.h"

#include "apoio/captura.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/permissoes/permissoes.h"
#include "core/tarefas/tarefas.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/projeto/editor_de_arquivo.h"
#include "ui/projeto/projeto_painel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

using namespace Qt::StringLiterals;
using C = CoberturaArquivo;

TEST(LeitorLcov, RecordsCountsAndTheLinesItIgnores) {
    const QList<C> dois = LeitorLcov::analisar(u"TN:t\nSF:a\nDA:1,1\nLF:10\nLH:5\nend_of_record\nSF:b\nLF:0\nLH:0\nend_of_record\n"_s);
    EXPECT_EQ(dois, (QList<C>{{u"a"_s, 10, 5}, {u"b"_s, 0, 0}}));
    ASSERT_TRUE(execucoes_do_projeto::percentual(dois));
    EXPECT_EQ(QString::number(*execucoes_do_projeto::percentual(dois), 'f', 1), u"50.0"_s);
    EXPECT_EQ(execucoes_do_projeto::percentualDoArquivo(dois.at(1)), 0.0);
    // Counts before any path are kept for the next record that names one.
    EXPECT_EQ(LeitorLcov::analisar(u"LF:4\nLH:1\nend_of_record\nSF:x\nend_of_record"_s), (QList<C>{{u"x"_s, 4, 1}}));
    // A path line with a leading blank is ignored, a count that is no number is 0, CR ends lines.
    EXPECT_EQ(LeitorLcov::analisar(u" SF:y\r\nSF: z \r\nLF:abc\r\nLH:2\r\nLF:7\r\nend_of_record\r\nSF:w\r\nLF:1"_s),
              (QList<C>{{u"z"_s, 7, 2}}))
        << "a record never closed is dropped";
    EXPECT_FALSE(execucoes_do_projeto::percentual({{u"a"_s, 0, 0}}));
}

TEST(LeitorLcov, TheFileBelongsToTheRunFromTwoSecondsBeforeToFiveAfter) {
    const qint64 dez = QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0)).toMSecsSinceEpoch();
    Tarefa execucao;
    execucao.inicio = dez;
    execucao.fim = dez + 60'000;
    const auto as = [&](int segundos) { return std::optional<qint64>(dez + segundos * 1000); };
    using execucoes_do_projeto::coberturaAtual;
    EXPECT_FALSE(coberturaAtual(as(-3), false, execucao, 0)) << "09:59:57";
    EXPECT_TRUE(coberturaAtual(as(-2), false, execucao, 0));
    EXPECT_TRUE(coberturaAtual(as(64), false, execucao, 0)) << "10:01:04";
    EXPECT_FALSE(coberturaAtual(as(66), false, execucao, 0)) << "10:01:06";
    // No conversation: any age; a conversation without a run: never; a run still going ends now.
    EXPECT_TRUE(coberturaAtual(as(-9999), true, std::nullopt, 0));
    EXPECT_FALSE(coberturaAtual(as(0), false, std::nullopt, 0));
    execucao.fim.reset();
    EXPECT_TRUE(coberturaAtual(as(600), false, execucao, dez + 600'000));
    EXPECT_FALSE(coberturaAtual(std::nullopt, false, execucao, dez));
    // The newest task in the project folder, with its path normalised.
    Tarefa outra, nesta;
    outra.id = u"t2"_s;
    outra.pastaDeTrabalho = u"/outro"_s;
    nesta.id = u"t1"_s;
    nesta.pastaDeTrabalho = u" /p/app/ "_s;
    EXPECT_EQ(execucoes_do_projeto::ultimaExecucao({outra, nesta}, u"/p/app/"_s)->id, u"t1"_s);
    EXPECT_FALSE(execucoes_do_projeto::ultimaExecucao({outra}, u"/p/app"_s));
}

namespace {

class ExecucoesDoProjeto : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        apoio::abrirStoreDeTeste();
        AppState::instance().reiniciarParaTeste();
        VisualizadoresDeArquivo::reiniciarParaTeste();
        AreaTrabalho::reiniciarParaTeste();
        raiz = QDir(pasta.path()).canonicalPath();
        InteligenciaProjeto::instance().reiniciarParaTeste();
        apoio::escreverArquivo(raiz + u"/api_test.py"_s, "def test_x():\n    assert True\n");
        apoio::escreverArquivo(raiz + u"/.lumora/run.json"_s,
                               R"({"configurations":[{"name":"servir","command":"touch rodou.txt","debugCommand":"  "}]})");
    }
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        Tarefas::instance().reiniciarParaTeste();
        Permissoes::reiniciarParaTeste();
        VisualizadoresDeArquivo::reiniciarParaTeste();
        AreaTrabalho::reiniciarParaTeste();
        apoio::girarAte([] { return false; }, 50);
        EXPECT_TRUE(apoio::girarAte([] { return ProjetoPainel::deteccoesEmCurso() == 0; }));
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    Projeto projeto() const {
        Projeto p;
        p.nome = u"app"_s;
        p.caminho = raiz;
        p.onde = u"local"_s;
        return p;
    }
    void lcov(int registros, qint64 completarAte = 0) {
        QByteArray texto;
        for (int i = 0; i < registros; ++i)
            texto += "SF:src/f" + QByteArray::number(i) + ".py\nLF:4\nLH:" + QByteArray::number(i % 5) + "\nend_of_record\n";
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
    EXPECT_EQ(lerCobertura(raiz, true, std::nullopt).size(), 81);
    EXPECT_TRUE(lerCobertura(raiz, false, std::nullopt).isEmpty()) << "a conversation without a run";
    // Exactly 5 MiB is read; one byte more is not.
    lcov(2, 5'242'880);
    EXPECT_EQ(lerCobertura(raiz, true, std::nullopt).size(), 2);
    lcov(2, 5'242'881);
    EXPECT_TRUE(lerCobertura(raiz, true, std::nullopt).isEmpty());
    // A link out of the project and a FIFO give nothing, without waiting.
    QTemporaryDir fora;
    apoio::escreverArquivo(fora.filePath(u"lcov.info"_s), "SF:segredo\nLF:1\nLH:1\nend_of_record\n");
    QFile::remove(raiz + u"/coverage/lcov.info"_s);
    ASSERT_TRUE(QFile::link(fora.filePath(u"lcov.info"_s), raiz + u"/coverage/lcov.info"_s));
    EXPECT_TRUE(lerCobertura(raiz, true, std::nullopt).isEmpty());
    QFile::remove(raiz + u"/coverage/lcov.info"_s);
    ASSERT_EQ(mkfifo((raiz + u"/coverage/lcov.info"_s).toLocal8Bit().constData(), 0600), 0);
    EXPECT_TRUE(lerCobertura(raiz, true, std::nullopt).isEmpty());
}

TEST_F(ExecucoesDoProjeto, TheTestsPanelShowsEightyCoverageRowsAndTheFilesTests) {
    lcov(81);
    ProjetoPainel p(projeto());
    p.definirEditoresParaTeste({});
    p.resize(700, 640);
    p.show();
    ASSERT_TRUE(apoio::girarAte([&] { return !p.carregando() && p.lista()->count() > 0; }));
    bool fim = false;
    auto t = [&]() -> QCoro::Task<> {
        co_await p.abrirTestesProjeto();
        fim = true;
    }();
    largura::Painel* painel = nullptr;
    ASSERT_TRUE(apoio::girarAte([&] { return (painel = largura::painelAberto(&p)) != nullptr; }, 30'000));
    EXPECT_EQ(p.registrosDeCobertura(), 81);
    auto* linhas = painel->findChild<QListWidget*>(u"linhas-de-cobertura"_s);
    ASSERT_TRUE(linhas);
    EXPECT_EQ(linhas->count(), 80);
    EXPECT_TRUE(linhas->isHidden()) << "the section starts collapsed";
    EXPECT_EQ(linhas->item(0)->text(), u"src/f0.py  —  0.0%"_s);
    ASSERT_TRUE(p.percentualDeCobertura());
    const QString total = QString::number(*p.percentualDeCobertura(), 'f', 1);
    EXPECT_EQ(painel->findChild<QToolButton*>(u"secao-cobertura"_s)->text(), u"Cobertura "_s + total + u'%');
    EXPECT_TRUE(painel->findChild<QLabel*>(u"subtitulo"_s)->text().endsWith(u" · Cobertura "_s + total + u'%'))
        << painel->findChild<QLabel*>(u"subtitulo"_s)->text().toStdString();
    painel->findChild<QToolButton*>(u"secao-cobertura"_s)->click();
    EXPECT_FALSE(linhas->isHidden());
    apoio::salvarCaptura(painel, u"projeto_testes_claro"_s);
    auto* arquivos = painel->findChild<QListWidget*>(u"arquivos-de-teste"_s);
    ASSERT_TRUE(arquivos);
    ASSERT_EQ(arquivos->count(), 1);
    emit arquivos->itemClicked(arquivos->item(0));
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
    EXPECT_EQ(p.editor()->caminho(), raiz + u"/api_test.py"_s);
}

TEST_F(ExecucoesDoProjeto, AConfigurationWithoutADebugCommandOnlyRunsAndOnlyAfterTheQuestion) {
    apoio::aguardar(Permissoes::instance().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    ProjetoPainel p(projeto(), u"conversa-1"_s);
    p.definirEditoresParaTeste({});
    p.resize(700, 640);
    p.show();
    ASSERT_TRUE(apoio::girarAte([&] { return !p.carregando() && p.lista()->count() > 0; }));
    QString id;
    QObject::connect(&p, &ProjetoPainel::tarefaIniciada, [&](QString t) { id = t; });
    std::vector<QCoro::Task<>> emCurso;
    const auto abrirLista = [&](bool& fim) {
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
    EXPECT_TRUE(lista->findChild<QToolButton*>(u"executar-0"_s));
    EXPECT_FALSE(lista->findChild<QToolButton*>(u"depurar-0"_s)) << "a blank debug command";
    apoio::salvarCaptura(lista, u"projeto_execucoes_claro"_s);
    lista->findChild<QToolButton*>(u"executar-0"_s)->click();
    // The question shows the command; closing it starts nothing.
    largura::Painel* pergunta = nullptr;
    ASSERT_TRUE(apoio::girarAte([&] { return (pergunta = largura::painelAberto(&p)) != nullptr && pergunta != lista; }));
    bool mostraComando = false;
    for (QLabel* l : pergunta->findChildren<QLabel*>())
        mostraComando = mostraComando || l->text() == u"touch rodou.txt"_s;
    EXPECT_TRUE(mostraComando);
    pergunta->fechar();
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
    EXPECT_TRUE(id.isEmpty());
    EXPECT_TRUE(Tarefas::instance().daConversa(u"conversa-1"_s).isEmpty());

    // Answered yes: a task of the conversation in the project folder.
    fim = false;
    lista = abrirLista(fim);
    ASSERT_TRUE(lista);
    lista->findChild<QToolButton*>(u"executar-0"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return (pergunta = largura::painelAberto(&p)) != nullptr && pergunta != lista; }));
    pergunta->findChild<QPushButton*>(u"sim"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return fim && !id.isEmpty(); }, 10'000)) << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    const std::optional<Tarefa> t = Tarefas::instance().porId(id);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->titulo, u"Execução · servir"_s);
    EXPECT_EQ(t->conversaId, u"conversa-1"_s);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Tarefa iniciada: "_s + id));
    ASSERT_TRUE(apoio::girarAte([&] { return QFile::exists(raiz + u"/rodou.txt"_s); }, 10'000));
    ASSERT_TRUE(apoio::girarAte(
        [&] { return Tarefas::instance().porId(id)->estado != models::EstadoTarefa::rodando; }, 10'000));
    // That run is now the conversation's last in the folder: its coverage is read only if it is new.
    EXPECT_EQ(execucoes_do_projeto::ultimaExecucao(Tarefas::instance().daConversa(u"conversa-1"_s), raiz)->id, id);
}
