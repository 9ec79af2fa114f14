#pragma once

// The desktop's "reduce animations" setting a case starts from: the root's own made again, off
// and following no portal, for the screens made after it (servicos::movimentoReduzido()).

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "plataforma/movimento_reduzido.h"

namespace apoio {

inline void refazerMovimentoReduzido() {
    objetosDaRaiz().refazerMovimentoReduzidoParaTeste();
}

} // namespace apoio
