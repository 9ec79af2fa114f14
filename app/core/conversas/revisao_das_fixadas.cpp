/*
 * Raises the counter before emitting, so slots read the new value.
 */
#include "core/conversas/revisao_das_fixadas.h"

void RevisaoDasMensagensFixadas::subir() {
    ++_valor;
    Q_EMIT mudou();
}

