#include "core/app_state/app_state.h"

#include "core/bandeja.h"
#include "core/json.h"
#include "core/relogio.h"
#include "data/store.h"
#include "data/store_chaves.h"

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
    // Before the settings store opens there is nothing to mirror yet.
    if (!Store::instancia().preferenciasCarregadas()) return;
    Store& store = Store::instancia();
    const QString tema = store.themeMode();
    const auto provedores =
        json::tentarLer(store.preferencias().lerTexto(store_chaves::providers).value_or(QString()));
    const bool configurado = provedores && provedores->is_array() && !provedores->empty();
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
