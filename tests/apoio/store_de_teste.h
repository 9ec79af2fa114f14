#pragma once

// The root's settings store as the tests reach it: its reset, which makes the next one with the
// test's vault, and a fresh, opened one for tests of other areas (no preferences file and an
// in-memory vault); preferences are written as a person's choices would be.

#include "apoio/cofre_na_memoria.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "data/store.h"

#include <QFile>
#include <memory>
#include <optional>
#include <utility>

namespace apoio {

// A new, unopened store in place of the root's (the preferences file stays on disk), with `cofre`
// as its vault; a write of the one before still under way ends first.
inline void reiniciarStore(std::unique_ptr<CofreSeguro> cofre) {
    refazerStoreDaRaiz(std::move(cofre));
}

inline Store& abrirStoreDeTeste() {
    // Reset first: it lets a write of the case before end, which would bring the file back.
    apoio::reiniciarStore(std::make_unique<CofreNaMemoria>());
    QFile::remove(Store::caminhoDasPreferencias());
    aguardar(servicos::store().init());
    return servicos::store();
}

// Writes a preference, or removes it with none.
inline void preferir(const QString& chave, std::optional<ValorDePreferencia> valor) {
    auto& p = servicos::store().preferencias();
    [[maybe_unused]] const bool ok = valor ? aguardar(p.gravar(chave, *valor)) : aguardar(p.remover(chave));
}

// Holds every write of the settings file while it lives (memory still changes at once), so a
// caller stays at its first write while the test looks at what others read meanwhile.
struct GravacoesRetidas {
    GravacoesRetidas() { servicos::store().preferencias().reterGravacoesParaTeste(true); }
    ~GravacoesRetidas() { soltar(); }
    GravacoesRetidas(const GravacoesRetidas&) = delete;
    GravacoesRetidas& operator=(const GravacoesRetidas&) = delete;
    void soltar() { servicos::store().preferencias().reterGravacoesParaTeste(false); }
};

} // namespace apoio
