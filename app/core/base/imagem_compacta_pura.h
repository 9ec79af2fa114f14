#pragma once

// The compaction of one image for a model and for the library: upright, transparency on
// white, at most 1,920 pixels on its longer side, JPEG of about 700 KiB without EXIF.
// Touches no state and no file, so it runs on a worker.

#include <QByteArray>

class QImage;

namespace imagem_compacta_pura {

inline constexpr int ladoMaximo = 1'920;
inline constexpr qsizetype bytesAlvo = 716'800;
// Below this on both sides the image is not shrunk further, whatever its size.
inline constexpr int ladoMinimoDaReducao = 720;

struct ImagemCompactada {
    QByteArray bytes; // JPEG
    int largura = 0;
    int altura = 0;
};

// Throws json::ErroDeFormato "imagem inválida ou formato não suportado" for bytes that
// are no decodable image.
ImagemCompactada compactarImagemEmBytes(const QByteArray& bytes);

// JPEG at `qualidade` with 4:4:4 chroma (full colour resolution) or 4:2:0; no EXIF block
// is ever written. Empty on failure.
QByteArray _codificarJpeg(const QImage& imagem, int qualidade, bool croma444);

} // namespace imagem_compacta_pura
