// The problems panel of the project editor: counts and the severity filter over a list of
// three errors and two warnings, the rows' subtitles, and the whole road from the status
// line's chip through the real clangd to the cursor on the chosen problem.

#include "ui/projeto/painel_de_problemas.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/raiz_nova.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/servicos.h"
#include "core/lsp/observacao_ide.h"
#include "core/permissoes/permissoes.h"
#include "main/objetos_da_janela.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/projeto/editor_de_arquivo.h"
#include "ui/projeto/projeto_painel.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Sev = ProblemaCodigo::Severidade;

namespace {

// Warnings and errors alternate on purpose, so the input order differs from the sorted one.
// Entries 0 and 2 carry a code and the others none, and the subtitle checks rely on positions 0
// and 1.
QList<ProblemaCodigo> cinco() {
    return {{u"/p/a.c"_s, 3, 1, u"aviso um"_s, Sev::aviso, u"W1"_s},
            {u"/p/a.c"_s, 1, 2, u"erro um"_s, Sev::erro, QString()},
            {u"/p/a.c"_s, 4, 1, u"erro dois"_s, Sev::erro, u"E2"_s},
            {u"/p/a.c"_s, 5, 1, u"aviso dois"_s, Sev::aviso, QString()},
            {u"/p/a.c"_s, 9, 7, u"erro três"_s, Sev::erro, QString()}};
}

// Reduces a list to its messages, so one comparison checks order, count and content, and a failure
// prints readable text.
QStringList mensagens(const QList<ProblemaCodigo>& lista) {
    QStringList r;
    for (const auto& p : lista)
        r << p.mensagem;
    return r;
}

} // namespace

TEST(ProblemasDoProjeto, FilterSortAndSubtitles) {
    using namespace painel_de_problemas;
    // Input runs warning, error, error, warning, error. Without a filter the three errors come
    // first and the two warnings after, and within a severity the lines still rise: 1, 4, 9, then
    // 3, 5.
    EXPECT_EQ(mensagens(filtrados(cinco(), std::nullopt)),
              (QStringList{u"erro um"_s, u"erro dois"_s, u"erro três"_s, u"aviso um"_s, u"aviso dois"_s}));
    EXPECT_EQ(mensagens(filtrados(cinco(), Sev::aviso)), (QStringList{u"aviso um"_s, u"aviso dois"_s}));
    // A severity that no entry has gives an empty list, not the unfiltered one.
    EXPECT_TRUE(filtrados(cinco(), Sev::informacao).isEmpty());
    EXPECT_EQ(subtitulo(cinco().at(0)), u"a.c · Linha 3, coluna 1 · W1"_s);
    EXPECT_EQ(subtitulo(cinco().at(1)), u"a.c · Linha 1, coluna 2"_s) << "no code, no trailing separator";
    // The server's line 0, character 0 is line 1, column 1; no severity is an error, a hint information.
    const QList<ProblemaCodigo> doServidor = servicos_desenvolvimento::problemasDoLsp(
        json::ler(QByteArray(R"([{"range":{"start":{"line":0,"character":0}},"message":"m"},)"
                             R"({"range":{"start":{"line":0,"character":0}},"severity":4,"message":"h"}])")),
        u"src/x.c"_s);
    // Must stop here on a wrong size, because the next lines read positions 0 and 1.
    ASSERT_EQ(doServidor.size(), 2);
    EXPECT_EQ(subtitulo(doServidor.at(0)), u"x.c · Linha 1, coluna 1"_s);
    EXPECT_EQ(doServidor.at(0).severidade, Sev::erro);
    EXPECT_EQ(doServidor.at(1).severidade, Sev::informacao);
}

TEST(ProblemasDoProjeto, ChipsCountTheWholeListAndTheFilterKeepsThem) {
    tema::aplicar(tema::Modo::claro, 1.0);
    // Declared before the panel, whose callback writes to it by reference, so it outlives the
    // panel.
    std::optional<ProblemaCodigo> escolhido;
    painel_de_problemas::PainelDeProblemas painel(cinco(), [&](ProblemaCodigo p) { escolhido = p; });
    painel.resize(560, 420);
    painel.show();
    // Chips are looked up by object name, so renaming one in the panel breaks this test.
    const auto chip = [&](const char* nome) {
        return painel.findChild<QToolButton*>(QString::fromLatin1(nome));
    };
    auto* lista = painel.findChild<QListWidget*>(u"lista-de-problemas"_s);
    EXPECT_EQ(painel.findChild<QLabel*>(u"total-de-problemas"_s)->text(), u"5"_s);
    EXPECT_EQ(chip("filtro-todos")->text(), u"Todos 5"_s);
    EXPECT_EQ(chip("filtro-erros")->text(), u"Erros 3"_s);
    EXPECT_EQ(chip("filtro-avisos")->text(), u"Avisos 2"_s);
    EXPECT_EQ(chip("filtro-informacoes")->text(), u"Informações 0"_s);
    EXPECT_TRUE(chip("filtro-todos")->isChecked());
    EXPECT_EQ(lista->count(), 5);
    apoio::salvarCaptura(&painel, u"projeto_problemas_claro"_s);

    chip("filtro-avisos")->click();
    EXPECT_EQ(lista->count(), 2);
    EXPECT_TRUE(chip("filtro-avisos")->isChecked());
    EXPECT_FALSE(chip("filtro-todos")->isChecked());
    // The total stays at 5 while the list shows 2: the counts come from the whole list, not from
    // the filtered rows.
    EXPECT_EQ(painel.findChild<QLabel*>(u"total-de-problemas"_s)->text(), u"5"_s);
    // The chosen one again keeps it.
    chip("filtro-avisos")->click();
    EXPECT_EQ(painel.filtro(), Sev::aviso);
    // Row 1 of the filtered list is "aviso dois", which is entry 3 of the input, while entry 1 of
    // the input is "erro um". The check therefore fails if a row number is used on the unfiltered
    // list. Emitting the signal directly avoids depending on the platform's activation click.
    emit lista->itemActivated(lista->item(1));
    ASSERT_TRUE(escolhido);
    EXPECT_EQ(escolhido->mensagem, u"aviso dois"_s);

    // With a count of 0 the list gives way to the empty message, but the chips stay, or there
    // would be no way back to the other problems.
    chip("filtro-informacoes")->click();
    EXPECT_TRUE(lista->isHidden());
    EXPECT_FALSE(painel.findChild<QLabel*>(u"sem-problemas"_s)->isHidden());
    EXPECT_EQ(painel.findChild<QLabel*>(u"sem-problemas"_s)->text(), u"Nenhum problema encontrado."_s);
    EXPECT_FALSE(chip("filtro-todos")->isHidden());
    chip("filtro-todos")->click();
    EXPECT_EQ(painel.filtro(), std::nullopt);
    // Applied before the second panel is built, so that it is created under the dark theme. Its
    // callback is empty because no row is activated on it.
    tema::aplicar(tema::Modo::escuro, 1.0);
    painel_de_problemas::PainelDeProblemas escuro(cinco(), {});
    escuro.resize(560, 420);
    escuro.show();
    apoio::salvarCaptura(&escuro, u"projeto_problemas_escuro"_s);
    // The theme is not tied to one widget, so it is put back for whatever runs next.
    tema::aplicar(tema::Modo::claro, 1.0);
}

namespace {

// Gives the test a real folder with one source file that has a known error, over freshly rebuilt
// window objects and work area.
class ProblemasNoEditor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
        // The last check reads the cursor's line, so a position remembered from an earlier test
        // must not place it there.
        EditorDeArquivo::esquecerPosicoesParaTeste();
        // Symbolic links in the temporary path are resolved, so that paths built from it match the
        // ones reported back by other code.
        raiz = QDir(pasta.path()).canonicalPath();
        // The undeclared name sits on the second line, which is what the row's "Linha 2" and the
        // final cursor check depend on.
        apoio::escreverArquivo(raiz + u"/principal.cpp"_s,
                               "int main() {\n  return valor_que_nao_existe;\n}\n");
        apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    }
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        apoio::reiniciarPermissoes();
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
        // The condition is never true, so this just runs the event loop for the given time and
        // lets pending work finish.
        apoio::girarAte([] { return false; }, 50);
        // The count is shared by all panels. Waiting for zero keeps a look-up started here from
        // running into the next test.
        EXPECT_TRUE(apoio::girarAte([] { return ProjetoPainel::deteccoesEmCurso() == 0; }));
    }
    QTemporaryDir pasta;
    QString raiz;
};

} // namespace

TEST_F(ProblemasNoEditor, TheChipAnalysesTheSavedFileAndTheChosenProblemMovesTheCursor) {
    Projeto projeto;
    projeto.nome = u"app"_s;
    projeto.caminho = raiz;
    projeto.onde = u"local"_s;
    ProjetoPainel p(projeto);
    p.definirEditoresParaTeste({});
    p.resize(900, 600);
    p.show();
    ASSERT_TRUE(apoio::girarAte([&] { return !p.carregando() && p.quantidadeDeLinhas() > 0; }));
    apoio::aguardar(p.editarArquivo(raiz + u"/principal.cpp"_s));
    auto* chip = p.editor()->findChild<QToolButton*>(u"editor-problemas"_s);
    ASSERT_TRUE(chip);
    EXPECT_FALSE(chip->isHidden());
    // The file already has an error, but the count stays 0 until an analysis has run.
    EXPECT_EQ(chip->text(), u"Problemas 0"_s);

    // Unsaved text is never analysed.
    p.editor()->codigo()->setFocus();
    QTest::keyClicks(p.editor()->codigo(), u" "_s);
    apoio::aguardar(p.analisarProblemas());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Salve o arquivo antes de analisar."_s));
    EXPECT_TRUE(p.problemasDoEditor().isEmpty());
    // Takes the typed space back. The editor must count as unchanged again, or the click below
    // would only repeat the request to save.
    QTest::keyClick(p.editor()->codigo(), Qt::Key_Backspace);
    ASSERT_FALSE(p.editor()->alterado());

    chip->click();
    largura::Painel* painel = nullptr;
    // The long limit leaves time for clangd to start and answer. The condition also stores the
    // panel it finds, and on a timeout the visible notices are printed to show why.
    ASSERT_TRUE(apoio::girarAte([&] { return (painel = largura::painelAberto(&p)) != nullptr; }, 60'000))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    // The server may report more than one problem for this file, so only a minimum is fixed, and
    // the chip must agree with the list the panel holds.
    ASSERT_GE(p.problemasDoEditor().size(), 1);
    EXPECT_EQ(chip->text(), u"Problemas %1"_s.arg(p.problemasDoEditor().size()));
    EXPECT_TRUE(chip->isEnabled());
    auto* lista = painel->findChild<QListWidget*>(u"lista-de-problemas"_s);
    ASSERT_TRUE(lista);
    ASSERT_GE(lista->count(), 1);
    EXPECT_TRUE(lista->item(0)->text().contains(u"valor_que_nao_existe"_s))
        << lista->item(0)->text().toStdString();
    EXPECT_TRUE(lista->item(0)->text().contains(u"principal.cpp · Linha 2, coluna "_s))
        << lista->item(0)->text().toStdString();
    emit lista->itemActivated(lista->item(0));
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(&p) == nullptr; }));
    ASSERT_TRUE(apoio::girarAte([&] { return p.editor()->codigo()->textCursor().blockNumber() == 1; }));
}
