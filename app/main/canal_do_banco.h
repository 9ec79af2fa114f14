#pragma once

// The database single-writer channel in the two kinds of process that use it: the main
// process starts it when it first opens a floating chat window and closes it when it
// closes all child windows at quit; a floating chat window sends every database write to
// the main process.

#include "core/app_state/servicos.h"
#include "main/modos.h"

class JanelasFlutuantes;

namespace canal_do_banco {

// Main process: plugs the channel into the child-window manager.
void ligarNoProcessoPrincipal(JanelasFlutuantes& janelas = servicos::janelasFlutuantes());

// Floating chat window, before its first database use. Throws when the database is
// already open here.
void usarNaJanelaFlutuante(const ConfigJanelaFlutuante& config);

} // namespace canal_do_banco
