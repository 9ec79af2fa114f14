#pragma once

// The process's settings store and project registry as they are at each call (the ones a test
// opened, reset and configures), for the objects that take them from a host; and the host a
// test's own project registry is made on (the process's store and permissions of each call).

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/registros/objetos_do_processo.h"
#include "data/store.h"

namespace apoio {

inline StoreDoProcesso& storeDoProcesso() {
    return objetosDaRaiz();
}

class ProjetosDoProcessoDeTeste final : public ProjetosDoProcesso {
public:
    Projetos& projetos() override { return servicos::projetos(); }
};

inline ProjetosDoProcesso& projetosDoProcesso() {
    static ProjetosDoProcessoDeTeste projetos;
    return projetos;
}

class AnfitriaoDosProjetosDeTeste final : public AnfitriaoDosProjetos {
public:
    Store& store() override { return servicos::store(); }
    Permissoes& permissoes() override { return servicos::permissoes(); }
};

} // namespace apoio
