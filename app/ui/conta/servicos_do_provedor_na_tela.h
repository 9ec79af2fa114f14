#pragma once

// What the provider screens follow besides the profiles: the official clients' updater (their
// versions, checks and updates), the theme's notices and the usage figures a client's sign-out
// forgets, all the process's own unless a test gives others. The provider page holds one and
// hands it to the version block it places.

#include "core/app_state/servicos.h"
#include "core/provedores/atualizacao_provedores.h"
#include "runtime_oficial/uso_conta_oficial.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"

struct ServicosDoProvedorNaTela {
    AtualizadorDeProvedores& atualizador = servicos::atualizadorDeProvedores();
    tema::Avisos& avisos = servicos_ui::avisos();
    UsoContaOficial& usoDaConta = servicos::usoDaContaOficial();
};
