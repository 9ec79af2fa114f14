#pragma once

// The read-by panel of one message: who read it and when, who received it, and who has not
// received it yet.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class QWidget;

namespace tiques {

struct GruposDoLidoPor {
    QList<Json> lidas, entregues, esperando;
};
// Entries ({"nome", "foto", "id", "lidaEm", "entregueEm"}) split by what reached each person,
// each group in the entries' order.
GruposDoLidoPor gruposDoLidoPor(const QList<Json>& entradas);
// The panel's content (identity "equipe-lido-por").
QWidget* vistaDoLidoPor(const QList<Json>& entradas, const QString& texto);
// Opens the panel over `contexto`; completes when it closes.
QCoro::Task<> mostrarLidoPor(QWidget* contexto, QList<Json> entradas, QString texto);

} // namespace tiques
