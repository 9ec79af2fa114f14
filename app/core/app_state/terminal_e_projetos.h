#pragma once

// Joins the terminals and the project registry, neither of which includes the other: the
// projects' files (and the checkpoints) reach an SSH project's server through the live terminal
// connected there, and a terminal opened without a folder starts its shell in the working folder
// of the current project.

namespace terminal_e_projetos {

// The projects' live connections come from the terminals. Called once at start-up, before any
// project file is read (the tests' main does the same).
void ligar();
// A terminal opened without a folder starts in the registry's working folder from now on;
// false unties it again. Called at boot.
void ligarPastaDoShell(bool ligada = true);

// The SSH server ("host:port") a conversation works on, for the tasks' limits of a record
// that does not name its own: the server of its project (`projeto`, a registry name) when
// that project is on SSH, else its terminal's while that one is on SSH; "" when neither is.
QString servidorDaConversa(const QString& conversaId, const QString& projeto);

} // namespace terminal_e_projetos
