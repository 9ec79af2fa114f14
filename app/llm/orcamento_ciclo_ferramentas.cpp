/*
 * Recognises the time-limit failures of the tool loop by comparing the start of a text, case
 * included, with two prefixes and two sentence openings, so rewording either sentence elsewhere
 * makes the test answer false.
 */
#include "llm/orcamento_ciclo_ferramentas.h"

namespace orcamento_ciclo_ferramentas {

bool ehLimiteDeTempoDoCiclo(const QString& texto) {
    for (const char16_t* prefixo : {u"fallback_ferramentas_esgotadas", u"verificacao_pendente"}) {
        const QString inicio = QString::fromUtf16(prefixo) + u": o ciclo de ferramentas ";
        if (texto.startsWith(inicio + u"atingiu o limite seguro de tempo;") ||
            texto.startsWith(inicio +
                             u"não iniciou outra rodada porque o tempo restante não comporta o piso de "))
            return true;
    }
    return false;
}

} // namespace orcamento_ciclo_ferramentas
