/*
 * Feeds mensagemDeContextoInterno texts that open with an internal marker and texts that do not.
 * The marker has to be the first thing left after leading spaces, controls and terminal sequences
 * are skipped; further on it is plain content. The long rows put the opening at many depths and
 * pad the texts with up to 200,000 units.
 */
#include "core/texto/contexto_interno.h"

#include <gtest/gtest.h>

namespace {

TEST(MensagemDeContextoInterno, InternalNotesOnly) {
    // Markers match in any letter case, as the upper-case tag and the lower-case "[transferência"
    // show. In the row with 4095 spaces the CR sits at index 4095 and the LF at 4096, so the pair
    // lies across a multiple of 4096.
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
        // Openings that lie past the first few thousand units, once cleaned.
        {QString(5000, u' ') + "[transferência interna de motor]" + QString(100000, u'x'), true},
        {QString(3000, u'\r') + "\r\n[Retomada durável interna]" + QString(100000, u'x'), true},
        {QString(4000, u'\x01') + "\t[retomada durável interna]" + QString(100000, u'x'), true},
        {"\x1b]0;" + QString(6000, u'a') + "\x07[nota interna de recuperação]" + QString(100000, u'y'), true},
        {"\x1b[2J" + QString(8000, u'\n') + "<lumora_contexto_interno>" + QString(100000, u'y'), true},
        {QString(4095, u' ') + "\r\n<lumora_contexto_interno>" + QString(100000, u'y'), true},
        {QString(4000, u' ') + "[nota]" + QString(100000, u' ') + "[nota interna de recuperação]", false},
        {QString(100000, u'y') + "\x1b[0m[nota interna de recuperação]", false},
    };
    for (const auto& [texto, interno] : casos) {
        EXPECT_EQ(contexto_interno::mensagemDeContextoInterno(texto), interno) << texto.left(80).toStdString();
        // The same text passed as a view must give the same answer as the QString.
        EXPECT_EQ(contexto_interno::mensagemDeContextoInterno(QStringView(texto).mid(0)), interno)
            << texto.left(80).toStdString();
    }
}

} // namespace
