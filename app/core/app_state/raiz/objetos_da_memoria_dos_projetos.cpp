#include "core/app_state/raiz/objetos_da_memoria_dos_projetos.h"

#include "core/memoria_projeto/sessao_memoria_projeto.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "data/store.h"

namespace {

// Each answer is the object of this moment, so a test that replaces the store or the
// permissions is seen by the next call.
class ObjetosDaMemoriaDosProjetos final : public AnfitriaoDaMemoriaDosProjetos {
public:
    Store& store() override { return Store::instance(); }
    Permissoes& permissoes() override { return Permissoes::instance(); }
    Projetos& projetos() override { return Projetos::instance(); }
};

} // namespace

AnfitriaoDaMemoriaDosProjetos& objetosDaMemoriaDosProjetos() {
    static ObjetosDaMemoriaDosProjetos objetos;
    return objetos;
}
