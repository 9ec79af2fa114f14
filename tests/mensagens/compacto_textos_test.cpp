// The compact composer's own texts by language code and the labels typed in the labels
// dialog.

#include "mensagens/conversa/compacto_textos.h"
#include "mensagens/conversa/conversa_mensagens.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Code and text must both match the table exactly. "fr" has no table, "EN" is not taken as "en",
// and an unknown text comes back as it was given, so a missing translation shows Portuguese and
// never an empty label. The `{n}` marker passes through for the caller to fill.
TEST(CompactoTextos, TheCodeChoosesTheTableAndAnythingElseGivesThePortugueseBack) {
    struct Caso {
        QString portugues, codigo, esperado;
    };
    const QList<Caso> casos{
        {u"Enviar"_s, u"en"_s, u"Send"_s},
        {u"Enviar"_s, u"fr"_s, u"Enviar"_s},
        {u"Enviar"_s, u"pt"_s, u"Enviar"_s},
        {u"Nota para a equipe"_s, u"en"_s, u"Team note"_s},
        {u"Digite uma mensagem"_s, u"es"_s, u"Escribe un mensaje"_s},
        {u"Gravar áudio"_s, u"ja"_s, u"音声を録音"_s},
        {u"A IA está cuidando de {n} conversas"_s, u"en"_s, u"AI is taking care of {n} conversations"_s},
        {u"texto que não está na tabela"_s, u"en"_s, u"texto que não está na tabela"_s},
        {u"Recentes"_s, u"EN"_s, u"Recentes"_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(compacto_textos::textoMensagensCompactas(c.portugues, c.codigo), c.esperado)
            << c.portugues.toStdString() << " / " << c.codigo.toStdString();
}

// Two fallbacks combine here: "padrao" and "qualquer" read like "desligado", and a code without a
// table, such as "de", gives the Portuguese label in both lengths.
TEST(CompactoTextos, ModesHaveAFullAndAShortLabelAndAnUnknownModeReadsAsMyReply) {
    struct Caso {
        QString modo, codigo, completo, curto;
    };
    const QList<Caso> casos{
        {u"desligado"_s, u"pt"_s, u"Minha resposta"_s, u"Minha"_s},
        {u"desligado"_s, u"en"_s, u"My reply"_s, u"Reply"_s},
        {u"sugerir"_s, u"es"_s, u"Sugerencias"_s, u"Ideas"_s},
        {u"sugerir"_s, u"pt"_s, u"Sugestões"_s, u"Dicas"_s},
        {u"automatico"_s, u"ja"_s, u"AIエージェント"_s, u"AI"_s},
        {u"automatico"_s, u"de"_s, u"Agente de IA"_s, u"IA"_s},
        {u"padrao"_s, u"pt"_s, u"Minha resposta"_s, u"Minha"_s},
        {u"qualquer"_s, u"en"_s, u"My reply"_s, u"Reply"_s},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(compacto_textos::modoDoCompositor(c.modo, c.codigo), c.completo) << c.modo.toStdString();
        EXPECT_EQ(compacto_textos::modoCurtoDoCompositor(c.modo, c.codigo), c.curto) << c.modo.toStdString();
    }
}

// "a, ,b, a" splits into four pieces; the blank one is dropped after trimming and the second "a"
// stays, giving a, b, a. Empty text and text made only of commas and spaces both give an empty
// list.
TEST(EtiquetasDoTexto, PiecesAreTrimmedEmptyOnesDroppedOrderAndRepeatsKept) {
    struct Caso {
        QString texto;
        QStringList esperado;
    };
    const QList<Caso> casos{
        {u"a, ,b, a"_s, {u"a"_s, u"b"_s, u"a"_s}},
        {u"  vip ,orçamento,, pós-venda  "_s, {u"vip"_s, u"orçamento"_s, u"pós-venda"_s}},
        {QString(), {}},
        {u" , ,"_s, {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(conversa_mensagens::etiquetasDoTexto(c.texto), c.esperado) << c.texto.toStdString();
}
