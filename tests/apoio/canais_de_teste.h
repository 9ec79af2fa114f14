#pragma once

// The method channels a case starts from: the root's made again, every channel without a handler
// (CanalDeMetodos::de names the new ones); the ones let go of serve nobody more.

#include "core/app_state/raiz/partes_da_plataforma.h"
#include "plataforma/canal_de_metodos.h"

namespace apoio {

inline void refazerCanaisDeMetodos() {
    partes_da_plataforma::refazerCanaisDeMetodosParaTeste();
}

} // namespace apoio
