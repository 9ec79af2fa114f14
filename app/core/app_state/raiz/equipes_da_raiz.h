#pragma once

// The teams' and companions' process objects the root makes and owns, each made on first use.
// The root never destroys this holder nor what it held: the account listeners, timers and
// children these objects start call back into them until the process ends, and the badge's
// sources and the screens hold them. A root retired stops them and keeps them; the test seams
// of raiz/partes_refeitas.h make one again in place.

#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"

#include <memory>

class AppState;
class CaixaDaEquipe;
class ChatCompartilhado;
class CoordenadorEquipes;
class EquipeEstado;

class EquipesDaRaiz {
public:
    explicit EquipesDaRaiz(AppState& raiz);
    ~EquipesDaRaiz();
    EquipesDaRaiz(const EquipesDaRaiz&) = delete;
    EquipesDaRaiz& operator=(const EquipesDaRaiz&) = delete;

    // The team access state (the person's teams).
    EquipeEstado& estado();
    // The team inbox (every team room, the shared AI rooms of the chat list among them).
    CaixaDaEquipe& caixa();
    // The shared chats' engine, following the inbox.
    ChatCompartilhado& chat();
    // The agent teams' coordinator, made on the root's host.
    CoordenadorEquipes& coordenador();

private:
    // The root's retiring reaches only the objects already made.
    friend class AppState;
    friend void partes_da_raiz::refazerEstadoDaEquipe();
    friend void partes_da_raiz::refazerCaixaDaEquipe();
    friend void partes_da_raiz::refazerChatCompartilhado();

    [[maybe_unused]] AppState& _raiz;
    ParteFeitaNoUso<EquipeEstado> _estado;
    ParteFeitaNoUso<CaixaDaEquipe> _caixa;
    ParteFeitaNoUso<ChatCompartilhado> _chat;
    std::unique_ptr<CoordenadorEquipes> _coordenador;
};
