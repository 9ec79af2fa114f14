#pragma once

// Read-only views of the customer-service layer, rebuilt whenever their owner rebuilds: the
// chips at the top of a conversation's service panel, the "/" shortcut list shown with the
// composer, an account's customer-service report and the inbox's 30-day messages card.
// Names and texts from the server are shown as plain text; none of them reports errors.

#include "core/base/json.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace atendimento_vistas {

// "SLA atrasado", "Conversa adiada", "Conversa resolvida", then each of the snapshot's labels
// the record holds (a dot of its colour, else the primary colour, and its name).
QWidget* resumoAtendimento(const Json& registro, const QList<Json>& etiquetas, const QString& idioma,
                           QWidget* pai = nullptr);
// One dense row per canned reply ("atalho-" + its id), at most 200 high; a tap calls `escolher`.
QWidget* atalhosAtendimento(const QList<Json>& respostas, std::function<void(Json)> escolher,
                            const QString& idioma, QWidget* pai = nullptr);

// A figure of the report: "—" when it is not a number; with `tempo` (seconds) the minutes
// with one decimal and " min"; else the number, with one decimal only when it is not whole.
QString numeroDoRelatorio(const Json* valor, bool tempo = false);
// Each campaign row's ordinal: by first appearance of its "caixa" and "campanha".
QList<int> numerosDasCampanhas(const QList<Json>& campanhas);
// The customer-service report of one account (the answer of its "/relatorio", or {}).
QWidget* relatorioAtendimento(const Json& relatorio, const QString& idioma, QWidget* pai = nullptr);

// The share of the messages sent by the AI, rounded (0 when nothing was sent).
int parcelaDaIa(const Json& total);
// The 30-day messages card ("mensagens-relatorio"): zeros until the answer arrives.
QWidget* cartaoDeMensagens(const std::optional<Json>& resposta, QWidget* pai = nullptr);

} // namespace atendimento_vistas
