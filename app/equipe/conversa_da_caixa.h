#pragma once

// One room of the team inbox as the unified inbox list reads it: a view over the server's
// room map ("id", "nome", "nao_lidas", "atividade", "fixada").

#include "core/base/json.h"

#include <QString>
#include <optional>

struct ConversaDaCaixa {
    Json mapa = Json::object();

    // "id" as text ("" when absent).
    QString id() const;
    // The room's name; none when it has none.
    std::optional<QString> nome() const;
    qint64 naoLidas() const;
    // "atividade" in whole seconds since the epoch; 0 when absent.
    qint64 atividade() const;
    bool fixada() const;
};
