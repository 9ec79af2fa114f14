#include "ui/mensagem/texto_rico.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "ui/base/tema.h"
#include "ui/mensagem/bloco_de_codigo.h"
#include "ui/mensagem/formulas.h"
#include "ui/mensagem/markdown.h"
#include "ui/mensagem/pedaco_markdown.h"
#include "ui/mensagem/tabela_da_conversa.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtMath>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Counts the times each text's document is laid out (its layout reports every pass).
struct DisposicoesDosTextos {
    std::vector<std::pair<TextoRico*, std::unique_ptr<QSignalSpy>>> espias;
    explicit DisposicoesDosTextos(const QList<TextoRico*>& textos) {
        for (TextoRico* t : textos)
            espias.emplace_back(t, std::make_unique<QSignalSpy>(t->disposicao(),
                                                                 &QAbstractTextDocumentLayout::update));
    }
};

struct TextoRicoTeste : ::testing::Test {
    void SetUp() override { tema::aplicar(tema::Modo::claro, 1.0); }

    static QFont corpo() {
        QFont f = tema::atual().fonte(tema::Papel::corpo);
        f.setPixelSize(15);
        return f;
    }
    // A window that paints a white background under what it holds.
    static void deBrancoAoFundo(QWidget& janela) {
        janela.setAutoFillBackground(true);
        QPalette paleta = janela.palette();
        paleta.setColor(QPalette::Window, Qt::white);
        janela.setPalette(paleta);
    }
    // Two texts in a window shown: `vivo` given parts and then others, `novo` given only those.
    struct DoisTextos {
        QWidget janela;
        TextoRico* vivo = new TextoRico(&janela);
        TextoRico* novo = new TextoRico(&janela);
        DoisTextos(const QStringList& partes, const TextoRico::Pecas& pecas) {
            deBrancoAoFundo(janela);
            vivo->definirPorPartes(partes, corpo(), Qt::black, {}, pecas);
            vivo->setGeometry(0, 0, 300, 200);
            novo->setGeometry(0, 200, 300, 200);
            janela.resize(300, 400);
            janela.show();
            for (int i = 0; i < 4; ++i)
                QApplication::processEvents();
        }
        void dar(const QStringList& partes, const TextoRico::Pecas& pecas) {
            vivo->definirPorPartes(partes, corpo(), Qt::black, {}, pecas);
            novo->definirPorPartes(partes, corpo(), Qt::black, {}, pecas);
            for (int i = 0; i < 4; ++i)
                QApplication::processEvents();
        }
        // The two documents, their text, height and pixels are the same.
        void esperarIguais(const QString& captura) const {
            EXPECT_EQ(vivo->documento()->toHtml(), novo->documento()->toHtml());
            EXPECT_EQ(vivo->textoSimples(), novo->textoSimples());
            EXPECT_EQ(vivo->heightForWidth(300), novo->heightForWidth(300));
            const QImage a = vivo->grab().toImage();
            const QImage b = novo->grab().toImage();
            EXPECT_TRUE(a == b) << apoio::salvarCaptura(a, captura + u"-vivo"_s).toStdString() << " "
                                << apoio::salvarCaptura(b, captura + u"-novo"_s).toStdString();
        }
    };
    // A text given `antes` in parts and then `depois`, beside one given `depois` at once: of the
    // blocks it had, the first `mantidos.size()` are still there or not as `mantidos` says, and it
    // read the parts after the first `partesMantidas`. Whatever way it took, the documents and
    // their pixels are the same.
    struct PartesDeNovo {
        const char* nome;
        QStringList antes;
        TextoRico::Pecas pecasAntes;
        QStringList depois;
        TextoRico::Pecas pecasDepois;
        QList<bool> mantidos;
        int partesMantidas = 0;
    };
    static void darDeNovo(const PartesDeNovo& caso) {
        SCOPED_TRACE(caso.nome);
        DoisTextos t(caso.antes, caso.pecasAntes);
        // Marks every block: a block written again has no mark.
        struct Marca : QTextBlockUserData {};
        QList<const QTextBlockUserData*> marcas;
        for (QTextBlock b = t.vivo->documento()->begin(); b.isValid(); b = b.next()) {
            auto* m = new Marca;
            b.setUserData(m);
            marcas.append(m);
        }
        ASSERT_LE(caso.mantidos.size(), marcas.size());
        t.dar(caso.depois, caso.pecasDepois);
        EXPECT_EQ(t.vivo->partesLidas(), caso.depois.size() - caso.partesMantidas);
        QList<bool> mantidos;
        for (qsizetype i = 0; i < caso.mantidos.size(); ++i) {
            bool achado = false;
            for (QTextBlock b = t.vivo->documento()->begin(); b.isValid() && !achado; b = b.next())
                achado = b.userData() == marcas.at(i);
            mantidos.append(achado);
        }
        EXPECT_EQ(mantidos, caso.mantidos);
        t.esperarIguais(u"partes"_s);
    }
    static QString paragrafos() {
        return u"<p>Um parágrafo longo o bastante para quebrar em várias linhas quando a coluna é "
               u"estreita, e em menos quando é larga.</p><p>E um segundo, mais curto.</p>"_s;
    }
};

// A text is laid out when first measured, at the width it is about to get; measuring it again
// at a width it was measured at costs nothing, and only a new width lays it out again.
TEST_F(TextoRicoTeste, ATextIsLaidOutOnceAtItsWidthAndAgainOnlyForANewOne) {
    QWidget janela;
    auto* coluna = new QVBoxLayout(&janela);
    coluna->setContentsMargins(0, 0, 0, 0);
    auto* t = new TextoRico(&janela);
    coluna->addWidget(t);
    coluna->addStretch();
    QSignalSpy disposto(t->disposicao(), &QAbstractTextDocumentLayout::update);
    {
        const TextoRico::LarguraPrevista largura(480);
        t->definir(paragrafos(), corpo(), Qt::black);
    }
    EXPECT_EQ(disposto.count(), 0) << "filled, nothing is laid out";

    // Before it has a width of its own its sizes are the ones at the announced width.
    const int altura = t->heightForWidth(480);
    EXPECT_EQ(t->sizeHint().height(), altura);
    EXPECT_EQ(t->minimumSizeHint().height(), altura);
    EXPECT_EQ(t->heightForWidth(480), altura);
    EXPECT_EQ(disposto.count(), 1);

    janela.resize(480, 600);
    janela.show();
    QApplication::processEvents();
    (void)janela.grab();
    EXPECT_EQ(t->width(), 480);
    EXPECT_EQ(t->height(), altura);
    EXPECT_EQ(disposto.count(), 1) << "shown at the width it was measured at";

    // A narrower width is laid out once however often it is asked; both heights are kept.
    const int estreita = t->heightForWidth(200);
    EXPECT_GT(estreita, altura);
    EXPECT_EQ(t->heightForWidth(200), estreita);
    EXPECT_EQ(t->heightForWidth(480), altura);
    EXPECT_EQ(disposto.count(), 2);
    // Drawn, it is laid out at its shown width again (it was left at the one measured last).
    (void)janela.grab();
    EXPECT_EQ(disposto.count(), 3);
    EXPECT_EQ(t->documento()->textWidth(), 480);

    // New content and a new font are laid out once together, not the old content at the new
    // font first.
    QFont maior = corpo();
    maior.setPixelSize(18);
    t->definir(paragrafos() + u"<p>Mais.</p>"_s, maior, Qt::black);
    EXPECT_EQ(disposto.count(), 3);
    QApplication::processEvents();
    (void)janela.grab();
    EXPECT_EQ(disposto.count(), 4);
    EXPECT_EQ(t->height(), t->heightForWidth(480));
    EXPECT_GT(t->height(), altura);
}

// The widths a grid gives its columns are the ones a table's texts are first laid out at, so
// each cell's text is laid out once; a table whose columns would take their cells' widths
// instead gets no guess.
TEST_F(TextoRicoTeste, EachCellOfATableIsLaidOutOnceAtItsColumnsWidth) {
    using markdown::CelulaDaTabela;
    using markdown::LinhaDaTabela;
    const auto linha = [](bool cabecalho, const QStringList& textos) {
        LinhaDaTabela l;
        l.cabecalho = cabecalho;
        for (const QString& t : textos)
            l.celulas.append(CelulaDaTabela{t.toHtmlEscaped(), t, Qt::AlignLeft});
        return l;
    };
    const QList<LinhaDaTabela> iguais = {linha(true, {u"Entrada"_s, u"Saída"_s, u"Tempo"_s}),
                                         linha(false, {u"[1, 2]"_s, u"1"_s, u"0,1 ms"_s}),
                                         linha(false, {u"[4, 1, 3, 2]"_s, u"2"_s, u"0,2 ms"_s})};
    const QList<LinhaDaTabela> desiguais = {
        linha(true, {u"Nome"_s, u"Uma explicação longa que ocupa bem mais do que as outras colunas"_s}),
        linha(false, {u"alfa"_s, u"curta"_s}),
        linha(false, {u"beta"_s, u"uma descrição mais longa que quebra em duas linhas numa coluna estreita"_s})};
    struct Caso {
        const char* nome;
        const QList<LinhaDaTabela>* linhas;
        int largura;
    };
    for (const Caso& caso : {Caso{"iguais a 480", &iguais, 480}, Caso{"iguais a 721", &iguais, 721},
                             Caso{"desiguais a 560", &desiguais, 560}, Caso{"desiguais a 900", &desiguais, 900}}) {
        QWidget janela;
        auto* coluna = new QVBoxLayout(&janela);
        coluna->setContentsMargins(0, 0, 0, 0);
        TabelaDaConversa* tabela;
        {
            const TextoRico::LarguraPrevista largura(caso.largura);
            tabela = new TabelaDaConversa(*caso.linhas, markdown::EstiloDoMarkdown::daDensidade(false), u"c1"_s,
                                          {}, &janela);
        }
        coluna->addWidget(tabela);
        coluna->addStretch();
        const DisposicoesDosTextos contagem(tabela->findChildren<TextoRico*>());
        ASSERT_EQ(contagem.espias.size(), size_t(caso.linhas->size() * caso.linhas->first().celulas.size()));
        janela.resize(caso.largura, 700);
        janela.show();
        QApplication::processEvents();
        (void)janela.grab();
        for (const auto& [t, espia] : contagem.espias) {
            EXPECT_EQ(espia->count(), 1) << caso.nome << " " << t->textoSimples().toStdString();
            EXPECT_EQ(t->documento()->textWidth(), t->width()) << caso.nome;
        }
    }

    // The shares follow the grid's rounding, the remainder carried to the next column; a
    // column that would be narrower than its cells want leaves the grid to share otherwise.
    EXPECT_EQ(tabela_da_conversa::largurasDasColunas({100, 100, 100}, 716, 121), (QList<int>{239, 238, 239}));
    EXPECT_EQ(tabela_da_conversa::largurasDasColunas({100, 350}, 556, 121), (QList<int>{124, 432}));
    EXPECT_TRUE(tabela_da_conversa::largurasDasColunas({100, 350}, 400, 121).isEmpty());
    EXPECT_TRUE(tabela_da_conversa::largurasDasColunas({100, 100, 278}, 556, 121).isEmpty());
    EXPECT_TRUE(tabela_da_conversa::largurasDasColunas({100}, 0, 121).isEmpty());
}

// A piece with text, a list, code, a table and formulas, built for the width its column
// announced: every wrapping text is laid out once, at its own width, and the code's text was
// laid out for its content when it was filled and is not laid out again by any width. The
// piece looks the same however its texts were first measured (announced right, wrong, or not
// at all), on both themes.
TEST_F(TextoRicoTeste, APieceIsLaidOutOnceAtItsOwnWidthAndLooksTheSameHoweverItWasMeasured) {
    const QString texto =
        u"### Passo 1\n\nPrimeiro lemos a entrada com **cuidado** e guardamos os valores em `vetor`; "
        u"o custo fica em $O(n \\log n)$, o que basta. Veja [a documentação](https://exemplo.com/doc).\n\n"
        u"- ler os dados\n- ordenar com `std::sort`\n\n"
        u"```cpp\nint soma(std::vector<int> v) {\n    return v.size(); // o resultado\n}\n```\n\n"
        u"A fórmula é\n\n$$\\sum_{i=1}^{n} (a_{2i} - a_{2i-1})$$\n\n"
        u"| Entrada | Saída | Tempo, com uma nota que quebra a linha |\n|---|---:|:---:|\n"
        u"| `[1, 2]` | 1 | 0,1 ms |\n| `[4, 1, 3, 2]` | 2 | 0,2 ms e mais texto para quebrar |\n\nFim.\n"_s;
    // The formulas' pictures and the code's colours come from their engines; made first, every
    // piece below is drawn whole at once.
    for (const auto& f : markdown::separarMatematica(texto).formulas)
        ASSERT_TRUE(apoio::girarAte([&] { return servicos_ui::formulas().svg(f.tex, f.exibida).has_value(); },
                                    120'000));
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        EntradasDoTrecho e;
        e.idDoBloco = u"m1:resposta"_s;
        e.conversaId = u"c1"_s;
        e.escuro = escuro;
        {
            VistaDoPedaco primeira(texto, u"p0"_s, {}, e);
            auto* b = primeira.findChild<BlocoDeCodigo*>();
            ASSERT_TRUE(b);
            if (!b->colorido()) ASSERT_TRUE(QSignalSpy(b, &BlocoDeCodigo::colorir).wait(120'000));
        }
        constexpr int largura = 560;
        QImage referencia;
        // 0: announced right; a wrong width announced; none announced.
        for (const int anunciada : {largura, 300, 0}) {
            QWidget janela;
            janela.setProperty("papel", "pagina");
            auto* coluna = new QVBoxLayout(&janela);
            coluna->setContentsMargins(0, 0, 0, 0);
            VistaDoPedaco* v;
            {
                const TextoRico::LarguraPrevista prevista(anunciada);
                v = new VistaDoPedaco(texto, u"p0"_s, {}, e, &janela);
            }
            coluna->addWidget(v);
            // The room left over goes below the piece, not into its code block.
            coluna->addStretch(1);
            const DisposicoesDosTextos contagem(v->findChildren<TextoRico*>());
            janela.resize(largura, 900);
            janela.show();
            QApplication::processEvents();
            // The piece itself: a window whose texts were first measured at 100 pixels takes that
            // height as its least, but the piece inside is what a person reads.
            const QImage imagem = v->grab().toImage();
            auto* b = v->findChild<BlocoDeCodigo*>();
            ASSERT_TRUE(b);
            EXPECT_TRUE(b->colorido()) << escuro;
            if (anunciada == largura) {
                for (const auto& [t, espia] : contagem.espias) {
                    const bool codigo = t == b->texto();
                    EXPECT_EQ(espia->count(), codigo ? 0 : 1) << escuro << " " << t->textoSimples().toStdString();
                    if (!codigo) EXPECT_EQ(t->documento()->textWidth(), t->width()) << t->textoSimples().toStdString();
                }
                referencia = imagem;
                apoio::salvarCaptura(imagem, escuro ? u"pedaco_disposto_uma_vez_escuro"_s
                                                    : u"pedaco_disposto_uma_vez_claro"_s);
            } else {
                EXPECT_EQ(imagem, referencia) << escuro << " anunciada " << anunciada;
            }
        }
    }
}

// What a piece paints itself (the piece, its drawing, its texts, a table and its grid and cells, a code block,
// its body, its language's name and its buttons) is never polished by the application's style sheet, which would give each a
// palette of its own, and looks exactly as it would if it were: the picture of each kind of
// piece is the same as the one of a copy whose every such widget the sheet polished, as Qt
// does to any widget under it.
TEST_F(TextoRicoTeste, WhatAPiecePaintsItselfStaysOutOfTheStyleSheetAndLooksAsIfPolishedByIt) {
    struct Caso {
        const char* nome;
        QString texto;
    };
    const std::vector<Caso> casos = {
        {"texto", u"Lemos a entrada com **cuidado**, *devagar* e ~~sem pressa~~, em `vetor`. Veja "
                  u"[a documentação](https://exemplo.com/doc) e https://exemplo.com/b.\n\nOutro parágrafo.\n"_s},
        {"lista", u"- ler os dados\n- ordenar com `std::sort`\n  - aninhado\n\n1. um\n2. dois\n\n- [x] feito\n"_s},
        {"citação", u"> Uma citação com **negrito**\n> e mais linhas que quebram numa coluna estreita.\n\nDepois.\n"_s},
        {"títulos", u"# Um\n\n## Dois\n\n### Três\n\nTexto.\n\n---\n\nDepois da linha.\n"_s},
        {"código", u"Antes.\n\n```cpp\nint soma(std::vector<int> v) {\n    return v.size(); // uma linha longa que "
                   u"passa da largura da coluna\n}\n```\n\nDepois.\n"_s},
        {"tabela", u"| Entrada | Saída | Tempo, com uma nota que quebra |\n|---|---:|:---:|\n| `[1, 2]` | 1 | 0,1 ms |\n"
                   u"| `[4, 1]` | [2](https://exemplo.com) | 0,2 ms e mais texto |\n\nFim.\n"_s},
        {"fórmulas", u"Em linha $O(n \\log n)$ e exibida\n\n$$\\sum_{i=1}^{n} (a_{2i} - a_{2i-1})$$\n\nDepois.\n"_s},
    };
    for (const auto& caso : casos)
        for (const auto& f : markdown::separarMatematica(caso.texto).formulas)
            ASSERT_TRUE(apoio::girarAte([&] { return servicos_ui::formulas().svg(f.tex, f.exibida).has_value(); },
                                        120'000));
    const auto pintaASi = [](QWidget* w) {
        return qobject_cast<VistaDoPedaco*>(w) || qobject_cast<markdown::VistaMarkdown*>(w) ||
               qobject_cast<TextoRico*>(w) || qobject_cast<CorpoDoCodigo*>(w) ||
               qobject_cast<BlocoDeCodigo*>(w) || qobject_cast<NomeDaLinguagem*>(w) || qobject_cast<BotaoDoBloco*>(w) ||
               qobject_cast<TabelaDaConversa*>(w) || w->objectName() == u"celula" ||
               w->objectName() == u"grade-da-tabela";
    };
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        for (const auto& caso : casos)
            for (const int largura : {420, 720}) {
                SCOPED_TRACE(std::string(caso.nome) + (escuro ? " escuro " : " claro ") + std::to_string(largura));
                EntradasDoTrecho e;
                e.idDoBloco = u"m1:resposta"_s;
                e.conversaId = u"c1"_s;
                e.escuro = escuro;
                QImage imagens[2];
                for (const bool polida : {false, true}) {
                    QWidget janela;
                    janela.setProperty("papel", "pagina");
                    auto* coluna = new QVBoxLayout(&janela);
                    coluna->setContentsMargins(0, 0, 0, 0);
                    VistaDoPedaco* v;
                    {
                        const TextoRico::LarguraPrevista prevista(largura);
                        v = new VistaDoPedaco(caso.texto, u"p0"_s, {}, e, &janela);
                    }
                    coluna->addWidget(v);
                    coluna->addStretch(1);
                    janela.resize(largura, 900);
                    janela.show();
                    QApplication::processEvents();
                    for (auto* b : v->findChildren<BlocoDeCodigo*>())
                        if (!b->colorido()) ASSERT_TRUE(QSignalSpy(b, &BlocoDeCodigo::colorir).wait(120'000));
                    // The sheet is in force: the window took it (and the piece's widgets that do not
                    // paint themselves).
                    int proprios = 0, daFolha = janela.testAttribute(Qt::WA_SetPalette);
                    QList<QWidget*> widgets = v->findChildren<QWidget*>();
                    widgets.append(v);
                    for (QWidget* w : std::as_const(widgets)) {
                        if (!w->isVisible()) continue;
                        if (!pintaASi(w)) {
                            daFolha += w->testAttribute(Qt::WA_SetPalette);
                            continue;
                        }
                        ++proprios;
                        EXPECT_FALSE(w->testAttribute(Qt::WA_SetPalette)) << w->metaObject()->className();
                        if (polida) w->style()->polish(w);
                        if (polida) EXPECT_TRUE(w->testAttribute(Qt::WA_SetPalette)) << w->metaObject()->className();
                    }
                    EXPECT_GT(proprios, 0);
                    EXPECT_GT(daFolha, 0);
                    QApplication::processEvents();
                    imagens[polida] = v->grab().toImage();
                }
                EXPECT_EQ(imagens[0], imagens[1]);
                if (largura == 420)
                    apoio::salvarCaptura(imagens[0], u"peca_fora_da_folha_"_s + QString::fromUtf8(caso.nome) +
                                                         (escuro ? u"_escuro"_s : u"_claro"_s));
            }
    }
}

// A link is drawn in its colour and, unless its hook underlines it, without the underline
// rich text gives links by default.
TEST_F(TextoRicoTeste, ALinkHasNoUnderlineButTheOneItsHookGivesIt) {
    const QString texto = u"Veja [a documentação](https://exemplo.com/doc) agora."_s;
    const auto estilo = markdown::EstiloDoMarkdown::daDensidade(false);
    for (const bool sublinhado : {false, true}) {
        markdown::GanchosDoMarkdown g;
        if (sublinhado)
            g.link = [](const QString&, const QString& html, const QString&) {
                return markdown::LinkNaLinha{u"<u>"_s + html + u"</u>"_s, u"link"_s};
            };
        markdown::VistaMarkdown vista(texto, estilo, std::move(g));
        std::optional<QTextCharFormat> formato;
        for (TextoRico* t : vista.textos())
            for (QTextBlock b = t->documento()->begin(); b.isValid() && !formato; b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    if (it.fragment().charFormat().isAnchor()) {
                        formato = it.fragment().charFormat();
                        EXPECT_EQ(it.fragment().text(), u"a documentação");
                        break;
                    }
        ASSERT_TRUE(formato) << sublinhado;
        EXPECT_EQ(formato->fontUnderline(), sublinhado);
        EXPECT_EQ(formato->foreground().color(), estilo.corDeLink) << sublinhado;
        EXPECT_EQ(formato->anchorHref(), u"#l0");
    }
}

} // namespace

// A piece's text runs and columns paint only what a change touched: a text that grows paints its
// new lines, one drawn again paints from its first changed block, one that gets a new width is
// laid out again and painted whole. Whatever the steps, what the window shows is what a fresh
// drawing of it shows.
TEST_F(TextoRicoTeste, WhatTheWindowShowsOfAChangedPieceIsAFreshDrawing) {
    const QString frase = u"Uma frase que se repete até quebrar em mais linhas. "_s;
    const QString inicio = u"Um parágrafo.\n\n"_s + frase.repeated(3);
    struct Passo {
        const char* nome;
        QString texto; // empty: the text stays
        int largura;
    };
    const Passo passos[] = {
        {"plain text appended to the last paragraph", inicio + frase.repeated(4), 420},
        {"text with markup appended", inicio + frase.repeated(4) + u"com **negrito** e `código` "_s, 420},
        {"a new block after the paragraph", inicio + frase.repeated(4) + u"\n\n- um item\n- outro"_s, 420},
        {"a narrower width", {}, 300},
        {"a wider width", {}, 520},
        {"a shorter text", u"Um parágrafo.\n\nCurto."_s, 520},
        {"a heading where the paragraph was", u"Um parágrafo.\n\n## Título"_s, 360},
    };
    QWidget janela;
    deBrancoAoFundo(janela);
    // The piece sits in a column that, as an answer's column does, draws nothing of its own:
    // what the column does not cover is not painted again when the piece changes.
    auto* fora = new QVBoxLayout(&janela);
    fora->setContentsMargins(8, 8, 8, 8);
    auto* moldura = new QWidget;
    moldura->setAttribute(Qt::WA_StaticContents);
    fora->addWidget(moldura, 0, Qt::AlignLeft | Qt::AlignTop);
    auto* coluna = new QVBoxLayout(moldura);
    coluna->setContentsMargins(0, 0, 0, 0);
    EntradasDoTrecho e;
    e.idDoBloco = u"m1:resposta"_s;
    e.emTransmissao = true;
    auto* v = new VistaDoPedaco(inicio, u"cauda"_s, {}, e);
    coluna->addWidget(v, 0, Qt::AlignTop);
    moldura->setFixedSize(420, 460);
    janela.resize(540, 480);
    janela.show();
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    QScreen* tela = janela.screen();
    ASSERT_TRUE(tela);
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.nome);
        if (!p.texto.isEmpty()) v->redefinir(p.texto, {}, {});
        if (p.largura != moldura->width()) moldura->setFixedWidth(p.largura);
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        const QImage naTela =
            tela->grabWindow(janela.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage doZero = janela.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(naTela.size(), doZero.size());
        EXPECT_TRUE(naTela == doZero)
            << apoio::salvarCaptura(naTela, u"pedaco-na-tela"_s).toStdString() << " "
            << apoio::salvarCaptura(doZero, u"pedaco-do-zero"_s).toStdString();
    }
}

namespace {
// The region of every paint event a widget receives.
struct RegiaoPintada : QObject {
    QRegion regiao;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) regiao += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};
} // namespace

// Plain text written at the end of a paragraph of several lines paints it again from its last
// line down (that line's last word may go to a new line), the lines above it not; on a last line
// that keeps its words and place (set left, read left to right), only from the word it ended in
// on. Until some letter sets the paragraph's direction, text written after it may turn every
// line to the other side, and the whole paragraph is painted. Either way the window shows a
// fresh drawing.
TEST_F(TextoRicoTeste, TextWrittenAtTheEndOfAParagraphPaintsFromItsLastLineAndLooksFresh) {
    struct Caso {
        const char* nome;
        QString inicio;
        QString escrito;
        bool desdeOTopo; // the whole paragraph painted again
        bool desdeAPalavra = false; // the last line painted from its last word only
        QString paragrafo = u"<p>"_s;
        bool selecionada = false; // the start of the last line selected before
    };
    const QString frase = u"Uma frase que se repete até quebrar em mais linhas. "_s;
    const Caso casos[] = {
        {"words on the last line", frase.repeated(3) + u"Mais"_s, u" uma"_s, false, true},
        {"a word that goes on", frase.repeated(3) + u"Mais palavr"_s, u"as e fl"_s, false, true},
        {"slanted words that go on", frase.repeated(3) + u"Mais f"_s, u"fi"_s, false, true,
         u"<p style=\"font-style:italic;\">"_s},
        {"words on a selected last line", frase.repeated(3) + u"Mais"_s, u" uma"_s, false, false, u"<p>"_s, true},
        {"a word pushed to a new line", frase.repeated(3) + u"Mais"_s,
         u"palavracomprida e outra e mais outra e mais outra e mais"_s, false},
        {"a new line of its own", frase.repeated(3), u"\nlinha"_s, false},
        {"a centred last line", frase.repeated(3) + u"Mais"_s, u" uma"_s, false, false,
         u"<p align=\"center\">"_s},
        {"a paragraph without a letter yet", u"1234 5678 ... 1234 5678 ... 1234 5678 ... 1234 5678 ... "_s
                                                 .repeated(3),
         u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"_s, true},
        {"a right-to-left paragraph", u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD "_s.repeated(12),
         u"\u05E9\u05DC"_s, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QWidget janela;
        deBrancoAoFundo(janela);
        auto* texto = new TextoRico(&janela);
        texto->definirPorPartes({caso.paragrafo + caso.inicio.toHtmlEscaped() + u"</p>"_s}, corpo(), Qt::black);
        texto->setGeometry(8, 8, 300, 300);
        janela.resize(320, 320);
        janela.show();
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        const QTextBlock bloco = texto->documento()->lastBlock();
        ASSERT_GT(bloco.layout()->lineCount(), 2) << "a paragraph of several lines";
        const QTextLine ultima = bloco.layout()->lineAt(bloco.layout()->lineCount() - 1);
        const qreal topoDoBloco = texto->disposicao()->blockBoundingRect(bloco).top();
        const int topoDaUltima = qFloor(topoDoBloco + ultima.y() - bloco.layout()->lineAt(0).y());
        if (caso.selecionada) {
            texto->definirSelecao(bloco.position() + ultima.textStart(), bloco.position() + ultima.textStart() + 6);
            for (int i = 0; i < 4; ++i)
                QApplication::processEvents();
        }
        // Where the word the paragraph ends in starts.
        const qreal xDaPalavra = texto->disposicao()->blockBoundingRect(bloco).left() +
                                 ultima.cursorToX(int(bloco.text().lastIndexOf(u' ')) + 1);
        RegiaoPintada pintada;
        texto->installEventFilter(&pintada);
        ASSERT_TRUE(texto->acrescentarTexto(caso.escrito));
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        ASSERT_FALSE(pintada.regiao.isEmpty());
        if (caso.desdeOTopo)
            EXPECT_EQ(pintada.regiao.boundingRect().top(), qFloor(topoDoBloco));
        else
            EXPECT_EQ(pintada.regiao.boundingRect().top(), topoDaUltima);
        if (caso.desdeAPalavra) {
            // From that word on, with some room left of it.
            EXPECT_GT(pintada.regiao.boundingRect().left(), 0);
            EXPECT_LT(pintada.regiao.boundingRect().left(), qFloor(xDaPalavra));
        } else {
            EXPECT_EQ(pintada.regiao.boundingRect().left(), 0);
        }
        QScreen* tela = janela.screen();
        ASSERT_TRUE(tela);
        const QImage naTela = tela->grabWindow(janela.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage doZero = janela.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(naTela.size(), doZero.size());
        EXPECT_TRUE(naTela == doZero) << apoio::salvarCaptura(naTela, u"fim-do-paragrafo-na-tela"_s).toStdString()
                                      << " "
                                      << apoio::salvarCaptura(doZero, u"fim-do-paragrafo-do-zero"_s).toStdString();
    }
}

namespace {
// A piece drawn as its text in a box as wide as the text.
class PecaDeTexto : public PecaEmLinha {
public:
    explicit PecaDeTexto(QString texto) : _texto(std::move(texto)) {}
    QSizeF tamanho(const QFont& fonte, qreal, int) const override {
        const QFontMetricsF m(fonte);
        return {m.horizontalAdvance(_texto), m.height()};
    }
    void desenhar(QPainter& p, const QRectF& caixa, const QFont& fonte, bool) const override {
        p.setFont(fonte);
        p.drawRect(caixa.adjusted(0, 0, -1, -1));
        p.drawText(caixa, _texto);
    }
    QString texto() const override { return _texto; }

private:
    QString _texto;
};

// A piece as wide as what it is asked with makes it: a share of the column, the font's size and
// the window's width.
class PecaDaColuna : public PecaEmLinha {
public:
    explicit PecaDaColuna(qreal parte) : _parte(parte) {}
    QSizeF tamanho(const QFont& fonte, qreal largura, int larguraDaJanela) const override {
        return {std::floor(largura * _parte) + fonte.pixelSize() + larguraDaJanela % 7, 10};
    }
    void desenhar(QPainter& p, const QRectF& caixa, const QFont&, bool) const override { p.fillRect(caixa, Qt::red); }
    QString texto() const override { return u"peça"_s; }

private:
    qreal _parte;
};
} // namespace

// A piece is laid out at the width it gives for what it is asked with now: after a new width of
// the text, of the window or a new font, or another piece in the same place, its box is as wide
// as that piece makes it for them (never as it or another piece made it before).
TEST_F(TextoRicoTeste, APieceTakesTheSizeItGivesForTheWidthFontAndWindowItIsIn) {
    const QString html = u"<p>Antes <a href=\"#l0\"><img src=\"peca:0\"></a> depois</p>"_s;
    QFont grande = corpo();
    grande.setPixelSize(22);
    struct Caso {
        const char* nome;
        int largura;
        int janela;
        QFont fonte;
        qreal parte;
    };
    const Caso casos[] = {
        {"another width", 240, 400, corpo(), 0.25},
        {"another window", 300, 433, corpo(), 0.25},
        {"another font", 300, 400, grande, 0.25},
        {"another piece in its place", 300, 400, corpo(), 0.5},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QWidget janela;
        deBrancoAoFundo(janela);
        auto* texto = new TextoRico(&janela);
        const auto primeira = std::make_shared<const PecaDaColuna>(0.25);
        texto->definir(html, corpo(), Qt::black, {}, {primeira});
        texto->setGeometry(0, 0, 300, 200);
        janela.resize(400, 200);
        janela.show();
        QApplication::processEvents();
        ASSERT_EQ(texto->caixaDaPeca(0).width(), primeira->tamanho(corpo(), 300, 400).width());
        const auto peca = caso.parte == 0.25 ? primeira : std::make_shared<const PecaDaColuna>(caso.parte);
        texto->definir(html, caso.fonte, Qt::black, {}, {peca});
        janela.resize(caso.janela, 200);
        texto->setGeometry(0, 0, caso.largura, 200);
        QApplication::processEvents();
        texto->grab();
        EXPECT_EQ(texto->caixaDaPeca(0).width(), peca->tamanho(caso.fonte, caso.largura, caso.janela).width());
    }
}

// A text given again in parts after one that reads as before: of the blocks the parts from the
// first that changed fill, those that read as the new parts begin stay as laid out (the items of
// a list that gained one, a paragraph whose last words took a format keeps the block); the
// others are written again. Whatever way it took, the document and its pixels are those of the
// same parts given at once.
TEST_F(TextoRicoTeste, PartsGivenAgainKeepTheBlocksOfTheChangedPartsThatReadTheSame) {
    const auto peca = [](const QString& t) { return std::make_shared<const PecaDeTexto>(t); };
    const QString item = u"<li style=\"margin-top:0px; margin-bottom:2px;\">"_s;
    const QString itemSolto = u"<li style=\"margin-top:0px; margin-bottom:9px;\">"_s;
    const QString lista = u"<ul style=\"margin-top:0px; margin-bottom:9px;\">"_s;
    const QString numerada = u"<ol style=\"margin-top:0px; margin-bottom:9px;\">"_s;
    const QString titulo =
        u"<p style=\"margin-top:10px; margin-bottom:5px;\"><span style=\"font-size:20px;\">"_s;
    const QString antes = u"<p style=\"margin-bottom:9px;\">Um parágrafo antes.</p>"_s;
    const PartesDeNovo casos[] = {
        {"a paragraph whose last words turned bold",
         {antes, u"<p>Texto com **negr</p>"_s},
         {},
         {antes, u"<p>Texto com <b>negrito</b> e</p>"_s},
         {},
         {true, true},
         1},
        {"a list that gained items",
         {antes, lista + item + u"primeiro</li>"_s + item + u"segun</li></ul>"_s},
         {},
         {antes,
          lista + item + u"primeiro</li>"_s + item + u"segundo item</li>"_s + item + u"ter</li></ul>"_s},
         {},
         {true, true, true},
         1},
        {"an ordered list that gained an item and turned loose",
         {antes, numerada + item + u"um</li>"_s + item + u"dois</li></ol>"_s},
         {},
         {antes,
          numerada + itemSolto + u"um</li>"_s + itemSolto + u"dois</li>"_s + itemSolto + u"três</li></ol>"_s},
         {},
         {true, true, true},
         1},
        {"a nested list that gained an item",
         {antes, lista + item + u"um"_s + lista + item + u"um.a</li></ul></li></ul>"_s},
         {},
         {antes,
          lista + item + u"um"_s + lista + item + u"um.a</li>"_s + item + u"um.b</li></ul></li></ul>"_s},
         {},
         {true, true, true},
         1},
        {"a heading that got its text",
         {antes, titulo + u"</span></p>"_s},
         {},
         {antes, titulo + u"Seção 3</span></p>"_s},
         {},
         {true, true},
         1},
        {"a link typed out",
         {antes, u"<p>Veja [o si</p>"_s},
         {},
         {antes, u"<p>Veja <a href=\"#l0\"><img src=\"peca:0\"></a> e</p>"_s},
         {peca(u"o site"_s)},
         {true, true},
         1},
        {"a link whose piece changed, in a list item",
         {antes,
          lista + item + u"um</li>"_s + item + u"Veja <a href=\"#l0\"><img src=\"peca:0\"></a></li></ul>"_s},
         {peca(u"o site"_s)},
         {antes, lista + item + u"um</li>"_s + item +
                     u"Veja <a href=\"#l0\"><img src=\"peca:0\"></a> e</li></ul>"_s},
         {peca(u"o site do projeto"_s)},
         {true, true, true},
         1},
        {"a quote that got a second paragraph",
         {antes, u"<blockquote><p>Uma citação</p></blockquote>"_s},
         {},
         {antes, u"<blockquote><p>Uma citação longa</p><p>Outra</p></blockquote>"_s},
         {},
         {true, true},
         1},
        {"a paragraph that became a list item",
         {antes, u"<p>Um</p>"_s},
         {},
         {antes, lista + item + u"Um <b>e</b></li></ul>"_s},
         {},
         {true, false},
         1},
        {"an item that became a paragraph after the list",
         {antes, lista + item + u"um</li>"_s + item + u"do</li></ul>"_s},
         {},
         {antes, lista + item + u"um</li></ul>"_s, u"<p>do</p>"_s},
         {},
         {true, true, false},
         1},
        {"a part given back",
         {antes, lista + item + u"um</li>"_s + item + u"dois</li></ul>"_s},
         {},
         {antes},
         {},
         {true, false, false},
         1},
    };
    for (const PartesDeNovo& caso : casos)
        darDeNovo(caso);
}

// A text given again in parts whose first block reads as before up to some character (its text
// and formats, no piece that draws otherwise, not between the halves of a surrogate pair) keeps
// that block and writes it again from there; a first block that cannot stay (a paragraph that
// became a list item, the same parts showing a piece that changed) makes the document be read
// anew. Whatever way it took, the document and
// its pixels are those of the same parts given at once.
TEST_F(TextoRicoTeste, PartsGivenAgainKeepTheStartOfTheirFirstBlockWhenItReadsTheSame) {
    const auto peca = [](const QString& t) { return std::make_shared<const PecaDeTexto>(t); };
    const QString item = u"<li style=\"margin-top:0px; margin-bottom:2px;\">"_s;
    const QString lista = u"<ul style=\"margin-top:0px; margin-bottom:9px;\">"_s;
    const QString titulo = u"<p style=\"margin-top:10px; margin-bottom:5px;\"><span style=\"font-size:20px;\">"_s;
    const PartesDeNovo casos[] = {
        {"words that turned bold",
         {u"<p>Texto com **negr</p>"_s},
         {},
         {u"<p>Texto com <b>negrito</b> e</p>"_s},
         {},
         {true}},
        {"a quote finished and a heading after it",
         {u"<blockquote><p>Uma citação c</p></blockquote>"_s},
         {},
         {u"<blockquote><p>Uma citação curta.</p></blockquote>"_s, titulo + u"Seção</span></p>"_s},
         {},
         {true}},
        {"an empty heading that got its text",
         {titulo + u"</span></p>"_s},
         {},
         {titulo + u"Seção 3</span></p>"_s},
         {},
         {true}},
        {"a paragraph that became a heading",
         {u"<p>Seção</p>"_s},
         {},
         {titulo + u"Seção 2</span></p>"_s},
         {},
         {true}},
        {"a list item followed by a new one",
         {lista + item + u"primeiro item</li></ul>"_s},
         {},
         {lista + item + u"primeiro item da lista</li>"_s + item + u"segundo</li></ul>"_s},
         {},
         {true}},
        {"a paragraph at the start where a list ended the text",
         {u"<p>Um parágrafo</p>"_s, lista + item + u"dois</li></ul>"_s},
         {},
         {u"<p>Outro</p>"_s, u"<p>Um parágrafo</p>"_s},
         {},
         {true}},
        {"a link whose piece changed",
         {u"<p>Veja <a href=\"#l0\"><img src=\"peca:0\"></a> e</p>"_s},
         {peca(u"o site"_s)},
         {u"<p>Veja <a href=\"#l0\"><img src=\"peca:0\"></a> e <i>mais</i></p>"_s},
         {peca(u"o site do projeto"_s)},
         {true}},
        {"a link whose piece alone changed",
         {u"<p>Veja <a href=\"#l0\"><img src=\"peca:0\"></a></p>"_s},
         {peca(u"o site"_s)},
         {u"<p>Veja <a href=\"#l0\"><img src=\"peca:0\"></a></p>"_s},
         {peca(u"o site do projeto"_s)},
         {false}},
        {"a surrogate pair that differs in its second half",
         {u"<p>Um emoji 😀</p>"_s},
         {},
         {u"<p>Um emoji 😁 <i>e</i></p>"_s},
         {},
         {true}},
        {"a paragraph that became a list item",
         {u"<p>Um</p>"_s},
         {},
         {lista + item + u"Um <b>e</b></li></ul>"_s},
         {},
         {false}},
    };
    for (const PartesDeNovo& caso : casos)
        darDeNovo(caso);
}
