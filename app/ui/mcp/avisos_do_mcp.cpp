/*
 * Keeps one process-wide listener in a function-local static and feeds its notices to reload
 * helpers. A helper takes its first signature before it subscribes, so a notice has something to
 * compare with. The first differing notice starts the timer; later ones leave it running, and its
 * expiry reads the signature again before reloading.
 */
#include "ui/mcp/avisos_do_mcp.h"

namespace avisos_do_mcp {

namespace {

Escuta& guardada() {
    static Escuta e;
    return e;
}

} // namespace

void instalar(Escuta escuta) {
    guardada() = std::move(escuta);
}

const Escuta& instalada() {
    return guardada();
}

Escuta doSistema() {
    return [](QObject* contexto, std::function<void()> f) {
        if (const Escuta& e = guardada()) e(contexto, std::move(f));
    };
}

} // namespace avisos_do_mcp

RecargaPeloMcp::RecargaPeloMcp(const avisos_do_mcp::Escuta& escuta, std::function<QString()> assinatura,
                               std::function<void()> recarregar, QObject* dono)
    : QObject(dono), _assinatura(std::move(assinatura)), _recarregar(std::move(recarregar)) {
    connect(&_timer, &relogio::Temporizador::disparou, this, [this] {
        // What the burst left: one reload, when it still differs from what was loaded.
        const QString agora = _assinatura();
        if (agora == _ultima) return;
        // Stored before the reload, so a notice raised during it is compared with the new
        // signature.
        _ultima = agora;
        ++_recargas;
        _recarregar();
    });
    _ultima = _assinatura();
    if (escuta) escuta(this, [this] { _aviso(); });
}

void RecargaPeloMcp::_aviso() {
    if (_timer.ativo()) return;
    if (_assinatura() == _ultima) return;
    _timer.iniciar(avisos_do_mcp::kJanelaDaRajadaMs);
}
