#include "core/app_state/conversa_aberta/conversa_aberta.h"

ConversaAberta::ConversaAberta(AnfitriaoDaConversaAberta& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

void ConversaAberta::reiniciarParaTeste() {}
