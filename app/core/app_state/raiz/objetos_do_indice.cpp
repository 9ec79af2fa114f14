// The root's project index service, made here on the root's host (objetos_da_raiz.h).

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/indice/inteligencia_projeto.h"

// Made on first use and never destroyed, nor is one a root's retiring replaces: a scan's git
// activity count may still run on it while the process ends.
InteligenciaProjeto& ObjetosDaRaiz::inteligenciaProjeto() {
    static auto* indice =
        new ParteFeitaNoUso<InteligenciaProjeto>([] { return std::make_unique<InteligenciaProjeto>(); });
    return **indice;
}
