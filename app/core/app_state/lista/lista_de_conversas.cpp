/*
 * Keeps a reference to its host, which must therefore outlive the list.
 */
#include "core/app_state/lista/lista_de_conversas.h"

#include "core/base/sincronia_coalescida.h"

ListaDeConversas::ListaDeConversas(AnfitriaoDaLista& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

ListaDeConversas::~ListaDeConversas() = default;

