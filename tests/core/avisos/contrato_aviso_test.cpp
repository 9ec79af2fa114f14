#include "core/avisos/contrato_aviso.h"

#include "core/base/erros.h"

#include <gtest/gtest.h>

TEST(ContratoAviso, InitialsComeFromTheFirstAndLastWords) {
    struct Caso {
        QString nome, esperado;
    };
    const Caso casos[] = {
        {u""_qs, u"L"_qs},
        {u"   \t "_qs, u"L"_qs},
        {u"ana"_qs, u"A"_qs},
        {u"ana maria souza"_qs, u"AS"_qs},
        {u"  élio   ávila "_qs, u"ÉÁ"_qs},
        {u"😀 bia"_qs, u"😀B"_qs}, // a whole code point, never half a surrogate pair
    };
    for (const Caso& c : casos)
        EXPECT_EQ(contrato_aviso::iniciaisDoAviso(c.nome), c.esperado) << c.nome.toStdString();
}

TEST(ContratoAviso, ToastDocumentEscapesEveryTextAndEncodesThePath) {
    const QString xml = contrato_aviso::xmlDoToast(u"/tmp/lumora-avatars-x/a b&c.png"_qs,
                                                   u"Oi <b>\"tu\"</b> & 'eu'\u0001"_qs, u"Ana & Cia"_qs);
    EXPECT_EQ(
        xml,
        u"<toast><visual><binding template=\"ToastGeneric\"><image placement=\"appLogoOverride\" "
        "hint-crop=\"circle\" src=\"file:///tmp/lumora-avatars-x/a%20b&amp;c.png\"/><text>Ana &amp; "
        "Cia</text>"
        "<text>Oi &lt;b&gt;&quot;tu&quot;&lt;/b&gt; &amp; &apos;eu&apos;</text></binding></visual></toast>"_qs);
}

TEST(ContratoAviso, PathsFollowTheWindowsRules) {
    EXPECT_EQ(contrato_aviso::urlDeArquivoParaTeste(u"C:\\Users\\ana\\foto.png"_qs),
              u"file:///C:/Users/ana/foto.png"_qs);
    EXPECT_EQ(contrato_aviso::urlDeArquivoParaTeste(u"\\\\servidor\\pasta\\a.png"_qs),
              u"file://servidor/pasta/a.png"_qs);
    EXPECT_EQ(contrato_aviso::urlDeArquivoParaTeste(u"/home/ana/ç.png"_qs),
              u"file:///home/ana/%C3%A7.png"_qs);
    for (const QString& relativo : {u"foto.png"_qs, u"pasta/foto.png"_qs, QString()}) {
        try {
            contrato_aviso::xmlDoToast(relativo, u"t"_qs, u"x"_qs);
            ADD_FAILURE() << "aceitou " << relativo.toStdString();
        } catch (const ErroDeArgumento& e) {
            EXPECT_EQ(e.mensagem(), u"Avatar precisa ser um arquivo local");
        }
    }
}
