#pragma once

// How long a conversation's prompt queue (or the queue up to one queued prompt) should still
// take, from the answers the conversation already got: the mean time from a prompt to the end
// of its answer, times the prompts still waiting.

#include <QDateTime>
#include <QString>
#include <optional>

class AppState;

struct PrevisaoDaFila {
    qint64 restanteMs = 0;
    int amostras = 0;
    // The instant plus the remaining duration.
    QDateTime terminaEm(const QDateTime& instante) const { return instante.addMSecs(restanteMs); }
};

namespace FilasDePrompts {

// Fewer comparable past runs than this give no estimate.
inline constexpr int kAmostrasMinimas = 3;

// None with fewer than three past runs, or when the item is not in the queue.
std::optional<PrevisaoDaFila> previsaoDaFila(const AppState& estado, const QString& conversaId,
                                             const std::optional<QString>& itemId = std::nullopt);

} // namespace FilasDePrompts
