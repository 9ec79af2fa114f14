#include "apoio/barramento_privado.h"

namespace apoio {

BarramentoPrivado& BarramentoPrivado::doProcesso() {
    static BarramentoPrivado b;
    return b;
}

BarramentoPrivado::BarramentoPrivado() {
    _daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
    if (!_daemon.waitForStarted(5'000)) return;
    while (!_daemon.canReadLine() && _daemon.waitForReadyRead(5'000)) {
    }
    _endereco = _daemon.readLine().trimmed();
    if (!_endereco.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", _endereco);
}

BarramentoPrivado::~BarramentoPrivado() {
    _daemon.terminate();
    _daemon.waitForFinished(3'000);
}

} // namespace apoio
