// Image compaction: upright, transparency on white, the 1,920-pixel side, JPEG without
// EXIF, and the error for bytes that are no image.

#include "core/base/imagem_compacta_pura.h"

#include "core/base/json.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Encodes into a byte array through an in-memory QBuffer, so the tests need no image files.
QByteArray codificar(const QImage& imagem, const char* formato) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    imagem.save(&b, formato);
    return bytes;
}

// A JPEG whose EXIF block says the picture must be turned 90 degrees clockwise.
QByteArray jpegDeitado(int largura, int altura) {
    QImage imagem(largura, altura, QImage::Format_RGB32);
    imagem.fill(Qt::blue);
    const QByteArray jpeg = codificar(imagem, "JPEG");
    // The explicit lengths matter: a plain C string would stop at the first zero byte. "MM" makes
    // every number big-endian, and the final 8 is the offset of the first directory, straight
    // after this header.
    QByteArray tiff("MM\0\x2A\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                              // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12); // orientation = 6
    tiff += QByteArray("\0\0\0\0", 4);                            // no next folder
    const QByteArray carga = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    // The segment length is big-endian and counts its own two bytes. The payload is 6 + 8 + 2 + 12
    // + 4 = 32 bytes, so 34 is written as 0x00 0x22.
    app1 += char((carga.size() + 2) >> 8);
    app1 += char((carga.size() + 2) & 0xFF);
    app1 += carga;
    // The EXIF segment goes right after the two-byte start marker, ahead of everything the encoder
    // wrote.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

} // namespace

TEST(ImagemCompactaPura, ShrinksToTheLongerSideOnWhiteWithoutExif) {
    QImage transparente(4'000, 3'000, QImage::Format_ARGB32);
    transparente.fill(Qt::transparent);
    // The temporary painter ends with this statement, before the image is encoded. At the scale of
    // 1,920 / 4,000 = 0.48 the rectangle covers x 960 to 1,344 and y 720 to 1,008, so (1,100, 800)
    // falls in red and (10, 10) in the former transparency.
    QPainter(&transparente).fillRect(2'000, 1'500, 800, 600, Qt::red);
    const auto r = imagem_compacta_pura::compactarImagemEmBytes(codificar(transparente, "PNG"));
    EXPECT_EQ(r.largura, 1'920);
    EXPECT_EQ(r.altura, 1'440);
    const QImage lida = QImage::fromData(r.bytes, "JPEG");
    ASSERT_EQ(lida.size(), QSize(1'920, 1'440));
    // The colour limits leave room for JPEG loss.
    EXPECT_GT(qRed(lida.pixel(10, 10)), 245);
    EXPECT_GT(qBlue(lida.pixel(10, 10)), 245);
    EXPECT_GT(qRed(lida.pixel(1'100, 800)), 200);
    EXPECT_LT(qGreen(lida.pixel(1'100, 800)), 60);
    EXPECT_LE(r.bytes.size(), imagem_compacta_pura::bytesAlvo);

    // Here the height is the longer side: 1,920 / 3,000 = 0.64, so the width becomes 640.
    QImage retrato(1'000, 3'000, QImage::Format_RGB32);
    retrato.fill(Qt::darkGreen);
    const auto alto = imagem_compacta_pura::compactarImagemEmBytes(codificar(retrato, "PNG"));
    EXPECT_EQ(alto.largura, 640);
    EXPECT_EQ(alto.altura, 1'920);
}

TEST(ImagemCompactaPura, TurnsPhotosUprightAndDropsTheirExif) {
    const QByteArray deitado = jpegDeitado(40, 20);
    // Without this check, a helper that wrote no EXIF would let the later "no Exif" check pass for
    // nothing.
    ASSERT_TRUE(deitado.contains("Exif"));
    const auto r = imagem_compacta_pura::compactarImagemEmBytes(deitado);
    // The sides swap and are not enlarged, since 40 is far below the limit.
    EXPECT_EQ(r.largura, 20);
    EXPECT_EQ(r.altura, 40);
    EXPECT_FALSE(r.bytes.contains("Exif"));
    EXPECT_TRUE(r.bytes.startsWith("\xFF\xD8"));
}

TEST(ImagemCompactaPura, BytesThatAreNoImageAreRefused) {
    try {
        imagem_compacta_pura::compactarImagemEmBytes("isto não é uma imagem");
        ADD_FAILURE() << "no error";
    } catch (const json::ErroDeFormato& e) {
        EXPECT_STREQ(e.what(), "FormatException: imagem inválida ou formato não suportado");
    }
}
