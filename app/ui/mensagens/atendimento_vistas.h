#pragma once

// Read-only views of the customer-service layer, rebuilt whenever their owner rebuilds: the
// chips at the top of a conversation's service panel and the "/" shortcut list shown with
// the composer. Names and texts from the snapshot are shown as plain text.

#include "core/base/json.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace atendimento_vistas {

// "SLA atrasado", "Conversa adiada", "Conversa resolvida", then each of the snapshot's labels
// the record holds (a dot of its colour, else the primary colour, and its name).
QWidget* resumoAtendimento(const Json& registro, const QList<Json>& etiquetas, const QString& idioma,
                           QWidget* pai = nullptr);
// One dense row per canned reply ("atalho-" + its id), at most 200 high; a tap calls `escolher`.
QWidget* atalhosAtendimento(const QList<Json>& respostas, std::function<void(Json)> escolher,
                            const QString& idioma, QWidget* pai = nullptr);

} // namespace atendimento_vistas
