// The teams' and companions' process objects the root makes and owns, and their part of the
// root's retiring.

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

// A team state retired stops as a stopped one does, and the team client it used is forgotten:
// its load under way fails with the account-changed error and tells no one.
void aposentarEstado(EquipeEstado& velho) {
    velho.dispose();
    EquipeApi::esquecer();
    desligarAposentada(velho);
}

// An inbox retired polls no more and tells no one, as a disposed one.
void aposentarCaixa(CaixaDaEquipe& velha) {
    velha.dispose();
    desligarAposentada(velha);
}

// An engine retired tells the screens nothing more; its own saves still waiting on one another
// end as they would.
void aposentarChat(ChatCompartilhado& velho) {
    velho.desligar();
    QObject::disconnect(&velho, &ChatCompartilhado::mudou, nullptr, nullptr);
}
} // namespace

EquipesDaRaiz::EquipesDaRaiz(AppState& raiz)
    : _raiz(raiz),
      _estado([] { return std::make_unique<EquipeEstado>(lojaDoProcesso); }, aposentarEstado,
              RefeitaPor::soPorTeste),
      _caixa([] { return std::make_unique<CaixaDaEquipe>(objetosDaRaiz()); }, aposentarCaixa,
             RefeitaPor::soPorTeste),
      _chat(
          [this] {
              return std::make_unique<ChatCompartilhado>(bancoDoProcesso, lojaDoProcesso,
                                                         [this]() -> CaixaDaEquipe& { return caixa(); });
          },
          aposentarChat, RefeitaPor::soPorTeste) {}
EquipesDaRaiz::~EquipesDaRaiz() = default;

EquipeEstado& EquipesDaRaiz::estado() {
    return *_estado;
}

CaixaDaEquipe& EquipesDaRaiz::caixa() {
    return *_caixa;
}

ChatCompartilhado& EquipesDaRaiz::chat() {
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

// The team state, the shared chats' engine and the inbox this root made stop as each does when
// retired; they stay with the root, as work a case left running may still resume on them. The
// engine goes before the inbox it follows (the root's send service let go of it already).
void AppState::_aposentarEquipes() {
    if (!_equipes) return;
    _equipes->_estado.refazer();
    _equipes->_chat.refazer();
    _equipes->_caixa.refazer();
}

void partes_da_raiz::refazerEstadoDaEquipe() {
    AppState::instance().equipes()._estado.refazer();
}

// A started engine keeps following the inbox, as its start wired it, the new one now.
void partes_da_raiz::refazerCaixaDaEquipe() {
    EquipesDaRaiz& equipes = AppState::instance().equipes();
    equipes._caixa.refazer();
    if (ChatCompartilhado* chat = equipes._chat.feita(); chat && chat->ligado()) chat->seguirCaixa();
}

// The send service registers its turns' host with the engine when it starts; the one of the
// moment goes on running the new engine's turns.
void partes_da_raiz::refazerChatCompartilhado() {
    EquipesDaRaiz& equipes = AppState::instance().equipes();
    ChatCompartilhado* antigo = equipes._chat.feita();
    if (!antigo) return;
    AnfitriaoDoChatCompartilhado* envio = antigo->anfitriao();
    equipes._chat.refazer();
    if (envio) (*equipes._chat).ligar(envio);
}

// The agent teams' coordinator: never destroyed, as the holder is not (a team's pending writes
// may still be under way while the process ends; the shutdown waits for them).
CoordenadorEquipes& servicos::coordenadorEquipes() {
    return AppState::instance().equipes().coordenador();
}
