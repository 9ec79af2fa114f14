#include "data/mensagens_lidas.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Linha linhaDaMensagem(const QString& id, const QString& texto) {
    return Linha{{u"id"_s, id},
                 {u"conversation_id"_s, u"c"_s},
                 {u"role"_s, u"user"_s},
                 {u"content_json"_s, QString(uR"([{"type":"text","text":")"_s + texto + uR"("}])"_s)},
                 {u"created_at"_s, qint64(1)},
                 {u"updated_at"_s, qint64(1)},
                 {u"duracao_ms"_s, qint64(3)}};
}

} // namespace

// A row that differs in anything a parse may read is parsed again: a value's type, NULL
// against an empty text, a column's name or place.
TEST(MensagensLidas, ARowThatDiffersInAnyColumnIsParsedAgain) {
    const Linha base = linhaDaMensagem(u"m"_s, u"um"_s);
    const auto com = [&base](const QString& coluna, const QVariant& valor) {
        Linha l = base;
        l.definir(coluna, valor);
        return l;
    };
    Linha trocada;
    for (qsizetype i = base.tamanho() - 1; i >= 0; --i)
        trocada.definir(base.colunas()[i].first, base.colunas()[i].second);
    Linha maior = base;
    maior.definir(u"model"_s, QVariant());
    // A long text that differs from the parsed one in a single character of its middle.
    const auto comTexto = [&com](const QString& texto) {
        return com(u"content_json"_s, QString(uR"([{"type":"text","text":")"_s + texto + uR"("}])"_s));
    };
    const QString longo(3000, u'a');
    QString quaseIgual = longo;
    quaseIgual[1500] = u'b';
    // Two columns whose values swapped places.
    const Linha duas = com(u"model"_s, u"x"_s);
    Linha trocadas = duas;
    trocadas.definir(u"role"_s, u"x"_s);
    trocadas.definir(u"model"_s, u"user"_s);
    struct Caso {
        const char* nome;
        Linha linha;
        // The row parsed before.
        Linha antes;
    };
    const QList<Caso> casos = {
        {"an integer as a real", com(u"duracao_ms"_s, 3.0), base},
        {"another integer", com(u"updated_at"_s, qint64(2)), base},
        {"NULL for a text", com(u"role"_s, QVariant()), base},
        {"an empty text", com(u"role"_s, u""_s), base},
        {"another text", com(u"content_json"_s, uR"([{"type":"text","text":"dois"}])"_s), base},
        {"columns in another order", trocada, base},
        {"one more column", maior, base},
        {"one character of a long text", comTexto(quaseIgual), comTexto(longo)},
        {"two values swapped", trocadas, duas},
    };
    for (const Caso& c : casos) {
        MensagensLidas lidas;
        lidas.ler(u"c"_s, {c.antes});
        lidas.ler(u"c"_s, {c.antes});
        EXPECT_EQ(lidas.lidasDeNovo(), 0) << c.nome;
        const QList<Message> r = lidas.ler(u"c"_s, {c.linha});
        EXPECT_EQ(lidas.lidasDeNovo(), 1) << c.nome;
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r[0].toRow(), Message::fromRow(c.linha).toRow()) << c.nome;
    }
}

// Only changed rows are parsed again, and only the conversations read last keep their parses.
TEST(MensagensLidas, OnlyChangedRowsAndForgottenConversationsAreParsedAgain) {
    MensagensLidas lidas;
    const QList<Linha> linhas{linhaDaMensagem(u"m1"_s, u"um"_s), linhaDaMensagem(u"m2"_s, u"dois"_s)};
    EXPECT_EQ(lidas.ler(u"c"_s, linhas).size(), 2);
    EXPECT_EQ(lidas.lidasDeNovo(), 2);
    const QList<Message> outra = lidas.ler(u"c"_s, linhas);
    EXPECT_EQ(lidas.lidasDeNovo(), 0);
    ASSERT_EQ(outra.size(), 2);
    EXPECT_EQ(outra[1].text(), u"dois"_s);

    const QList<Message> mudada = lidas.ler(u"c"_s, {linhas[0], linhaDaMensagem(u"m2"_s, u"três"_s)});
    EXPECT_EQ(lidas.lidasDeNovo(), 1);
    EXPECT_EQ(mudada[1].text(), u"três"_s);
    // The row that went away and came back is parsed again.
    lidas.ler(u"c"_s, {linhas[0]});
    lidas.ler(u"c"_s, linhas);
    EXPECT_EQ(lidas.lidasDeNovo(), 1);

    for (qsizetype i = 0; i < MensagensLidas::kConversasLembradas; ++i)
        lidas.ler(u"outra-%1"_s.arg(i), {linhaDaMensagem(u"o%1"_s.arg(i), u"x"_s)});
    lidas.ler(u"c"_s, linhas);
    EXPECT_EQ(lidas.lidasDeNovo(), 2);
    lidas.esquecer();
    lidas.ler(u"c"_s, linhas);
    EXPECT_EQ(lidas.lidasDeNovo(), 2);
}
