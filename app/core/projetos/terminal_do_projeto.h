#pragma once

// The live connection an SSH project's files are reached through. The terminals hold the live
// connections and sit above this wing (and above the checkpoints, which ask here too), so the
// answer is installed once at start-up by the code that joins the two
// (app_state/terminal_e_projetos.h). Before that no project has a live connection.

#include "core/projetos/projeto.h"

#include <QString>
#include <functional>
#include <memory>

class ClienteSsh;

namespace terminal_do_projeto {

// The SSH client of the live terminal connected to a server (its host, user and port), if any.
using ClienteConectado =
    std::function<std::shared_ptr<ClienteSsh>(const QString& host, const QString& usuario, int porta)>;
// Replaces the answer (a test may put back the one it was given).
ClienteConectado instalar(ClienteConectado resposta);

// The SSH client of the live terminal connected to the project's server; none when no terminal
// is connected there, for a project that is not on SSH or before an answer is installed.
std::shared_ptr<ClienteSsh> clienteConectado(const Projeto& projeto);

} // namespace terminal_do_projeto
