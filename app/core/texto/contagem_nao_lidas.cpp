/*
 * Turns a count into a short label that never exceeds three characters.
 */
#include "core/texto/contagem_nao_lidas.h"

namespace contagem_nao_lidas {

QString rotuloDoContador(int contagem) {
    if (contagem < 1) return {};
    if (contagem > 99) return QStringLiteral("99+");
    return QString::number(contagem);
}

} // namespace contagem_nao_lidas
