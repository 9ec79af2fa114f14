#include "ui/mensagem/markdown.h"

#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/js/motor_js.h"
#include "ui/base/tema.h"
#include "ui/mensagem/texto_rico.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace markdown;

namespace {

struct MarkdownTeste : ::testing::Test {
    void SetUp() override { tema::aplicar(tema::Modo::claro, 1.0); }
    static std::unique_ptr<VistaMarkdown> desenhar(const QString& texto, GanchosDoMarkdown g = {}) {
        return std::make_unique<VistaMarkdown>(texto, EstiloDoMarkdown::daDensidade(false), std::move(g));
    }
};

TEST(SepararMatematica, DelimitersOutsideCodeOnly) {
    const struct {
        const char* nome;
        QString texto;
        QList<std::pair<QString, bool>> formulas;
    } casos[] = {
        {"display dollars", u"a $$x^2$$ b"_s, {{u"x^2"_s, true}}},
        {"display brackets over lines", u"\\[\na+b\n\\]"_s, {{u"a+b"_s, true}}},
        {"inline parentheses", u"e \\(\\frac{1}{2}\\) f"_s, {{u"\\frac{1}{2}"_s, false}}},
        {"inline dollars", u"seja $x_1$ e $y$"_s, {{u"x_1"_s, false}, {u"y"_s, false}}},
        {"prices are not math", u"custa $5 e $10"_s, {}},
        {"space after the opener", u"$ x$"_s, {}},
        {"escaped dollar", u"\\$x$"_s, {}},
        {"inside a code span", u"use `$x$` aqui"_s, {}},
        {"inside a fence", u"```\n$$x$$\n\\(y\\)\n```"_s, {}},
        {"after a fence closes", u"```\ncode\n```\n$$z$$"_s, {{u"z"_s, true}}},
        {"unclosed display", u"$$ sem fim"_s, {}},
    };
    for (const auto& c : casos) {
        const TextoSemMatematica r = separarMatematica(c.texto);
        QList<std::pair<QString, bool>> achadas;
        for (const auto& f : r.formulas)
            achadas.append({f.tex, f.exibida});
        EXPECT_EQ(achadas, c.formulas) << c.nome;
        if (c.formulas.isEmpty()) EXPECT_EQ(r.texto, c.texto) << c.nome;
    }
}

TEST_F(MarkdownTeste, GfmBlocksAreDrawn) {
    QList<QList<LinhaDaTabela>> tabelas;
    GanchosDoMarkdown g;
    // Components are made in their place: the hooks are given the drawing as their parent.
    QList<QWidget*> pais;
    g.tabela = [&](const QList<LinhaDaTabela>& linhas, const QList<TextoSemMatematica::Formula>&,
                   QWidget* pai) -> QWidget* {
        tabelas.append(linhas);
        pais.append(pai);
        return new QLabel(u"tabela"_s, pai);
    };
    QList<std::pair<QString, QString>> codigos;
    g.blocoDeCodigo = [&](const QString& l, const QString& c, QWidget* pai) -> QWidget* {
        codigos.append({l, c});
        pais.append(pai);
        return new QLabel(c, pai);
    };
    auto v = desenhar(u"# Título\n\n~~riscado~~ e **forte**\n\n- [x] feito\n- [ ] falta\n\n"
                      u"| a | b |\n|:--|--:|\n| 1 | 2 |\n\n```cpp\nint x;\n```\n\nfim"_s,
                      g);
    ASSERT_EQ(tabelas.size(), 1);
    ASSERT_EQ(tabelas.first().size(), 2);
    EXPECT_TRUE(tabelas.first().at(0).cabecalho);
    EXPECT_FALSE(tabelas.first().at(1).cabecalho);
    EXPECT_EQ(tabelas.first().at(1).celulas.at(0).texto, u"1"_s);
    EXPECT_EQ(tabelas.first().at(0).celulas.at(0).alinhamento, Qt::AlignLeft);
    EXPECT_EQ(tabelas.first().at(0).celulas.at(1).alinhamento, Qt::AlignRight);
    ASSERT_EQ(codigos.size(), 1);
    EXPECT_EQ(codigos.first(), std::make_pair(u"cpp"_s, u"int x;"_s));
    EXPECT_EQ(pais, (QList<QWidget*>{v.get(), v.get()}));
    // Flow before the table, between the code and the end: rich-text runs around the widgets.
    ASSERT_EQ(v->textos().size(), 2);
    const QString html = v->textos().first()->html();
    EXPECT_TRUE(html.contains(u"<s>riscado</s>"_s));
    EXPECT_TRUE(html.contains(u"<b>forte</b>"_s));
    EXPECT_TRUE(html.contains(u"☑ feito"_s));
    EXPECT_TRUE(html.contains(u"☐ falta"_s));
    EXPECT_EQ(v->textos().last()->textoSimples(), u"fim"_s);
}

TEST_F(MarkdownTeste, AFenceLanguageCountsOnlyOnceItsLineIsComplete) {
    // The stages of a streamed answer: the language's name is known once its line ends.
    const struct {
        const char16_t* texto;
        const char16_t* linguagem;
        const char16_t* codigo;
    } casos[] = {
        {u"Veja:\n\n```pyt", u"", u""},
        {u"Veja:\n\n```python", u"", u""},
        {u"Veja:\n\n```python\n", u"python", u""},
        {u"Veja:\n\n```python\nprint(1)", u"python", u"print(1)"},
        {u"```python\n```\n\nfim", u"python", u""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QString::fromUtf16(c.texto).toStdString());
        QList<std::pair<QString, QString>> codigos;
        GanchosDoMarkdown g;
        g.blocoDeCodigo = [&](const QString& l, const QString& codigo, QWidget*) -> QWidget* {
            codigos.append({l, codigo});
            return new QLabel(codigo);
        };
        auto v = desenhar(QString::fromUtf16(c.texto), g);
        ASSERT_EQ(codigos.size(), 1);
        EXPECT_EQ(codigos.first(),
                  std::make_pair(QString::fromUtf16(c.linguagem), QString::fromUtf16(c.codigo)));
    }
}

TEST_F(MarkdownTeste, ModelMarkupIsShownNotInterpreted) {
    auto v = desenhar(u"antes <img src=\"http://x/y.png\"> <b>negrito</b>\n\n<div>bloco</div>"_s);
    QString tudo;
    for (TextoRico* t : v->textos())
        tudo += t->textoSimples();
    EXPECT_TRUE(tudo.contains(u"<img src=\"http://x/y.png\">"_s)) << tudo.toStdString();
    EXPECT_TRUE(tudo.contains(u"<b>negrito</b>"_s));
    EXPECT_TRUE(tudo.contains(u"<div>bloco</div>"_s));
}

TEST_F(MarkdownTeste, BareAddressesBecomeLinksWithoutTheirPunctuation) {
    auto v =
        desenhar(u"visite https://exemplo.com/a_(b)). Ou HTTPS://Outro.example, e `https://codigo.example` "
                 u"e [rótulo](https://rotulo.example/x_y)"_s);
    QStringList destinos;
    for (const auto& l : v->links())
        destinos.append(l.destino);
    EXPECT_EQ(destinos, (QStringList{u"https://exemplo.com/a_(b)"_s, u"HTTPS://Outro.example"_s,
                                     u"https://rotulo.example/x_y"_s}));
    // The punctuation after an address stays plain text after the link.
    EXPECT_TRUE(v->textos().first()->textoSimples().contains(u"https://exemplo.com/a_(b)). Ou"_s));
}

TEST_F(MarkdownTeste, FormulasBecomePicturesAndStayTexInCode) {
    auto v = desenhar(u"área $\\pi r^2$ e `$x$`\n\n$$\nE=mc^2\n$$"_s);
    ASSERT_EQ(v->textos().size(), 1);
    const QString html = v->textos().first()->html();
    EXPECT_EQ(html.count(u"formula:"_s), 2);
    EXPECT_TRUE(html.contains(u"align=\"center\""_s));
    EXPECT_TRUE(v->textos().first()->textoSimples().contains(u"$x$"_s));
}

} // namespace

namespace {

// A drawing in a window of its own, laid out and shown at a fixed width.
struct VistaNaJanela {
    QWidget janela;
    VistaMarkdown* vista;
    explicit VistaNaJanela(const QString& texto, GanchosDoMarkdown ganchos = {}) {
        auto* coluna = new QVBoxLayout(&janela);
        coluna->setContentsMargins(0, 0, 0, 0);
        vista = new VistaMarkdown(texto, EstiloDoMarkdown::daDensidade(false), std::move(ganchos), &janela);
        coluna->addWidget(vista);
        coluna->addStretch();
        janela.resize(360, 400);
        janela.show();
        QApplication::processEvents();
    }
    QImage imagem() {
        QApplication::processEvents();
        return vista->grab().toImage();
    }
};

// Watches the text runs of a drawing: a run made anew, or a document filled again from its
// start to its end, is a full drawing; text written after what a document holds, blocks
// written again after kept ones, or a kept block's spacing set again, is not.
struct RedesenhosDosTextos {
    QHash<TextoRico*, std::shared_ptr<QSignalSpy>> espias;
    QHash<TextoRico*, int> vistos;
    bool primeiro = true;
    // Whether the step since the last call drew any run again in full.
    bool houve(const VistaMarkdown& v) {
        bool refeito = false;
        for (TextoRico* t : v.textos()) {
            auto& e = espias[t];
            if (!e) {
                e = std::make_shared<QSignalSpy>(t->documento(), &QTextDocument::contentsChange);
                if (!primeiro) refeito = true;
                vistos[t] = 0;
                continue;
            }
            for (qsizetype i = vistos[t]; i < e->count(); ++i)
                if (e->at(i).at(0).toInt() == 0 &&
                    e->at(i).at(2).toInt() >= t->documento()->characterCount() - 1)
                    refeito = true;
            vistos[t] = int(e->count());
        }
        primeiro = false;
        return refeito;
    }
};

QStringList htmlDosTextos(const VistaMarkdown& v) {
    QStringList r;
    for (TextoRico* t : v.textos())
        r << t->documento()->toHtml();
    return r;
}

QStringList linksDe(const VistaMarkdown& v) {
    QStringList r;
    for (const auto& l : v.links())
        r << l.visivel + u'|' + l.destino + u'|' + l.tipo;
    return r;
}

} // namespace

// A streaming tail drawn again a little longer each time is written into its document in place
// when it only lengthens its last line of text; whatever way a step took, the drawing (blocks,
// formats, spacing, links and pixels) is the one the same text drawn from scratch shows. Steps
// that change how the text reads (a new block, a closed emphasis or link, a line break, code)
// write it again from the first character that reads otherwise; the run is drawn again in full
// only where a list starts it (a new item marks the list's items), a table or a formula.
TEST_F(MarkdownTeste, AGrowingTailLooksExactlyLikeTheSameTextDrawnFromScratch) {
    const struct {
        const char* nome;
        QStringList passos;
        int refeitos;
    } casos[] = {
        {"plain text",
         {u"Um texto"_s, u"Um texto que cresce"_s, u"Um texto que cresce aos poucos."_s,
          u"Um texto que cresce aos poucos. E continua, linha após linha, até quebrar na coluna estreita "
          u"mais de uma vez"_s},
         0},
        {"emphasis opened, then closed",
         {u"Isto é *impor"_s, u"Isto é *importante"_s, u"Isto é *importante*"_s,
          u"Isto é *importante* e segue"_s},
         0},
        {"bold text growing inside its tag",
         {u"Agora **negr"_s, u"Agora **negrito"_s, u"Agora **negrito**"_s},
         0},
        {"a link half typed",
         {u"Veja [o sit"_s, u"Veja [o site do projeto"_s, u"Veja [o site do projeto](https://example.com)"_s,
          u"Veja [o site do projeto](https://example.com) e mais"_s},
         0},
        {"a bare address growing",
         {u"Em https://exa"_s, u"Em https://example.com/pag"_s, u"Em https://example.com/pagina"_s},
         0},
        {"a list item",
         {u"- um\n- dois"_s, u"- um\n- dois e tr"_s, u"- um\n- dois e três"_s,
          u"- um\n- dois e três\n- qua"_s},
         1},
        {"a heading", {u"# Títu"_s, u"# Título mais longo"_s}, 0},
        {"a code fence opening",
         {u"Texto antes"_s, u"Texto antes\n\n```pyt"_s, u"Texto antes\n\n```python\nprint(1"_s,
          u"Texto antes\n\n```python\nprint(1)"_s},
         0},
        {"a formula delimiter",
         {u"A área é $x"_s, u"A área é $x^2"_s, u"A área é $x^2$"_s, u"A área é $x^2$ metros"_s},
         2},
        {"CJK", {u"日本語の文"_s, u"日本語の文章は"_s, u"日本語の文章は続きます。"_s}, 0},
        {"a surrogate pair", {u"Um emoji 😀"_s, u"Um emoji 😀 e outro 🎉"_s, u"Um emoji 😀 e outro 🎉 fim"_s}, 0},
        {"soft and hard line breaks",
         {u"Linha um"_s, u"Linha um\nsegue"_s, u"Linha um\nsegue  \nLinha dois"_s,
          u"Linha um\nsegue  \nLinha dois fim"_s},
         0},
        {"escaped characters", {u"a < b"_s, u"a < b & c > d \"e\""_s}, 0},
        {"a run of spaces", {u"um"_s, u"um   dois"_s}, 0},
        {"a new paragraph", {u"Um."_s, u"Um.\n\nDois"_s, u"Um.\n\nDois e três"_s}, 0},
        {"a table's text after a paragraph", {u"Antes"_s, u"Antes\n\n| a | b |\n|---|---|\n| 1 | 2 |"_s}, 1},
        // Steps that start blocks: the blocks before the changed one are kept as laid out.
        {"paragraphs one after another",
         {u"Um."_s, u"Um.\n\nDois"_s, u"Um.\n\nDois.\n\nTrês"_s, u"Um.\n\nDois.\n\nTrês e mais"_s},
         0},
        // A new item marks every item of its list for layout (their numbers): a list that starts
        // the run is laid out from the run's start, though nothing is read again.
        {"list items and a nested one",
         {u"- um"_s, u"- um\n- dois"_s, u"- um\n- dois\n  - dois.a"_s,
          u"- um\n- dois\n  - dois.a\n  - dois.b"_s, u"- um\n- dois\n  - dois.a\n  - dois.b\n- três"_s,
          u"- um\n- dois\n  - dois.a\n  - dois.b\n- três\n\nFim"_s},
         2},
        {"an ordered list counting on", {u"1. um"_s, u"1. um\n2. dois"_s, u"1. um\n2. dois\n3. três"_s}, 2},
        {"a list after a paragraph",
         {u"Antes"_s, u"Antes\n\n- um"_s, u"Antes\n\n- um\n- dois"_s, u"Antes\n\n- um\n- dois\n- três"_s},
         0},
        {"a heading after text",
         {u"Texto corrido."_s, u"Texto corrido.\n\n## Seção"_s, u"Texto corrido.\n\n## Seção dois\n\nMais"_s},
         0},
        {"a quote",
         {u"Antes"_s, u"Antes\n\n> cit"_s, u"Antes\n\n> citação longa\n> segue"_s,
          u"Antes\n\n> citação longa\n>\n> outro parágrafo"_s,
          u"Antes\n\n> citação longa\n>\n> outro parágrafo\n\nDepois"_s},
         0},
        {"a code fence's lines",
         {u"Código:"_s, u"Código:\n\n```\nlinha 1"_s, u"Código:\n\n```\nlinha 1\nlinha 2"_s,
          u"Código:\n\n```\nlinha 1\nlinha 2\n```"_s, u"Código:\n\n```\nlinha 1\nlinha 2\n```\n\nFim"_s},
         0},
        // A table is a frame of its own: each of its rows draws the run again.
        {"a table's rows",
         {u"Antes\n\n| a | b |\n|---|---|\n| 1 | 2 |"_s,
          u"Antes\n\n| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |"_s,
          u"Antes\n\n| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n\nDepois"_s},
         2},
        // A formula shown on a line of its own is read into a frame of the document: the run is
        // drawn again once it is there.
        {"a formula block",
         {u"Texto"_s, u"Texto\n\n$$x^2"_s, u"Texto\n\n$$x^2$$"_s, u"Texto\n\n$$x^2$$\n\nDepois"_s,
          u"Texto\n\n$$x^2$$\n\nDepois $$y$$"_s},
         3},
        {"a horizontal rule", {u"Acima"_s, u"Acima\n\n---"_s, u"Acima\n\n---\n\nAbaixo"_s}, 0},
        // A change in the first block keeps the text before it and draws the rest again.
        {"the first block changing with others after it",
         {u"Um *a\n\nDois"_s, u"Um *a*\n\nDois"_s, u"Um *a*\n\nDois\n\nTrês"_s},
         0},
        // Steps that change the last block after others: the blocks before it are kept, and so
        // are the start of the block and the items of a list that read the same.
        {"a paragraph whose last words turn bold after a heading",
         {u"## Título\n\nTexto com **negr"_s, u"## Título\n\nTexto com **negrito** e"_s,
          u"## Título\n\nTexto com **negrito** e *mais"_s},
         0},
        {"a heading getting its text after a paragraph",
         {u"Antes\n\n#"_s, u"Antes\n\n# Tí"_s, u"Antes\n\n# Título\n\nDepois"_s},
         0},
        {"a link typed out after a list",
         {u"- um\n- dois\n\nVeja [o si"_s, u"- um\n- dois\n\nVeja [o site](https://a.example)"_s,
          u"- um\n- dois\n\nVeja [o site](https://a.example) e `x`"_s},
         0},
        {"list items gaining text and formats after a paragraph",
         {u"Antes\n\n- um\n- do"_s, u"Antes\n\n- um\n- dois **b"_s,
          u"Antes\n\n- um\n- dois **bem**\n- três"_s,
          u"Antes\n\n- um\n- dois **bem**\n- três\n\n  com mais"_s},
         0},
        {"CRLF line ends",
         {u"Um.\r\n\r\n- um\r\n- do"_s, u"Um.\r\n\r\n- um\r\n- dois\r\n- três"_s,
          u"Um.\r\n\r\n- um\r\n- dois\r\n- três\r\n\r\nFim **b"_s},
         0},
    };
    // The formulas of every step are drawn first: a picture arriving between the growing drawing
    // and the fresh one would tell them apart.
    for (const auto& c : casos)
        for (const QString& texto : c.passos)
            VistaNaJanela{texto};
    ASSERT_TRUE(QTest::qWaitFor([] { return servicos::motorJs().pendentes() == 0; }, 120'000));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        VistaNaJanela viva(c.passos.first());
        RedesenhosDosTextos redesenhos;
        redesenhos.houve(*viva.vista);
        int refeitos = 0;
        for (qsizetype i = 1; i < c.passos.size(); ++i) {
            const QString& texto = c.passos.at(i);
            viva.vista->redefinir(texto, EstiloDoMarkdown::daDensidade(false));
            if (redesenhos.houve(*viva.vista)) ++refeitos;
            VistaNaJanela nova(texto);
            EXPECT_EQ(htmlDosTextos(*viva.vista), htmlDosTextos(*nova.vista)) << texto.toStdString();
            EXPECT_EQ(viva.vista->textoSimples(), nova.vista->textoSimples());
            EXPECT_EQ(linksDe(*viva.vista), linksDe(*nova.vista));
            const QImage a = viva.imagem();
            const QImage b = nova.imagem();
            EXPECT_EQ(a.size(), b.size()) << texto.toStdString();
            EXPECT_TRUE(a == b) << texto.toStdString();
        }
        EXPECT_EQ(refeitos, c.refeitos);
    }
}

// A tail that grows on its last line asks nothing of the column around it; the step whose text
// takes one more line asks it once.
TEST_F(MarkdownTeste, ATailGrowingOnItsLineAsksNoLayoutOfItsColumn) {
    VistaNaJanela viva(u"Começa"_s);
    apoio::ContadorDeLayouts contador;
    viva.vista->installEventFilter(&contador);
    TextoRico* texto = viva.vista->textos().value(0);
    ASSERT_NE(texto, nullptr);
    const int altura = texto->height();
    QString t = u"Começa"_s;
    for (const QString& palavra : {u" a"_s, u" crescer"_s, u" aos"_s, u" poucos"_s}) {
        t += palavra;
        viva.vista->redefinir(t, EstiloDoMarkdown::daDensidade(false));
        QApplication::processEvents();
    }
    EXPECT_EQ(contador.pedidos, 0);
    EXPECT_EQ(texto->height(), altura);
    EXPECT_EQ(viva.vista->textos(), QList<TextoRico*>{texto});
    // Enough words for a second line: one request, and the run is as tall as two lines.
    while (texto->heightForWidth(texto->width()) == altura) {
        t += u" palavra"_s;
        const int antes = contador.pedidos;
        viva.vista->redefinir(t, EstiloDoMarkdown::daDensidade(false));
        QApplication::processEvents();
        if (texto->heightForWidth(texto->width()) == altura)
            EXPECT_EQ(contador.pedidos, antes) << t.toStdString();
    }
    EXPECT_EQ(contador.pedidos, 1);
    // The window's layout takes the drawing's new height in the turn after the drawing's own.
    QApplication::processEvents();
    EXPECT_GT(texto->height(), altura);
    EXPECT_EQ(texto->height(), texto->heightForWidth(texto->width()));
}

// A drawing on screen that gains components (a code block, the run of text after it) shows them
// as it lays them out: none waits for a later turn of the loop to be shown, which would leave
// them out of the frame laid out for this step and lay every level above out once more.
TEST_F(MarkdownTeste, ComponentsADrawingOnScreenGainsAreShownAtOnce) {
    GanchosDoMarkdown g;
    g.blocoDeCodigo = [](const QString&, const QString& codigo, QWidget* pai) -> QWidget* {
        return new QLabel(codigo, pai);
    };
    VistaNaJanela viva(u"Texto antes"_s, g);
    const struct {
        const char* nome;
        QString texto;
    } passos[] = {
        {"a code block", u"Texto antes\n\n```python\nprint(1)\n```"_s},
        {"a run after it", u"Texto antes\n\n```python\nprint(1)\n```\n\nDepois do código"_s},
        {"a second code block and text",
         u"Texto antes\n\n```python\nprint(1)\n```\n\nDepois do código\n\n```sh\nls\n```\n\nFim"_s},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.nome);
        viva.vista->redefinir(p.texto, EstiloDoMarkdown::daDensidade(false));
        // Not a single event in between.
        int componentes = 0;
        for (QWidget* w : viva.vista->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!viva.vista->layout() || viva.vista->layout()->indexOf(w) < 0) continue;
            ++componentes;
            EXPECT_TRUE(w->isVisible()) << w->metaObject()->className();
        }
        EXPECT_GE(componentes, 2);
        QApplication::processEvents();
    }
}

namespace {

// The text runs' parts read by the last drawing, over all its runs.
int partesLidasDe(const VistaMarkdown& v) {
    int n = 0;
    for (TextoRico* t : v.textos())
        n += t->partesLidas();
    return n;
}

} // namespace

// A tail that goes on from the text drawn keeps its blocks before the last open one as drawn: only
// the blocks that can have changed are drawn again, and a step that reaches back into the text
// before (a line that turns out to go on the paragraph above, a formula or code span closed
// further on, a link reference) draws everything again. After every step, in light and dark, the
// drawing is the one the same text drawn from scratch shows.
TEST_F(MarkdownTeste, AGrowingTailDrawsOnlyTheBlocksThatCanHaveChanged) {
    const struct {
        const char* nome;
        QStringList passos;
        // Top-level blocks drawn by each step after the first.
        QList<int> desenhados;
    } casos[] = {
        // Plain words that go on the last paragraph are written into its run as they come.
        {"words added to the last paragraph",
         {u"Um.\n\nDois"_s, u"Um.\n\nDois e"_s, u"Um.\n\nDois e três"_s, u"Um.\n\nDois e três.\n\nQuatro"_s},
         {0, 0, 2}},
        {"paragraphs one after another",
         {u"Um."_s, u"Um.\n\nDois"_s, u"Um.\n\nDois.\n\nTrês"_s, u"Um.\n\nDois.\n\nTrês e mais"_s},
         {2, 2, 0}},
        {"words going on a list item, a quote and a line of the paragraph",
         {u"Um.\n\n- primeiro\n- segun"_s, u"Um.\n\n- primeiro\n- segundo item, com 2 é"_s,
          u"Um.\n\n- primeiro\n- segundo item, com 2 é.\n\n> Uma cita"_s,
          u"Um.\n\n- primeiro\n- segundo item, com 2 é.\n\n> Uma citação \"curta\""_s,
          u"Um.\n\nTexto com **negrito** e\noutra linha"_s, u"Um.\n\nTexto com **negrito** e\noutra linha 50%"_s},
         {0, 2, 0, 2, 0}},
        // A space the text ended on shows once the next word comes; two in a row stand as one.
        {"a space waiting for the next word",
         {u"Um.\n\nDois "_s, u"Um.\n\nDois três "_s, u"Um.\n\nDois três quatro"_s, u"Um.\n\nDois três quatro  cinco"_s},
         {0, 0, 1}},
        // What could begin markup, end an entity, make an address or a list marker, or follow
        // something other than a letter, draws the paragraph again.
        {"words that may not stand for themselves",
         {u"Um.\n\nDois"_s, u"Um.\n\nDois *tr"_s, u"Um.\n\nDois *três"_s, u"Um.\n\nDois *três*"_s,
          u"Um.\n\nDois *três* e"_s, u"Um.\n\nDois *três* e AT&amp"_s, u"Um.\n\nDois *três* e AT&amp;"_s,
          u"Um.\n\nDois *três* e AT&amp; https://exa"_s, u"Um.\n\nDois *três* e AT&amp; https://example"_s,
          u"Um.\n\nDois\n1"_s, u"Um.\n\nDois\n1."_s, u"Um.\n\nDois_"_s, u"Um.\n\nDois_x"_s},
         {1, 0, 1, 1, 1, 1, 1, 1, 2, 1, 2, 1}},
        {"a line of digits that becomes a list", {u"1"_s, u"1."_s, u"1. um"_s}, {1, 1}},
        // A link reference at the end is no paragraph: the words go on it, not on the text above.
        {"words going on a link reference", {u"Veja.\n\n[a]: /ur"_s, u"Veja.\n\n[a]: /url"_s}, {1}},
        // Cut back at the start of one of its blocks, the drawing keeps those before as drawn.
        {"a text cut back at the start of a block",
         {u"Um.\n\n- um\n- dois\n\nTrês `x` e [link](https://a.example)\n\n```\ncódigo\n```\n\nFim"_s,
          u"Um.\n\n- um\n- dois\n\nTrês `x` e [link](https://a.example)\n\n"_s, u"Um.\n\n- um\n- dois\n\n"_s,
          u"Um.\n\n"_s, u"Um.\n\n- um\n- dois\n\nTr"_s, u"Um.\n\n- u"_s},
         {0, 0, 0, 3, 2}},
        {"list items and a nested list",
         {u"Antes\n\n- um"_s, u"Antes\n\n- um\n- dois"_s, u"Antes\n\n- um\n- dois\n  - dois.a"_s,
          u"Antes\n\n- um\n- dois\n  - dois.a\n  - dois.b\n- três"_s,
          u"Antes\n\n- um\n- dois\n  - dois.a\n  - dois.b\n- três\n\nFim"_s},
         {1, 1, 1, 2}},
        {"an ordered list turning loose",
         {u"Antes\n\n1. um\n2. dois"_s, u"Antes\n\n1. um\n2. dois\n\n3. três"_s,
          u"Antes\n\n1. um\n2. dois\n\n3. três\n\nFim"_s},
         {1, 2}},
        {"a table's header, rows and the text after it",
         {u"Antes\n\n| a | b |"_s, u"Antes\n\n| a | b |\n|---|--:|"_s,
          u"Antes\n\n| a | b |\n|---|--:|\n| 1 | 2 |"_s,
          u"Antes\n\n| a | b |\n|---|--:|\n| 1 | 2 |\n| 3 | 4 |\n\nDepois"_s},
         {1, 1, 2}},
        // The parser places a table cut from a paragraph on the paragraph's first line: where the
        // blocks start is not known, and the next step draws them all again.
        {"a table that splits the paragraph above it",
         {u"Um.\n\nTexto\n| a | b |"_s, u"Um.\n\nTexto\n| a | b |\n|---|---|"_s,
          u"Um.\n\nTexto\n| a | b |\n|---|---|\n| 1 | 2 |"_s,
          u"Um.\n\nTexto\n| a | b |\n|---|---|\n| 1 | 2 |\n\nFim"_s},
         {2, 3, 4}},
        {"a fence opening and closing",
         {u"Código:\n\n```pyt"_s, u"Código:\n\n```python\nprint(1"_s,
          u"Código:\n\n```python\nprint(1)\n```"_s, u"Código:\n\n```python\nprint(1)\n```\n\nFim"_s},
         {1, 1, 2}},
        {"a fence holding blank lines, closed later",
         {u"Um.\n\n```\na\n\nb"_s, u"Um.\n\n```\na\n\nb\n```\nDepois"_s},
         {2}},
        {"headings",
         {u"Texto.\n\n## Se"_s, u"Texto.\n\n## Seção\n\nMais"_s,
          u"Texto.\n\n## Seção\n\nMais\n\nTítulo\n---"_s,
          u"Texto.\n\n## Seção\n\nMais\n\nTítulo\n---\n\nFim"_s},
         {2, 2, 2}},
        {"a heading begun empty", {u"Um.\n\n#"_s, u"Um.\n\n# Tí"_s, u"Um.\n\n# Título\n\nFim"_s}, {1, 2}},
        {"a quote",
         {u"Antes\n\n> cit"_s, u"Antes\n\n> citação\n> segue"_s, u"Antes\n\n> citação\n> segue\n\nDepois"_s},
         {1, 2}},
        {"inline code and links split across steps",
         {u"Um.\n\nUse `co"_s, u"Um.\n\nUse `codigo` e [li"_s, u"Um.\n\nUse `codigo` e [link](https://exa"_s,
          u"Um.\n\nUse `codigo` e [link](https://example.com) e https://outro.example fim"_s},
         {1, 1, 1}},
        // A formula closed takes its delimiter out of the text read: all is drawn again.
        {"formulas",
         {u"Texto $a$\n\n$$x^2"_s, u"Texto $a$\n\n$$x^2$$"_s,
          u"Texto $a$\n\n$$x^2$$\n\nDepois $y$ e \\(z\\)"_s,
          u"Texto $a$\n\n$$x^2$$\n\nDepois $y$ e \\(z\\) e mais"_s},
         {2, 2, 1}},
        // The line the text ended on, once it goes on, is no heading or fence but the paragraph
        // above going on.
        {"a heading mark that turns out to be text",
         {u"Texto\n#"_s, u"Texto\n#x"_s, u"Texto\n#x\n\n# Título"_s},
         {1, 2}},
        {"a fence mark that turns out to be text", {u"Um.\n\nTexto\n```"_s, u"Um.\n\nTexto\n```x`"_s}, {1}},
        // A delimiter closed further on takes the blocks between into one formula.
        {"a formula reaching back over paragraphs",
         {u"Um $$x\n\nDois\n\nTrês"_s, u"Um $$x\n\nDois\n\nTrês $$ fim"_s},
         {1}},
        // A code span closed further on keeps the math before it as written.
        {"a code span reaching back over paragraphs",
         {u"Use `a\n\n$x$ b\n\nc"_s, u"Use `a\n\n$x$ b\n\nc`"_s},
         {3}},
        {"a link reference defined after its use",
         {u"Veja [o site].\n\nMais"_s, u"Veja [o site].\n\nMais\n\n[o site]: https://example.com"_s},
         {2}},
    };
    // The formulas of every step are drawn first: a picture arriving between the growing drawing
    // and the fresh one would tell them apart.
    for (const auto& c : casos)
        for (const QString& texto : c.passos)
            VistaNaJanela{texto};
    ASSERT_TRUE(QTest::qWaitFor([] { return servicos::motorJs().pendentes() == 0; }, 120'000));
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + (modo == tema::Modo::escuro ? " (dark)" : " (light)"));
            ASSERT_EQ(c.desenhados.size(), c.passos.size() - 1);
            VistaNaJanela viva(c.passos.first());
            for (qsizetype i = 1; i < c.passos.size(); ++i) {
                const QString& texto = c.passos.at(i);
                viva.vista->redefinir(texto, EstiloDoMarkdown::daDensidade(false));
                EXPECT_EQ(viva.vista->blocosDesenhados(), c.desenhados.at(i - 1)) << texto.toStdString();
                VistaNaJanela nova(texto);
                EXPECT_EQ(htmlDosTextos(*viva.vista), htmlDosTextos(*nova.vista)) << texto.toStdString();
                EXPECT_EQ(viva.vista->textoSimples(), nova.vista->textoSimples());
                EXPECT_EQ(linksDe(*viva.vista), linksDe(*nova.vista));
                const QImage a = viva.imagem();
                const QImage b = nova.imagem();
                EXPECT_EQ(a.size(), b.size()) << texto.toStdString();
                EXPECT_TRUE(a == b) << texto.toStdString();
            }
        }
    }
}

// The parts of a text run that read as before are not read again: words added to the last
// paragraph read that paragraph's part alone, however many paragraphs stand before it; a change
// to the first part reads them all; a text drawn again whole reads its changed parts only.
TEST_F(MarkdownTeste, ARunReadsOnlyThePartsThatChanged) {
    QString texto;
    for (int i = 0; i < 30; ++i)
        texto += u"Parágrafo número "_s + QString::number(i) + u" com **negrito**.\n\n"_s;
    VistaNaJanela viva(texto + u"Último"_s);
    ASSERT_EQ(viva.vista->textos().size(), 1);
    TextoRico* run = viva.vista->textos().first();
    const struct {
        QString texto;
        bool inteiro;
        int desenhados;
        int partes;
    } passos[] = {
        // Text that only lengthens the last line is written into the document as it stands.
        {texto + u"Último parágrafo"_s, false, 0, 0},
        {texto + u"Último parágrafo com *ênfase*"_s, false, 1, 1},
        {texto + u"Último parágrafo com *ênfase*\n\n- e uma lista"_s, false, 2, 1},
        {texto + u"Último parágrafo com *ênfase*\n\n- e uma lista"_s, true, 32, 0},
        {u"Outro começo\n\n"_s + texto, false, 31, 31},
    };
    for (const auto& p : passos) {
        viva.vista->redefinir(p.texto, EstiloDoMarkdown::daDensidade(false), p.inteiro);
        EXPECT_EQ(viva.vista->blocosDesenhados(), p.desenhados) << p.texto.toStdString();
        EXPECT_EQ(partesLidasDe(*viva.vista), p.partes) << p.texto.toStdString();
        EXPECT_EQ(viva.vista->textos(), QList<TextoRico*>{run});
        VistaNaJanela nova(p.texto);
        EXPECT_EQ(htmlDosTextos(*viva.vista), htmlDosTextos(*nova.vista));
        EXPECT_TRUE(viva.imagem() == nova.imagem()) << p.texto.toStdString();
    }
}

// A drawing given its text again after its style or the theme changed (another density, the dark
// theme, a larger text) draws every block again, whatever way the text went on: it looks as the
// same text drawn at once in that style does.
TEST_F(MarkdownTeste, ADrawingInAnotherStyleOrThemeDrawsEveryBlockAgain) {
    const struct {
        const char* nome;
        bool compacta;
        tema::Modo modo;
        double escala;
    } mudancas[] = {
        {"a compact density", true, tema::Modo::claro, 1.0},
        {"the dark theme", false, tema::Modo::escuro, 1.0},
        {"a larger text", false, tema::Modo::claro, 1.25},
    };
    const struct {
        QString antes, depois;
        int blocos;
    } passos[] = {
        {u"Um.\n\nDois"_s, u"Um.\n\nDois e três"_s, 2},
        {u"Um.\n\nDois"_s, u"Um.\n\nDois.\n\nTrês"_s, 3},
    };
    for (const auto& m : mudancas)
        for (const auto& p : passos) {
            SCOPED_TRACE(std::string(m.nome) + ": " + p.depois.toStdString());
            tema::aplicar(tema::Modo::claro, 1.0);
            VistaNaJanela viva(p.antes);
            tema::aplicar(m.modo, m.escala);
            const EstiloDoMarkdown estilo = EstiloDoMarkdown::daDensidade(m.compacta);
            viva.vista->redefinir(p.depois, estilo);
            EXPECT_EQ(viva.vista->blocosDesenhados(), p.blocos);
            VistaNaJanela nova(p.depois);
            nova.vista->redefinir(p.depois, estilo, true);
            EXPECT_EQ(htmlDosTextos(*viva.vista), htmlDosTextos(*nova.vista));
            const QImage a = viva.imagem();
            const QImage b = nova.imagem();
            EXPECT_EQ(a.size(), b.size());
            EXPECT_TRUE(a == b);
        }
}
