// The line diff: hunks, context, moves and the text form the answer shows.

#include "core/texto/diff_profissional.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Gives the lines de to ate, both included, and ends the last one with a break too, so that a
// search for "linha 3\n" hits one whole line.
QString linhas(int de, int ate, const QString& prefixo = u"linha "_s) {
    QStringList l;
    for (int i = de; i <= ate; ++i)
        l << prefixo + QString::number(i);
    return l.join(u'\n') + u'\n';
}

} // namespace

TEST(DiffProfissional, HunksContextAndCounts) {
    EXPECT_EQ(DiffProfissional::criar(u"a\nb\n"_s, u"a\nb\n"_s).serializar(), QString());

    // With nothing before, the old side of the header is "-0,0": start 0 and no lines.
    const DiffProfissional novo = DiffProfissional::criar(QString(), u"a\nb\nc\n"_s);
    EXPECT_EQ(novo.adicionadas, 3);
    EXPECT_EQ(novo.serializar(), u"@@ -0,0 +1,3 @@\n+a\n+b\n+c"_s);

    // A line break is part of the line: adding the final break changes the last line.
    const DiffProfissional quebra = DiffProfissional::criar(u"a\nb"_s, u"a\nb\n"_s);
    // "b" and "b\n" count as two different lines, hence one removal and one addition.
    EXPECT_EQ(quebra.adicionadas, 1);
    EXPECT_EQ(quebra.removidas, 1);
    EXPECT_EQ(quebra.movidas, 0);

    // Changes 6 unchanged lines apart share a hunk; 7 apart make two.
    const QString base = linhas(1, 20);
    QString seis = base;
    seis.replace(u"linha 3\n"_s, u"LINHA 3\n"_s).replace(u"linha 10\n"_s, u"LINHA 10\n"_s);
    EXPECT_EQ(DiffProfissional::criar(base, seis).hunks.size(), 1);
    QString sete = base;
    sete.replace(u"linha 3\n"_s, u"LINHA 3\n"_s).replace(u"linha 11\n"_s, u"LINHA 11\n"_s);
    const DiffProfissional dois = DiffProfissional::criar(base, sete);
    ASSERT_EQ(dois.hunks.size(), 2);
    EXPECT_EQ(dois.hunks[0].cabecalho(), u"@@ -1,6 +1,6 @@"_s);
    EXPECT_EQ(dois.hunks[1].cabecalho(), u"@@ -8,7 +8,7 @@"_s);
}

TEST(DiffProfissional, MovedLinesAndTheCapOfTheTextForm) {
    // A block moved to the end: lines of 3 or more characters move, "}" does not.
    const QString antes = u"alfa\nbeta\n}\nx1\nx2\nx3\nx4\nx5\nx6\nx7\nx8\n"_s;
    const QString depois = u"x1\nx2\nx3\nx4\nx5\nx6\nx7\nx8\nalfa\nbeta\n}\n"_s;
    const DiffProfissional d = DiffProfissional::criar(antes, depois);
    // A move counts once although it shows twice, as "↔-" at the old place and "↔+" at the new
    // one. The "}" is too short to move, so it counts as one removal and one addition.
    EXPECT_EQ(d.movidas, 2);
    EXPECT_EQ(d.removidas, 1);
    EXPECT_EQ(d.adicionadas, 1);
    EXPECT_TRUE(d.serializar().contains(u"↔-alfa"_s));
    EXPECT_TRUE(d.serializar().contains(u"↔+beta"_s));
    EXPECT_TRUE(d.serializar().contains(u"\n-}"_s));

    const DiffProfissional grande = DiffProfissional::criar(linhas(1, 1000), linhas(1, 1000, u"nova "_s));
    const QStringList texto = grande.serializar().split(u'\n');
    ASSERT_EQ(texto.size(), 601);
    EXPECT_EQ(texto.last(), u"… 1401 linha(s) adicionais disponíveis em Revisar"_s);
}

TEST(DiffProfissional, TheMiddleIsComparedLineByLineOnlyWithinItsEditBudget) {
    // Every other line kept, in 601 and in 701 lines: the shortest edit script keeps the common
    // lines. Past 2,000 edits the middle becomes one removal block followed by one addition block.
    const auto alternadas = [](int n, const QString& troca, int passo) -> QString {
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << (passo > 0 && i % passo ? u"comum %1"_s.arg(i) : troca + QString::number(i));
        l << troca + u"fim"_s; // no common prefix nor suffix
        return l.join(u'\n') + u'\n';
    };
    for (const int n : {600, 700}) {
        const DiffProfissional comparado =
            DiffProfissional::criar(alternadas(n, u"velha "_s, 2), alternadas(n, u"nova "_s, 2));
        // For n = 600 the 300 even lines and the closing one differ, so 301 are removed and 301
        // added. These 602 edits, and the 702 for n = 700, fit the budget.
        EXPECT_EQ(comparado.removidas, n / 2 + 1) << n;
        EXPECT_EQ(comparado.adicionadas, n / 2 + 1) << n;
        EXPECT_EQ(comparado.movidas, 0) << n;
    }
    // 1101 lines differ on each side, 2202 edits in all, which is past the 2,000 allowed.
    const DiffProfissional bloco =
        DiffProfissional::criar(alternadas(1100, u"velha "_s, 0), alternadas(1100, u"nova "_s, 0));
    ASSERT_EQ(bloco.hunks.size(), 1);
    EXPECT_EQ(bloco.removidas, 1101);
    EXPECT_EQ(bloco.adicionadas, 1101);
    const QList<LinhaDoDiff>& l = bloco.hunks[0].linhas;
    ASSERT_EQ(l.size(), 2202);
    // Counts rows on the wrong side: the first 1101 must be removals, which have no new line
    // number, and the rest additions, which have one.
    int fora = 0;
    for (int i = 0; i < 2202; ++i)
        fora += l[i].numeroNovo.has_value() != (i >= 1101);
    EXPECT_EQ(fora, 0);

    // A few scattered edits in a long file keep their own hunks.
    QStringList antes, depois;
    for (int i = 0; i < 20'000; ++i) {
        antes << u"linha %1"_s.arg(i);
        depois << (i % 1000 == 500 ? u"LINHA %1"_s.arg(i) : u"linha %1"_s.arg(i));
    }
    const QString a = antes.join(u'\n') + u'\n';
    const QString d = depois.join(u'\n') + u'\n';
    const DiffProfissional espalhado = DiffProfissional::criar(a, d);
    EXPECT_EQ(espalhado.hunks.size(), 20);
    EXPECT_EQ(espalhado.removidas, 20);
    EXPECT_EQ(espalhado.adicionadas, 20);
    QString refeito = d;
    // Goes from the last hunk to the first, so that an undo that changes the line count shifts
    // only text already handled and the positions of the hunks still to come stay valid.
    for (qsizetype i = espalhado.hunks.size() - 1; i >= 0; --i)
        refeito = DiffProfissional::reverter(refeito, espalhado.hunks[i]);
    EXPECT_EQ(refeito, a) << "undoing every hunk gives the before text back";

    struct Caso {
        const char* nome;
        QString antes;
        QString depois;
        QString texto;
    };
    // The text form leaves the line break out, so in the first case "-ab" and "+ab" look alike
    // although the lines differ. In the last case "dup" is long enough to move, but with two
    // removals and one addition its origin is unclear, so it stays a plain change.
    const QList<Caso> casos{
        {"line-break style changes every line", u"ab\r\ncd\r\n"_s, u"ab\ncd\n"_s,
         u"@@ -1,2 +1,2 @@\n-ab\n-cd\n+ab\n+cd"_s},
        {"no common line: the removal first", u"xyz\n"_s, u"abc\n"_s, u"@@ -1,1 +1,1 @@\n-xyz\n+abc"_s},
        {"a line removed twice never moves", u"dup\nA\ndup\nB\n"_s, u"A\nB\ndup\n"_s,
         u"@@ -1,4 +1,3 @@\n-dup\n A\n-dup\n B\n+dup"_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(DiffProfissional::criar(c.antes, c.depois).serializar(), c.texto) << c.nome;
}

TEST(DiffProfissional, LinesKeepTheirOwnBreakOfAnyStyle) {
    // CR followed by LF is one break, LF followed by CR is two. An empty text has no lines at all,
    // and a final break does not open an extra empty line.
    const struct {
        QString texto;
        QStringList linhas;
    } casos[] = {
        {QString(), {}},
        {u"a\r\nb\rc\nd"_s, {u"a\r\n"_s, u"b\r"_s, u"c\n"_s, u"d"_s}},
        {u"\n\n"_s, {u"\n"_s, u"\n"_s}},
        {u"\r\r\n"_s, {u"\r"_s, u"\r\n"_s}},
        {u"x\r"_s, {u"x\r"_s}},
        {u"\n\r"_s, {u"\n"_s, u"\r"_s}},
        {u"só"_s, {u"só"_s}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(DiffProfissional::linhas(c.texto), c.linhas) << c.texto.toStdString();
}
