#pragma once

// One engine switch during a task, as its execution record keeps it.

#include "core/base/json.h"

#include <QString>

struct TrocaDeMotor {
    QString provedorAnterior;
    QString modeloAnterior;
    QString provedorNovo;
    QString modeloNovo;
    QString motivo;
    qint64 ocorreuEm = 0;

    // The six keys in this order.
    Json toJson() const;
    // Non-text values become their text form; a missing time is 0.
    static TrocaDeMotor fromJson(const Json& objeto);
};
