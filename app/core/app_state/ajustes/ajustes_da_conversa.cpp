#include "core/app_state/ajustes/ajustes_da_conversa.h"

AjustesDaConversa::AjustesDaConversa(AnfitriaoDosAjustes& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

void AjustesDaConversa::reiniciarParaTeste() {
    _modoEscolhido.clear();
    _avisosDoMotor.clear();
    _encaminhamentosDeAviso.clear();
}

std::optional<Conversation> AjustesDaConversa::_ouAberta(const std::optional<Conversation>& conversa) const {
    return conversa ? conversa : _anfitriao.conversaAberta();
}
