#include "core/registros/conteudo_crescente.h"

#include "core/registros/models.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QChar kAlta(0xD83D), kBaixa(0xDE00);

ContentPart imagem() {
    return ContentPart::image(u"image/png"_s, u"/tmp/a.png"_s);
}

// The column a fresh encode gives: new part objects, nothing cached from earlier calls.
QString fresca(const QList<ContentPart>& partes) {
    QList<ContentPart> novas;
    for (const ContentPart& p : partes)
        novas << ContentPart(p.campos());
    return Message::conteudoJson(novas);
}

} // namespace

// Every column is the one a fresh encode of the same parts gives, whatever the text did since
// the last call (grew, with escapes and pairs split between two calls; kept a lone half; was
// taken back or changed before its end; gained or lost a medium after it) and whatever came
// first; and columns handed out earlier and still held are never written over.
TEST(ConteudoCrescente, EveryColumnIsWhatAFreshEncodeGives) {
    struct Caso {
        const char* nome;
        QList<QList<ContentPart>> passos;
    };
    const auto texto = [](const QString& t) { return QList<ContentPart>{ContentPart::text(t)}; };
    const QString base = u"Olá \"mundo\" \\ \t fim\n"_s;
    const QList<Caso> casos{
        {"grows with escapes and controls",
         {texto(base), texto(base + u"\u0001\u001f\b\f\r"_s), texto(base + u"\u0001\u001f\b\f\r 😀 e mais"_s),
          texto(base + u"\u0001\u001f\b\f\r 😀 e mais \"\\"_s)}},
        {"a pair split between two calls",
         {texto(u"abc"_s), texto(u"abc"_s + kAlta), texto(u"abc"_s + kAlta + kBaixa + u"d"_s),
          texto(u"abc"_s + kAlta + kBaixa + u"de"_s)}},
        {"a lone half that stays",
         {texto(u"a"_s + kBaixa), texto(u"a"_s + kBaixa + u"b"_s), texto(u"a"_s + kBaixa + u"bc"_s)}},
        {"a lone half added to a good text, then more after it",
         {texto(u"ab"_s), texto(u"ab"_s + kBaixa), texto(u"ab"_s + kBaixa + u"c"_s)}},
        {"taken back and changed before its end",
         {texto(u"abc def  \n"_s), texto(u"abc def"_s), texto(u"abc xyz"_s), texto(u"abc xyz!"_s),
          texto(QString())}},
        {"a medium after the text comes and goes",
         {texto(u"a"_s), {ContentPart::text(u"ab"_s), imagem()}, {ContentPart::text(u"abc"_s), imagem()},
          texto(u"abcd"_s), texto(u"abcde"_s)}},
        {"the text not first", {{imagem(), ContentPart::text(u"a"_s)}, {imagem(), ContentPart::text(u"ab"_s)}}},
        {"a text part with more than its text",
         {texto(u"a"_s), {ContentPart::metadado(u"ab"_s, u"text"_s, 2)}, {ContentPart::metadado(u"abc"_s, u"text"_s, 3)},
          texto(u"abcd"_s)}},
        {"no parts, then a text", {{}, texto(u"a"_s), texto(u"ab"_s)}},
    };
    for (const Caso& caso : casos) {
        ConteudoCrescente conteudo;
        QList<std::pair<QString, QString>> feitas; // each column with the fresh one
        for (qsizetype i = 0; i < caso.passos.size(); ++i) {
            const QString feita = conteudo.codificar(caso.passos[i]);
            EXPECT_EQ(feita, fresca(caso.passos[i])) << caso.nome << " #" << i;
            feitas.append({feita, fresca(caso.passos[i])});
        }
        for (qsizetype i = 0; i < feitas.size(); ++i)
            EXPECT_EQ(feitas[i].first, feitas[i].second) << caso.nome << " kept #" << i;
    }
}

// While the text only grows, each call goes on from the last column, and writes into the memory of
// the one before it once nobody else holds that one; while the caller holds them all, it never does.
TEST(ConteudoCrescente, GoesOnFromTheLastColumnAndReusesOneNobodyHolds) {
    QString texto;
    while (texto.size() < 70'000)
        texto += u"linha \"com\" escapes \\ e 😀\n"_s;
    for (const bool guardaTodas : {false, true}) {
        ConteudoCrescente conteudo;
        QStringList guardadas;
        constexpr int kChamadas = 6;
        for (int i = 0; i < kChamadas; ++i) {
            texto += u"mais um pedaço \t"_s;
            const QList<ContentPart> partes{ContentPart::text(texto)};
            const QString feita = conteudo.codificar(partes);
            ASSERT_EQ(feita, fresca(partes)) << guardaTodas << " #" << i;
            if (guardaTodas) guardadas << feita;
        }
        EXPECT_EQ(conteudo.continuacoes(), kChamadas - 1) << guardaTodas;
        EXPECT_EQ(conteudo.reaproveitamentos(), guardaTodas ? 0 : kChamadas - 2) << guardaTodas;
    }
}
