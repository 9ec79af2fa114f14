#pragma once

// The simplest built-in bodies: listing a folder of a local project and reading a public
// web page. Each asks its own door before it touches anything.

class Ferramentas;

namespace corpos_basicos {

void registrar(Ferramentas& executor);

} // namespace corpos_basicos
