#include "core/app_state/religador/religador.h"

Religador::Religador(AnfitriaoDoReligador& anfitriao, QObject* pai) : QObject(pai), _anfitriao(anfitriao) {}

void Religador::reiniciarParaTeste() {}
