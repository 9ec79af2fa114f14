#include "ui/mensagem/texto_assentado.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace texto_assentado;

namespace {

// A paragraph of `n` code units (no line breaks), to pass the 400 mark.
QString paragrafo(qsizetype n, QChar letra = u'a') {
    return QString(n, letra);
}

QList<qsizetype> fronteiras(const QString& t) {
    return fronteirasSeguras(t);
}

// The pieces followed by the tail spell the text exactly.
void confereSoletra(const TextoAssentadoDaResposta& a, const QString& texto) {
    EXPECT_EQ(a.pedacos().join(QString()) + a.cauda(), texto);
    qsizetype soma = 0;
    for (const QString& p : a.pedacos())
        soma += p.size();
    EXPECT_EQ(soma, a.tamanhoAssentado());
}

TEST(FronteirasSeguras, WhereBlocksMayBeCut) {
    const QString p = paragrafo(10);
    const struct {
        const char* nome;
        QString texto;
        QList<qsizetype> esperado;
    } casos[] = {
        {"paragraphs split at the second's start", p + u"\n\n"_s + p, {12}},
        {"several blank lines give one boundary", p + u"\n\n\n\n"_s + p, {14}},
        {"fence with a blank line inside: before the fence and after it, never inside",
         p + u"\n\n```\nx\n\ny\n```\n\n"_s + p,
         {12, 12, 26}},
        {"heading under a paragraph line", p + u"\n# Título\nmais"_s, {11}},
        {"heading as the last line gives none", p + u"\n# Título"_s, {}},
        {"list items separated by a blank line", u"- um\n\n- dois"_s, {}},
        {"list item, blank, paragraph: none, and the list flag is cleared", u"- um\n\nfim\n\noutro"_s, {11}},
        {"indented line continues the block", p + u"\n\n    codigo"_s, {}},
        {"quote continues the block", p + u"\n\n> citação"_s, {}},
        {"$$ keeps its blank line", p + u"\n\n$$\na\n\nb\n$$\n\n"_s + p, {12, 24}},
        {"\\[ keeps its blank line", p + u"\n\n\\[\na\n\nb\n\\]\n\n"_s + p, {12, 24}},
        {"a lone closer is ignored", p + u" \\)\n\n"_s + p, {15}},
        {"four tildes are closed by five", p + u"\n\n~~~~\na\n\n~~~~~\n\n"_s + p, {12, 12, 27}},
        {"three tildes do not close four", p + u"\n\n~~~~\na\n~~~\n\n"_s + p, {12, 12}},
        {"backticks do not close tildes", p + u"\n\n~~~~\na\n````\n\n"_s + p, {12, 12}},
        {"backtick run with a later backtick opens no fence", u"```js `x`\n\n"_s + p, {11}},
        {"reference definition outside code blocks every boundary", p + u"\n\n[x]: http://a.b\n\n"_s + p, {}},
        {"reference definition inside a fence does not",
         p + u"\n\n```\n[x]: http://a.b\n```\n\n"_s + p,
         {12, 12, 37}},
        {"no boundary at the very end", p + u"\n\n"_s, {}},
        {"a fence indented four spaces opens code but is no top-level boundary",
         p + u"\n    ```\nx\n```\n\n"_s + p,
         {26}},
        {"six hashes are a heading", p + u"\n###### x\nmais"_s, {11}},
        {"seven hashes are not", p + u"\n####### x\nmais"_s, {}},
        {"a hash needs a space after it", p + u"\n#x\nmais"_s, {}},
        {"a bare hash before a carriage return is a heading", p + u"\n#\r\nmais"_s, {11}},
        {"items numbered with a parenthesis keep the list", u"1) um\n\n2) dois\n\nfim"_s, {}},
        {"a definition indented four spaces is code, not a reference",
         p + u"\n\n    [x]: http://a.b\n\n"_s + p,
         {33}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(fronteiras(c.texto), c.esperado) << c.nome;
}

TEST(FronteirasSeguras, MarkersAndReferences) {
    EXPECT_EQ(marcadorValidoDeCerca(u"```python", std::nullopt), u"```"_s);
    EXPECT_EQ(marcadorValidoDeCerca(u"  ~~~~ x ` y", std::nullopt), u"~~~~"_s);
    EXPECT_EQ(marcadorValidoDeCerca(u"```a`b", std::nullopt), std::nullopt);
    // Inside an open fence the same line is a marker (it may close nothing, but counts).
    EXPECT_EQ(marcadorValidoDeCerca(u"```a`b", u"```"_s), u"```"_s);
    EXPECT_EQ(marcadorValidoDeCerca(u"texto", std::nullopt), std::nullopt);
    EXPECT_TRUE(temReferenciaForaDeCodigoParaTeste(u"a\n   [rótulo]: http://x"));
    EXPECT_FALSE(temReferenciaForaDeCodigoParaTeste(u"a\n    [rótulo]: http://x"));
    EXPECT_FALSE(temReferenciaForaDeCodigoParaTeste(u"~~~\n[r]: x\n~~~"));
}

TEST(FronteiraDoTextoAssentado, NothingBefore400) {
    // A boundary at 399 may not end the prefix; one at 400 may.
    const QString em399 = paragrafo(397) + u"\n\n"_s + paragrafo(20);
    ASSERT_EQ(fronteiras(em399), QList<qsizetype>{399});
    EXPECT_EQ(fronteiraDoTextoAssentado(em399), 0);
    const QString em400 = paragrafo(398) + u"\n\n"_s + paragrafo(20);
    EXPECT_EQ(fronteiraDoTextoAssentado(em400), 400);
    EXPECT_EQ(fronteiraDoTextoAssentado(paragrafo(399)), 0);
}

// While streaming, pieces settle where a finished text's views are cut: none while the text is
// two views' worth or less; then at the first boundary a view's worth past the last cut (not
// an earlier one), once the text goes on half a view's worth past it.
TEST(TextoAssentado, StreamingSettlesWhereAFinishedTextsViewsAreCut) {
    TextoAssentadoDaResposta a;
    // Boundaries at 302 and 704.
    const QString base = paragrafo(300) + u"\n\n"_s + paragrafo(400, u'b') + u"\n\n"_s;
    const QString curto = base + paragrafo(1200 - base.size(), u'c');
    ASSERT_EQ(curto.size(), 1200);
    a.atualizar(curto, true);
    EXPECT_TRUE(a.pedacos().isEmpty()) << "two views' worth is one view";
    EXPECT_EQ(a.cauda(), curto);

    const QString longo = curto + u'c';
    a.atualizar(longo, true);
    ASSERT_EQ(a.pedacos().size(), 1);
    EXPECT_EQ(a.pedacos().first().size(), 704) << "the first boundary a view's worth in";
    confereSoletra(a, longo);

    // The next cut waits until the text goes on half a view's worth past it.
    const QString comFronteira = longo + paragrafo(150, u'c') + u"\n\n"_s + paragrafo(100, u'd');
    const qsizetype fronteira = longo.size() + 152;
    ASSERT_GE(fronteira - 704, tamanhoDaVista);
    a.atualizar(comFronteira, true);
    EXPECT_EQ(a.pedacos().size(), 1);
    const QString maisLongo = comFronteira + paragrafo(tamanhoDaVista / 2 - 100, u'd');
    a.atualizar(maisLongo, true);
    ASSERT_EQ(a.pedacos().size(), 2);
    EXPECT_EQ(a.tamanhoAssentado(), fronteira);
    confereSoletra(a, maisLongo);
}

TEST(TextoAssentado, ReferenceDefinitionClearsEverything) {
    TextoAssentadoDaResposta a;
    const QString base = paragrafo(700) + u"\n\n"_s + paragrafo(700, u'b') + u"\n\n"_s;
    a.atualizar(base + u"fim"_s, true);
    ASSERT_FALSE(a.pedacos().isEmpty());
    const QString comReferencia = base + u"[x]: http://exemplo.com\n\nmais"_s;
    a.atualizar(comReferencia, true);
    EXPECT_TRUE(a.pedacos().isEmpty());
    EXPECT_EQ(a.cauda(), comReferencia);
    // Inside a fence the same line changes nothing.
    TextoAssentadoDaResposta b;
    const QString noCodigo = base + u"```\n[x]: http://exemplo.com\n```\n\nmais"_s;
    b.atualizar(noCodigo, true);
    EXPECT_FALSE(b.pedacos().isEmpty());
    confereSoletra(b, noCodigo);
}

TEST(TextoAssentado, RewrittenTextSettlesAfresh) {
    TextoAssentadoDaResposta a;
    a.atualizar(paragrafo(700) + u"\n\n"_s + paragrafo(600, u'b'), true);
    ASSERT_EQ(a.pedacos().size(), 1);
    const QString outro = paragrafo(700, u'z') + u"\n\n"_s + paragrafo(700, u'y') + u"\n\nfim"_s;
    a.atualizar(outro, true);
    confereSoletra(a, outro);
    ASSERT_EQ(a.pedacos().size(), 1);
    EXPECT_TRUE(a.pedacos().first().startsWith(u'z'));
}

TEST(TextoAssentado, SameTextTwiceDoesNothing) {
    TextoAssentadoDaResposta a;
    const QString t = paragrafo(700) + u"\n\n"_s + paragrafo(600, u'b') + u"\n\nfim"_s;
    a.atualizar(t, true);
    const QStringList antes = a.pedacos();
    a.atualizar(t, true);
    EXPECT_EQ(a.pedacos(), antes);
    // A settled piece's text object is not replaced by a later update either.
    a.atualizar(t + u" e mais"_s, true);
    ASSERT_FALSE(a.pedacos().isEmpty());
    EXPECT_EQ(a.pedacos().first().constData(), antes.first().constData());
}

TEST(TextoAssentado, FinishedLongAnswerIsCutIntoLargePieces) {
    // 20,000 code units with a boundary every 1,000.
    QString t;
    for (int i = 0; i < 20; ++i)
        t += paragrafo(998, QChar(u'a' + i)) + u"\n\n"_s;
    ASSERT_EQ(t.size(), 20000);
    TextoAssentadoDaResposta a;
    a.atualizar(t, false);
    ASSERT_GE(a.pedacos().size(), 2);
    for (const QString& p : a.pedacos())
        EXPECT_GE(p.size(), pedacoMinimo);
    EXPECT_LE(a.cauda().size(), pedacoMaximo);
    EXPECT_FALSE(a.cauda().isEmpty());
    confereSoletra(a, t);

    // Streaming settles only up to the last boundary; finishing takes the long rest.
    TextoAssentadoDaResposta b;
    b.atualizar(t, true);
    confereSoletra(b, t);
    b.atualizar(t, false);
    confereSoletra(b, t);
    EXPECT_LE(b.cauda().size(), pedacoMaximo);
}

TEST(TextoAssentado, WithoutBoundariesALongTextStaysOnePiece) {
    const QString t = u"```\n"_s + paragrafo(20000) + u"\n```"_s;
    EXPECT_EQ(segmentarParaTeste(t), QStringList{t});
    TextoAssentadoDaResposta a;
    a.atualizar(t, false);
    EXPECT_TRUE(a.pedacos().isEmpty());
    EXPECT_EQ(a.cauda(), t);
}

// Streaming token by token: the incremental settling agrees with settling the whole
// text at once, and the pieces always spell the text.
TEST(TextoAssentado, TokenStreamAgreesWithWholeText) {
    const QStringList blocos = {
        u"Um parágrafo com algumas palavras e um [link](http://a.b).\n\n"_s,
        u"## Título\n"_s,
        u"- item um\n- item dois\n\n- item três\n\n"_s,
        u"```cpp\nint main() {\n\n  return 0;\n}\n```\n\n"_s,
        u"$$\nx^2\n\n+ y\n$$\n\n"_s,
        u"> citação\n> mais\n\n"_s,
        u"Texto com emoji 😀 e acentuação àéí.\n\n"_s,
        u"~~~~\n~~~\n~~~~~\n\n"_s,
    };
    QRandomGenerator gerador(37);
    QString texto;
    while (texto.size() < 30000)
        texto += blocos.at(gerador.bounded(int(blocos.size())));
    TextoAssentadoDaResposta a;
    qsizetype pos = 0;
    while (pos < texto.size()) {
        pos = qMin(texto.size(), pos + 1 + gerador.bounded(12));
        const QString parcial = texto.left(pos);
        a.atualizar(parcial, true);
        ASSERT_EQ(a.pedacos().join(QString()) + a.cauda(), parcial) << "em " << pos;
    }
    // The pieces end where the whole text's views are cut: each at the first boundary a view's
    // worth past the last, while the text goes on half a view's worth after it.
    QList<qsizetype> cortes;
    qsizetype ultimo = 0;
    for (const qsizetype f : fronteiras(texto))
        if (f - ultimo >= tamanhoDaVista && texto.size() - f >= tamanhoDaVista / 2) {
            cortes << f;
            ultimo = f;
        }
    QList<qsizetype> fins;
    qsizetype fim = 0;
    for (const QString& p : a.pedacos())
        fins << (fim += p.size());
    EXPECT_EQ(fins, cortes);
}

} // namespace

namespace {

// While streaming the pieces are checked against the text by the length and the end of what
// settled; once finished the text is compared whole: a stored text that differs from what
// streamed (in its middle, at its end, shorter) settles so that the pieces spell it.
TEST(TextoAssentado, AFinishedTextThatDiffersFromTheStreamedOneIsSpelledByItsPieces) {
    QString transmitido;
    for (int i = 0; i < 30; ++i)
        transmitido += paragrafo(300, QChar(u'a' + i % 20)) + u"\n\n"_s;
    QString meio = transmitido;
    meio[1000] = u'Z';
    const struct {
        const char* nome;
        QString final;
    } casos[] = {
        {"the same", transmitido},
        {"a changed middle", meio},
        {"a corrected end", transmitido.chopped(10) + u"corrigido"_s},
        {"shorter", transmitido.left(2000)},
        {"longer", transmitido + u"mais um parágrafo"_s},
    };
    for (const auto& c : casos) {
        TextoAssentadoDaResposta a;
        for (qsizetype n = 70; n < transmitido.size(); n += 70)
            a.atualizar(transmitido.left(n), true);
        a.atualizar(transmitido, true);
        confereSoletra(a, transmitido);
        ASSERT_GT(a.pedacos().size(), 10) << c.nome;
        a.atualizar(c.final, false);
        confereSoletra(a, c.final);
        EXPECT_EQ(a.pedacos().join(QString()) + a.cauda(), c.final) << c.nome;
    }
}

// The shown part of a growing text, grown step by step: always the text's first `n` code
// units, whatever holds the earlier ones, whatever text comes after a new start; copies held
// never change; over a long stream what is written grows with the steps, not the text.
TEST(PrefixoCrescente, AlwaysTheTextsStartAndCopiesOnlyWhatItLacks) {
    QString texto;
    for (int i = 0; i < 400; ++i)
        texto += u"palavra%1 "_s.arg(i % 10);
    // Each step: how far to show, whether a copy is kept to the end, and whether the text is
    // another from then on (a new answer under the same view).
    struct Passo {
        qsizetype n;
        bool manter;
        bool outro;
    };
    const QList<QList<Passo>> sequencias = {
        {{10, false, false}, {20, false, false}, {35, false, false}, {60, false, false}},
        {{10, true, false}, {20, true, false}, {35, true, false}, {60, false, false}, {90, false, false}},
        {{100, false, false},
         {200, false, false},
         {50, false, true},
         {150, false, false},
         {400, false, false}},
        {{100, true, false}, {texto.size(), false, false}, {300, false, false}, {500, true, false}},
        {{300, false, false},
         {10, false, true},
         {20, false, false},
         {20, false, false},
         {2000, false, false}},
    };
    for (qsizetype s = 0; s < sequencias.size(); ++s) {
        PrefixoCrescente p;
        QString atual = texto;
        QList<std::pair<QString, QString>> mantidas;
        QString daVista;
        for (const Passo& passo : sequencias.at(s)) {
            if (passo.outro) atual = QString(texto).replace(u"palavra"_s, u"PALAVRA"_s);
            const QString& r = p.de(atual, passo.n, !passo.outro);
            ASSERT_EQ(r, atual.left(passo.n)) << "sequence " << s << ", step to " << passo.n;
            daVista = r;
            if (passo.manter) mantidas.append({r, QString(r.constData(), r.size())});
            for (const auto& [copia, comoEra] : std::as_const(mantidas))
                ASSERT_EQ(copia, comoEra) << "sequence " << s;
        }
    }

    // A view holds each shown text until the next step, 30 code units a step.
    PrefixoCrescente p;
    QString daVista;
    for (qsizetype n = 30; n < texto.size(); n += 30)
        daVista = p.de(texto, n, true);
    EXPECT_EQ(daVista, texto.left((texto.size() - 1) / 30 * 30));
    EXPECT_LT(p.unidadesCopiadas(), 10 * texto.size());
}

} // namespace

namespace {

// The reveal lags behind what was received. Walked ahead as it comes, the received text is not
// walked again when the answer ends with it: the end walks its last lines only, and settles
// exactly what a walk of the whole text settles. A finished text that differs from the
// received one is walked whole and settles as stored.
TEST(TextoAssentado, TheEndOfAnAnswerWalkedAheadWalksOnlyItsLastLines) {
    const QStringList blocos = {
        u"Um parágrafo com algumas palavras e um [link](http://a.b).\n\n"_s,
        u"## Título\n"_s,
        u"- item um\n- item dois\n\n- item três\n\n"_s,
        u"```cpp\nint main() {\n\n  return 0;\n}\n```\n\n"_s,
        u"$$\nx^2\n\n+ y\n$$\n\n"_s,
        u"> citação\n> mais\n\n"_s,
    };
    QString recebido;
    for (int i = 0; i < 300; ++i)
        recebido += blocos.at(i % blocos.size());
    QString meio = recebido;
    meio.replace(recebido.size() / 2, 10, u"~~~\naberto"_s);
    const struct {
        const char* nome;
        QString final;
        bool adiantado;
    } casos[] = {
        {"the received text", recebido, true},
        {"a changed middle", meio, false},
        {"a longer text", recebido + u"mais um parágrafo\n\nfim"_s, true},
    };
    for (const auto& c : casos) {
        TextoAssentadoDaResposta com;
        TextoAssentadoDaResposta sem;
        qsizetype mostrado = 0;
        for (qsizetype n = 500; n < recebido.size() + 500; n += 500) {
            com.adiantar(recebido.left(n));
            mostrado += 30;
            com.atualizar(recebido.left(mostrado), true);
            sem.atualizar(recebido.left(mostrado), true);
        }
        ASSERT_EQ(com.pedacos(), sem.pedacos()) << c.nome;
        const qint64 antesCom = com.linhasVarridas();
        const qint64 antesSem = sem.linhasVarridas();
        com.atualizar(c.final, false);
        sem.atualizar(c.final, false);
        confereSoletra(com, c.final);
        EXPECT_EQ(com.pedacos(), sem.pedacos()) << c.nome;
        EXPECT_EQ(com.cauda(), sem.cauda()) << c.nome;
        // Without the walk ahead the end walks the thousands of lines the reveal had not shown.
        EXPECT_GT(sem.linhasVarridas() - antesSem, 1000) << c.nome;
        if (c.adiantado)
            EXPECT_LE(com.linhasVarridas() - antesCom, 8) << c.nome;
        else
            EXPECT_GT(com.linhasVarridas() - antesCom, 1000) << c.nome;
    }
}

} // namespace
