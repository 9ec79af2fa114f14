// The line diff: hunks, context, moves and the text form the answer shows.

#include "core/projetos/diff_profissional.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString linhas(int de, int ate, const QString& prefixo = u"linha "_s) {
    QStringList l;
    for (int i = de; i <= ate; ++i)
        l << prefixo + QString::number(i);
    return l.join(u'\n') + u'\n';
}

} // namespace

TEST(DiffProfissional, HunksContextAndCounts) {
    EXPECT_EQ(DiffProfissional::criar(u"a\nb\n"_s, u"a\nb\n"_s).serializar(), QString());

    const DiffProfissional novo = DiffProfissional::criar(QString(), u"a\nb\nc\n"_s);
    EXPECT_EQ(novo.adicionadas, 3);
    EXPECT_EQ(novo.serializar(), u"@@ -0,0 +1,3 @@\n+a\n+b\n+c"_s);

    // A line break is part of the line: adding the final break changes the last line.
    const DiffProfissional quebra = DiffProfissional::criar(u"a\nb"_s, u"a\nb\n"_s);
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
