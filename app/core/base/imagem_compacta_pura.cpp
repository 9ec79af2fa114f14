#include "core/base/imagem_compacta_pura.h"

#include "core/base/json.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <jpeglib.h>

namespace imagem_compacta_pura {

namespace {

QImage decodificar(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader leitor(&buffer);
    // The EXIF orientation turns the pixels, so the picture comes out upright.
    leitor.setAutoTransform(true);
    return leitor.read();
}

// Three opaque channels: what was transparent becomes white.
QImage semTransparencia(const QImage& imagem) {
    QImage fundo(imagem.size(), QImage::Format_RGB888);
    fundo.fill(Qt::white);
    QPainter pintor(&fundo);
    pintor.drawImage(0, 0, imagem);
    pintor.end();
    return fundo;
}

QImage redimensionar(const QImage& imagem, int largura, int altura) {
    return imagem.scaled(std::max(1, largura), std::max(1, altura), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
}

} // namespace

QByteArray _codificarJpeg(const QImage& origem, int qualidade, bool croma444) {
    const QImage imagem = origem.convertToFormat(QImage::Format_RGB888);
    if (imagem.isNull()) return {};
    jpeg_compress_struct info{};
    jpeg_error_mgr erros{};
    info.err = jpeg_std_error(&erros);
    // The library's default error handler exits the process; a failure here can only
    // come from memory exhaustion, which the process cannot survive anyway.
    jpeg_create_compress(&info);
    unsigned char* saida = nullptr;
    unsigned long tamanho = 0;
    jpeg_mem_dest(&info, &saida, &tamanho);
    info.image_width = JDIMENSION(imagem.width());
    info.image_height = JDIMENSION(imagem.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, qualidade, TRUE);
    const int amostra = croma444 ? 1 : 2;
    info.comp_info[0].h_samp_factor = amostra;
    info.comp_info[0].v_samp_factor = amostra;
    info.comp_info[1].h_samp_factor = 1;
    info.comp_info[1].v_samp_factor = 1;
    info.comp_info[2].h_samp_factor = 1;
    info.comp_info[2].v_samp_factor = 1;
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW linha = const_cast<JSAMPROW>(imagem.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &linha, 1);
    }
    jpeg_finish_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(saida), qsizetype(tamanho));
    jpeg_destroy_compress(&info);
    std::free(saida);
    return bytes;
}

ImagemCompactada compactarImagemEmBytes(const QByteArray& bytes) {
    QImage imagem = decodificar(bytes);
    if (imagem.isNull() || imagem.width() < 1 || imagem.height() < 1)
        throw json::ErroDeFormato("imagem inválida ou formato não suportado");
    imagem = semTransparencia(imagem);
    const int maior = std::max(imagem.width(), imagem.height());
    if (maior > ladoMaximo) {
        if (imagem.width() < imagem.height())
            imagem = redimensionar(
                imagem, int(std::lround(double(imagem.width()) * ladoMaximo / imagem.height())), ladoMaximo);
        else
            imagem = redimensionar(imagem, ladoMaximo,
                                   int(std::lround(double(imagem.height()) * ladoMaximo / imagem.width())));
    }
    // Quality falls first; resolution only while the result is too large.
    QByteArray melhor;
    for (const int qualidade : {84, 76, 68, 60, 52}) {
        QByteArray jpeg = _codificarJpeg(imagem, qualidade, true);
        if (melhor.isEmpty() || (!jpeg.isEmpty() && jpeg.size() < melhor.size())) melhor = std::move(jpeg);
        if (!melhor.isEmpty() && melhor.size() <= bytesAlvo) break;
    }
    while (melhor.size() > bytesAlvo &&
           (imagem.width() > ladoMinimoDaReducao || imagem.height() > ladoMinimoDaReducao)) {
        const int largura =
            std::clamp(int(std::lround(imagem.width() * 0.82)), 1, std::max(1, imagem.width() - 1));
        const int altura = std::max(1, int(std::lround(double(imagem.height()) * largura / imagem.width())));
        imagem = redimensionar(imagem, largura, altura);
        melhor = _codificarJpeg(imagem, 52, false);
    }
    if (melhor.isEmpty()) throw json::ErroDeFormato("imagem inválida ou formato não suportado");
    return {melhor, imagem.width(), imagem.height()};
}

} // namespace imagem_compacta_pura
