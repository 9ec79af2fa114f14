#pragma once

// What the provider screens follow besides the profiles: the official clients' updater (their
// versions, checks and updates) and the theme's notices, both the process's own unless a test
// gives others. The provider page holds one and hands it to the version block it places.

#include "core/app_state/servicos.h"
#include "core/provedores/atualizacao_provedores.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"

struct ServicosDoProvedorNaTela {
    AtualizadorDeProvedores& atualizador = servicos::atualizadorDeProvedores();
    tema::Avisos& avisos = servicos_ui::avisos();
};
