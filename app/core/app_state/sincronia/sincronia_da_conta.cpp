#include "core/app_state/sincronia/sincronia_da_conta.h"

SincroniaDaConta::SincroniaDaConta(AnfitriaoDaSincronia& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

void SincroniaDaConta::reiniciarParaTeste() {}
