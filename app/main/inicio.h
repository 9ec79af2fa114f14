#pragma once

// The start of the main window process and of a floating chat window process, after
// the mode was chosen.

#include "main/modos.h"

class QWidget;

namespace inicio {

// Builds the window with the root interface and wires the tray (main window) or the
// watch of the main process (floating chat). The main window is shown unless started
// hidden; the tray wiring runs after the first turn of the event loop.
QWidget* iniciarJanela(const modos::Escolha& escolha);

} // namespace inicio
