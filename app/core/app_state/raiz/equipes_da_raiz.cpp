// The teams' and companions' process objects the root makes and owns, and their part of the
// test reset.

#include "core/app_state/raiz/equipes_da_raiz.h"

#include "core/app_state/app_state.h"
#include "equipe/equipe_estado.h"

EquipesDaRaiz::~EquipesDaRaiz() = default;

EquipeEstado& EquipesDaRaiz::estado() {
    if (!_estado) _estado = std::make_unique<EquipeEstado>();
    return *_estado;
}

EquipesDaRaiz& AppState::equipes() {
    if (!_equipes) _equipes = new EquipesDaRaiz(*this);
    return *_equipes;
}

void AppState::_reiniciarEquipes() {
    if (_equipes) _equipes->_estado.reset();
    // The team client and its kept key belong to the state that went.
    EquipeApi::esquecer();
}
