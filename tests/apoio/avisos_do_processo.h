#pragma once

// The host of a push session answered by the process's own settings store and desktop notices,
// each as it is at the call (the ones a test resets and configures).

#include "core/app_state/servicos.h"
#include "core/avisos/anfitriao_dos_avisos.h"
#include "core/avisos/notificacoes.h"
#include "data/store.h"

namespace apoio {

class AvisosDoProcesso final : public AnfitriaoDoPush {
public:
    Store& store() override { return servicos::store(); }
    Notificacoes& notificacoes() override { return servicos::notificacoes(); }
};

inline AvisosDoProcesso& avisosDoProcesso() {
    static AvisosDoProcesso avisos;
    return avisos;
}

} // namespace apoio
