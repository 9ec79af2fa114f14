// The public text of a streamed answer: the incremental path must give what a full
// cleaning gives, and internal blocks never show.

#include "core/app_state/turno/texto_publico.h"
#include "core/texto/contexto_interno.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(TextoPublico, PublicTextOfTheModel) {
    struct Caso {
        QString bruto;
        QString publico;
    };
    const Caso casos[] = {
        {u"Olá"_s, u"Olá"_s},
        {u"a<lumora_contexto_interno tipo=\"x\">b</lumora_contexto_interno>c"_s, u"ac"_s},
        {u"a<LUMORA_CONTEXTO_INTERNO>b</Lumora_Contexto_Interno>c"_s, u"ac"_s},
        {u"antes<lumora_contexto_interno tipo=\"x\">sem fim"_s, u"antes"_s},
        {u"quase <lumora_cont"_s, u"quase "_s},
        {u"a < b"_s, u"a < b"_s},
        {u"[conversation history truncated]"_s, QString()},
        // An internal note leaves only the white space before it.
        {u"  [RETOMADA DURÁVEL INTERNA] x"_s, u"  "_s},
        {u"<lumora_contexto_interno tipo=\"a\">x</lumora_contexto_interno>\n[nota interna de recuperação] y"_s,
         u"\n"_s},
        {u"<lumora_contexto_interno tipo=\"acoes\">\nsó isto\n</lumora_contexto_interno>"_s, QString()},
        {u"  [Conversation   HISTORY\ttruncated] "_s, QString()},
        {u"resposta final <lumora_con"_s, u"resposta final "_s},
        {u"x <"_s, u"x "_s},
        {u"sem etiqueta <b>"_s, u"sem etiqueta <b>"_s},
        {u"cor \x1b[31mvermelha\x1b[0m"_s, u"cor vermelha"_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(contexto_interno::textoPublicoDoModelo(c.bruto), c.publico) << c.bruto.toStdString();
}

TEST(TextoPublico, IncrementalPiecesGiveTheFullCleaning) {
    const QStringList pedacos{QString(150, u'a'), QString(60, u'b'),
                              u" fim"_s,          u" <lumora_contexto_interno>"_s,
                              u"oculto"_s,        u"</lumora_contexto_interno>"_s,
                              u" depois"_s,       QString(300, u'c')};
    TextoPublicoProgressivo t;
    QString bruto;
    for (const QString& p : pedacos) {
        bruto += p;
        EXPECT_EQ(t.atualizar(bruto), contexto_interno::textoPublicoDoModelo(bruto)) << bruto.size();
    }
    EXPECT_FALSE(t.publico().contains(u"oculto"_s));
    // Taking text back starts over from the remaining raw text.
    bruto.chop(310);
    EXPECT_EQ(t.reporAposRetirada(bruto), contexto_interno::textoPublicoDoModelo(bruto));
    bruto += u"novo"_s;
    EXPECT_EQ(t.atualizar(bruto), contexto_interno::textoPublicoDoModelo(bruto));
}

} // namespace
