// The readable text of a page: what goes, what becomes a line break, the entities, the
// blanks, and the cut with its notice.

#include "core/documentos/leitura_pagina.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(LeituraPagina, TurnsHtmlIntoReadableText) {
    // The rows pin how tags turn into blanks. A closing p gives a line break and an opening one a
    // space, so the second paragraph starts with a blank: "Um\n Dois". Five breaks in a row, one
    // from the tag and four from the text, shrink to two. Entities are decoded once only:
    // "&amp;lt;" ends as "&lt;" and not as "<".
    const QList<std::pair<QString, QString>> casos = {
        {u"<p>Um</p><p>Dois</p>"_s, u"Um\n Dois"_s},
        {u"<SCRIPT type=x>alert(1)</SCRIPT>texto<style>p{}</style>"_s, u"texto"_s},
        {u"a<!-- escondido -->b"_s, u"a b"_s},
        {u"linha<br/>outra<BR>fim"_s, u"linha\noutra\nfim"_s},
        {u"<h2>Título</h2><li>item</li>"_s, u"Título\n item"_s},
        {u"R&amp;D &lt;tag&gt; &quot;aspas&quot; &#39;x&#39;&nbsp;fim"_s, u"R&D <tag> \"aspas\" 'x' fim"_s},
        {u"muitos   \t espaços"_s, u"muitos espaços"_s},
        {u"a</p>\n\n\n\n<p>b"_s, u"a\n\n b"_s},
        {u"  <div>  </div>  "_s, u""_s},
        {u"texto simples"_s, u"texto simples"_s},
        {u"&amp;lt;b&amp;gt; &amp;amp;"_s, u"&lt;b&gt; &amp;"_s},
        {u"<SCRIPT>a</SCRIPT>um<Script src=x>b</sCrIpT>dois"_s, u"um dois"_s},
        {u"a<script>x</script>b<script c"_s, u"a b<script c"_s},
        {u"a<!-- x -->b<!-- aberto"_s, u"a b<!-- aberto"_s},
        {u"um<br>dois"_s, u"um\ndois"_s},
        {u"a</p>\n\n\n<p>b"_s, u"a\n\n b"_s},
    };
    for (const auto& [html, texto] : casos) {
        // Names the failing row by its HTML, since the assertion is the same line for every row.
        SCOPED_TRACE(html.toStdString());
        EXPECT_EQ(leitura_pagina::_texto(html), texto);
    }
}

TEST(LeituraPagina, ManyUnclosedScriptsAreLeftAsTheyAre) {
    // The shape that makes the regular expression quadratic: every opening without its end.
    const QString aberto = QString(u"<script "_s).repeated(5'000);
    // No opening has its ">", so the 5,000 copies stay as text. Only the last blank goes, hence
    // trimmed().
    EXPECT_EQ(leitura_pagina::_texto(u"<p>início</p>"_s + aberto), u"início\n"_s + aberto.trimmed());
}

TEST(LeituraPagina, DecodesTheBodyInTheCharacterSetItNames) {
    // The byte E7 is ç in ISO-8859-1 but incomplete in UTF-8.
    EXPECT_EQ(leitura_pagina::textoDoCorpo("\xe7", "text/html; charset=iso-8859-1"), u"ç"_s);
    // With no charset named, the two bytes are read as UTF-8.
    EXPECT_EQ(leitura_pagina::textoDoCorpo("\xc3\xa7", "text/html"), u"ç"_s);
    // An undecodable byte becomes the replacement character instead of failing the read.
    EXPECT_EQ(leitura_pagina::textoDoCorpo("\xff", "text/html; charset=utf-8"), QString(QChar(0xFFFD)));
}

TEST(LeituraPagina, CutsAfterSixtyThousandCharactersWithANotice) {
    // Exactly 60,000 characters pass untouched. One more triggers the cut, and the notice is added
    // after the 60,000 kept, so the result is longer than the limit.
    EXPECT_EQ(leitura_pagina::_texto(QString(60'000, u'a')), QString(60'000, u'a'));
    EXPECT_EQ(leitura_pagina::_texto(QString(60'001, u'a')),
              QString(60'000, u'a') +
                  u"\n\n[...página cortada aqui: ela é maior que o que cabe numa resposta]"_s);
}

} // namespace
