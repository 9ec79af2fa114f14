/*
 * Keeps one process-wide table of terminals by id; registering an id again replaces its entry, and
 * lookups return copies.
 */
#include "core/terminal.h"

Terminais& Terminais::instance() {
    static Terminais t;
    return t;
}

std::optional<Terminal> Terminais::registrado(const QString& id) const {
    const auto it = _terminais.constFind(id);
    if (it == _terminais.cend()) return std::nullopt;
    return *it;
}

void Terminais::registrar(const QString& id, Terminal terminal) {
    _terminais.insert(id, std::move(terminal));
}
