#pragma once

// Reads QR codes out of a picture (a camera frame, a screenshot): the picture is turned grey
// and thresholded against its neighbourhood, the three finder squares of each code are found,
// its grid is sampled through a perspective transform (anchored on the alignment square from
// version 2 on), and the modules are unmasked, corrected with Reed–Solomon over GF(256) and
// read as numeric, alphanumeric, byte and kanji segments. Every version and error-correction
// level is read. A code whose damage is beyond what its correction can undo is refused, never
// read as another text.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace leitor_qr {

enum class NivelDeCorrecao { L, M, Q, H };

struct CodigoLido {
    // The text: byte segments as UTF-8 when they are valid UTF-8, else as Latin-1.
    QString texto;
    // The bytes of every segment in order (a numeric or alphanumeric segment as its characters).
    QByteArray bytes;
    int versao = 0;
    NivelDeCorrecao nivel = NivelDeCorrecao::L;
    // The centres of the top-left, top-right and bottom-left finder squares in the picture.
    std::array<QPointF, 3> localizadores;
};

// Every code found in `imagem`, in the order they were read. A null, tiny or code-free picture
// gives none; a picture larger than 2,048 pixels on a side is read from a copy scaled down to
// that, so the time a frame takes stays bounded.
QList<CodigoLido> lerCodigos(const QImage& imagem);

// The symbol's modules (true = dark), row by row, `lado` a side, as the grid sampler produced
// them: reads the format and version, unmasks, corrects and parses. None when the grid holds
// no readable code. Exposed for the tests that damage a code module by module.
std::optional<CodigoLido> lerGrade(const std::vector<bool>& modulos, int lado);

} // namespace leitor_qr
