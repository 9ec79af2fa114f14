#pragma once

// The SQL text and parameters the conversation list runs, for whoever must run exactly
// the same statement elsewhere (the list's benchmark compares it with the sqlite3 program).

#include "data/db.h"

#include <QString>
#include <QVariantList>
#include <utility>

namespace db_consultas {

std::pair<QString, QVariantList> consultaDaLista(const Db::FiltroDaLista& filtro);

} // namespace db_consultas
