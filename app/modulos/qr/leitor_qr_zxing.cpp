// The QR reading of plataforma/leitor_qr with zxing-cpp, in a module mapped only when a code is
// first read (the library and its relocations would otherwise weigh on every start).

#include "plataforma/leitor_qr.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace leitor_qr {

namespace {

constexpr int kMaiorLado = 2'048;

NivelDeCorrecao nivelDe(const std::string& nome) {
    if (nome == "M") return NivelDeCorrecao::M;
    if (nome == "Q") return NivelDeCorrecao::Q;
    if (nome == "H") return NivelDeCorrecao::H;
    return NivelDeCorrecao::L;
}

} // namespace

QList<CodigoLido> lerComZxing(const QImage& imagem) {
    if (imagem.isNull() || imagem.width() < 21 || imagem.height() < 21) return {};
    QImage cinza = imagem;
    if (cinza.width() > kMaiorLado || cinza.height() > kMaiorLado)
        cinza = cinza.scaled(kMaiorLado, kMaiorLado, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    cinza = cinza.convertToFormat(QImage::Format_Grayscale8);
    // Corners found in a scaled copy are given in the picture's own pixels.
    const double escala = double(imagem.width()) / double(cinza.width());
    const ZXing::ImageView vista(cinza.constBits(), cinza.width(), cinza.height(), ZXing::ImageFormat::Lum,
                                 int(cinza.bytesPerLine()));
    ZXing::DecodeHints dicas;
    dicas.setFormats(ZXing::BarcodeFormat::QRCode);
    dicas.setTryHarder(true);
    dicas.setTryRotate(true);
    QList<CodigoLido> lidos;
    for (const ZXing::Result& r : ZXing::ReadBarcodes(vista, dicas)) {
        if (!r.isValid()) continue;
        CodigoLido c;
        c.texto = QString::fromStdString(r.text());
        c.bytes = QByteArray(reinterpret_cast<const char*>(r.bytes().data()), qsizetype(r.bytes().size()));
        c.nivel = nivelDe(r.ecLevel());
        const ZXing::Position& p = r.position();
        c.cantos = {QPointF(p.topLeft().x, p.topLeft().y) * escala,
                    QPointF(p.topRight().x, p.topRight().y) * escala,
                    QPointF(p.bottomLeft().x, p.bottomLeft().y) * escala};
        lidos << c;
    }
    return lidos;
}

} // namespace leitor_qr

extern "C" void lumora_ler_qr(const QImage* imagem, QList<leitor_qr::CodigoLido>* lidos) {
    *lidos = leitor_qr::lerComZxing(*imagem);
}
