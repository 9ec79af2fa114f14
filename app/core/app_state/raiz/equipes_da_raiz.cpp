// The teams' and companions' process objects the root makes and owns, and their part of the
// test reset.

#include "core/app_state/raiz/equipes_da_raiz.h"

#include "core/app_state/app_state.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "data/db.h"
#include "data/store.h"
#include "equipe/caixa_equipe.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/coordenador_equipes.h"
#include "equipe/equipe_estado.h"

namespace {
// The store and the database are taken when used: a test opens new ones under the objects.
Store& lojaDoProcesso() {
    return servicos::store();
}
Db& bancoDoProcesso() {
    return servicos::db();
}
} // namespace

EquipesDaRaiz::EquipesDaRaiz(AppState& raiz) : _raiz(raiz) {}
EquipesDaRaiz::~EquipesDaRaiz() = default;

EquipeEstado& EquipesDaRaiz::estado() {
    if (!_estado) _estado = std::make_unique<EquipeEstado>(lojaDoProcesso);
    return *_estado;
}

CaixaDaEquipe& EquipesDaRaiz::caixa() {
    if (!_caixa) _caixa = std::make_unique<CaixaDaEquipe>(objetosDaRaiz());
    return *_caixa;
}

ChatCompartilhado& EquipesDaRaiz::chat() {
    if (!_chat) _chat = std::make_unique<ChatCompartilhado>(bancoDoProcesso, lojaDoProcesso, caixa());
    return *_chat;
}

CoordenadorEquipes& EquipesDaRaiz::coordenador() {
    if (!_coordenador) _coordenador = std::make_unique<CoordenadorEquipes>(objetosDaRaiz());
    return *_coordenador;
}

EquipesDaRaiz& AppState::equipes() {
    if (!_equipes) _equipes = new EquipesDaRaiz(*this);
    return *_equipes;
}

// The coordinator goes (the next use makes a fresh one) but is kept, as work a case left
// running may still resume on it.
void AppState::_reiniciarEquipes() {
    if (!_equipes) return;
    if (_equipes->_estado) _equipes->_estado->reiniciarParaTeste();
    if (_equipes->_coordenador) _equipes->_coordenadoresAposentados.push_back(std::move(_equipes->_coordenador));
}

// The agent teams' coordinator: never destroyed, as the holder is not (a team's pending writes
// may still be under way while the process ends; the shutdown waits for them).
CoordenadorEquipes& servicos::coordenadorEquipes() {
    return AppState::instance().equipes().coordenador();
}
