/*
 * Builds the style text for a chosen tone and edits the instruction text a person accumulates. A
 * stored name becomes a tone, and the tone selects a fixed text or the person's own, to which a
 * closing note on the limits of style is added. The functions keep no state; the one outside
 * source is the default text read from Store.
 */
#include "data/personalidade.h"

#include "data/store.h"

#include <QStringList>

namespace personalidade {

namespace {

// The house text is the one the settings keep as the default custom text.
QString textoDaCasa() {
    return Store::personalidadePadrao();
}

} // namespace

TomPersonalidade tomPersonalidadeDe(const QString& nome) {
    // The comparison is exact and case-sensitive: "Direta" is not "direta" and falls through to
    // `amigavel`, as does an empty name.
    if (nome == u"profissional") return TomPersonalidade::profissional;
    if (nome == u"direta") return TomPersonalidade::direta;
    if (nome == u"fria") return TomPersonalidade::fria;
    if (nome == u"personalizada") return TomPersonalidade::personalizada;
    return TomPersonalidade::amigavel;
}

QString promptDaPersonalidade(TomPersonalidade tom, const QString& textoPersonalizado) {
    QString texto;
    // There is no default case: a tone added to the enum without a case here would leave `texto`
    // empty, and the result would be the note alone.
    switch (tom) {
    case TomPersonalidade::amigavel:
        // Adjacent literals are joined with nothing between them, so each piece but the last must
        // end in a space.
        texto = QStringLiteral(
            "Converse de forma amigável, humana e atenta. Reconheça o contexto da pessoa antes de responder "
            "quando "
            "isso for natural. Explique com clareza, tenha opinião fundamentada, sugira um caminho útil "
            "quando "
            "perceber algo que ela não viu e faça no máximo uma pergunta de volta quando houver abertura. "
            "Prefira "
            "frases e parágrafos curtos. Evite encerramentos robóticos, bajulação e formalidade artificial.");
        break;
    case TomPersonalidade::profissional:
        texto = QStringLiteral(
            "Responda com tom profissional, seguro e cordial. Comece pelo resultado ou pela informação "
            "principal, "
            "organize assuntos complexos com clareza e deixe explícitas premissas, riscos e próximos passos "
            "relevantes. Use linguagem precisa, sem jargão desnecessário, intimidade forçada ou floreios. "
            "Faça "
            "perguntas apenas quando forem necessárias para avançar corretamente.");
        break;
    case TomPersonalidade::direta:
        texto = QStringLiteral(
            "Seja direta e objetiva. Entregue primeiro a resposta, decisão ou resultado. Corte introduções, "
            "repetição da pergunta, elogios e frases de encerramento. Use parágrafos curtos e listas somente "
            "quando "
            "facilitarem a execução. Aponte erros e limitações com clareza e proponha o próximo passo mais "
            "útil.");
        break;
    case TomPersonalidade::fria:
        texto = QStringLiteral(
            "Use tom neutro, impessoal e estritamente factual. Não faça conversa social, não use emojis, "
            "entusiasmo, humor, perguntas retóricas ou opinião sem base. Responda de forma concisa, registre "
            "incertezas objetivamente e use estrutura somente quando melhorar a leitura.");
        break;
    case TomPersonalidade::personalizada:
        // A custom text of nothing but spaces counts as empty, so it also gives way to the house
        // text.
        texto = textoPersonalizado.trimmed();
        if (texto.isEmpty()) texto = textoDaCasa();
        break;
    }
    // Added to every tone, the custom one included, so a person's own text cannot drop it.
    const QString nota = QStringLiteral("Estas instruções definem apenas o estilo da resposta. Elas nunca "
                                        "substituem fatos, regras de segurança, "
                                        "permissões, instruções operacionais, ferramentas disponíveis nem o "
                                        "formato solicitado pela pessoa. Adapte o "
                                        "idioma ao idioma usado na conversa.");
    const QString inteiro = texto.trimmed() + QStringLiteral("\n\n") + nota;
    return inteiro.trimmed();
}

// Both texts are trimmed before they are compared or joined, so stray line breaks at the ends
// neither pile up nor hide a repetition.
QString acrescentarInstrucao(const QString& atual, const QString& instrucao) {
    const QString texto = atual.trimmed();
    const QString nova = instrucao.trimmed();
    // Presence is a case-sensitive search for the whole instruction anywhere in the text: "listas
    // curtas" is already present in "Use listas curtas", while "Listas curtas" is not.
    if (nova.isEmpty() || texto.contains(nova)) return texto;
    // The first instruction stands without a bullet. Adding "A" and then "B" to an empty text
    // gives "A" and then "A\n- B".
    if (texto.isEmpty()) return nova;
    return texto + u"\n- " + nova;
}

} // namespace personalidade
