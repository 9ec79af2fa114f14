#include "core/app_state/lista/lista_de_conversas.h"

ListaDeConversas::ListaDeConversas(AnfitriaoDaLista& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

void ListaDeConversas::reiniciarParaTeste() {}
