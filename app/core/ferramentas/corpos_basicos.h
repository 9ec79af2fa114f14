#pragma once

// The built-in bodies available so far: reading a text file and listing a folder of a
// local project, the background tasks of the conversation, and a public web page. Each asks its own door
// before it touches anything.

class Ferramentas;

namespace corpos_basicos {

void registrar(Ferramentas& executor);

} // namespace corpos_basicos
