#include "apoio/qr_de_teste.h"

#include <QPainter>
#include <QTransform>
#include <cmath>
#include <qrencode.h>
#include <random>

namespace apoio::qr {

namespace {

QRecLevel nivelDo(Nivel n) {
    switch (n) {
    case Nivel::L:
        return QR_ECLEVEL_L;
    case Nivel::M:
        return QR_ECLEVEL_M;
    case Nivel::Q:
        return QR_ECLEVEL_Q;
    default:
        return QR_ECLEVEL_H;
    }
}

} // namespace

std::optional<Grade> gerar(const QString& texto, Nivel nivel, int versao, bool mistos) {
    const QByteArray bytes = texto.toUtf8();
    QRcode* c = mistos ? QRcode_encodeString(bytes.constData(), versao, nivelDo(nivel), QR_MODE_8, 1)
                       : QRcode_encodeString8bit(bytes.constData(), versao, nivelDo(nivel));
    if (!c) return std::nullopt;
    Grade g;
    g.lado = c->width;
    g.versao = c->version;
    g.modulos.resize(size_t(c->width * c->width));
    for (int i = 0; i < c->width * c->width; ++i)
        g.modulos[size_t(i)] = (c->data[i] & 1) != 0;
    QRcode_free(c);
    return g;
}

std::optional<Grade> gerarKanji(const QByteArray& bytes, Nivel nivel) {
    QRcode* c = QRcode_encodeString(bytes.constData(), 0, nivelDo(nivel), QR_MODE_KANJI, 1);
    if (!c) return std::nullopt;
    Grade g;
    g.lado = c->width;
    g.versao = c->version;
    g.modulos.resize(size_t(c->width * c->width));
    for (int i = 0; i < c->width * c->width; ++i)
        g.modulos[size_t(i)] = (c->data[i] & 1) != 0;
    QRcode_free(c);
    return g;
}

QString textoQueEnche(Nivel nivel, int versao, const QString& base) {
    const auto cabe = [&](int n) {
        QString t;
        while (t.size() < n)
            t += base;
        t.truncate(n);
        const auto g = gerar(t, nivel, versao);
        return g && g->versao == versao ? std::optional<QString>(t) : std::nullopt;
    };
    int baixo = 1, alto = 3000;
    while (baixo < alto) {
        const int meio = (baixo + alto + 1) / 2;
        if (cabe(meio))
            baixo = meio;
        else
            alto = meio - 1;
    }
    return cabe(baixo).value_or(QString());
}

QImage desenhar(const Grade& g, int px, int margem) {
    const int lado = (g.lado + 2 * margem) * px;
    QImage img(lado, lado, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int y = 0; y < g.lado; ++y)
        for (int x = 0; x < g.lado; ++x)
            if (g.escuro(x, y)) p.drawRect((x + margem) * px, (y + margem) * px, px, px);
    return img;
}

QImage emQuadro(const QImage& codigo, QSize tamanho, const QPolygonF& destino, int fundo) {
    QImage quadro(tamanho, QImage::Format_RGB32);
    quadro.fill(QColor(fundo, fundo, fundo));
    QTransform t;
    const QPolygonF origem{QPointF(0, 0), QPointF(codigo.width(), 0),
                           QPointF(codigo.width(), codigo.height()), QPointF(0, codigo.height())};
    if (!QTransform::quadToQuad(origem, destino, t)) return quadro;
    QPainter p(&quadro);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setTransform(t);
    p.drawImage(0, 0, codigo);
    return quadro;
}

QPolygonF quadradoGirado(QPointF centro, double lado, double graus) {
    const double r = graus * M_PI / 180.0, c = std::cos(r), s = std::sin(r), h = lado / 2;
    QPolygonF q;
    for (const QPointF& d : {QPointF(-h, -h), QPointF(h, -h), QPointF(h, h), QPointF(-h, h)})
        q << centro + QPointF(d.x() * c - d.y() * s, d.x() * s + d.y() * c);
    return q;
}

QImage comRuido(const QImage& imagem, int amplitude, unsigned semente) {
    QImage r = imagem.convertToFormat(QImage::Format_RGB32);
    std::mt19937 gerador(semente);
    std::uniform_int_distribution<int> d(-amplitude, amplitude);
    for (int y = 0; y < r.height(); ++y) {
        auto* linha = reinterpret_cast<QRgb*>(r.scanLine(y));
        for (int x = 0; x < r.width(); ++x) {
            const int v = std::clamp(qGray(linha[x]) + d(gerador), 0, 255);
            linha[x] = qRgb(v, v, v);
        }
    }
    return r;
}

} // namespace apoio::qr
