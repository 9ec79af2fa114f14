#pragma once

// The host of checkpoint work on a project's files answered by the process's own permissions,
// settings store and git points' queues, each as it is at the call (the ones a test resets and
// configures).

#include "core/app_state/servicos.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/checkpoints/filas_dos_pontos_git.h"
#include "core/permissoes/permissoes.h"
#include "data/store.h"

namespace apoio {

class AcessoDoProcesso final : public AnfitriaoDosPontosGit {
public:
    Permissoes& permissoes() override { return servicos::permissoes(); }
    Store& store() override { return servicos::store(); }
    // The root's, which its own point work waits in too.
    FilasDosPontosGit& filasDosPontosGit() override { return objetosDaRaiz().filasDosPontosGit(); }
};

// The next case's git point work waits in fresh queues, as a fresh process's does.
inline void refazerFilasDosPontosGit() {
    refazerParteDaRaiz<FilasDosPontosGit>();
}

inline AcessoDoProcesso& acessoDoProcesso() {
    static AcessoDoProcesso acesso;
    return acesso;
}

} // namespace apoio
