#include "ui/mensagem/formulas.h"

#include "core/js/motor_js.h"
#include "ui/base/tema.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <memory>

namespace {

// The height of an "ex" as MathJax lays formulas out, against the font's pixel size.
constexpr double exPorPixel = 0.45;

double medidaEmEx(const QString& svg, const QString& atributo) {
    const QRegularExpression r(u"<svg[^>]*\\s"_qs + atributo + u"=\"([0-9.]+)ex\""_qs);
    const auto m = r.match(svg);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}
} // namespace

namespace formulas {
QImage desenharSvg(const QString& svg, const QColor& cor, int pixelsDaFonte, qreal densidade) {
    QString pintado = svg;
    pintado.replace(u"currentColor"_qs, cor.name(QColor::HexRgb));
    QSvgRenderer arte(pintado.toUtf8());
    if (!arte.isValid()) return {};
    const double ex = qMax(1, pixelsDaFonte) * exPorPixel;
    double largura = medidaEmEx(svg, u"width"_qs) * ex;
    double altura = medidaEmEx(svg, u"height"_qs) * ex;
    if (largura <= 0 || altura <= 0) {
        const QSizeF d = arte.defaultSize();
        largura = d.width();
        altura = d.height();
    }
    const QSize tamanho(qMax(1, qCeil(largura * densidade)), qMax(1, qCeil(altura * densidade)));
    QImage imagem(tamanho, QImage::Format_ARGB32_Premultiplied);
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    arte.render(&p);
    p.end();
    imagem.setDevicePixelRatio(densidade);
    return imagem;
}
} // namespace formulas

QString Formulas::chave(const QString& tex, bool exibida) {
    return (exibida ? u"D|"_qs : u"I|"_qs) + tex;
}

std::optional<QString> Formulas::svg(const QString& tex, bool exibida) {
    const QString k = chave(tex, exibida);
    const auto it = _svgs.constFind(k);
    if (it != _svgs.cend()) return it->svg;
    _svgs.insert(k, {});
    _ordemDosSvgs.push_back(k);
    while (int(_ordemDosSvgs.size()) > maximoDeSvgs) {
        _svgs.remove(_ordemDosSvgs.front());
        _ordemDosSvgs.pop_front();
    }
    _motor.chamar(QString::fromLatin1(formulas::recurso), QString::fromLatin1(formulas::global),
                  u"tex2svg"_qs, {tex, exibida}, this, [this, k, tex, exibida](ResultadoJs r) {
                      auto it = _svgs.find(k);
                      if (it == _svgs.end()) return;
                      // MathJax answers a formula it cannot read with an
                      // error drawing; the source reads better than that.
                      const bool erro =
                          !r.ok || r.valor.contains(u"data-mjx-error"_qs) || !r.valor.startsWith(u"<svg"_qs);
                      if (erro)
                          it->falhou = true;
                      else
                          it->svg = r.valor;
                      Q_EMIT pronta(tex, exibida);
                  });
    return std::nullopt;
}

bool Formulas::falhou(const QString& tex, bool exibida) const {
    const auto it = _svgs.constFind(chave(tex, exibida));
    return it != _svgs.cend() && it->falhou;
}

void Formulas::_guardarImagem(const QString& k, const QImage& imagem) {
    _imagens.insert(k, imagem);
    _ordemDasImagens.push_back(k);
    while (int(_ordemDasImagens.size()) > maximoDeImagens) {
        _imagens.remove(_ordemDasImagens.front());
        _ordemDasImagens.pop_front();
    }
}

std::optional<QImage> Formulas::imagem(const QString& tex, bool exibida, const QColor& cor, int pixelsDaFonte,
                                       qreal densidade) {
    const QString k = chave(tex, exibida) + u'|' + cor.name(QColor::HexArgb) + u'|' +
                      QString::number(pixelsDaFonte) + u'|' + QString::number(densidade);
    const auto it = _imagens.constFind(k);
    if (it != _imagens.cend()) return *it;
    const auto fonte = svg(tex, exibida);
    if (!fonte) return std::nullopt;
    QImage img = formulas::desenharSvg(*fonte, cor, pixelsDaFonte, densidade);
    if (img.isNull()) return std::nullopt;
    _guardarImagem(k, img);
    return img;
}

QImage Formulas::imagemOuEspera(const QString& tex, bool exibida, const QColor& cor, int pixelsDaFonte,
                                qreal densidade) {
    if (auto img = imagem(tex, exibida, cor, pixelsDaFonte, densidade)) return *img;
    QFont fonte(tema::familiaMonoespacada());
    fonte.setPixelSize(qMax(9, pixelsDaFonte - 1));
    const QFontMetrics m(fonte);
    const QString visivel = tex.simplified();
    const QSize tamanho(qMax(1, m.horizontalAdvance(visivel)) + 2, m.height());
    QImage img(tamanho * densidade, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(densidade);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setFont(fonte);
    QColor c = cor;
    c.setAlphaF(0.7);
    p.setPen(c);
    p.drawText(QRect(QPoint(1, 0), tamanho), Qt::AlignLeft | Qt::AlignVCenter, visivel);
    return img;
}
