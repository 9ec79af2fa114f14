#include "core/app_state/lista/lista_de_conversas.h"

#include "core/base/sincronia_coalescida.h"
#include "core/tarefas/tarefas.h"

ListaDeConversas::ListaDeConversas(AnfitriaoDaLista& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

ListaDeConversas::~ListaDeConversas() = default;

void ListaDeConversas::ligar() {
    Tarefas::instance().definirVisibilidade([this](const QString& id) { return conversaVisivel(id); });
}

