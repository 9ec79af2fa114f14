/*
 * Turns the probe's two-number text into a profile; a failed check returns the struct's defaults,
 * with medido false.
 */
#include "core/registros/hardware_tarefa_longa.h"

#include <QRegularExpression>

namespace hardware_tarefa_longa {

HardwareTarefaLonga lerHardwareTarefaLonga(const QString& saida) {
    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    const QStringList partes = saida.trimmed().split(brancos, Qt::SkipEmptyParts);
    if (partes.size() != 2) return {};
    bool okN = false, okM = false;
    const qint64 nucleos = partes[0].toLongLong(&okN);
    const qint64 memoria = partes[1].toLongLong(&okM);
    // The upper bound also keeps the int cast lossless; "8 16384" passes, while "8 256" falls
    // back.
    if (!okN || !okM || nucleos < 1 || nucleos > 4096 || memoria < 512) return {};
    return {int(nucleos), memoria, true};
}

} // namespace hardware_tarefa_longa
