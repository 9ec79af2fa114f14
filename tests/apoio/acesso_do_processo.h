#pragma once

// The host of checkpoint work on a project's files answered by the process's own permissions
// and settings store, each as it is at the call (the ones a test resets and configures).

#include "core/app_state/servicos.h"
#include "core/checkpoints/anfitriao_do_acesso.h"
#include "core/checkpoints/checkpoints_git_projeto.h"
#include "core/permissoes/permissoes.h"
#include "data/store.h"

namespace apoio {

class AcessoDoProcesso final : public AnfitriaoDoAcessoAosArquivos {
public:
    Permissoes& permissoes() override { return servicos::permissoes(); }
    Store& store() override { return servicos::store(); }
};

// The next case's git point work waits in fresh queues, as a fresh process's does.
inline void refazerFilasDosPontosGit() {
    CheckpointsGitProjeto::reiniciarParaTeste();
}

inline AcessoDoProcesso& acessoDoProcesso() {
    static AcessoDoProcesso acesso;
    return acesso;
}

} // namespace apoio
