#pragma once

// A private D-Bus session bus for one test process: a dbus-daemon of its own, so tests
// that own well-known names (a fake notification service) never meet another test's.
// Build it before anything touches the session bus.

#include <QProcess>

namespace apoio {

class BarramentoPrivado {
public:
    // The one private bus of this test process, started on first use and kept to the end
    // (the application's session connection stays bound to it).
    static BarramentoPrivado& doProcesso();

    BarramentoPrivado();
    ~BarramentoPrivado();
    bool ok() const { return !_endereco.isEmpty(); }
    const QByteArray& endereco() const { return _endereco; }

private:
    QProcess _daemon;
    QByteArray _endereco;
};

} // namespace apoio
