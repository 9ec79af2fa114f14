// Mentions prepared at send time: distinct references, redacted, quoted around what
// matters within their budgets.

#include "core/turno/contexto_mencionado.h"

#include "apoio/impressao.h"
#include "apoio/tarefa.h"
#include "core/base/json.h"
#include "core/texto/redator.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

MencaoPrompt mencao(TipoMencao tipo, const QString& valor, const QString& rotulo,
                    const QString& simbolo = {}) {
    MencaoPrompt m;
    m.tipo = tipo;
    m.valor = valor;
    m.rotulo = rotulo;
    m.simbolo = simbolo;
    return m;
}

QString linhas(int n, const QString& prefixo = u"linha "_s) {
    QStringList l;
    for (int i = 1; i <= n; ++i)
        l << prefixo + QString::number(i);
    return l.join(u'\n');
}

Json lido(const QString& texto) {
    return json::ler(texto.toUtf8());
}

} // namespace

TEST(ContextoMencionado, CutAroundTheFocusLine) {
    QStringList codigo = linhas(30).split(u'\n');
    codigo[19] = u"int calcularTotal(int a) {"_s;
    codigo[24] = u"int total = subtotal;"_s;
    const QString texto = codigo.join(u'\n');

    struct Caso {
        const char* nome;
        QString ancora;
        QString prompt;
        QString inicio;
    } casos[] = {
        {"the symbol's line, 12 lines shown above it", u"calcularTotal"_s, QString(), u"[…]\n8: linha 8\n"_s},
        {"a whole word, case-sensitive", u"total"_s, QString(), u"[…]\n13: linha 13\n"_s},
        {"an anchor found nowhere falls back to the prompt", u"Total"_s, QString(), u"1: linha 1\n"_s},
        {"the prompt's longer words pick the line", QString(), u"Onde o SUBTOTAL vira total?"_s,
         u"[…]\n13: linha 13\n"_s},
        {"short words count for nothing", QString(), u"int a"_s, u"1: linha 1\n"_s},
    };
    for (const Caso& c : casos) {
        const QString r = ContextoMencionado::recortar(texto, c.prompt, c.ancora, 100'000);
        EXPECT_TRUE(r.startsWith(c.inicio)) << c.nome << "\n" << r.left(80).toStdString();
        EXPECT_TRUE(r.endsWith(u"30: linha 30\n"_s)) << c.nome;
    }
}

TEST(ContextoMencionado, TheAnchorIsMatchedAsTextNeverAsAPattern) {
    QStringList codigo = linhas(40).split(u'\n');
    codigo[20] = u"axb = 1"_s;
    codigo[29] = u"a.b = 3"_s;
    codigo[35] = u"calc(x, 2)"_s;
    const QString texto = codigo.join(u'\n');
    EXPECT_TRUE(
        ContextoMencionado::recortar(texto, {}, u"a.b"_s, 100'000).startsWith(u"[…]\n18: linha 18\n"_s));
    // An anchor that is not a valid pattern still finds its line.
    EXPECT_TRUE(
        ContextoMencionado::recortar(texto, {}, u"calc(x"_s, 100'000).startsWith(u"[…]\n24: linha 24\n"_s));
}

TEST(ContextoMencionado, TheQuoteStopsAtItsLimitWithAMarker) {
    const QString texto = u"abcdefghij\nklmnopqrst\nuvwxyz"_s;
    EXPECT_EQ(ContextoMencionado::recortar(texto, {}, {}, 40), u"1: abcdefghij\n2: klmnopq\n[…]"_s);
    EXPECT_EQ(ContextoMencionado::recortar(texto, {}, {}, 10), u"\n[…]"_s);
    EXPECT_EQ(ContextoMencionado::recortar(texto, {}, {}, 1000),
              u"1: abcdefghij\n2: klmnopqrst\n3: uvwxyz\n"_s);
}

TEST(ContextoMencionado, NineMentionsAreRefusedBeforeAnyIsRead) {
    QList<MencaoPrompt> nove;
    for (int i = 0; i < 9; ++i)
        nove << mencao(TipoMencao::arquivo, u"f"_s + QString::number(i), u"f"_s);
    int lidas = 0;
    auto leitor = [&lidas](MencaoPrompt) -> QCoro::Task<QString> {
        ++lidas;
        co_return QString();
    };
    try {
        apoio::aguardar(ContextoMencionado::preparar(nove, u"p"_s, leitor));
        ADD_FAILURE() << "nine mentions were accepted";
    } catch (const json::ErroDeFormato& e) {
        EXPECT_STREQ(e.what(), "FormatException: Muitas menções.");
    }
    EXPECT_EQ(lidas, 0);
    EXPECT_EQ(apoio::aguardar(ContextoMencionado::preparar(nove.mid(0, 8), u"p"_s, leitor)).size(), 8);
}

TEST(ContextoMencionado, EachReferenceOnceRedactedAndLabelled) {
    QStringList lidas;
    auto leitor = [&lidas](MencaoPrompt m) -> QCoro::Task<QString> {
        lidas << m.chave();
        co_return u"chave: -----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\nfim"_s;
    };
    const QStringList r = apoio::aguardar(ContextoMencionado::preparar(
        {mencao(TipoMencao::arquivo, u"src/a.c"_s, u"primeiro"_s),
         mencao(TipoMencao::url, u"https://x.example"_s, u"linha\r\nquebrada"_s + QString(300, u'r')),
         mencao(TipoMencao::arquivo, u"src/a.c"_s, u"src/a.c"_s)},
        u"p"_s, leitor));
    EXPECT_EQ(lidas, (QStringList{u"arquivo:src/a.c"_s, u"url:https://x.example"_s}));
    ASSERT_EQ(r.size(), 2);
    const Json a = lido(r[0]);
    EXPECT_EQ(json::qs(a["tipo"]), u"arquivo"_s);
    EXPECT_EQ(json::qs(a["rotulo"]), u"src/a.c"_s)
        << "the last mention of a key wins, in the first one's place";
    const QString contexto = json::qs(a["contexto"]);
    EXPECT_TRUE(contexto.startsWith(u"[arquivo: src/a.c]\n1: chave: "_s)) << contexto.toStdString();
    EXPECT_TRUE(contexto.contains(QString::fromUtf16(RedatorDeSegredos::kMarca)));
    EXPECT_FALSE(contexto.contains(u"MIIE"_s));
    const QString rotulo = json::qs(lido(r[1])["rotulo"]);
    EXPECT_EQ(rotulo.size(), 200);
    EXPECT_TRUE(rotulo.startsWith(u"linha  quebrada"_s));
}

TEST(ContextoMencionado, AllMentionsTogetherKeepToTheBudget) {
    auto leitor = [](MencaoPrompt) -> QCoro::Task<QString> { co_return linhas(2000, u"conteúdo "_s); };
    QList<MencaoPrompt> ms;
    for (int i = 0; i < 5; ++i)
        ms << mencao(TipoMencao::documento, u"d"_s + QString::number(i), u"d"_s + QString::number(i));
    const QStringList r = apoio::aguardar(ContextoMencionado::preparar(ms, u"p"_s, leitor));
    qsizetype total = 0;
    for (const QString& t : r) {
        const QString contexto = json::qs(lido(t)["contexto"]);
        EXPECT_LE(contexto.size(), 6'000 + 4) << "a quote keeps to 6,000 characters plus its marker";
        EXPECT_TRUE(contexto.endsWith(u"\n[…]"_s));
        total += contexto.size();
    }
    // The fifth finds less than 128 characters of room left.
    EXPECT_EQ(r.size(), 4);
    EXPECT_LE(total, 24'000);

    auto falha = [](MencaoPrompt) -> QCoro::Task<QString> {
        throw std::runtime_error("sem acesso");
        co_return QString();
    };
    EXPECT_THROW(apoio::aguardar(ContextoMencionado::preparar(ms, u"p"_s, falha)), std::runtime_error);
}
