#pragma once

// Reads QR codes out of a picture (a camera frame, a screenshot) with zxing-cpp, in the optional
// module "Qr" (mapped on the first read): the picture's luminance is handed to the library, which
// finds every code in it, turned or seen at an angle, and corrects what its error correction can;
// a code damaged beyond that is not read, never read as another text. Without the module, none.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <array>

namespace leitor_qr {

enum class NivelDeCorrecao { L, M, Q, H };

struct CodigoLido {
    // The text, as the code's character set (or UTF-8 when it names none) gives it.
    QString texto;
    // The bytes of the code's segments as they were written.
    QByteArray bytes;
    NivelDeCorrecao nivel = NivelDeCorrecao::L;
    // The code's top-left, top-right and bottom-left corners in the picture.
    std::array<QPointF, 3> cantos;
};

// Every code found in `imagem`. A null, tiny or code-free picture gives none; a picture larger
// than 2,048 pixels on a side is read from a copy scaled down to that, so the time a frame takes
// stays bounded.
QList<CodigoLido> lerCodigos(const QImage& imagem);

} // namespace leitor_qr
