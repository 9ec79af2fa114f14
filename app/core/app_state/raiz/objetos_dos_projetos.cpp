// The root's project registry, made here on a host that answers with the process objects it
// works with, so the projects' wing does not reach into another wing for them.

#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "data/store.h"

namespace {

// Each answer is the object of this moment, so a test that replaces the store or the
// permissions is seen by the next call.
class ObjetosDosProjetos final : public AnfitriaoDosProjetos {
public:
    Store& store() override { return Store::instance(); }
    Permissoes& permissoes() override { return Permissoes::instance(); }
};

ObjetosDosProjetos& objetosDosProjetos() {
    static ObjetosDosProjetos objetos;
    return objetos;
}

} // namespace

// Made on first use (as before) and kept for the whole process. Transitional: the wings that
// still ask for it by name reach it here until each is handed the root's.
Projetos& Projetos::instance() {
    static Projetos projetos(objetosDosProjetos());
    return projetos;
}
