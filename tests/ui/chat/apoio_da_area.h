#pragma once

// The work area's readings as start-up installs them: the central state's open
// conversation, its code flag and ZU mode.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/servicos_da_interface.h"

inline void instalarAreaDeTrabalho() {
    AreaTrabalho& a = servicos_ui::areaTrabalho();
    a.conversaAberta = []() -> std::optional<QString> {
        AppState& e = AppState::instance();
        return e.conversaAberta().idAberto();
    };
    a.modoCodigo = [] {
        AppState& e = AppState::instance();
        return e.conversaAberta().atual() && e.conversaAberta().atual()->codigo;
    };
    a.modoZu = [] { return AppState::instance().ajustes().zu(); };
}
