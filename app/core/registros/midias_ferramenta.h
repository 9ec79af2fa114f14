#pragma once

// Media shown or produced by tool actions. Only the medium record and its stored
// form live here so far; the tool-media services join this module later.

#include "core/base/json.h"

#include <QString>
#include <optional>

struct MidiaDaAcao {
    // Local path, "file", "http" or "https" address, or a drive path.
    QString fonte;
    // Thumbnail reference; may be empty.
    QString miniatura;
    QString mime = QStringLiteral("image/jpeg");
    QString nome;
    // Address of the page the medium came from; may be empty.
    QString origem;
    bool sensivel = false;
    // Kept only in memory, never stored.
    bool efemera = false;

    // False when the medium is ephemeral or holds its data inline ("data:").
    bool persistivel() const;

    // Stored form: fonte, miniatura, mime, nome, origem, sensivel, in that order.
    Json toJson() const;
    // Reads any JSON value; none for anything that is not a usable medium.
    static std::optional<MidiaDaAcao> fromJson(const Json& valor);

    bool operator==(const MidiaDaAcao&) const = default;
};
