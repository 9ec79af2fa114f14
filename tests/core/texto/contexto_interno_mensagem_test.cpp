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
    };
    for (const auto& [texto, interno] : casos)
        EXPECT_EQ(contexto_interno::mensagemDeContextoInterno(texto), interno) << texto.toStdString();
}

} // namespace
