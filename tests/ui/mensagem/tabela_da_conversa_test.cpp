/*
 * Checks how a conversation's table is weighed, exported, opened in the file viewer and drawn
 * inside a Markdown piece. The first two tests build rows by hand and call the free functions,
 * with no widget involved. The viewer test clicks real buttons and follows the result through the
 * viewer tabs, the work area's layout and the store. The last two start from Markdown source and
 * look for the table among the piece's child widgets. All of them share application-wide state,
 * which the fixture renews around each test.
 */
#include "ui/mensagem/tabela_da_conversa.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/servicos.h"
#include "main/objetos_da_janela.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/mensagem/pedaco_markdown.h"
#include "ui/mensagem/texto_rico.h"

#include <QApplication>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using markdown::CelulaDaTabela;
using markdown::LinhaDaTabela;

namespace {

// Each cell carries its text twice, escaped as HTML and as plain text, so a test string may hold
// characters such as < without turning into markup.
LinhaDaTabela linha(bool cabecalho, const QStringList& textos) {
    LinhaDaTabela l;
    l.cabecalho = cabecalho;
    for (const QString& t : textos)
        l.celulas.append(CelulaDaTabela{t.toHtmlEscaped(), t, Qt::AlignLeft});
    return l;
}

// The store is opened first and the work area is renewed last; teardown renews the work area
// before the window's objects and the root. The theme is set on every setup, so a test that ends
// in the dark theme does not pass it on to the next one here.
struct TabelaTeste : ::testing::Test {
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    void TearDown() override {
        apoio::refazerAreaTrabalho();
        apoio::refazerObjetosDaJanela();
        apoio::raizNova();
    }
};

TEST_F(TabelaTeste, ColumnWeightsFollowTheLongestCell) {
    const QList<LinhaDaTabela> linhas = {
        linha(true, {u"a"_s, u"b"_s, u"c"_s}),
        linha(false, {QString(9, u'x'), QString(36, u'y'), QString(90, u'z')}),
        // Spaces around a cell do not count.
        linha(false, {u"   curto   "_s})};
    const QList<double> pesos = tabela_da_conversa::pesosDasColunas(linhas);
    // Weights do not grow in proportion to length: 36 characters weigh twice what 9 do, and 90
    // weigh 3.5 times. Untrimmed, the padded cell would be 11 long and replace the 9 as the first
    // column's longest.
    EXPECT_EQ(pesos, (QList<double>{1.0, 2.0, 3.5}));
}

TEST_F(TabelaTeste, TabSeparatedTextKeepsRowsAndFlattensCells) {
    const QList<LinhaDaTabela> linhas = {linha(true, {u"Nome"_s, u"Nota"_s}),
                                         linha(false, {u" Ana\tMaria "_s, u"1\r\n2\n3"_s}),
                                         linha(false, {u"Só um"_s})};
    // A tab inside a cell would read as a new column and a line break as a new row, so both become
    // spaces, with \r\n giving just one. The one-cell row gets no trailing tab.
    EXPECT_EQ(tabela_da_conversa::textoTabuladoDaTabela(linhas), u"Nome\tNota\nAna Maria\t1 2 3\nSó um"_s);
    const ArquivoVisualizavel a = tabela_da_conversa::arquivoDaTabelaParaTeste(linhas);
    EXPECT_EQ(a.nome, u"tabela-da-conversa.tsv"_s);
    EXPECT_EQ(a.tipoDeMidia, u"text/tab-separated-values"_s);
    EXPECT_TRUE(a.caminhoLocal.isEmpty());
    // With no local path the identity equals the fixed file name, so two tables' files share it.
    EXPECT_EQ(a.identidade(), u"tabela-da-conversa.tsv"_s);
}

TEST_F(TabelaTeste, ASecondTableReplacesTheFirstInTheSameViewerTab) {
    Conversation c(u"c1"_s, u"Tabelas"_s, {}, {}, 1, 1, {});
    AppState::instance().conversaAberta().mudarAtual(c);
    TabelaDaConversa primeira({linha(true, {u"A"_s}), linha(false, {u"1"_s})},
                              markdown::EstiloDoMarkdown::daDensidade(false), u"c1"_s);
    TabelaDaConversa segunda({linha(true, {u"B"_s}), linha(false, {u"2"_s})},
                             markdown::EstiloDoMarkdown::daDensidade(false), u"c1"_s);
    ASSERT_TRUE(primeira.botaoVisualizar());
    EXPECT_EQ(primeira.botaoVisualizar()->objectName(), u"visualizar-tabela-chat"_s);
    primeira.botaoVisualizar()->click();
    // Click order matters: the tab must end up with the content of the table clicked last.
    segunda.botaoVisualizar()->click();
    const auto abas = servicos_ui::visualizadoresDeArquivo().abas(u"c1"_s);
    ASSERT_EQ(abas.size(), 1);
    EXPECT_EQ(abas.first().conteudo, u"B\n2"_s);
    EXPECT_EQ(servicos_ui::visualizadoresDeArquivo().ativa(u"c1"_s), 0);
    // Asserted before the next lines dereference the result.
    ASSERT_TRUE(servicos_ui::areaTrabalho().layoutDe(u"c1"_s));
    EXPECT_TRUE(servicos_ui::areaTrabalho().layoutDe(u"c1"_s)->painel);
    EXPECT_EQ(servicos_ui::areaTrabalho().layoutDe(u"c1"_s)->qual, Painel::arquivo);
    // The layout is kept in the preference "area_trabalho".
    QApplication::processEvents();
    const auto salvo = servicos::store().areaTrabalho();
    ASSERT_TRUE(salvo);
    // The store holds the panel as the text "arquivo", under the conversation's id, not as the
    // enum value compared above.
    EXPECT_EQ((*salvo)["porConversa"]["c1"]["qual"], "arquivo");
    EXPECT_EQ((*salvo)["porConversa"]["c1"]["painel"], true);
}

TEST_F(TabelaTeste, MathInACellIsDrawnWithTheTextsFormulas) {
    EntradasDoTrecho e;
    e.idDoBloco = u"m1:resposta"_s;
    // The cell names the text's second formula.
    VistaDoPedaco v(u"Antes $a^2$.\n\n| x | y |\n|---|---|\n| $b^2$ | 1 |\n"_s, u"cauda"_s, {}, e);
    auto* t = v.findChild<TabelaDaConversa*>();
    ASSERT_TRUE(t);
    TextoRico* celula = nullptr;
    for (TextoRico* r : t->findChildren<TextoRico*>())
        if (r->html().contains(u"formula:1"_s)) celula = r;
    ASSERT_TRUE(celula);
    // Formulas count from zero across the whole text: $a^2$ in the paragraph is 0, so $b^2$ in the
    // cell is 1. The picture must be registered in the cell's own document under that address.
    const QVariant figura = celula->documento()->resource(QTextDocument::ImageResource, QUrl(u"formula:1"_s));
    ASSERT_EQ(figura.typeId(), QMetaType::QImage);
    EXPECT_FALSE(figura.value<QImage>().isNull());
}

TEST_F(TabelaTeste, MarkdownTablesDrawCellsWithTheAnswersLinksAndShortRowsEmpty) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        EntradasDoTrecho e;
        e.idDoBloco = u"m1:resposta"_s;
        e.conversaId = u"c1"_s;
        e.escuro = escuro;
        QHash<QString, int> contador;
        QWidget janela;
        janela.setStyleSheet(u"background: "_s + tema::css(tema::atual().cores().fundo) + u";"_s);
        auto* coluna = new QVBoxLayout(&janela);
        auto* v = new VistaDoPedaco(u"| Linguagem | Onde se usa | Nota |\n|---|:---:|---:|\n"
                                    "| **C++** | motores, jogos e sistemas que precisam de velocidade | 9 |\n"
                                    "| `python` | [dados](https://a.example/dados) |\n"_s,
                                    u"cauda"_s, contador, e, &janela);
        coluna->addWidget(v);
        coluna->addStretch();
        janela.resize(640, 240);
        janela.show();
        QApplication::processEvents();
        auto* t = v->findChild<TabelaDaConversa*>();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->linhas(), 3);
        EXPECT_EQ(t->colunas(), 3);
        // Rows count from zero with the header as row 0, so this is the `python` row, whose source
        // has two cells for three columns. The missing one reads as empty text.
        EXPECT_EQ(t->textoDaCelula(2, 2), QString());
        // The link inside a cell goes through the answer's link hook.
        ASSERT_EQ(v->markdown()->links().size(), 1);
        EXPECT_EQ(v->markdown()->links().first().destino, u"https://a.example/dados"_s);
        apoio::salvarCaptura(&janela, escuro ? u"tabela_escuro"_s : u"tabela_claro"_s);
    }
}

} // namespace
