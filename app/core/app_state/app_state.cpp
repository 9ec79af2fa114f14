#include "core/app_state/app_state.h"

#include "core/bandeja.h"
#include "core/preferencias_da_casca.h"
#include "core/relogio.h"

namespace {
constexpr qint64 intervaloDaBandejaMs = 120'000;
}

AppState& AppState::instance() {
    static AppState a;
    return a;
}

AppState::AppState() {
    recarregar();
}

QString AppState::temaModo() const {
    return _tema;
}

bool AppState::configured() const {
    return _configurado;
}

void AppState::recarregar() {
    const QString tema = preferencias_da_casca::theme();
    const bool configurado = preferencias_da_casca::quantidadeDeProvedores() > 0;
    if (tema == _tema && configurado == _configurado) return;
    _tema = tema;
    _configurado = configurado;
    Q_EMIT mudou();
}

void AppState::novoChat() {
    // No conversation can be open yet: the chat page already is a new chat.
}

QCoro::Task<> AppState::atualizarBandeja(bool forcar) {
    const qint64 agora = relogio::agoraMs();
    if (!forcar && _ultimaBandejaMs >= 0 && agora - _ultimaBandejaMs < intervaloDaBandejaMs) co_return;
    _ultimaBandejaMs = agora;
    co_await Bandeja::instance().atualizar(
        bandeja::montarInformacoesDaBandeja(contaConectada(), QString(), QString(), QString()));
}

QCoro::Task<> AppState::encerrar() {
    _encerrando = true;
    co_return;
}

void AppState::_definirTrabalhoAtivoParaTeste(int quantidade) {
    _trabalhoAtivo = quantidade;
}

void AppState::_reiniciarParaTeste() {
    _encerrando = false;
    _trabalhoAtivo = 0;
    _ultimaBandejaMs = -1;
    recarregar();
}
