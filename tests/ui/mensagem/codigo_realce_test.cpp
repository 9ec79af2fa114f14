#include "ui/mensagem/codigo_realce.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace codigo_realce;

namespace {

struct CodigoRealceTeste : ::testing::Test {
    void SetUp() override { reiniciarParaTeste(); }
    void TearDown() override { reiniciarParaTeste(); }

    // The spans of a text, waiting for the worker when they are not memoised.
    static std::shared_ptr<const Spans> spans(const QString& linguagem, const TemaCodigo& tema,
                                              const QString& codigo) {
        QObject contexto;
        std::shared_ptr<const Spans> r;
        QEventLoop laco;
        bool pronto = false;
        spansDeCodigo(linguagem, tema, codigo, &contexto, [&](std::shared_ptr<const Spans> s) {
            r = std::move(s);
            pronto = true;
            laco.quit();
        });
        if (!pronto) {
            // The worker loads highlight.js the first time; a generous guard only catches hangs.
            QTimer::singleShot(120'000, &laco, &QEventLoop::quit);
            laco.exec();
        }
        return r;
    }

    // Every (text, style) leaf in order.
    static void folhas(const Spans& s, const EstiloDeCodigo& herdado,
                       QList<QPair<QString, EstiloDeCodigo>>& r) {
        for (const SpanDeCodigo& x : s) {
            const EstiloDeCodigo e = herdado.mesclado(x.estilo);
            if (!x.texto.isEmpty()) r.append({x.texto, e});
            folhas(x.filhos, e, r);
        }
    }
};

TEST_F(CodigoRealceTeste, HighlightJsColoursKeywordsWithTheThemeAndKeepsTheText) {
    const TemaCodigo& claro = temaCodigoLumora(false);
    const auto s = spans(u"cpp"_s, claro, u"int x = 1; // nota"_s);
    ASSERT_TRUE(s);
    QList<QPair<QString, EstiloDeCodigo>> f;
    folhas(*s, {}, f);
    QString junto;
    for (const auto& [texto, estilo] : f)
        junto += texto;
    EXPECT_EQ(junto, u"int x = 1; // nota"_s);
    bool palavra = false, comentario = false;
    for (const auto& [texto, estilo] : f) {
        if (texto == u"int") {
            palavra = true;
            EXPECT_EQ(estilo.cor, QColor::fromRgba(0xFFCF222E));
            EXPECT_EQ(estilo.peso, 600);
        }
        if (texto == u"// nota") {
            comentario = true;
            EXPECT_EQ(estilo.cor, QColor::fromRgba(0xFF6E7781));
            EXPECT_EQ(estilo.italico, true);
        }
    }
    EXPECT_TRUE(palavra);
    EXPECT_TRUE(comentario);
}

TEST_F(CodigoRealceTeste, MemoReturnsTheSameListAndEvictsTheLeastRecentlyUsed) {
    const TemaCodigo& tema = temaCodigoLumora(true);
    const auto primeira = spans(u"foo"_s, tema, u"texto 0"_s);
    ASSERT_TRUE(primeira);
    // Asked again: the very same list, at once.
    EXPECT_EQ(daMemoria(u"foo"_s, tema, u"texto 0"_s), primeira);
    EXPECT_EQ(spans(u"foo"_s, tema, u"texto 0"_s), primeira);
    // Another theme object never shares the entry.
    EXPECT_FALSE(daMemoria(u"foo"_s, temaCodigoLumora(false), u"texto 0"_s));

    for (int i = 1; i <= 95; ++i)
        ASSERT_TRUE(spans(u"foo"_s, tema, u"texto "_s + QString::number(i)));
    // 96 entries; using the first one makes it the newest.
    EXPECT_EQ(codigosNaMemoria().size(), limiteDaMemoria);
    EXPECT_TRUE(daMemoria(u"foo"_s, tema, u"texto 0"_s));
    EXPECT_EQ(codigosNaMemoria().last(), u"texto 0"_s);
    // The 97th text evicts the least recently used one, "texto 1".
    ASSERT_TRUE(spans(u"foo"_s, tema, u"texto 96"_s));
    EXPECT_EQ(codigosNaMemoria().size(), limiteDaMemoria);
    EXPECT_FALSE(daMemoria(u"foo"_s, tema, u"texto 1"_s));
    EXPECT_TRUE(daMemoria(u"foo"_s, tema, u"texto 0"_s));
}

TEST_F(CodigoRealceTeste, TextsAboveTheLimitAreNeverMemoised) {
    const TemaCodigo& tema = temaCodigoLumora(false);
    const QString exato(maiorTextoMemorizado, u'a');
    const QString maior(maiorTextoMemorizado + 1, u'a');
    ASSERT_TRUE(spans(u"plaintext"_s, tema, exato));
    EXPECT_TRUE(daMemoria(u"plaintext"_s, tema, exato));
    const auto grande = spans(u"plaintext"_s, tema, maior);
    ASSERT_TRUE(grande);
    EXPECT_FALSE(daMemoria(u"plaintext"_s, tema, maior));
    EXPECT_EQ(codigosNaMemoria().size(), 1);
}

TEST_F(CodigoRealceTeste, UnknownLanguageIsOnePlainSpanInTheRootColour) {
    const TemaCodigo& tema = temaCodigoLumora(false);
    const auto s = spans(u"foo"_s, tema, u"a <b> & c"_s);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->size(), 1);
    EXPECT_EQ(s->first().texto, u"a <b> & c"_s);
    EXPECT_TRUE(s->first().estilo.vazio());
    EXPECT_TRUE(s->first().filhos.isEmpty());
    // Drawn without a colour of its own, so the block's root colour shows; escaped.
    EXPECT_EQ(htmlDosSpans(*s), u"a &lt;b&gt; &amp; c"_s);
    EXPECT_EQ(tema.raiz().cor, QColor::fromRgba(0xFF24292F));
    EXPECT_EQ(temaCodigoLumora(true).raiz().fundo, QColor::fromRgba(0xFF17191F));
}

TEST_F(CodigoRealceTeste, NodeClassesMergeInOrderAndMissingOnesAreSkipped) {
    const TemaCodigo& tema = temaCodigoLumora(true);
    // "keyword" sets colour and weight; "emphasis" then adds the slant; "sem-estilo" is skipped.
    const Json nos = json::ler(
        QByteArray(R"(["a",{"c":"keyword emphasis sem-estilo","f":["b",{"c":"string","f":["c"]}]}])"));
    const Spans s = spansDeNos(nos, tema);
    ASSERT_EQ(s.size(), 2);
    EXPECT_TRUE(s.at(0).estilo.vazio());
    EXPECT_EQ(s.at(1).estilo.cor, QColor::fromRgba(0xFFC792EA));
    EXPECT_EQ(s.at(1).estilo.peso, 600);
    EXPECT_EQ(s.at(1).estilo.italico, true);
    ASSERT_EQ(s.at(1).filhos.size(), 2);
    EXPECT_EQ(s.at(1).filhos.at(1).estilo.cor, QColor::fromRgba(0xFFC3E88D));
    // The same object on every call, per brightness.
    EXPECT_EQ(&temaCodigoLumora(true), &tema);
    EXPECT_NE(&temaCodigoLumora(false), &tema);
}

} // namespace
