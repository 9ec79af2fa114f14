#pragma once

// The database's own events (a backup made or failed, a damaged file restored or started
// afresh, a failed close) go to the application's diagnostic log. The log sits in a wing above
// this layer, which cannot include it: the root hands its writer in when the library loads
// (core/app_state/raiz/objetos_da_raiz.cpp), before any code of the program can open the database.

#include "core/base/json.h"

#include <QString>

namespace eventos_do_banco {

using Escritor = void (*)(const QString& evento, const QString& nivel, const Json& dados);

// Set once, by the root, to its diagnostic log's writer.
void definirEscritor(Escritor escritor);

// Hands one event to the writer; nothing is written while none is set.
void registrar(const QString& evento, const QString& nivel, const Json& dados = Json::object());

} // namespace eventos_do_banco
