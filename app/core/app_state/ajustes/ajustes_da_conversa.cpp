#include "core/app_state/ajustes/ajustes_da_conversa.h"

AjustesDaConversa::AjustesDaConversa(AnfitriaoDosAjustes& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

void AjustesDaConversa::reiniciarParaTeste() {}
