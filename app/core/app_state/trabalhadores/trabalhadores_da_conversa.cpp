#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"

TrabalhadoresDaConversa::TrabalhadoresDaConversa(AnfitriaoDosTrabalhadores& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

void TrabalhadoresDaConversa::reiniciarParaTeste() {}
