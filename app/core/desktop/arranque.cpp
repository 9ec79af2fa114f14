/*
 * Stores the stage text before signalling, so listeners read the new value.
 */
#include "core/desktop/arranque.h"

QString ArranqueLumora::mostrar(const QString& texto) {
    _etapa = texto;
    Q_EMIT mudou();
    return texto;
}
