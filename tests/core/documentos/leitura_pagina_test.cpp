// The readable text of a page: what goes, what becomes a line break, the entities, the
// blanks, and the cut with its notice.

#include "core/documentos/leitura_pagina.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(LeituraPagina, TurnsHtmlIntoReadableText) {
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
    };
    for (const auto& [html, texto] : casos) {
        SCOPED_TRACE(html.toStdString());
        EXPECT_EQ(leitura_pagina::_texto(html), texto);
    }
}

TEST(LeituraPagina, CutsAfterSixtyThousandCharactersWithANotice) {
    EXPECT_EQ(leitura_pagina::_texto(QString(60'000, u'a')), QString(60'000, u'a'));
    EXPECT_EQ(leitura_pagina::_texto(QString(60'001, u'a')),
              QString(60'000, u'a') +
                  u"\n\n[...página cortada aqui: ela é maior que o que cabe numa resposta]"_s);
}

} // namespace
