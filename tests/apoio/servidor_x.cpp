#include "apoio/servidor_x.h"

#include <QStandardPaths>

#include <unistd.h>

namespace apoio {

bool ServidorX::disponivel() {
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

ServidorX::ServidorX(QSize tela) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return;
    // -displayfd: the server picks a display number nobody uses and writes it there.
    int fds[2];
    if (pipe(fds) != 0) return;
    _servidor.setProgram(xvfb);
    _servidor.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                            QStringLiteral("0"),
                            QStringLiteral("%1x%2x24").arg(tela.width()).arg(tela.height()),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    _servidor.setChildProcessModifier([fd = fds[0]] { ::close(fd); });
    _servidor.start();
    ::close(fds[1]);
    QByteArray numero;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        numero += c;
    ::close(fds[0]);
    if (!numero.isEmpty()) _display = u':' + QString::fromLatin1(numero);
}

ServidorX::~ServidorX() {
    if (_servidor.state() == QProcess::NotRunning) return;
    _servidor.terminate();
    if (!_servidor.waitForFinished(5'000)) _servidor.kill();
    _servidor.waitForFinished(5'000);
}

} // namespace apoio
