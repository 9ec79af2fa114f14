#pragma once

// The process-wide flag of a secondary window process (a floating chat or a messages
// window). Set once, at the very start of such a process, before anything reads it.

namespace janela_secundaria {

bool janelaSecundaria();
void marcarJanelaSecundaria();

// Test-only: back to a main window process.
void desmarcarParaTeste();

} // namespace janela_secundaria
