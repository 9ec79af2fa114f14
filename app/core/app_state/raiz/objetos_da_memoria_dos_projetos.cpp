#include "core/app_state/raiz/objetos_da_memoria_dos_projetos.h"

#include "core/app_state/raiz/objetos_da_raiz.h"

AnfitriaoDaMemoriaDosProjetos& objetosDaMemoriaDosProjetos() {
    return objetosDaRaiz();
}
