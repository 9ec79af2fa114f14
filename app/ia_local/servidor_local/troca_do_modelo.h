#pragma once

// The engine names itself by the alias it was started with; a caller of the local API asked
// for a profile by its own name and reads that name back. The engine's answer is passed on as
// it arrives, cut wherever the network cut it, with only `"model":"<alias>"` written as
// `"model":"<asked>"` (a piece that may be the start of one is held until the next).

#include <QByteArray>
#include <QString>

class TrocaDoModelo {
public:
    // Nothing changes when both names are the same.
    TrocaDoModelo(const QString& doMotor, const QString& pedido);

    // What of `pedaco` (and of what was held) may go out now.
    QByteArray alimentar(const QByteArray& pedaco);
    // What was held at the end of the answer.
    QByteArray terminar();

private:
    QByteArray _de;
    QByteArray _para;
    QByteArray _guardado;
};
