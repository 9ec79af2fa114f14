#pragma once

// The host's photo notices a case works with: the root's made again (the one let go of follows
// no click or closing more), and, for a case that serves them, registered on their channel.

#include "core/app_state/raiz/partes_da_plataforma.h"
#include "plataforma/avisos_com_foto.h"

namespace apoio {

inline void refazerAvisosComFoto() {
    partes_da_plataforma::refazerAvisosComFotoParaTeste();
}

inline avisos_com_foto::AvisosComFoto& registrarAvisosComFoto() {
    refazerAvisosComFoto();
    avisos_com_foto::AvisosComFoto& avisos = partes_da_plataforma::avisosComFoto();
    avisos.registrar();
    return avisos;
}

} // namespace apoio
