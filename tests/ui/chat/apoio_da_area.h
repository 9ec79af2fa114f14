#pragma once

// The work area's readings as start-up installs them: the central state's open
// conversation, its code flag and ZU mode.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "ui/chat/area_trabalho.h"

inline void instalarAreaDeTrabalho() {
    AreaTrabalho& a = AreaTrabalho::instance();
    a.conversaAberta = []() -> std::optional<QString> {
        const AppState& e = AppState::instance();
        return e.conversaAtual ? std::optional<QString>(e.conversaAtual->id) : std::nullopt;
    };
    a.modoCodigo = [] {
        const AppState& e = AppState::instance();
        return e.conversaAtual && e.conversaAtual->codigo;
    };
    a.modoZu = [] { return AppState::instance().ajustes().zu(); };
}
