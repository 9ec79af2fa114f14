#include "core/app_state/revisao/revisao_de_alteracoes.h"

RevisaoDeAlteracoes::RevisaoDeAlteracoes(AnfitriaoDaRevisao& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

void RevisaoDeAlteracoes::reiniciarParaTeste() {}
