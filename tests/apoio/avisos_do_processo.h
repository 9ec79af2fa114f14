#pragma once

// The host of a push session answered by the process's own settings store and desktop notices,
// each as it is at the call (the ones a test resets and configures).

#include "core/app_state/raiz/objetos_da_raiz.h"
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

// The root's notices made again for the next case, empty, keeping what they are asked
// (Notificacoes::pedidosParaTeste); a reference taken before is to the old ones.
inline void refazerNotificacoes() {
    objetosDaRaiz().refazerNotificacoesParaTeste();
}

// The root's push session made again for the next case, closed and with nothing wired; a
// reference taken before is to the old one.
inline void refazerPush() {
    refazerPushDaRaizParaTeste();
}

// The root's tray made again for the next case, with no window nor side named; a reference
// taken before is to the old one.
inline void refazerBandeja() {
    refazerBandejaParaTeste();
}

// The root's icon badge made again for the next case, with this apply action (none: the
// launcher's); a reference taken before is to the old one.
inline void refazerContadorIcone(FilaContadorIcone::Aplicar aplicar = {}) {
    refazerContadorIconeParaTeste(std::move(aplicar));
}

inline AvisosDoProcesso& avisosDoProcesso() {
    static AvisosDoProcesso avisos;
    return avisos;
}

} // namespace apoio
