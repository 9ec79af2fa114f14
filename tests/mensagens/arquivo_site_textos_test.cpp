// The archive view's own translation table: exact keys, English and Japanese only, the
// language code compared exactly.

#include "mensagens/site/arquivo_site_textos.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Looks up fixed Portuguese texts and expects the input back, unchanged, whenever the text or the
// language is not in the table. Keys are whole sentences, numbers included: the limit message
// translates with 500 but not with 400, so rewording a message means changing its key as well.
TEST(ArquivoSiteTextos, OnlyEnglishAndJapaneseTranslateAndOnlyExactKeys) {
    const struct {
        // "Arquivar" and "Arquivo" are separate keys: both read "Archive" in English, but Japanese
        // needs a different word for each.
        QString texto, codigo, esperado;
    } casos[] = {
        {u"Arquivar"_s, u"en"_s, u"Archive"_s},
        {u"Arquivar"_s, u"ja"_s, u"アーカイブ"_s},
        {u"Arquivo"_s, u"en"_s, u"Archive"_s},
        {u"Arquivo"_s, u"ja"_s, u"保管"_s},
        {u"Arquivar"_s, u"es"_s, u"Arquivar"_s},
        {u"Arquivar"_s, u"pt"_s, u"Arquivar"_s},
        {u"Arquivar"_s, u"en-US"_s, u"Arquivar"_s},
        {u"Arquivar"_s, u"EN"_s, u"Arquivar"_s},
        {u"Etiquetas"_s, u"en"_s, u"Etiquetas"_s},
        {u"Etiquetas"_s, u"ja"_s, u"Etiquetas"_s},
        {u"arquivar"_s, u"en"_s, u"arquivar"_s},
        {u"Selecione até 500 conversas por ação."_s, u"ja"_s, u"一度に選択できる会話は500件までです。"_s},
        {u"Selecione até 400 conversas por ação."_s, u"ja"_s, u"Selecione até 400 conversas por ação."_s},
        {u"selecionadas"_s, u"en"_s, u"selected"_s},
        {u"selecionadas"_s, u"ja"_s, u"件選択中"_s},
        {u"Não foi possível confirmar a ação. Atualize a lista."_s, u"en"_s,
         u"The action could not be confirmed. Refresh the list."_s},
        {u"Exclusão agendada"_s, u"en"_s, u"Exclusão agendada"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(arquivo_site_textos::textoArquivoSite(c.texto, c.codigo), c.esperado)
            << c.texto.toStdString() << " / " << c.codigo.toStdString();
}
