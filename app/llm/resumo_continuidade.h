#pragma once

// Portable summaries of a compacted conversation: the instruction given to the model,
// the transcript it summarises (within fixed budgets, without internal notes or
// secrets) and the five-section document made from its JSON reply.

#include "core/registros/models.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace ResumoContinuidade {

inline constexpr char16_t kMarcador[] = u"<!-- lumora:continuidade:v1 -->";

// The system instruction of a compaction summary; the values' language follows `idioma`.
QString instrucao(const QString& idioma);

// The messages to summarise (oldest first) after the previous summary's text.
QString transcricao(const QList<Message>& mensagens, const QString& resumoAnterior);

// The summary document, or none when the reply is not a usable five-key JSON object.
std::optional<QString> formatar(const QString& resposta, const QString& idioma);

// The five section titles, in order, of the summary in that language ("ja", "en", any
// other: Portuguese).
QStringList titulos(const QString& idioma);

// Public model text with secrets redacted, cut to `limite` characters ("…" included).
QString seguro(const QString& texto, int limite);

} // namespace ResumoContinuidade
