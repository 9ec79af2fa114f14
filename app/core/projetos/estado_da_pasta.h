#pragma once

// The last known state of a local project folder, kept inside the project record under
// "pasta_estado" and mirrored with the workspace. A folder missing for a week with no
// conversation in it is shown as archived by the conversation list.

#include "core/base/json.h"

#include <QtGlobal>
#include <optional>

struct EstadoDaPasta {
    // When this device last established whether the folder exists (ms, above 0).
    qint64 verificadaEm = 0;
    // Since when the folder has been found missing without a check finding it in between
    // (ms, 1..verificadaEm); none when the last check found it.
    std::optional<qint64> ausenteDesde;

    // A folder missing at least this long may be archived.
    static constexpr qint64 ausenciaParaArquivarMs = 604'800'000;

    // All or nothing: a value that breaks any rule reads as no state at all.
    static std::optional<EstadoDaPasta> fromJson(const Json& valor);
    // {"verificada_em"} and "ausente_desde" only when set.
    Json toJson() const;
    // Whether a project folder with this state may be shown as archived.
    bool arquivarSemConversas(bool temConversas, qint64 agoraMs) const;

    bool operator==(const EstadoDaPasta&) const = default;
};
