#pragma once

// The platform kits' objects the root holds beyond its hosts' ports (objetos_da_plataforma.cpp),
// for the window's start and the tests' seams.

class InstanciaUnica;

namespace avisos_com_foto {
class AvisosComFoto;
}

namespace partes_da_plataforma {

// The host's side of the photo notices, served on its channel once registered: made on first
// use and kept for the whole process.
avisos_com_foto::AvisosComFoto& avisosComFoto();
// Test-only: the next use makes a new one, unregistered; the one let go of follows the
// desktop's clicks and closings no more. Retiring a root leaves it, as a case may make a fresh
// root after registering it.
void refazerAvisosComFotoParaTeste();
// Test-only: the process's method channels made again, each with no handler; the ones let go of
// serve nobody more (plataforma/canal_de_metodos.h). Retiring a root leaves them.
void refazerCanaisDeMetodosParaTeste();

// This process's side of the single-instance socket (plataforma/instancia_unica.h): made on
// first use (a main start claims the socket before its boot) and kept for the whole process;
// it goes at static destruction, and its socket with it.
InstanciaUnica& instanciaUnica();
// Test-only: the next use makes a new one, not serving; the one let go of stops serving, its
// socket removed and the links it kept waiting dropped. Retiring a root leaves it, as a case
// may make a fresh root while its program serves.
void refazerInstanciaUnicaParaTeste();

} // namespace partes_da_plataforma
