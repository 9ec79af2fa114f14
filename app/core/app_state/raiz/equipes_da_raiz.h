#pragma once

// The teams' and companions' process objects the root makes and owns, each made on first use.
// The root never destroys this holder: the account listeners, timers and children these objects
// start call back into them until the process ends.

#include <memory>

class AppState;
class EquipeEstado;

class EquipesDaRaiz {
public:
    explicit EquipesDaRaiz(AppState& raiz) : _raiz(raiz) {}
    ~EquipesDaRaiz();
    EquipesDaRaiz(const EquipesDaRaiz&) = delete;
    EquipesDaRaiz& operator=(const EquipesDaRaiz&) = delete;

    // The team access state (the person's teams).
    EquipeEstado& estado();

private:
    // The root's test reset puts fresh objects in place of the ones that may go.
    friend class AppState;

    [[maybe_unused]] AppState& _raiz;
    std::unique_ptr<EquipeEstado> _estado;
};
