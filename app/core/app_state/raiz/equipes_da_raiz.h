#pragma once

// The teams' and companions' process objects the root makes and owns, each made on first use.
// The root never destroys this holder nor replaces what it holds: the account listeners, timers
// and children these objects start call back into them until the process ends, and the badge's
// sources and the screens hold them; the test reset resets them in place.

#include <memory>

class AppState;
class CaixaDaEquipe;
class ChatCompartilhado;
class EquipeEstado;

class EquipesDaRaiz {
public:
    explicit EquipesDaRaiz(AppState& raiz) : _raiz(raiz) {}
    ~EquipesDaRaiz();
    EquipesDaRaiz(const EquipesDaRaiz&) = delete;
    EquipesDaRaiz& operator=(const EquipesDaRaiz&) = delete;

    // The team access state (the person's teams).
    EquipeEstado& estado();
    // The team inbox (every team room, the shared AI rooms of the chat list among them).
    CaixaDaEquipe& caixa();
    // The shared chats' engine, following the inbox.
    ChatCompartilhado& chat();

private:
    // The root's test reset reaches only the objects already made.
    friend class AppState;

    [[maybe_unused]] AppState& _raiz;
    std::unique_ptr<EquipeEstado> _estado;
    std::unique_ptr<CaixaDaEquipe> _caixa;
    std::unique_ptr<ChatCompartilhado> _chat;
};
