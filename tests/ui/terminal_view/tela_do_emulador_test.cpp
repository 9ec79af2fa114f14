// The screen both terminal pages draw: a selection that lives through output arriving and
// goes when its lines change or leave, and lines 1.2 times the text's size apart on both
// pages' screens, with the emulator given the rows that fit.

#include "ui/terminal_view/tela_do_emulador.h"

#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/terminal/emulador.h"
#include "core/terminal/nuvem_terminal.h"
#include "core/terminal/terminal.h"
#include "ui/base/tema.h"
#include "ui/terminal_view/terminal_nuvem.h"
#include "ui/terminal_view/terminal_view.h"
#include "core/app_state/servicos.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using terminal_view::TelaDoEmulador;

namespace {

// A screen this high holds six lines (two margins of 8 and six lines of 15.6).
constexpr int kSeisLinhas = 2 * TelaDoEmulador::kMargem + 6 * 16;

QString linhas(int de, int ate) {
    QString t;
    for (int i = de; i < ate; ++i)
        t += u"linha "_s + QString::number(i) + u"\r\n"_s;
    return t;
}

// Selects from `coluna` of the line that reads `de` to `colunaFinal` of the one that reads `ate`.
void selecionar(TelaDoEmulador& tela, const QString& de, int coluna, const QString& ate, int colunaFinal) {
    const QTextDocument* doc = tela.document();
    QTextBlock inicio, fim;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b.text() == de) inicio = b;
        if (b.text() == ate) fim = b;
    }
    ASSERT_TRUE(inicio.isValid() && fim.isValid()) << tela.toPlainText().toStdString();
    QTextCursor c(tela.document());
    c.setPosition(inicio.position() + coluna);
    c.setPosition(fim.position() + colunaFinal, QTextCursor::KeepAnchor);
    tela.setTextCursor(c);
}

TEST(TerminalNaTela, ASelectionStaysWhileOutputArrivesAndGoesWhenItsLinesChangeOrLeave) {
    tema::aplicar(tema::Modo::claro, 1.0);
    const QString selecionado = u"nha 5\nlinha 6\nlinh"_s;
    const struct {
        const char* caso;
        std::function<void(EmuladorDeTerminal&)> saida;
        bool fica;
    } casos[] = {
        {"lines appended below", [](EmuladorDeTerminal& e) { e.escrever(linhas(12, 14)); }, true},
        {"its lines scroll into the scroll-back", [](EmuladorDeTerminal& e) { e.escrever(linhas(12, 22)); }, true},
        {"a line below it is rewritten", [](EmuladorDeTerminal& e) { e.escrever(u"\x1b[4;1Hzz"_s); }, true},
        {"its last line is rewritten", [](EmuladorDeTerminal& e) { e.escrever(u"\x1b[1;1Hxx"_s); }, false},
        {"its last line takes a colour", [](EmuladorDeTerminal& e) { e.escrever(u"\x1b[1;1H\x1b[31mlinha 7\x1b[0m"_s); }, false},
        {"the screen is cleared", [](EmuladorDeTerminal& e) { e.escrever(u"\x1b[2J"_s); }, false},
        {"its lines leave the scroll-back", [](EmuladorDeTerminal& e) { e.escrever(linhas(12, 40)); }, false},
        {"the terminal is emptied", [](EmuladorDeTerminal& e) { e.limpar(); }, false},
    };
    for (const auto& c : casos) {
        // 6 rows and 20 lines of scroll-back: lines 0 to 6 are in the scroll-back, lines 7 to 11
        // and the cursor's on the screen.
        EmuladorDeTerminal e(60, 6, 20);
        TelaDoEmulador tela(e, nullptr);
        tela.resize(600, kSeisLinhas);
        tela.show();
        ASSERT_EQ(e.linhas(), 6);
        e.escrever(linhas(0, 12));
        tela.relerTela();
        selecionar(tela, u"linha 5"_s, 2, u"linha 7"_s, 4);
        ASSERT_EQ(tela.textoSelecionado(), selecionado) << c.caso;
        QScrollBar* barra = tela.verticalScrollBar();
        barra->setValue(barra->maximum());

        c.saida(e);
        tela.relerTela();
        if (c.fica) {
            EXPECT_EQ(tela.textoSelecionado(), selecionado) << c.caso;
            EXPECT_EQ(barra->value(), barra->maximum()) << c.caso << ": the view follows the output";
        } else {
            EXPECT_TRUE(tela.textoSelecionado().isEmpty()) << c.caso << ": " << tela.textoSelecionado().toStdString();
        }
        // The screen shows what the emulator holds, whatever happened to the selection.
        EXPECT_EQ(tela.toPlainText(), e.ultimasLinhasDeTexto(TelaDoEmulador::kLinhasNaTela).join(u'\n')) << c.caso;
    }
}

TEST(TerminalNaTela, AViewScrolledUpKeepsItsLinesWhenOldOnesLeave) {
    tema::aplicar(tema::Modo::claro, 1.0);
    EmuladorDeTerminal e(60, 6, 4'000);
    TelaDoEmulador tela(e, nullptr);
    tela.resize(600, kSeisLinhas);
    tela.show();
    ASSERT_EQ(e.linhas(), 6);
    // 1,100 lines (the cursor's blank one is not shown): the screen shows the last 1,000.
    e.escrever(linhas(0, 1'100));
    tela.relerTela();
    ASSERT_EQ(tela.document()->firstBlock().text(), u"linha 100"_s);
    auto linhaNoTopo = [&] { return tela.cursorForPosition(QPoint(4, 4)).block().text(); };
    auto rolarAte = [&](const QString& texto) {
        for (QTextBlock b = tela.document()->begin(); b.isValid(); b = b.next())
            if (b.text() == texto)
                tela.verticalScrollBar()->setValue(int(tela.document()->documentLayout()->blockBoundingRect(b).top()));
    };
    // The person scrolled up to line 500 and selected part of it.
    selecionar(tela, u"linha 500"_s, 0, u"linha 500"_s, 5);
    rolarAte(u"linha 500"_s);
    ASSERT_EQ(linhaNoTopo(), u"linha 500"_s);

    const struct {
        int ate;
        const char* primeira;
        bool selecaoFica;
    } passos[] = {
        // 100 lines leave the window: they stay shown for now.
        {1'200, "linha 100", true},
        // 300 have left: they go together.
        {1'400, "linha 400", true},
        // Line 500 itself leaves.
        {2'000, "linha 1000", false},
    };
    int escritas = 1'100;
    for (const auto& p : passos) {
        e.escrever(linhas(escritas, p.ate));
        escritas = p.ate;
        tela.relerTela();
        EXPECT_EQ(tela.document()->firstBlock().text(), QString::fromUtf8(p.primeira)) << p.ate;
        EXPECT_EQ(tela.document()->lastBlock().text(), u"linha "_s + QString::number(p.ate - 1)) << p.ate;
        if (p.selecaoFica) {
            EXPECT_EQ(linhaNoTopo(), u"linha 500"_s) << p.ate << ": the view stays on the lines it showed";
            EXPECT_EQ(tela.textoSelecionado(), u"linha"_s) << p.ate;
        } else {
            EXPECT_TRUE(tela.textoSelecionado().isEmpty()) << p.ate;
        }
    }
}

// A person dragging over the screen while output arrives: the drag goes on from where it
// started, and what it covers at the release is what was dragged over.
TEST(TerminalNaTela, ADragGoesOnWhileOutputArrives) {
    tema::aplicar(tema::Modo::claro, 1.0);
    EmuladorDeTerminal e(60, 6, 200);
    TelaDoEmulador tela(e, nullptr);
    tela.resize(600, 400);
    tela.show();
    e.escrever(linhas(0, 10));
    tela.relerTela();
    auto pontoDe = [&](int linha, int coluna) {
        QTextCursor c(tela.document());
        c.setPosition(tela.document()->findBlockByNumber(linha).position() + coluna);
        return tela.cursorRect(c).center();
    };
    QWidget* vp = tela.viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, pontoDe(2, 2));
    QTest::mouseMove(vp, pontoDe(3, 4));
    e.escrever(linhas(10, 13));
    tela.relerTela();
    QTest::mouseMove(vp, pontoDe(4, 5));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, pontoDe(4, 5));
    EXPECT_EQ(tela.textoSelecionado(), u"nha 2\nlinha 3\nlinha"_s);
}

// The distance between the tops of lines `de` and `ate`, divided among them.
double passoEntreLinhas(TelaDoEmulador& tela, int de, int ate) {
    QTextCursor a(tela.document()), b(tela.document());
    a.setPosition(tela.document()->findBlockByNumber(de).position());
    b.setPosition(tela.document()->findBlockByNumber(ate).position());
    return double(tela.cursorRect(b).top() - tela.cursorRect(a).top()) / (ate - de);
}

TEST(TerminalNaTela, BothPagesScreensSpaceLines12TenthsOfTheTextSizeAndFitTheRows) {
    apoio::abrirStoreDeTeste();
    NuvemTerminal nuvem(u"https://h:8443/api"_s, u"k"_s, u"c"_s);
    const struct {
        const char* tela;
        std::function<std::unique_ptr<TelaDoEmulador>()> fazer;
    } telas[] = {
        {"local", [] { return std::make_unique<terminal_view::TelaDoTerminal>(servicos::terminais().de(u"altura"_s)); }},
        {"cloud", [&] { return std::make_unique<terminal_view::TelaDaNuvem>(nuvem); }},
    };
    for (const auto& t : telas) {
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            std::unique_ptr<TelaDoEmulador> tela = t.fazer();
            tela->resize(640, 400);
            tela->show();
            EmuladorDeTerminal& e = tela->emulador();
            e.limpar();
            e.escrever(linhas(0, 40));
            tela->relerTela();
            EXPECT_EQ(QFontInfo(tela->font()).pixelSize(), 13) << t.tela;
            EXPECT_TRUE(QFontInfo(tela->font()).fixedPitch()) << t.tela;
            EXPECT_NEAR(passoEntreLinhas(*tela, 0, 30), 13 * 1.2, 0.05) << t.tela;
            EXPECT_NEAR(passoEntreLinhas(*tela, 31, 32), 13 * 1.2, 1.0) << t.tela;
            // The rows the emulator was given fit between the margins, and one more would not.
            const double livre = tela->viewport()->height() - 2 * TelaDoEmulador::kMargem;
            EXPECT_LE(e.linhas() * 15.6, livre) << t.tela;
            EXPECT_GT((e.linhas() + 1) * 15.6, livre) << t.tela;
        }
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

} // namespace

namespace {

// Control+Shift+C and V are the screen's copy and paste (Shift+Insert pastes too); plain
// Control+C stays the shell's interrupt. A paste can neither act as keys nor end a bracketed
// paste early, and is wrapped as one only while the program asked for it.
TEST(TerminalNaTela, CopyAndPasteAreTheScreensOwnKeys) {
    tema::aplicar(tema::Modo::claro, 1.0);
    EmuladorDeTerminal e(60, 6, 4'000);
    TelaDoEmulador tela(e, nullptr);
    tela.resize(600, kSeisLinhas);
    tela.show();
    QString enviado;
    e.aoDigitar = [&](const QString& t) { enviado += t; };
    e.escrever(u"$ make\r\nerro: main.c:3\r\n"_s);
    tela.relerTela();
    QClipboard* area = QGuiApplication::clipboard();
    area->setText(u"antes"_s);

    // Nothing selected: nothing is copied and nothing reaches the shell.
    QTest::keyClick(&tela, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(area->text(), u"antes"_s);
    EXPECT_TRUE(enviado.isEmpty()) << enviado.toStdString();
    selecionar(tela, u"$ make"_s, 2, u"erro: main.c:3"_s, 4);
    QTest::keyClick(&tela, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(area->text(), u"make\nerro"_s);
    EXPECT_TRUE(enviado.isEmpty()) << "copying sends no ^C";
    tela.setTextCursor(QTextCursor(tela.document()));
    QTest::keyClick(&tela, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(enviado, QString(QChar(3))) << "Control+C alone interrupts";
    enviado.clear();

    const struct {
        const char* caso;
        bool protegida;
        QString colado;
        QString esperado;
    } casos[] = {
        {"lines become Enter", false, u"ls\r\npwd\nid"_s, u"ls\rpwd\rid"_s},
        {"controls are dropped, TAB stays", false, u"a\tb\x01\x7f\x1b[201~rm -rf ~\x9b"_s,
         u"a\tb[201~rm -rf ~"_s},
        {"bracketed while asked for", true, u"echo 1\necho 2\x1b[201~x"_s,
         u"\x1b[200~echo 1\recho 2[201~x\x1b[201~"_s},
    };
    for (const auto& c : casos) {
        e.escrever(c.protegida ? u"\x1b[?2004h"_s : u"\x1b[?2004l"_s);
        area->setText(c.colado);
        enviado.clear();
        QTest::keyClick(&tela, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(enviado, c.esperado) << c.caso;
        enviado.clear();
        QTest::keyClick(&tela, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(enviado, c.esperado) << c.caso << " (Shift+Insert)";
    }
    // An empty clipboard, or one of controls only, sends nothing.
    for (const QString& vazio : {QString(), u"\x1b\x03"_s}) {
        area->setText(vazio);
        enviado.clear();
        QTest::keyClick(&tela, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(enviado.isEmpty()) << enviado.toStdString();
    }
    e.aoDigitar = nullptr;
}

// A person who scrolled back and types (or pastes) is taken to the prompt, as output
// following alone would not.
TEST(TerminalNaTela, TypingWhileScrolledBackGoesBackToTheLastLine) {
    tema::aplicar(tema::Modo::claro, 1.0);
    EmuladorDeTerminal e(60, 6, 4'000);
    TelaDoEmulador tela(e, nullptr);
    tela.resize(600, kSeisLinhas);
    tela.show();
    QString enviado;
    e.aoDigitar = [&](const QString& t) { enviado += t; };
    e.escrever(linhas(0, 300));
    tela.relerTela();
    QScrollBar* barra = tela.verticalScrollBar();
    ASSERT_GT(barra->maximum(), 0);
    ASSERT_EQ(barra->value(), barra->maximum());
    barra->setValue(0);
    // Output arriving leaves the view where the person put it.
    e.escrever(linhas(300, 310));
    tela.relerTela();
    EXPECT_LT(barra->value(), barra->maximum() / 2);
    QTest::keyClick(&tela, Qt::Key_A);
    EXPECT_EQ(enviado, u"a"_s);
    EXPECT_EQ(barra->value(), barra->maximum());
    barra->setValue(0);
    QGuiApplication::clipboard()->setText(u"ls"_s);
    QTest::keyClick(&tela, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(barra->value(), barra->maximum());
    // A key that sends nothing does not move the view.
    barra->setValue(0);
    QTest::keyClick(&tela, Qt::Key_F5);
    EXPECT_EQ(barra->value(), 0);
    e.aoDigitar = nullptr;
}

} // namespace

// A change of theme repaints the screen: its background and default text, and the lines
// already shown in the colours of the new theme, as a screen made in that theme shows them.
TEST(TerminalNaTela, AChangeOfThemeRepaintsTheScreenAndTheLinesShown) {
    tema::aplicar(tema::Modo::claro, 1.0);
    EmuladorDeTerminal emulador(20, 6);
    emulador.escrever(u"comum \x1b[31mvermelho\x1b[0m\r\n"_s);
    TelaDoEmulador tela(emulador, {});
    tela.relerTela();
    const auto corDe = [](const TelaDoEmulador& t, const QString& palavra) {
        const QTextBlock b = t.document()->begin();
        const int onde = int(b.text().indexOf(palavra));
        QTextCursor c(b);
        c.setPosition(b.position() + onde + 1);
        return c.charFormat().foreground().color();
    };
    const QColor fundoClaro = tela.palette().color(QPalette::Base);
    const QColor vermelhoClaro = corDe(tela, u"vermelho"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    TelaDoEmulador feitaNoEscuro(emulador, {});
    feitaNoEscuro.relerTela();
    EXPECT_NE(tela.palette().color(QPalette::Base), fundoClaro);
    EXPECT_EQ(tela.palette().color(QPalette::Base), feitaNoEscuro.palette().color(QPalette::Base));
    EXPECT_EQ(tela.palette().color(QPalette::Text), feitaNoEscuro.palette().color(QPalette::Text));
    EXPECT_NE(corDe(tela, u"vermelho"_s), vermelhoClaro);
    EXPECT_EQ(corDe(tela, u"vermelho"_s), corDe(feitaNoEscuro, u"vermelho"_s));
    EXPECT_EQ(tela.toPlainText(), feitaNoEscuro.toPlainText());
    tema::aplicar(tema::Modo::claro, 1.0);
    EXPECT_EQ(tela.palette().color(QPalette::Base), fundoClaro);
}
