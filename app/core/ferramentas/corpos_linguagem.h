#pragma once

// The language tools: definition, description, call hierarchy, diagnostics, symbols and
// references asked of the file's language server, and the semantic rename written file by
// file as writes made by the AI. Projects on this computer only.

class Ferramentas;

namespace corpos_linguagem {

void registrar(Ferramentas& executor);

} // namespace corpos_linguagem
