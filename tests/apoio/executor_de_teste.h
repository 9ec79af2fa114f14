#pragma once

// The tool executor the tool tests drive: built over the process's own objects (the MCP
// registry the tests' own, apoio/mcp_de_teste.h), as the root builds the program's, with the
// built-in bodies and no callbacks. A test that needs a fresh
// one (its callbacks gone, its SFTP cache empty) asks for a new one.

class AnfitriaoDasFerramentas;
class Ferramentas;
class PesquisaWeb;

namespace apoio {

// What the executor's bodies reach: the projects, permissions, tasks, terminals and the rest,
// each the process's object of the moment.
AnfitriaoDasFerramentas& anfitriaoDasFerramentas();
// The current executor, made on first use; it serves the SSH project files of the
// conversations, as the program's does.
Ferramentas& executorDeTeste();
// Replaces the executor with a new one.
void reiniciarExecutorDeTeste();
// The search servers the executor's search tool reads, over the store of the moment; made on
// first use, new after reiniciarPesquisaWebDeTeste().
PesquisaWeb& pesquisaWebDeTeste();
void reiniciarPesquisaWebDeTeste();

} // namespace apoio
