#include "core/app_state/conta/sessao_da_conta.h"

SessaoDaConta::SessaoDaConta(AnfitriaoDaSessaoDaConta& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

void SessaoDaConta::reiniciarParaTeste() {}
