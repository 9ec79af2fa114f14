// The root's account memory service and agent profiles, each made here on a host that answers
// with the process objects it works with, so the models' wing does not reach into another
// wing for them.

#include "core/projetos/projeto.h"
#include "data/db.h"
#include "data/store.h"
#include "llm/cerebro.h"
#include "llm/perfis_agente.h"

namespace {

// One host answers both with the root's process objects; each answer is the object of this
// moment, so a test that replaces the store or the database is seen by the next call.
class ObjetosDosModelos final : public AnfitriaoDoCerebro, public AnfitriaoDosPerfis {
public:
    Store& store() override { return Store::instance(); }
    Db& db() override { return Db::instance(); }
    Projetos& projetos() override { return Projetos::instance(); }
};

ObjetosDosModelos& objetosDosModelos() {
    static ObjetosDosModelos objetos;
    return objetos;
}

} // namespace

// Each is made on first use (as before) and kept for the whole process. Transitional: the
// callers that still ask for them by name reach them here until each is handed the root's.

Cerebro& Cerebro::instance() {
    static Cerebro cerebro(objetosDosModelos());
    return cerebro;
}

PerfisAgente& PerfisAgente::instance() {
    static PerfisAgente perfis(objetosDosModelos());
    return perfis;
}
