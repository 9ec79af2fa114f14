#pragma once

// The durable record of a job a turn runs, stored in its message. The record is
// kept as its JSON object, exactly as written (keys in the writer's order), so
// fields this module does not know yet survive every save.

#include "core/base/json.h"

#include <QString>
#include <optional>

class ExecucaoDaTarefa {
public:
    // A new record at stage "analisando".
    ExecucaoDaTarefa();

    // None for a missing or blank text and for a text that is not a JSON object.
    static std::optional<ExecucaoDaTarefa> fromJson(const std::optional<QString>& texto);
    const Json& toJson() const { return _objeto; }

    // The stage; "analisando" when the record has none.
    QString etapa() const;
    // Sets one field, keeping its place when it exists, else adding it at the end.
    void definir(const std::string& chave, Json valor) { _objeto[chave] = std::move(valor); }

private:
    explicit ExecucaoDaTarefa(Json objeto) : _objeto(std::move(objeto)) {}

    Json _objeto;
};
