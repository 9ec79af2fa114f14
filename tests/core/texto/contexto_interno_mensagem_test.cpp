#include "core/texto/contexto_interno.h"

#include <gtest/gtest.h>

namespace {

TEST(MensagemDeContextoInterno, InternalNotesOnly) {
    const std::pair<QString, bool> casos[] = {
        {"<lumora_contexto_interno tipo=\"x\">\n…", true},
        {"  \n<LUMORA_CONTEXTO_INTERNO tipo=x>", true},
        {"\x1b[31m[Nota interna de recuperação] tente de novo", true},
        {"[transferência interna de motor] de A para B", true},
        {"[retomada durável interna] passo 3", true},
        {"A tarefa ainda não pode ser concluída. Resolva estas pendências usando as ferramentas disponíveis: "
         "x",
         true},
        {"Olha esta <lumora_contexto_interno>", false},
        {"[nota] interna", false},
        {"", false},
        // A long text is told by its opening alone, wherever the opening lies after the
        // spaces and controls that lead it.
        {QString(300, u' ') + "[Retomada durável interna]" + QString(200000, u'x'), true},
        {"\x1b]0;título\x07" + QString(4000, u'\n') + "[NOTA INTERNA DE RECUPERAÇÃO]" + QString(100000, u'y'),
         true},
        {QString(100000, u'y') + "[nota interna de recuperação]", false},
        {"Resposta longa " + QString(100000, u'z') + "<lumora_contexto_interno tipo=\"x\">", false},
    };
    for (const auto& [texto, interno] : casos)
        EXPECT_EQ(contexto_interno::mensagemDeContextoInterno(texto), interno) << texto.left(80).toStdString();
}

} // namespace
