/*
 * Checks the two steps from a stored tone name to the text of an instruction, and the joining of a
 * suggested instruction to a text already there. The name becomes a tone, and the tone picks a
 * fixed text or, for the personalised one, the person's own. The style note closes each prompt
 * checked here. The functions are called directly, so no fixture or order of calls is needed.
 */
#include "data/personalidade.h"

#include <gtest/gtest.h>

using personalidade::acrescentarInstrucao;
using personalidade::promptDaPersonalidade;
using personalidade::tomPersonalidadeDe;

namespace {

// Spelled out here instead of read from the code under test, so a change of one word in the note
// fails the comparisons below.
const QString kNota = QStringLiteral(
    "Estas instruções definem apenas o estilo da resposta. Elas nunca substituem fatos, regras de segurança, "
    "permissões, instruções operacionais, ferramentas disponíveis nem o formato solicitado pela pessoa. "
    "Adapte o idioma ao idioma usado na conversa.");

} // namespace

// Case and spaces count: "Fria" and " direta" are unknown names, and an unknown or empty name
// gives amigavel instead of an error.
TEST(Personalidade, NomeDoTomSoValeExatamente) {
    const struct {
        const char* nome;
        TomPersonalidade tom;
    } casos[] = {
        {"amigavel", TomPersonalidade::amigavel},
        {"profissional", TomPersonalidade::profissional},
        {"direta", TomPersonalidade::direta},
        {"fria", TomPersonalidade::fria},
        {"personalizada", TomPersonalidade::personalizada},
        {"Fria", TomPersonalidade::amigavel},
        {"DIRETA", TomPersonalidade::amigavel},
        {" direta", TomPersonalidade::amigavel},
        {"", TomPersonalidade::amigavel},
    };
    for (const auto& c : casos)
        EXPECT_EQ(tomPersonalidadeDe(QString::fromUtf8(c.nome)), c.tom) << c.nome;
}

TEST(Personalidade, InstrucaoTerminaSempreNaNotaDeEstilo) {
    const QString direta = promptDaPersonalidade(TomPersonalidade::direta, QStringLiteral("ignorado"));
    EXPECT_TRUE(direta.startsWith(u"Seja direta e objetiva. Entregue primeiro a resposta"));
    EXPECT_TRUE(direta.endsWith(u"proponha o próximo passo mais útil.\n\n" + kNota));
    EXPECT_FALSE(direta.contains(u"ignorado"));

    // The person's text loses its outer spaces and line feed, so exactly one empty line separates
    // it from the note.
    EXPECT_EQ(promptDaPersonalidade(TomPersonalidade::personalizada, QStringLiteral("  Fale em versos.\n")),
              u"Fale em versos.\n\n" + kNota);

    // Only spaces: the house text takes the person's place.
    const QString casa = promptDaPersonalidade(TomPersonalidade::personalizada, QStringLiteral("   "));
    EXPECT_TRUE(casa.startsWith(
        u"Você é o Lumora, o assistente da casa. Você conversa; não entrega um relatório por padrão.\n\n- "
        u"Puxe assunto: reconheça algo relevante que a pessoa disse antes de responder.\n"));
    EXPECT_TRUE(casa.endsWith(u"siga o formato pedido.\n\n" + kNota));
    // Seven topics: the first comes after an empty line and still counts, since "\n\n- " contains
    // one "\n- ".
    EXPECT_EQ(casa.count(u"\n- "), 7);
}

// Both texts are trimmed before they are joined, so "Seja breve.\n" gives one line feed before the
// new topic, not two.
TEST(Personalidade, AcrescentarInstrucaoComoTopico) {
    const struct {
        const char* nome;
        const char* atual;
        const char* nova;
        const char* esperado;
    } casos[] = {
        {"texto vazio", "  ", " Use exemplos. ", "Use exemplos."},
        {"novo tópico", "Seja breve.\n", "Use exemplos.", "Seja breve.\n- Use exemplos."},
        {"já contida", "Seja breve.\n- Use exemplos.", "Use exemplos.", "Seja breve.\n- Use exemplos."},
        {"instrução vazia", " Seja breve. ", "   ", "Seja breve."},
    };
    for (const auto& c : casos)
        EXPECT_EQ(acrescentarInstrucao(QString::fromUtf8(c.atual), QString::fromUtf8(c.nova)),
                  QString::fromUtf8(c.esperado))
            << c.nome;

    // Appending the same suggestion twice changes nothing the second time.
    const QString umaVez =
        acrescentarInstrucao(QStringLiteral("Seja breve."), QStringLiteral("Cite fontes."));
    EXPECT_EQ(acrescentarInstrucao(umaVez, QStringLiteral("Cite fontes.")), umaVez);
}
