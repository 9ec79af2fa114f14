#include "core/app_state/plano/plano_da_conversa.h"

PlanoDaConversa::PlanoDaConversa(AnfitriaoDoPlano& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

void PlanoDaConversa::reiniciarParaTeste() {}
