// The screen model as the terminal view reads it: lines as runs of one look (colours as the
// program asked for them, bold, underline, inverse), the cursor where the program put it and
// whether it shows, and the listeners told of every change.

#include "core/terminal/emulador.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Tipo = CorDoTerminal::Tipo;

TEST(EmuladorComCores, LinesComeAsRunsOfOneLook) {
    EmuladorDeTerminal e(40, 6);
    e.escrever(u"\x1b[31mred\x1b[0m plain \x1b[1;42mbold\x1b[0m\r\n"
               u"\x1b[38;5;208mo\x1b[38;2;1;2;3mrgb\x1b[0m \x1b[4;7mu\x1b[0m   \r\n"_s);
    const QList<LinhaComCores> linhas = e.linhasComCores(100);
    ASSERT_EQ(linhas.size(), 2);
    const LinhaComCores& a = linhas[0];
    ASSERT_EQ(a.size(), 3);
    EXPECT_EQ(a[0].texto, u"red"_s);
    EXPECT_EQ(a[0].frente, (CorDoTerminal{Tipo::indice, 1, 0}));
    EXPECT_EQ(a[0].fundo.tipo, Tipo::padrao);
    EXPECT_EQ(a[1].texto, u" plain "_s);
    EXPECT_EQ(a[1].frente.tipo, Tipo::padrao);
    EXPECT_EQ(a[2].texto, u"bold"_s);
    EXPECT_TRUE(a[2].negrito);
    EXPECT_EQ(a[2].fundo, (CorDoTerminal{Tipo::indice, 2, 0}));
    const LinhaComCores& b = linhas[1];
    ASSERT_EQ(b.size(), 4);
    EXPECT_EQ(b[0].frente, (CorDoTerminal{Tipo::indice, 208, 0}));
    EXPECT_EQ(b[1].texto, u"rgb"_s);
    EXPECT_EQ(b[1].frente, (CorDoTerminal{Tipo::rgb, 0, 0x010203}));
    EXPECT_EQ(b[3].texto, u"u"_s) << "trailing blanks go, as the line's text drops them";
    EXPECT_TRUE(b[3].sublinhado);
    EXPECT_TRUE(b[3].inverso);
    // The runs spell the lines' text.
    const QStringList textos = e.linhasDeTexto();
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        QString junto;
        for (const TrechoDaLinha& t : linhas[i])
            junto += t.texto;
        EXPECT_EQ(junto, textos[i]);
    }
}

TEST(EmuladorComCores, TheLastLinesAndWhereTheyStart) {
    EmuladorDeTerminal e(20, 5);
    for (int i = 0; i < 30; ++i)
        e.escrever(u"linha "_s + QString::number(i) + u"\r\n"_s);
    qsizetype inicio = -1;
    const QList<LinhaComCores> ultimas = e.linhasComCores(10, &inicio);
    ASSERT_EQ(ultimas.size(), 10);
    EXPECT_EQ(inicio, e.linhasDeTexto().size() - 10);
    EXPECT_EQ(ultimas.last().first().texto, u"linha 29"_s);
    EXPECT_EQ(e.linhasComCores(1'000, &inicio).size(), 30);
    EXPECT_EQ(inicio, 0);
    // The same last lines as text: the whole list's tail, read alone.
    const QStringList todas = e.linhasDeTexto();
    for (const qsizetype n : {0, 1, 10, 30, 400}) {
        const QStringList fim = e.ultimasLinhasDeTexto(n, &inicio);
        EXPECT_EQ(fim, todas.mid(std::max<qsizetype>(0, todas.size() - n))) << n;
        EXPECT_EQ(inicio, std::max<qsizetype>(0, todas.size() - n)) << n;
    }
}

TEST(EmuladorComCores, TheCursorIsWhereTheProgramPutIt) {
    EmuladorDeTerminal e(20, 5);
    e.escrever(u"$ ls"_s);
    EmuladorDeTerminal::Cursor c = e.cursor();
    EXPECT_EQ(c.linha, 0);
    EXPECT_EQ(c.coluna, 4);
    EXPECT_TRUE(c.visivel);
    // Below the screen's first rows, after the scroll-back.
    for (int i = 0; i < 8; ++i)
        e.escrever(u"\r\nx"_s);
    c = e.cursor();
    EXPECT_EQ(c.linha, 8);
    EXPECT_EQ(c.coluna, 1);
    e.escrever(u"\x1b[?25l"_s);
    EXPECT_FALSE(e.cursor().visivel);
    e.escrever(u"\x1b[?25h\x1b[2;3H"_s);
    c = e.cursor();
    EXPECT_TRUE(c.visivel);
    EXPECT_EQ(c.coluna, 2);
    // Row 2 of the screen, counted after the four lines that scrolled off.
    EXPECT_EQ(c.linha, 4 + 1);
}

TEST(EmuladorComCores, ListenersHearEveryChangeUntilTheyStop) {
    EmuladorDeTerminal e(20, 5);
    int ouvidos = 0;
    int outro = 0;
    const int id = e.ouvir([&] { ++ouvidos; });
    // A listener that stops listening while being told does not break the telling.
    int proprio = -1;
    proprio = e.ouvir([&] {
        ++outro;
        e.deixarDeOuvir(proprio);
    });
    e.escrever(u"a"_s);
    e.limpar();
    e.redimensionar(30, 6);
    EXPECT_EQ(ouvidos, 3);
    EXPECT_EQ(outro, 1);
    e.deixarDeOuvir(id);
    e.escrever(u"b"_s);
    EXPECT_EQ(ouvidos, 3);
}

} // namespace

// A line's number names the same line while it exists: lines leaving a full scroll-back, or
// cleared, take their numbers with them, and new lines never reuse them.
TEST(EmuladorComCores, ALinesNumberStaysWithItsLine) {
    EmuladorDeTerminal e(20, 5, 10);
    auto numeroDe = [&](const QString& texto) -> std::optional<qint64> {
        const QStringList todas = e.linhasDeTexto();
        const qsizetype i = todas.indexOf(texto);
        if (i < 0) return std::nullopt;
        return e.numeroDaPrimeiraLinha() + i;
    };
    for (int i = 0; i < 8; ++i)
        e.escrever(u"linha "_s + QString::number(i) + u"\r\n"_s);
    EXPECT_EQ(e.numeroDaPrimeiraLinha(), 0) << "nothing has left yet";
    EXPECT_EQ(numeroDe(u"linha 7"_s), 7);
    // 15 lines and the cursor's hold 5 rows and 10 of scroll-back: lines 0 to 5 leave.
    for (int i = 8; i < 20; ++i)
        e.escrever(u"linha "_s + QString::number(i) + u"\r\n"_s);
    EXPECT_EQ(e.linhasDeTexto().first(), u"linha 6"_s);
    EXPECT_EQ(numeroDe(u"linha 6"_s), 6);
    EXPECT_EQ(numeroDe(u"linha 7"_s), 7);
    EXPECT_EQ(numeroDe(u"linha 19"_s), 19);
    // After clearing, the first new line is numbered past every line there was.
    const qint64 antes = *numeroDe(u"linha 19"_s);
    e.limpar();
    e.escrever(u"depois\r\n"_s);
    ASSERT_TRUE(numeroDe(u"depois"_s));
    EXPECT_GT(*numeroDe(u"depois"_s), antes);
}

// What a shell writes never hangs the screen nor writes past its memory, and the sequences
// around the guards still draw as before. Each case is written in the pieces given (a
// sequence may be cut anywhere between two writes).
// Output that asks the terminal something (its attributes, the cursor's place, its status, a
// setting) or sets the clipboard or the title gets no answer: nothing is typed into the shell
// on its behalf, and nothing of it shows.
TEST(EmuladorComCores, QueriesAndClipboardOrTitleRequestsTypeNothingBack) {
    const std::pair<const char*, QString> pedidos[] = {
        {"OSC 52 setting the clipboard", u"\x1b]52;c;cm0gLXJmIH4K\x07"_s},
        {"OSC 52 asking for the clipboard", u"\x1b]52;c;?\x1b\\"_s},
        {"primary attributes", u"\x1b[c"_s},
        {"secondary attributes", u"\x1b[>c"_s},
        {"the cursor's place", u"\x1b[6n"_s},
        {"the status", u"\x1b[5n"_s},
        {"a setting (DECRQSS)", u"\x1bP$qm\x1b\\"_s},
        {"a mode (DECRQM)", u"\x1b[?2004$p"_s},
        {"the window title set", u"\x1b]0;rm -rf ~\x07\x1b]2;titulo\x1b\\"_s},
        {"the title asked back", u"\x1b[21t"_s},
    };
    for (const auto& [nome, pedido] : pedidos) {
        SCOPED_TRACE(nome);
        EmuladorDeTerminal e(40, 4);
        QString digitado;
        e.aoDigitar = [&](const QString& t) { digitado += t; };
        e.escrever(u"antes"_s + pedido + u"depois"_s);
        EXPECT_EQ(digitado, QString());
        EXPECT_EQ(e.texto(), u"antesdepois"_s);
    }
}

TEST(EmuladorComCores, HostileOutputEndsAndTheScreenStaysWhole) {
    struct Caso {
        const char* nome;
        QStringList partes;
        QString texto;
    };
    const Caso casos[] = {
        {"a repeat of a drawn character", {u"─\x1b[4bx"_s}, u"─────x"_s},
        {"a repeat before any character", {u"\x1b[3bok"_s}, u"ok"_s},
        {"a repeat cut between writes", {u"\x1b["_s, u"3"_s, u"b"_s, u"ok"_s}, u"ok"_s},
        {"a repeat of a mark drawn alone", {u"a\x1b[5G\u0301\x1b[3bz"_s}, u"a   z"_s},
        {"a repeat with a leader", {u"\x1b[?5bok"_s}, u"ok"_s},
        {"a repeat after a title ended by an escape", {u"x\x1b]0;t\x1b[2b"_s}, u"xxx"_s},
        {"a repeat after a title ended by a bell", {u"x\x1b]0;t\x07\x1b[2b"_s}, u"xxx"_s},
        {"more parameters than the screen keeps",
         {u"\x1b["_s + QString(40, u';') + u"Hok"_s, u"\x1b["_s + QString(20, u':'),
          QString(20, u':') + u"m!"_s},
         u"ok!"_s},
        {"a C1 control", {u"a\u009bb"_s}, u"a\uFFFDb"_s},
        {"a repeat after an escape left open past a character beyond ASCII", {u"\x1b\u00e9[3bok"_s}, u"ok"_s},
        {"a repeat after an escape with an intermediate", {u"\x1b([3bok"_s}, u"ok"_s},
        {"a drawn character repeated after an escape with an intermediate", {u"x\x1b([2by"_s}, u"xxxy"_s},
        {"too many parameters after an escape with an intermediate",
         {u"\x1b'["_s + QString(24, u';') + u"Hok"_s},
         u"ok"_s},
    };
    for (const Caso& c : casos) {
        EmuladorDeTerminal e(20, 4);
        for (const QString& parte : c.partes)
            e.escrever(parte);
        EXPECT_EQ(e.texto(), c.texto) << c.nome;
    }

    // A wide character needs two cells: the screen never has fewer columns, and the shell is
    // told the size it really has.
    EmuladorDeTerminal e(10, 3);
    int colunasDitas = 0;
    e.aoRedimensionar = [&](int colunas, int) { colunasDitas = colunas; };
    e.redimensionar(1, 0);
    EXPECT_EQ(e.colunas(), 2);
    // Nor fewer than two lines: libvterm erases past a one-line screen once it scrolls.
    EXPECT_EQ(e.linhas(), 2);
    EXPECT_EQ(colunasDitas, 2);
    e.escrever(u"👩"_s);
    EXPECT_EQ(e.texto(), u"👩"_s);
}
