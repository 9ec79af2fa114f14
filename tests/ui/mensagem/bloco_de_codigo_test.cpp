#include "ui/mensagem/bloco_de_codigo.h"

#include "apoio/abridor_de_teste.h"
#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/documentos/previa.h"
#include "core/documentos/servidor_previa.h"
#include "core/js/motor_js.h"
#include "main/objetos_da_janela.h"
#include "plataforma/modulo_opcional.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/mensagem/codigo_realce.h"
#include "ui/mensagem/pedaco_markdown.h"
#include "ui/mensagem/texto_rico.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct BlocoDeCodigoTeste : ::testing::Test {
    void SetUp() override {
        // The preview reads its default destination from the preferences.
        apoio::abrirStoreDeTeste();
        apoio::aguardar(servicos::servidorPrevia().encerrar());
        relogio::RelogioManual::instalar();
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::refazerFaixasDoTopo();
        overlayDoApp() = nullptr;
        // The window root's objects made anew, the memo of coloured code among them.
        apoio::refazerObjetosDaJanela();
        apoio::abrirCom([this](const QUrl& u) {
            abertos.append(u);
            return abrirDa;
        });
    }
    void TearDown() override {
        apoio::aguardar(servicos::servidorPrevia().encerrar());
        apoio::abrirPeloDesktop();
        apoio::refazerFaixasDoTopo();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        relogio::RelogioManual::desinstalar();
    }
    // The row of the open "Abrir com" menu with that value, once it shows.
    static QWidget* escolha(QWidget& janela, const QString& valor) {
        const QString nome = u"abrir-com-"_s + valor;
        apoio::girarAte([&] { return janela.findChild<QWidget*>(nome) != nullptr; }, 5'000);
        return janela.findChild<QWidget*>(nome);
    }
    QList<QUrl> abertos;
    bool abrirDa = true;
};

TEST_F(BlocoDeCodigoTeste, PreviewButtonOnlyForPagesAndItsFileKind) {
    const struct {
        const char* nome;
        QString linguagem, codigo;
        bool previa;
        QString extensao;
    } casos[] = {
        {"svg", u"svg"_s, u"<svg xmlns='http://www.w3.org/2000/svg'></svg>"_s, true, u"svg"_s},
        {"xml começando com svg", u"xml"_s, u"  <svg width='10'></svg>"_s, true, u"html"_s},
        {"bash com doctype em maiúsculas", u"bash"_s, u"<!DOCTYPE HTML><p>x</p>"_s, true, u"html"_s},
        {"HTML no nome", u" HTML "_s, u"<p>oi</p>"_s, true, u"html"_s},
        {"python", u"python"_s, u"print('<svg>')"_s, false, {}},
    };
    // Whatever the default destination, the block offers the choice.
    apoio::aguardar(Previa::definirDestinoPadrao(servicos::anfitriaoDaPrevia(), DestinoPrevia::edge));
    for (const auto& c : casos) {
        abertos.clear();
        QWidget janela;
        janela.resize(560, 420);
        auto* coluna = new QVBoxLayout(&janela);
        auto* b = new BlocoDeCodigo(c.linguagem, c.codigo, false);
        coluna->addWidget(b);
        coluna->addStretch();
        janela.show();
        ASSERT_EQ(b->botaoDePrevia() != nullptr, c.previa) << c.nome;
        if (!c.previa) continue;
        QSignalSpy gravada(b, &BlocoDeCodigo::previaGravada);
        b->botaoDePrevia()->click();
        ASSERT_EQ(gravada.count(), 1) << c.nome;
        const QString arquivo = gravada.first().at(0).toString();
        EXPECT_EQ(QFileInfo(arquivo).suffix(), c.extensao) << c.nome;
        EXPECT_TRUE(QFileInfo(arquivo).fileName().startsWith(u"previa-"_s)) << c.nome;
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()), c.codigo) << c.nome;
        // The file is offered through "Abrir com", under the button, the application's own
        // preview first; nothing opens before the person chooses.
        QWidget* padrao = escolha(janela, u"navegadorPadrao"_s);
        ASSERT_TRUE(padrao) << c.nome;
        EXPECT_TRUE(escolha(janela, u"lumora"_s)) << c.nome;
        EXPECT_TRUE(escolha(janela, u"copiar"_s)) << c.nome;
        EXPECT_EQ(janela.findChild<MenuAberto*>()->cartao()->geometry().top(),
                  b->botaoDePrevia()->mapTo(&janela, QPoint(0, b->botaoDePrevia()->height())).y())
            << c.nome;
        EXPECT_TRUE(abertos.isEmpty()) << c.nome;
        // The default browser gets the file as its loopback preview address, never as a file.
        QTest::mouseClick(padrao, Qt::LeftButton);
        ASSERT_TRUE(apoio::girarAte([&] { return !abertos.isEmpty(); }, 10'000)) << c.nome;
        ASSERT_EQ(abertos.size(), 1) << c.nome;
        EXPECT_EQ(abertos.first().scheme(), u"http"_s) << c.nome;
        EXPECT_EQ(abertos.first().host(), u"127.0.0.1"_s) << c.nome;
        EXPECT_TRUE(abertos.first().path().endsWith(u'/' + QFileInfo(arquivo).fileName())) << c.nome;
    }
}

TEST_F(BlocoDeCodigoTeste, APreviewNothingOpensShowsItsNotice) {
    abrirDa = false;
    QWidget janela;
    janela.resize(560, 420);
    auto* b = new BlocoDeCodigo(u"html"_s, u"<p>x</p>"_s, false, &janela);
    janela.show();
    b->botaoDePrevia()->click();
    QWidget* padrao = escolha(janela, u"navegadorPadrao"_s);
    ASSERT_TRUE(padrao);
    QTest::mouseClick(padrao, Qt::LeftButton);
    EXPECT_TRUE(apoio::girarAte([] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }, 10'000));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Não consegui abrir o navegador."_s});
}

// A block whose colours are still on their way when the window root's objects are made again
// for the next case still takes them, on the memo it was made with.
TEST_F(BlocoDeCodigoTeste, ColoursOnTheirWayAcrossTheWindowRootsResetStillArrive) {
    QWidget janela;
    auto* b = new BlocoDeCodigo(u"python"_s, u"x = 1\nprint(x)"_s, false, &janela);
    janela.show();
    ASSERT_FALSE(b->colorido());
    apoio::refazerObjetosDaJanela();
    if (!b->colorido()) ASSERT_TRUE(QSignalSpy(b, &BlocoDeCodigo::colorir).wait(120'000));
    EXPECT_TRUE(b->colorido());
}

TEST_F(BlocoDeCodigoTeste, LabelCopyAndPlainTextFirst) {
    QWidget janela;
    auto* b = new BlocoDeCodigo(u""_s, u"ls -la\necho fim"_s, false, &janela);
    janela.show();
    EXPECT_EQ(b->findChild<QLabel*>(u"linguagem-do-codigo"_s)->text(), u"código"_s);
    // Nothing coloured yet: the code shows as it is while the worker highlights it.
    EXPECT_FALSE(b->colorido());
    EXPECT_EQ(b->texto()->textoSimples(), u"ls -la\necho fim"_s);
    QSignalSpy copiado(b, &BlocoDeCodigo::copiado);
    b->botaoDeCopia()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), u"ls -la\necho fim"_s);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Código copiado"_s});
    EXPECT_EQ(copiado.count(), 1);
    // The language is trimmed and lower-cased.
    BlocoDeCodigo outro(u"  Python "_s, u"x = 1"_s, false);
    EXPECT_EQ(outro.linguagem(), u"python"_s);
}

TEST_F(BlocoDeCodigoTeste, ColouredOnBothBackgroundsAndLongLinesScroll) {
    const QString codigo = u"def saudacao(nome):\n    # cumprimenta\n    return f\"Olá, {nome}!\"  # uma "
                           u"linha bem comprida que não quebra, "
                           "rola para o lado dentro do bloco\n\nprint(saudacao(\"Ana\"))"_s;
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget janela;
        janela.setStyleSheet(u"background: "_s + tema::css(tema::atual().cores().fundo) + u";"_s);
        auto* coluna = new QVBoxLayout(&janela);
        auto* b = new BlocoDeCodigo(u"python"_s, codigo, escuro, &janela);
        coluna->addWidget(b);
        coluna->addStretch();
        janela.resize(560, 220);
        janela.show();
        if (!b->colorido()) {
            QSignalSpy colorir(b, &BlocoDeCodigo::colorir);
            ASSERT_TRUE(colorir.wait(120'000));
        }
        QApplication::processEvents();
        EXPECT_TRUE(b->texto()->html().contains(u"color:"_s));
        // Long lines are not wrapped: the text is wider than the block.
        EXPECT_GT(b->texto()->minimumWidth(), b->width());
        const QImage imagem = b->grab().toImage();
        const QColor fundo = imagem.pixelColor(imagem.width() / 2, 3);
        EXPECT_EQ(fundo.rgb(), QColor::fromRgba(escuro ? 0xFF11151C : 0xFFF6F8FA).rgb());
        apoio::salvarCaptura(&janela, escuro ? u"bloco_de_codigo_escuro"_s : u"bloco_de_codigo_claro"_s);
    }
}

// The box put together from its edges' colours and its corners is the box drawn whole, pixel
// for pixel, over a see-through and an opaque background, at the edges of what it can be put
// together for; where it cannot (smaller than its corners, a scaled screen, a painter that fades,
// a see-through inside), it is drawn whole.
TEST_F(BlocoDeCodigoTeste, ABoxPutTogetherIsPixelForPixelTheBoxDrawnWhole) {
    const int raio = tema::raio::pequeno;
    const struct {
        const char* nome;
        QSize tamanho;
        qreal escala = 1.0;
        QPoint deslocamento;
        qreal opacidade = 1.0;
        bool fundoTransparente = false;
        bool inteira = false;
    } casos[] = {
        {"menor que dois cantos", QSize(2 * raio + 2, 40), 1.0, {}, 1.0, false, true},
        {"do tamanho de dois cantos", QSize(2 * raio + 3, 2 * raio + 3)},
        {"comum", QSize(560, 140)},
        {"muito larga", QSize(4000, 2 * raio + 5)},
        {"muito alta", QSize(2 * raio + 5, 6000)},
        {"deslocada", QSize(300, 90), 1.0, QPoint(3, 7)},
        {"tela com escala 2", QSize(300, 90), 2.0, {}, 1.0, false, true},
        {"esmaecida", QSize(300, 90), 1.0, {}, 0.5, false, true},
        {"miolo transparente", QSize(300, 90), 1.0, {}, 1.0, true, true},
    };
    for (const bool escuro : {false, true}) {
        const QColor fundo = QColor::fromRgba(escuro ? bloco_de_codigo::fundoEscuro : bloco_de_codigo::fundoClaro);
        QColor contorno = escuro ? QColor(0xC9, 0xD1, 0xD9) : QColor(0x24, 0x29, 0x2F);
        contorno.setAlphaF(0.12);
        for (const auto& c : casos) {
            const QColor dentro = c.fundoTransparente ? QColor(Qt::transparent) : fundo;
            // Once with nothing behind, once over the page's colour.
            for (const QColor atras : {QColor(Qt::transparent), escuro ? QColor(0xFF1B1F24) : QColor(Qt::white)}) {
                const QSize pixels = ((QSizeF(c.tamanho) + QSizeF(c.deslocamento.x(), c.deslocamento.y())) * c.escala)
                                         .toSize() + QSize(2, 2);
                QImage inteira(pixels, QImage::Format_ARGB32_Premultiplied);
                inteira.setDevicePixelRatio(c.escala);
                inteira.fill(atras);
                QImage pedacos = inteira.copy();
                const QRect caixa(c.deslocamento, c.tamanho);
                {
                    QPainter p(&inteira);
                    p.setOpacity(c.opacidade);
                    bloco_de_codigo::desenharCaixa(p, caixa, raio, dentro, contorno);
                }
                // The first box of these colours checks its pieces: the count is taken after it.
                {
                    QImage antes = pedacos.copy();
                    QPainter p(&antes);
                    p.setOpacity(c.opacidade);
                    bloco_de_codigo::desenharCaixaEmPedacos(p, caixa, raio, dentro, contorno);
                }
                const int inteirasAntes = bloco_de_codigo::caixasDesenhadasInteiras();
                {
                    QPainter p(&pedacos);
                    p.setOpacity(c.opacidade);
                    bloco_de_codigo::desenharCaixaEmPedacos(p, caixa, raio, dentro, contorno);
                }
                EXPECT_EQ(bloco_de_codigo::caixasDesenhadasInteiras() - inteirasAntes, c.inteira ? 1 : 0)
                    << c.nome << (escuro ? " escuro" : " claro");
                EXPECT_TRUE(pedacos == inteira) << c.nome << (escuro ? " escuro" : " claro") << " atrás "
                                                << qPrintable(atras.name(QColor::HexArgb));
                // A paint of part of it (its end, a band across it, a corner) puts there what
                // the whole drawing shows, and nothing elsewhere.
                const QRect partes[] = {
                    QRect(caixa.left(), caixa.bottom() - caixa.height() / 3, caixa.width(), caixa.height() / 3 + 1),
                    QRect(caixa.left(), caixa.top() + caixa.height() / 2, caixa.width(), 3),
                    QRect(caixa.right() - 4, caixa.top(), 5, 5),
                };
                for (const QRect& parte : partes) {
                    QImage emParte(pixels, QImage::Format_ARGB32_Premultiplied);
                    emParte.setDevicePixelRatio(c.escala);
                    emParte.fill(atras);
                    QImage esperada = emParte.copy();
                    {
                        QPainter p(&emParte);
                        p.setOpacity(c.opacidade);
                        p.setClipRect(parte);
                        bloco_de_codigo::desenharCaixaEmPedacos(p, caixa, raio, dentro, contorno, parte);
                    }
                    {
                        QPainter p(&esperada);
                        p.setOpacity(c.opacidade);
                        p.setClipRect(parte);
                        bloco_de_codigo::desenharCaixa(p, caixa, raio, dentro, contorno);
                    }
                    EXPECT_TRUE(emParte == esperada) << c.nome << (escuro ? " escuro" : " claro") << " parte "
                                                     << parte.y() << "+" << parte.height();
                }
            }
        }
    }
}

// A block painted frame after frame (a streaming answer's) draws its box whole at most once.
TEST_F(BlocoDeCodigoTeste, ABlockPaintedAgainDoesNotDrawItsBoxWhole) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget janela;
        auto* coluna = new QVBoxLayout(&janela);
        auto* b = new BlocoDeCodigo(u"cpp"_s, u"int soma(int a, int b) {\n    return a + b;\n}"_s, escuro, &janela);
        coluna->addWidget(b);
        janela.resize(480, 160);
        janela.show();
        QApplication::processEvents();
        const int antes = bloco_de_codigo::caixasDesenhadasInteiras();
        for (int i = 0; i < 20; ++i)
            b->repaint();
        EXPECT_LE(bloco_de_codigo::caixasDesenhadasInteiras() - antes, 1) << (escuro ? "escuro" : "claro");
        // Its box shows its inside's colour where the code is not.
        const QImage imagem = b->grab().toImage();
        EXPECT_EQ(imagem.pixelColor(imagem.width() / 2, 3).rgb(),
                  QColor::fromRgba(escuro ? bloco_de_codigo::fundoEscuro : bloco_de_codigo::fundoClaro).rgb());
    }
}

// A block drawn again with new code (a streaming answer's block grows) shows that code, is
// coloured for it and not for the old one, and refuses what would make it look otherwise
// than a block made for the new code.
TEST_F(BlocoDeCodigoTeste, ABlockTakesNewCodeOnlyWhenItWouldLookTheSame) {
    BlocoDeCodigo b(u"Python"_s, u"x = 1"_s, false);
    struct Caso {
        QString linguagem, codigo;
        bool escuro, aceita;
    };
    const QList<Caso> casos = {
        {u"python"_s, u"x = 1\ny = 2"_s, false, true},
        {u" PYTHON "_s, u"x = 1\ny = 2\nz = 3"_s, false, true},
        {u"cpp"_s, u"int x;"_s, false, false},
        {u"python"_s, u"x = 4"_s, true, false},
        // A page's code would gain the preview button.
        {u"python"_s, u"<!doctype html><html><body>oi</body></html>"_s, false, false},
    };
    QString mostrado = u"x = 1"_s;
    for (const Caso& c : casos) {
        EXPECT_EQ(b.redefinir(c.linguagem, c.codigo, c.escuro), c.aceita) << c.codigo.toStdString();
        if (c.aceita) mostrado = c.codigo;
        EXPECT_EQ(b.codigo(), mostrado);
        EXPECT_EQ(b.texto()->textoSimples(), mostrado);
        EXPECT_EQ(b.property("textoSimples").toString(), mostrado);
        EXPECT_EQ(b.linguagem(), u"python"_s);
    }
    // The colours that come are the ones of the code shown, once it stopped growing.
    relogio::RelogioManual::atual()->avancar(bloco_de_codigo::esperaParaAssentarMs);
    if (!b.colorido()) {
        QSignalSpy colorir(&b, &BlocoDeCodigo::colorir);
        ASSERT_TRUE(colorir.wait(120'000));
    }
    EXPECT_EQ(b.texto()->textoSimples(), mostrado);
    EXPECT_TRUE(b.texto()->html().contains(u"color:"_s));
}

// A block made while its fence's first line was still arriving has no language yet: it takes
// the language once that line is whole, in place, named and coloured for it, even when the
// highlighter was still colouring it as plain text; from then on it keeps that language.
TEST_F(BlocoDeCodigoTeste, ABlockWithoutALanguageTakesTheOneItsFenceGivesInPlace) {
    BlocoDeCodigo b(QString(), QString(), false);
    auto* nome = b.findChild<QLabel*>(u"linguagem-do-codigo"_s);
    ASSERT_TRUE(nome);
    const QString semNome = nome->text();
    EXPECT_FALSE(semNome.isEmpty());
    const QString codigo = u"def soma(a, b):\n    return a + b"_s;
    ASSERT_TRUE(b.redefinir(u" Python"_s, codigo, false));
    EXPECT_EQ(b.linguagem(), u"python"_s);
    EXPECT_EQ(nome->text(), u"python"_s);
    EXPECT_EQ(b.texto()->textoSimples(), codigo);
    EXPECT_EQ(b.property("textoSimples").toString(), codigo);
    // Another language now makes another block.
    EXPECT_FALSE(b.redefinir(u"cpp"_s, codigo, false));
    EXPECT_EQ(b.linguagem(), u"python"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return b.colorido(); }, 120'000));
    const auto spans =
        codigo_realce::daMemoria(u"python"_s, codigo_realce::temaCodigoLumora(false), codigo);
    ASSERT_TRUE(spans);
    EXPECT_TRUE(b.texto()->html().contains(codigo_realce::htmlDosSpans(*spans)));
    EXPECT_EQ(b.texto()->textoSimples(), codigo);
}

// A block that grows on every reveal step asks the highlighter for one text at a time:
// the steps taken while an answer is awaited never each queue a request (the worker would
// colour every prefix of a long block in turn), the lines coloured already keep their
// colours while new lines show plain, and the colours that stay are the last code's.
TEST_F(BlocoDeCodigoTeste, AGrowingBlockAsksForOneTextAtATimeAndEndsWithTheLastCodesColours) {
    QString codigo = u"def f():\n    return 1"_s;
    BlocoDeCodigo b(u"python"_s, codigo, false);
    if (!b.colorido()) {
        QSignalSpy colorir(&b, &BlocoDeCodigo::colorir);
        ASSERT_TRUE(colorir.wait(120'000));
    }
    const qsizetype antes = servicos_ui::memoriaDoRealce().codigos().size();
    const int chamadas = servicos::motorJs().chamadas();
    for (int i = 0; i < 60; ++i) {
        codigo += u"\nx%1 = %1"_s.arg(i);
        ASSERT_TRUE(b.redefinir(u"python"_s, codigo, false));
        EXPECT_EQ(b.texto()->textoSimples(), codigo);
        // The first lines keep the colours they had while the rest waits.
        EXPECT_TRUE(b.texto()->html().contains(u"color:"_s)) << i;
    }
    // The sixty steps came before any answer could: one request, for the whole lines of the
    // step that first had a new one.
    EXPECT_EQ(servicos::motorJs().chamadas() - chamadas, 1);
    relogio::RelogioManual::atual()->avancar(bloco_de_codigo::esperaParaAssentarMs);
    ASSERT_TRUE(apoio::girarAte([&] { return codigo_realce::daMemoria(u"python"_s,
                                                 codigo_realce::temaCodigoLumora(false), codigo) != nullptr; },
                                120'000));
    apoio::girarAte([] { return false; }, 50);
    EXPECT_TRUE(b.colorido());
    EXPECT_EQ(b.texto()->textoSimples(), codigo);
    // The lines coloured on the way are not kept: only the last code is memoised.
    EXPECT_EQ(servicos_ui::memoriaDoRealce().codigos().size() - antes, 1);
    EXPECT_EQ(servicos_ui::memoriaDoRealce().codigos().last(), codigo);
}

// A block growing at the live end of an answer, a few characters per reveal step: a step
// that completes no line asks nothing of the highlighter, whole lines are coloured as they
// come (never more often than once per line), the line still arriving shows plain, and once
// the code stops growing it is coloured whole, exactly as a block made for the finished code.
TEST_F(BlocoDeCodigoTeste, AGrowingBlockColoursWholeLinesAsTheyComeAndAllOfItOnceItStops) {
    const struct {
        QString linguagem, codigo;
    } casos[] = {
        {u"python"_s, u"def f(x):\n    \"\"\"Soma um,\n    em duas linhas.\"\"\"\n    return x + 1\n\nprint(f(2))"_s},
        {u"cpp"_s, u"/* um comentário\n   de três\n   linhas */\nint soma(int a, int b) {\n    return a + b; // fim\n}"_s},
        {u"html"_s, u"<div class=\"a\">\n<script>\nlet x = \"oi\";\n</script>\n<style>p { color: red; }</style>\n</div>"_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linguagem.toStdString());
        // The case's own memo, empty.
        codigo_realce::MemoriaDoRealce memoria;
        BlocoDeCodigo b(c.linguagem, c.codigo.left(2), false, nullptr, memoria);
        ASSERT_TRUE(apoio::girarAte([] { return servicos::motorJs().pendentes() == 0; }, 120'000));
        const int inicio = servicos::motorJs().chamadas();
        qsizetype linhasAntes = 0;
        for (qsizetype n = 5; n < c.codigo.size() + 3; n += 3) {
            QString parte = c.codigo.left(n);
            // As the answer's markdown hands it over: without the newline that ends the last line.
            if (parte.endsWith(u'\n')) parte.chop(1);
            const int antes = servicos::motorJs().chamadas();
            ASSERT_TRUE(b.redefinir(c.linguagem, parte, false));
            relogio::RelogioManual::atual()->avancar(30);
            const qsizetype linhas = parte.count(u'\n');
            if (linhas == linhasAntes) EXPECT_EQ(servicos::motorJs().chamadas(), antes) << n;
            linhasAntes = linhas;
            ASSERT_TRUE(apoio::girarAte([] { return servicos::motorJs().pendentes() == 0; }, 120'000));
            EXPECT_EQ(b.texto()->textoSimples(), parte);
            EXPECT_FALSE(b.colorido()) << n;
            // The line still arriving is drawn plain after the coloured ones.
            const qsizetype fim = parte.lastIndexOf(u'\n');
            if (fim > 0 && fim + 1 < parte.size())
                EXPECT_TRUE(b.texto()->html().endsWith(u"\n"_s + parte.mid(fim + 1).toHtmlEscaped() + u"</p>"_s))
                    << n;
        }
        EXPECT_LE(servicos::motorJs().chamadas() - inicio, c.codigo.count(u'\n'));
        EXPECT_GE(servicos::motorJs().chamadas() - inicio, 1);
        // Nothing has been memoised on the way but the first text.
        EXPECT_EQ(memoria.codigos(), QStringList{c.codigo.left(2)});
        const int antesDeAssentar = servicos::motorJs().chamadas();
        relogio::RelogioManual::atual()->avancar(bloco_de_codigo::esperaParaAssentarMs);
        ASSERT_TRUE(apoio::girarAte([&] { return b.colorido(); }, 120'000));
        EXPECT_EQ(servicos::motorJs().chamadas() - antesDeAssentar, 1);
        // Idle once coloured: no timer left, nothing more asked.
        relogio::RelogioManual::atual()->avancar(10 * bloco_de_codigo::esperaParaAssentarMs);
        apoio::girarAte([] { return false; }, 20);
        EXPECT_EQ(servicos::motorJs().chamadas() - antesDeAssentar, 1);
        // The colours are those of a one-shot colouring of the finished code.
        codigo_realce::MemoriaDoRealce outra;
        BlocoDeCodigo deUmaVez(c.linguagem, c.codigo, false, nullptr, outra);
        ASSERT_TRUE(apoio::girarAte([&] { return deUmaVez.colorido(); }, 120'000));
        EXPECT_EQ(b.texto()->html(), deUmaVez.texto()->html());
        EXPECT_TRUE(b.texto()->html().contains(u"color:"_s));
    }
}

// Two documents read the same: block by block, the text, the block's formats and its runs.
void esperarDocumentosIguais(const QTextDocument& a, const QTextDocument& b) {
    ASSERT_EQ(a.blockCount(), b.blockCount());
    for (QTextBlock x = a.begin(), y = b.begin(); x.isValid(); x = x.next(), y = y.next()) {
        SCOPED_TRACE("block " + std::to_string(x.blockNumber()));
        EXPECT_EQ(x.text(), y.text());
        EXPECT_TRUE(x.blockFormat() == y.blockFormat());
        EXPECT_TRUE(x.charFormat() == y.charFormat());
        QList<std::pair<QString, QTextCharFormat>> deX, deY;
        for (auto it = x.begin(); !it.atEnd(); ++it)
            deX.append({it.fragment().text(), it.fragment().charFormat()});
        for (auto it = y.begin(); !it.atEnd(); ++it)
            deY.append({it.fragment().text(), it.fragment().charFormat()});
        // Neighbouring runs of one format are one run, however the text was written.
        const auto juntar = [](QList<std::pair<QString, QTextCharFormat>>& l) {
            for (qsizetype i = 1; i < l.size();)
                if (l.at(i).second == l.at(i - 1).second) {
                    l[i - 1].first += l.at(i).first;
                    l.removeAt(i);
                } else {
                    ++i;
                }
        };
        juntar(deX);
        juntar(deY);
        ASSERT_EQ(deX.size(), deY.size());
        for (qsizetype i = 0; i < deX.size(); ++i) {
            EXPECT_EQ(deX.at(i).first, deY.at(i).first);
            EXPECT_TRUE(deX.at(i).second == deY.at(i).second) << deX.at(i).first.toStdString();
        }
    }
}

// A fence growing at the live end of an answer while its colours are awaited: each step writes
// only what it adds (the lines drawn before keep their blocks as laid out, a new line is a
// block of its own), and the code reads, measures and paints as a block filled with that code
// at once. Spaces, tabs, blank lines, characters the markup escapes and a line feed the code
// ends on (which the reading drops) all come through.
TEST_F(BlocoDeCodigoTeste, AGrowingBlockWritesOnlyItsNewLinesAndReadsAsIfFilledAtOnce) {
    const struct {
        QString linguagem, codigo;
        int passo;
    } casos[] = {
        {u"cpp"_s, u"int soma(int a, int b) {\n    return a + b;   \n}\n\n\tif (a < b && b > 0) { s = \"<&>\"; }\n\n\nfim();"_s, 3},
        {u"python"_s, u"def f(x):\n    return x\n"_s.repeated(40) + u"print(f(2))\n\n"_s, 7},
        {u"text"_s, u"linha um   \n  \n\tlinha três\numa linha bem mais longa que todas as outras, de ponta a ponta\nfim"_s, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linguagem.toStdString());
        codigo_realce::MemoriaDoRealce memoria;
        BlocoDeCodigo b(c.linguagem, c.codigo.left(4), false, nullptr, memoria);
        ASSERT_TRUE(apoio::girarAte([&] { return b.colorido(); }, 120'000));
        b.resize(480, b.sizeHint().height());
        TextoRico* texto = b.texto();
        QTextDocument* doc = texto->documento();
        int mantidos = 0, passos = 0;
        QString antes = c.codigo.left(4);
        // No event runs between the steps: every step comes before the highlighter could answer.
        for (qsizetype n = 4 + c.passo; n < c.codigo.size() + c.passo; n += c.passo) {
            const QString parte = c.codigo.left(n);
            for (QTextBlock bl = doc->begin(); bl.isValid(); bl = bl.next())
                bl.setUserState(7);
            const int blocosAntes = doc->blockCount();
            ASSERT_TRUE(b.redefinir(c.linguagem, parte, false));
            // All of it but a line feed it ends on.
            EXPECT_EQ(texto->textoSimples(), parte.endsWith(u'\n') ? parte.chopped(1) : parte);
            // A step that adds to a line already drawn (not after a line feed the reading
            // dropped) keeps every block there was.
            if (!antes.endsWith(u'\n') && !parte.endsWith(u'\n')) {
                ++passos;
                int marcados = 0;
                for (QTextBlock bl = doc->begin(); bl.isValid(); bl = bl.next())
                    marcados += bl.userState() == 7;
                EXPECT_EQ(marcados, blocosAntes) << "at " << n;
                mantidos += marcados == blocosAntes;
            }
            antes = parte;
            TextoRico fresco;
            fresco.definirSemQuebra(true);
            fresco.definir(texto->html(), doc->defaultFont(), Qt::black);
            esperarDocumentosIguais(*doc, *fresco.documento());
            EXPECT_EQ(texto->heightForWidth(480), fresco.heightForWidth(480)) << "at " << n;
            EXPECT_EQ(texto->larguraIdeal(), fresco.larguraIdeal()) << "at " << n;
        }
        EXPECT_GT(passos, 3);
        EXPECT_EQ(mantidos, passos);
        // The block shows the code as one made for it does, once the colours of the whole come.
        relogio::RelogioManual::atual()->avancar(bloco_de_codigo::esperaParaAssentarMs);
        ASSERT_TRUE(apoio::girarAte([&] { return b.colorido(); }, 120'000));
        BlocoDeCodigo deUmaVez(c.linguagem, c.codigo, false, nullptr, memoria);
        ASSERT_TRUE(apoio::girarAte([&] { return deUmaVez.colorido(); }, 120'000));
        EXPECT_EQ(texto->html(), deUmaVez.texto()->html());
        esperarDocumentosIguais(*doc, *deUmaVez.texto()->documento());
    }
}

// A block that grew while its colours were awaited: when the colours of its whole lines come,
// the lines coloured before keep their blocks as laid out and only those from the first whose
// colours or text changed are written again (that one keeps its block, written again from its
// first character that reads otherwise); the code reads and measures as one filled with those
// colours at once.
TEST_F(BlocoDeCodigoTeste, ColoursThatComeWriteOnlyTheLinesTheyChange) {
    const struct {
        QString linguagem, codigo;
        // Lines of the code shown coloured first.
        int primeiras;
        // The lines whose blocks the next colours keep (a blank line after them reads the same),
        // the first line they change with them.
        int mantidas;
    } casos[] = {
        {u"cpp"_s, u"int soma(int a, int b) {\n    return a + b;\n}\n\nint dobro(int x) {\n    return soma(x, x);\n}\nfim"_s, 3, 5},
        {u"python"_s, u"def f(x):\n    return x\n"_s.repeated(6) + u"print(f(2))\nfim"_s, 4, 5},
        {u"cpp"_s, u"int a = 1;\n/* um comentário\nint b = 2;\nainda nele */\nint c = 3;\nfim"_s, 3, 4},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo.left(20).toStdString());
        codigo_realce::MemoriaDoRealce memoria;
        const QStringList linhas = c.codigo.split(u'\n');
        const QString inicio = QStringList(linhas.mid(0, c.primeiras)).join(u'\n') + u"\n"_s;
        BlocoDeCodigo b(c.linguagem, inicio, false, nullptr, memoria);
        ASSERT_TRUE(apoio::girarAte([&] { return b.colorido(); }, 120'000));
        b.resize(480, b.sizeHint().height());
        TextoRico* texto = b.texto();
        QTextDocument* doc = texto->documento();
        // The rest comes in one step (its whole lines are asked for at once), before any answer.
        ASSERT_TRUE(b.redefinir(c.linguagem, c.codigo, false));
        ASSERT_FALSE(b.colorido());
        for (QTextBlock bl = doc->begin(); bl.isValid(); bl = bl.next())
            bl.setUserState(7);
        const QString semCores = texto->html();
        ASSERT_TRUE(apoio::girarAte([&] { return texto->html() != semCores; }, 120'000));
        int mantidas = 0;
        for (QTextBlock bl = doc->begin(); bl.isValid() && bl.userState() == 7; bl = bl.next())
            ++mantidas;
        EXPECT_EQ(mantidas, c.mantidas);
        TextoRico fresco;
        fresco.definirSemQuebra(true);
        fresco.definir(texto->html(), doc->defaultFont(), Qt::black);
        esperarDocumentosIguais(*doc, *fresco.documento());
        EXPECT_EQ(texto->heightForWidth(480), fresco.heightForWidth(480));
        EXPECT_EQ(texto->larguraIdeal(), fresco.larguraIdeal());
    }
}

// `cor` drawn with its alpha over the opaque `fundo`.
QColor sobre(const QColor& cor, const QColor& fundo) {
    const double a = cor.alphaF();
    return QColor::fromRgbF(float(cor.redF() * a + fundo.redF() * (1 - a)),
                            float(cor.greenF() * a + fundo.greenF() * (1 - a)),
                            float(cor.blueF() * a + fundo.blueF() * (1 - a)));
}

bool perto(const QColor& a, const QColor& b, int tolerancia) {
    return qAbs(a.red() - b.red()) <= tolerancia && qAbs(a.green() - b.green()) <= tolerancia &&
           qAbs(a.blue() - b.blue()) <= tolerancia;
}

// Whether some pixel of `regiao` has colour `cor` (the full-coverage pixels of a glyph).
bool temACor(const QImage& imagem, const QRect& regiao, const QColor& cor) {
    const QRect r = regiao & imagem.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (perto(imagem.pixelColor(x, y), cor, 6)) return true;
    return false;
}

// An answer's piece with code, a table and a formula, as a person sees it on either theme:
// the code block's box, name and outline and the table's lines and header shade have their
// colours, and they keep them when the application is styled again (a theme switch replaces
// the application's style sheet and styles every widget again).
TEST_F(BlocoDeCodigoTeste, CodeAndTablesKeepTheirColoursWhenTheApplicationIsStyledAgain) {
    const QString texto = u"Antes do código, com $x^2$ no meio.\n\n"
                          u"```python\ndef dobro(x):\n    return x * 2  # o dobro\n```\n\n"
                          u"| Nome | Valor |\n|---|---:|\n| alfa | 1 |\n| beta | 22 |\n\n"
                          u"$$\\sum_{i=1}^{n} i$$\n\nDepois da tabela."_s;
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        const tema::Cores cores = tema::atual().cores();
        QWidget janela;
        janela.setProperty("papel", "pagina");
        auto* coluna = new QVBoxLayout(&janela);
        EntradasDoTrecho e;
        e.idDoBloco = u"m1:resposta"_s;
        e.conversaId = u"c1"_s;
        e.escuro = escuro;
        auto* v = new VistaDoPedaco(texto, u"p0"_s, {}, e, &janela);
        coluna->addWidget(v);
        coluna->addStretch();
        janela.resize(560, 560);
        janela.show();
        auto* b = v->findChild<BlocoDeCodigo*>();
        ASSERT_TRUE(b);
        if (!b->colorido()) {
            QSignalSpy colorir(b, &BlocoDeCodigo::colorir);
            ASSERT_TRUE(colorir.wait(120'000));
        }
        QApplication::processEvents();
        const QColor fundo = QColor::fromRgba(escuro ? bloco_de_codigo::fundoEscuro : bloco_de_codigo::fundoClaro);
        const QColor raiz = codigo_realce::temaCodigoLumora(escuro).raiz().cor.value_or(Qt::gray);
        QColor apagada = raiz;
        apagada.setAlphaF(0.65);
        QColor contorno = raiz;
        contorno.setAlphaF(0.12);

        // The box, its outline and the language's name, in the block's own colours.
        const auto conferirBloco = [&](const char* quando) {
            const QImage bloco = b->grab().toImage();
            EXPECT_EQ(bloco.pixelColor(bloco.width() / 2, 3).rgb(), fundo.rgb()) << escuro << quando;
            EXPECT_TRUE(perto(bloco.pixelColor(bloco.width() / 2, 0), sobre(contorno, fundo), 2)) << escuro << quando;
            EXPECT_TRUE(perto(bloco.pixelColor(0, bloco.height() / 2), sobre(contorno, fundo), 2)) << escuro << quando;
            auto* nome = b->findChild<QLabel*>(u"linguagem-do-codigo"_s);
            ASSERT_TRUE(nome);
            EXPECT_TRUE(temACor(bloco, nome->geometry(), sobre(apagada, fundo))) << escuro << quando;
        };
        conferirBloco("antes");

        const auto celulas = v->findChildren<QWidget*>(u"celula"_s);
        ASSERT_EQ(celulas.size(), 6);
        // The formulas' pictures come from their engine after the first layout, and the page
        // is laid out again: the rows are read and drawn once they have their height.
        ASSERT_TRUE(apoio::girarAte([&] {
            for (QWidget* c : celulas)
                if (c->height() < c->sizeHint().height()) return false;
            return true;
        }));
        const QImage pagina = janela.grab().toImage();
        QColor sombra = cores.naSuperficie;
        sombra.setAlphaF(0.06);
        const QRect cabecalho(celulas.at(1)->mapTo(&janela, QPoint(0, 0)), celulas.at(1)->size());
        const QRect corpo(celulas.at(2)->mapTo(&janela, QPoint(0, 0)), celulas.at(2)->size());
        EXPECT_TRUE(perto(pagina.pixelColor(cabecalho.left() + 3, cabecalho.top() + 3), sobre(sombra, cores.fundo), 2))
            << escuro;
        EXPECT_TRUE(perto(pagina.pixelColor(corpo.left() + 3, corpo.top() + 3), cores.fundo, 1)) << escuro;
        // The line between the columns, and the one under the header.
        EXPECT_TRUE(perto(pagina.pixelColor(corpo.right(), corpo.center().y()), sobre(cores.contornoVariante, cores.fundo), 2))
            << escuro;
        EXPECT_TRUE(perto(pagina.pixelColor(cabecalho.left() + 3, cabecalho.bottom()),
                          sobre(cores.contornoVariante, sobre(sombra, cores.fundo)), 2))
            << escuro;
        apoio::salvarCaptura(&janela, escuro ? u"pedaco_com_codigo_escuro"_s : u"pedaco_com_codigo_claro"_s);

        tema::aplicar(escuro ? tema::Modo::claro : tema::Modo::escuro, 1.0);
        QApplication::processEvents();
        conferirBloco("depois");
    }
}

// Code that fits has no scroll bar; a line wider than the block gets one under the code,
// which a sideways turn of the wheel moves, while an upright turn goes on to the page. The
// code never wraps, so no width the block takes lays its text out again.
TEST_F(BlocoDeCodigoTeste, ALongLineGetsASidewaysBarAndNoWidthLaysTheCodeOutAgain) {
    QWidget janela;
    auto* coluna = new QVBoxLayout(&janela);
    auto* curto = new BlocoDeCodigo(u"python"_s, u"x = 1"_s, false, &janela);
    auto* longo = new BlocoDeCodigo(
        u"python"_s, u"def f():\n    return \"uma linha bem comprida que não cabe num bloco estreito\""_s, false,
        &janela);
    coluna->addWidget(curto);
    coluna->addWidget(longo);
    coluna->addStretch();
    janela.resize(320, 400);
    janela.show();
    QApplication::processEvents();
    auto* corpoCurto = curto->findChild<CorpoDoCodigo*>();
    auto* corpo = longo->findChild<CorpoDoCodigo*>();
    ASSERT_TRUE(corpoCurto && corpo);
    EXPECT_EQ(corpoCurto->barra(), nullptr);
    EXPECT_EQ(corpoCurto->height(), curto->texto()->height());
    QScrollBar* barra = corpo->barra();
    ASSERT_TRUE(barra);
    EXPECT_TRUE(barra->isVisible());
    TextoRico* texto = longo->texto();
    EXPECT_EQ(barra->maximum(), texto->width() - corpo->width());
    EXPECT_EQ(corpo->height(), texto->height() + barra->height());
    EXPECT_EQ(barra->geometry().top(), texto->height());

    // Its colours fill the text anew when they arrive: counted from then on.
    if (!longo->colorido()) ASSERT_TRUE(QSignalSpy(longo, &BlocoDeCodigo::colorir).wait(120'000));
    QSignalSpy disposto(texto->documento()->documentLayout(), &QAbstractTextDocumentLayout::update);
    QWheelEvent deLado(QPointF(10, 10), corpo->mapToGlobal(QPointF(10, 10)), {}, QPoint(-120, 0), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    barra->setValue(barra->maximum() / 2);
    const int antes = barra->value();
    // (A turn over the code reaches the body: the text lets wheel turns pass.)
    QApplication::sendEvent(corpo, &deLado);
    EXPECT_TRUE(deLado.isAccepted());
    EXPECT_NE(barra->value(), antes);
    EXPECT_EQ(texto->x(), -barra->value());
    QWheelEvent dePe(QPointF(10, 10), corpo->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(corpo, &dePe);
    EXPECT_FALSE(dePe.isAccepted());

    // Wide enough: the bar goes and the code starts at the left again.
    janela.resize(900, 400);
    QApplication::processEvents();
    EXPECT_FALSE(barra->isVisible());
    EXPECT_EQ(texto->x(), 0);
    EXPECT_EQ(corpo->height(), texto->height());
    janela.resize(260, 400);
    QApplication::processEvents();
    EXPECT_TRUE(barra->isVisible());
    EXPECT_EQ(disposto.count(), 0);
}

// The copy button of a block in an answer copies the code exactly as the fence holds it.
TEST_F(BlocoDeCodigoTeste, TheCopyButtonCopiesTheFencesCodeExactly) {
    const QStringList codigos = {
        u"  recuado\n\tcom tabulação\n\nlinha depois de uma vazia"_s,
        u"<b>&amp;</b> custa $5 e $x$ fica, como $$y$$ e \\(z\\)"_s,
        u"espaços no fim   \n  "_s,
    };
    for (const QString& codigo : codigos) {
        QWidget janela;
        auto* coluna = new QVBoxLayout(&janela);
        EntradasDoTrecho e;
        e.idDoBloco = u"m1:resposta"_s;
        auto* v = new VistaDoPedaco(u"Antes.\n\n```bash\n"_s + codigo + u"\n```\n\nDepois."_s, u"p0"_s, {}, e, &janela);
        coluna->addWidget(v);
        janela.resize(480, 320);
        janela.show();
        auto* b = v->findChild<BlocoDeCodigo*>();
        ASSERT_TRUE(b) << codigo.toStdString();
        QApplication::clipboard()->clear();
        QTest::mouseClick(b->botaoDeCopia(), Qt::LeftButton);
        EXPECT_EQ(QApplication::clipboard()->text(), codigo) << codigo.toStdString();
        EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Código copiado"_s});
        apoio::refazerFaixasDoTopo();
    }
}

// A suite of its own, so its process has drawn no block before: what the first block of a
// brightness would make as it is first painted is made ahead, without starting the
// highlighter's engine.
struct PrimeiroBlocoDeCodigo : BlocoDeCodigoTeste {};

TEST_F(PrimeiroBlocoDeCodigo, PreparedAheadTheFirstBlockPaintsWithoutFirstUseWork) {
    for (const bool escuro : {false, true}) {
        bloco_de_codigo::prepararPrimeiroBloco(escuro);
        EXPECT_FALSE(bloco_de_codigo::primeiroBlocoPreparado(escuro)) << "done later, in steps";
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return bloco_de_codigo::primeiroBlocoPreparado(false) && bloco_de_codigo::primeiroBlocoPreparado(true); },
        10'000));
    // The engine starts with the first block that asks for colours, not before.
    EXPECT_FALSE(modulo_opcional::carregado(u"Js"_s));
    EXPECT_EQ(servicos::motorJs().chamadas(), 0);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget janela;
        auto* coluna = new QVBoxLayout(&janela);
        const int antes = bloco_de_codigo::caixasDesenhadasInteiras();
        auto* b = new BlocoDeCodigo(u"html"_s, u"<p>oi</p>"_s, escuro, &janela);
        coluna->addWidget(b);
        janela.resize(480, 160);
        janela.show();
        QApplication::processEvents();
        b->repaint();
        // Its box is put together from pieces already checked: never drawn whole.
        EXPECT_EQ(bloco_de_codigo::caixasDesenhadasInteiras() - antes, 0) << (escuro ? "escuro" : "claro");
        ASSERT_TRUE(b->botaoDePrevia());
        const QImage imagem = b->grab().toImage();
        EXPECT_EQ(imagem.pixelColor(imagem.width() / 2, 3).rgb(),
                  QColor::fromRgba(escuro ? bloco_de_codigo::fundoEscuro : bloco_de_codigo::fundoClaro).rgb());
    }
}

} // namespace
