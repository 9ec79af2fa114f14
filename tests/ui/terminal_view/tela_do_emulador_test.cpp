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

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QScrollBar>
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
    EmuladorDeTerminal e(60, 6, 25);
    TelaDoEmulador tela(e, nullptr);
    tela.resize(600, kSeisLinhas);
    tela.show();
    ASSERT_EQ(e.linhas(), 6);
    e.escrever(linhas(0, 30));
    tela.relerTela();
    // The person scrolled up to line 15 and selected part of it.
    selecionar(tela, u"linha 15"_s, 0, u"linha 15"_s, 5);
    QTextBlock quinze = tela.document()->findBlockByNumber(15);
    tela.verticalScrollBar()->setValue(int(tela.document()->documentLayout()->blockBoundingRect(quinze).top()));
    auto linhaNoTopo = [&] { return tela.cursorForPosition(QPoint(4, 4)).block().text(); };
    ASSERT_EQ(linhaNoTopo(), u"linha 15"_s);
    // Ten more lines push lines 0 to 9 out of the scroll-back.
    e.escrever(linhas(30, 40));
    tela.relerTela();
    EXPECT_EQ(tela.document()->firstBlock().text(), u"linha 10"_s);
    EXPECT_EQ(linhaNoTopo(), u"linha 15"_s) << "the view stays on the lines it showed";
    EXPECT_EQ(tela.textoSelecionado(), u"linha"_s);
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
        {"local", [] { return std::make_unique<terminal_view::TelaDoTerminal>(Terminais::instance().de(u"altura"_s)); }},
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
