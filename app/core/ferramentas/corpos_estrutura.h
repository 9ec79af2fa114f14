#pragma once

// The bodies that arrange a project's files: a new folder, a copy, a move and a download
// from the web into a project file.

class Ferramentas;

namespace corpos_estrutura {

void registrar(Ferramentas& executor);

} // namespace corpos_estrutura
