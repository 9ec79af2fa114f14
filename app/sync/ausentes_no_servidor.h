#pragma once

// Server conversations the account answered "not found" for, so the mirror stops
// asking for them for 30 days, and the server revision stated in a 409 answer.
// Times are whole seconds since the epoch.

#include <QMap>
#include <QString>
#include <optional>

class LlmException;

using MapaDeInteiros = QMap<QString, qint64>;

class AusentesNoServidor {
public:
    // An entry counts this long.
    static constexpr qint64 validadeSeg = 2'592'000;
    // At most this many entries are kept, the newest by time.
    static constexpr int limite = 2'000;

    // Drops entries older than the validity, sets `id` = `agora`, keeps the newest.
    static MapaDeInteiros marcar(MapaDeInteiros registro, const QString& id, qint64 agora);
    // `id` is present with a time at least `agora` − validity.
    static bool contem(const MapaDeInteiros& registro, const QString& id, qint64 agora);
};

namespace ausentes_no_servidor {

// The revision a 409 failure states in its error message ("revisão (12)", "revisao 12");
// none for other statuses or when there is no number.
std::optional<qint64> revisaoDoConflito(const LlmException& falha);

// Keeps the `limite` newest entries by time (ties by key, so the result is stable).
MapaDeInteiros manterMaisNovas(MapaDeInteiros mapa, int limite);

} // namespace ausentes_no_servidor
