// The root's project registry, made here on the root's host (objetos_da_raiz.h), so the
// projects' wing does not reach into another wing for the process objects it works with.

#include "core/app_state/raiz/objetos_da_raiz.h"

// Made on first use (as before) and kept for the whole process. Transitional: the wings that
// still ask for it by name reach it here until each is handed the root's.
Projetos& Projetos::instance() {
    static Projetos projetos(objetosDaRaiz());
    return projetos;
}
