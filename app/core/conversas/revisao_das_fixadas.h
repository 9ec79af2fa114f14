#pragma once

// The revision of the person's pinned messages: raised whenever a pin, or a message a pin
// may point to, changes, so every view of the pins reads them again. The root holds one and
// hands it to the screens that show or change pins.

#include <QObject>

class RevisaoDasMensagensFixadas : public QObject {
    Q_OBJECT
public:
    RevisaoDasMensagensFixadas() = default;

    int valor() const { return _valor; }
    void subir();

Q_SIGNALS:
    void mudou();

private:
    int _valor = 0;
};
