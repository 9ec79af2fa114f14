#pragma once

// The bodies that reach beyond the project: web search, the local page capture, the
// connected browser's tab, opening with this computer's applications and the device
// controls. Each asks its own door before it touches anything.

class Ferramentas;

namespace corpos_web {

void registrar(Ferramentas& executor);

} // namespace corpos_web
