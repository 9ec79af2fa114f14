#pragma once

// Joins the terminals and the project registry, neither of which includes the other: the
// projects' files (and the checkpoints) reach an SSH project's server through the live terminal
// connected there, and a terminal opened without a folder starts its shell in the working folder
// of the current project.

namespace terminal_e_projetos {

// The projects' live connections come from the terminals. Called once at start-up, before any
// project file is read (the tests' main does the same).
void ligar();
// Sets Terminal::ganchoPastaDoShell to the registry's answer. Called at boot.
void ligarPastaDoShell();

} // namespace terminal_e_projetos
