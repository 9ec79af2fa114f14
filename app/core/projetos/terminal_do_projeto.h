#pragma once

// Where a terminal's shell starts when it is opened without a folder: the working folder of the
// current project (see Projetos::pastaDeTrabalhoDe). The terminal sits below the project
// registry and asks through its hook; this installs the answer.

namespace terminal_do_projeto {

// Sets Terminal::ganchoPastaDoShell to the registry's answer. Called once at boot.
void ligar();

} // namespace terminal_do_projeto
