// The problems read from terminal output: compilers' and analysers' lines, severities, rule
// codes, paths with a drive letter, colours around the text, and the lines that give nothing.

#include "core/terminal/problemas_na_saida.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Sev = ProblemaCodigo::Severidade;

// Rows differ in what follows the position. The severity word is matched in either case and also
// in Portuguese ("aviso", "ERRO"), then removed from the message. With no such word, as in
// "app.py:3:9: something odd", the problem counts as erro. A trailing "[semi]" or a last part
// after a bullet moves out of the message into the rule code.
TEST(ProblemasNaSaida, EachReportingLineGivesItsProblem) {
    const struct {
        QString linha;
        // Filled by position: path, line, column, message, severity, rule code. A new member
        // placed among these would shift the values in every row.
        ProblemaCodigo esperado;
    } casos[] = {
        {u"src/a.c:10:5: error: boom"_s, {u"src/a.c"_s, 10, 5, u"boom"_s, Sev::erro, {}}},
        {u"src/a.c:10:5: warning: unused variable 'x'"_s,
         {u"src/a.c"_s, 10, 5, u"unused variable 'x'"_s, Sev::aviso, {}}},
        {u"src/a.c:1:1: info: note here"_s, {u"src/a.c"_s, 1, 1, u"note here"_s, Sev::informacao, {}}},
        {u"app.py:3:9: something odd"_s, {u"app.py"_s, 3, 9, u"something odd"_s, Sev::erro, {}}},
        {u"x.ts:2:4 - Error: TS2304"_s, {u"x.ts"_s, 2, 4, u"TS2304"_s, Sev::erro, {}}},
        {u"main.go:7:2: aviso: variável não usada"_s,
         {u"main.go"_s, 7, 2, u"variável não usada"_s, Sev::aviso, {}}},
        {u"main.go:7:2: ERRO: quebrou"_s, {u"main.go"_s, 7, 2, u"quebrou"_s, Sev::erro, {}}},
        {u"lib/main.dart:3:7 \u2022 Unused import \u2022 unused_import"_s,
         {u"lib/main.dart"_s, 3, 7, u"Unused import"_s, Sev::erro, u"unused_import"_s}},
        {u"src/b.js:4:11: warning: Missing semicolon [semi]"_s,
         {u"src/b.js"_s, 4, 11, u"Missing semicolon"_s, Sev::aviso, u"semi"_s}},
        {u"src/c.rs:8:1: WARNING: dead code [dead.code-1]"_s,
         {u"src/c.rs"_s, 8, 1, u"dead code"_s, Sev::aviso, u"dead.code-1"_s}},
        {u"C:\\x\\a.c:1:2: error: y"_s, {u"C:\\x\\a.c"_s, 1, 2, u"y"_s, Sev::erro, {}}},
        {u"   src/a.c:10:5: error: with blanks around   "_s,
         {u"src/a.c"_s, 10, 5, u"with blanks around"_s, Sev::erro, {}}},
        {u"\x1b[1msrc/a.c:10:5:\x1b[0m \x1b[31merror:\x1b[0m boom\x1b[0m"_s,
         {u"src/a.c"_s, 10, 5, u"boom"_s, Sev::erro, {}}},
        // A line number too long to read counts as 1.
        {u"a.c:99999999999:2: error: far"_s, {u"a.c"_s, 1, 2, u"far"_s, Sev::erro, {}}},
    };
    for (const auto& c : casos) {
        const QList<ProblemaCodigo> achados = ProblemMatcherLumora::analisar(c.linha);
        // Must stop here on a wrong count, since first() needs a non-empty list. It ends the whole
        // test, so rows after the failing one are not tried.
        ASSERT_EQ(achados.size(), 1) << c.linha.toStdString();
        const ProblemaCodigo& p = achados.first();
        EXPECT_EQ(p.caminho, c.esperado.caminho) << c.linha.toStdString();
        EXPECT_EQ(p.linha, c.esperado.linha) << c.linha.toStdString();
        EXPECT_EQ(p.coluna, c.esperado.coluna) << c.linha.toStdString();
        EXPECT_EQ(p.mensagem, c.esperado.mensagem) << c.linha.toStdString();
        EXPECT_EQ(p.severidade, c.esperado.severidade) << c.linha.toStdString();
        // QString compares null and empty as equal, so the {} in a row accepts either for a line
        // without a rule code.
        EXPECT_EQ(p.codigo, c.esperado.codigo) << c.linha.toStdString();
    }
}

// The first line has one number where two are needed. The next three have a full position but an
// empty or blank message. "12:30:45 started" resembles path, line and column, but no separator
// follows the 45.
TEST(ProblemasNaSaida, LinesWithoutAPositionOrAMessageGiveNothing) {
    for (const QString& linha : {
             u"src/a.c:10: error: no column"_s,
             u"src/a.c:10:5:"_s,
             u"src/a.c:10:5:    "_s,
             u"src/a.c:10:5: \t "_s,
             u"just some output"_s,
             u"12:30:45 started"_s,
             QString(),
         })
        EXPECT_TRUE(ProblemMatcherLumora::analisar(linha).isEmpty()) << linha.toStdString();
}

TEST(ProblemasNaSaida, ProblemsComeInTheOrderOfTheLines) {
    // Mixes "\r\n", "\n" and a lone "\r" as line ends. If the lone "\r" did not end a line, the
    // third problem would be swallowed by the message of the second, which must be exactly
    // "second".
    const QString saida = u"$ make\r\n\r\ngcc -c a.c\r\na.c:1:2: warning: first\r\n\r\n\r\n"
                          u"make: *** [all] Error 1\nb.c:3:4: error: second\rc.c:5:6: info: third\n"_s;
    const QList<ProblemaCodigo> achados = ProblemMatcherLumora::analisar(saida);
    // Guards the indexing below, and shows that the command echo, the blank lines and make's own
    // "Error 1" add nothing.
    ASSERT_EQ(achados.size(), 3);
    EXPECT_EQ(achados[0].caminho, u"a.c"_s);
    EXPECT_EQ(achados[0].severidade, Sev::aviso);
    EXPECT_EQ(achados[1].caminho, u"b.c"_s);
    EXPECT_EQ(achados[1].mensagem, u"second"_s);
    EXPECT_EQ(achados[2].caminho, u"c.c"_s);
    EXPECT_EQ(achados[2].severidade, Sev::informacao);
}

} // namespace
