#include "ui/mensagem/markdown.h"

#include "ui/base/tema.h"
#include "ui/mensagem/texto_rico.h"

#include <QLabel>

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
        EXPECT_EQ(codigos.first(), std::make_pair(QString::fromUtf16(c.linguagem), QString::fromUtf16(c.codigo)));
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
