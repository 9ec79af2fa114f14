#pragma once

// A private X server (Xvfb) for one test, on a display number the server picks itself,
// so parallel test programs never meet. Ends with the object.

#include <QProcess>
#include <QSize>
#include <QString>

namespace apoio {

class ServidorX {
public:
    // Xvfb is on the PATH.
    static bool disponivel();

    explicit ServidorX(QSize tela = QSize(1440, 900));
    ~ServidorX();
    ServidorX(const ServidorX&) = delete;
    ServidorX& operator=(const ServidorX&) = delete;

    // ":N" once the server is up; empty when it did not start.
    const QString& display() const { return _display; }
    bool ok() const { return !_display.isEmpty(); }

private:
    QProcess _servidor;
    QString _display;
};

} // namespace apoio
