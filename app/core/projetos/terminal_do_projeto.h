#pragma once

// A project's terminal seen from the registry. Where a terminal's shell starts when it is opened
// without a folder: the working folder of the current project (see Projetos::pastaDeTrabalhoDe);
// the terminal sits below the project registry and asks through its hook, which this installs.
// And the live connection an SSH project's files are reached through, for the wings below the
// terminal (checkpoints) that must not know it.

#include "core/projetos/projeto.h"

#include <memory>

class ClienteSsh;

namespace terminal_do_projeto {

// Sets Terminal::ganchoPastaDoShell to the registry's answer. Called once at boot.
void ligar();

// The SSH client of the live terminal connected to the project's server (its host, user and
// port); none when no terminal is connected there or for a project that is not on SSH.
std::shared_ptr<ClienteSsh> clienteConectado(const Projeto& projeto);

} // namespace terminal_do_projeto
