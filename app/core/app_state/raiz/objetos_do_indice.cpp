// The root's project index service, made here on the root's host (objetos_da_raiz.h).

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/indice/inteligencia_projeto.h"

// Made on first use and never destroyed: a scan's git activity count may still run on it
// while the process ends.
InteligenciaProjeto& ObjetosDaRaiz::inteligenciaProjeto() {
    static InteligenciaProjeto* unico = new InteligenciaProjeto();
    return *unico;
}
