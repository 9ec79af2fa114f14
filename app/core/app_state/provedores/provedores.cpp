#include "core/app_state/provedores/provedores.h"

Provedores::Provedores(AnfitriaoDosProvedores& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

void Provedores::reiniciarParaTeste() {}
