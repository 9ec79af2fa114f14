#pragma once

// The work area's readings as a case sets them: no open conversation and neither code nor ZU
// mode until it says otherwise, over the store of this moment.

#include "core/app_state/servicos.h"
#include "ui/base/area_trabalho.h"

namespace apoio {

class LeiturasDaArea final : public AnfitriaoDaAreaTrabalho {
public:
    std::optional<QString> aberta;
    bool codigo = false;
    bool zu = false;

    std::optional<QString> idDaConversaAberta() override { return aberta; }
    bool modoCodigo() override { return codigo; }
    bool modoZu() override { return zu; }
    Store& store() override { return servicos::store(); }
};

} // namespace apoio
