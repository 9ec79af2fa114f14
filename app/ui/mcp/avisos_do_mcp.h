#pragma once

// How the MCP screens hear of the registry's changes (servers, states, errors, tool lists):
// the root installs one listener at start and the screens take it through their services. A
// screen that reloads on them coalesces a burst into one reload, and reloads only when what it
// reads of the registry changed (a reconnect that lists the same tools reloads nothing).

#include "core/base/relogio.h"
#include <QObject>
#include <QString>
#include <functional>

namespace avisos_do_mcp {

// Calls the function on every change of the registry while `contexto` lives.
using Escuta = std::function<void(QObject* contexto, std::function<void()>)>;

void instalar(Escuta escuta);
// The installed listener; none before the root installs it (tests install their own).
const Escuta& instalada();
// Forwards to the listener installed when a screen starts listening (a screen built before
// the root installed one hears nothing).
Escuta doSistema();

// Notices closer together than this are one burst.
inline constexpr int kJanelaDaRajadaMs = 250;

} // namespace avisos_do_mcp

// Follows the registry for one screen: on a notice it reads the screen's signature (what the
// screen shows of the registry); when that differs from the last one it arms one reload, run
// once the burst is over. Notices in between only move nothing or re-arm nothing.
class RecargaPeloMcp : public QObject {
    Q_OBJECT
public:
    RecargaPeloMcp(const avisos_do_mcp::Escuta& escuta, std::function<QString()> assinatura,
                   std::function<void()> recarregar, QObject* dono);
    // The signature the screen loaded with (after a load it started itself).
    void marcarCarregado() { _ultima = _assinatura(); }
    bool pendente() const { return _timer.ativo(); }
    int recargas() const { return _recargas; }

private:
    void _aviso();

    std::function<QString()> _assinatura;
    std::function<void()> _recarregar;
    QString _ultima;
    relogio::Temporizador _timer;
    int _recargas = 0;
};
