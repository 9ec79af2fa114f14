/*
 * Gives each list state its text, colour and row gradient through free functions, and paints it as
 * a small fixed-size widget. The constructor settles from the state whether the widget is empty,
 * still or spinning, and only a spinning one gets a clock and a kept background. Painting a
 * spinner first looks for a frame already drawn at that angle, and draws straight on the widget
 * when none can be kept. The shapes are laid out on a grid of 11 units, scaled to the requested
 * size.
 */
#include "ui/navegacao/status_na_lista_visual.h"

#include "core/texto/idioma.h"
#include "ui/base/animacao.h"
#include "ui/base/fundo_opaco.h"
#include "ui/base/tema.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace status_na_lista_visual {

QString rotuloDoStatus(StatusNaLista status) {
    switch (status) {
    case StatusNaLista::nenhum:
        return QString();
    case StatusNaLista::concluido:
        return idioma::t(QStringLiteral("Terminou"));
    case StatusNaLista::rodando:
        return idioma::t(QStringLiteral("Trabalhando"));
    case StatusNaLista::atencao:
        return idioma::t(QStringLiteral("Precisa de você"));
    case StatusNaLista::falhou:
        return idioma::t(QStringLiteral("Falhou"));
    }
    // Answers a value outside the enumerators. The switch has no default, so a compiler that warns
    // about switches can point out a state added later.
    return QString();
}

std::optional<QColor> corDoStatus(StatusNaLista status, bool escuro) {
    switch (status) {
    case StatusNaLista::concluido:
        return QColor::fromRgba(escuro ? 0xFF4ADE80 : 0xFF15803D);
    case StatusNaLista::atencao:
        return QColor::fromRgba(escuro ? 0xFFFBBF24 : 0xFFB45309);
    case StatusNaLista::falhou:
        return QColor::fromRgba(escuro ? 0xFFF87171 : 0xFFC62828);
    case StatusNaLista::nenhum:
    case StatusNaLista::rodando:
        break;
    }
    return std::nullopt;
}

// `fim` keeps the hue with alpha 0, so the fade does not drift towards another colour. It is
// reached at 55% of the width: a row 200 wide is tinted from 0 to 110 and clear after that.
std::optional<QLinearGradient> fundoDoStatus(StatusNaLista status, bool escuro, qreal largura) {
    const auto cor = corDoStatus(status, escuro);
    if (!cor) return std::nullopt;
    QLinearGradient g(0, 0, largura, 0);
    QColor inicio = *cor;
    inicio.setAlphaF(escuro ? 0.20 : 0.15);
    QColor fim = *cor;
    fim.setAlphaF(0);
    g.setColorAt(0, inicio);
    g.setColorAt(0.55, fim);
    g.setColorAt(1, fim);
    return g;
}

} // namespace status_na_lista_visual

MarcaDeStatus::MarcaDeStatus(StatusNaLista status, int tamanho, std::optional<QColor> cor, QWidget* pai)
    : QWidget(pai), _status(status), _tamanho(tamanho), _cor(cor) {
    if (status == StatusNaLista::nenhum) {
        setFixedSize(0, 0);
        return;
    }
    setFixedSize(tamanho, tamanho);
    const QString rotulo = status_na_lista_visual::rotuloDoStatus(status);
    setAccessibleName(rotulo);
    if (status != StatusNaLista::rodando) {
        setToolTip(rotulo);
        return;
    }
    _giro = new GiroNoRelogio(this);
    // The spinner repaints every step: it paints what lies under it, and nothing under it
    // is painted again.
    _fundo = new tema::FundoGuardado(this);
    connect(_giro, &GiroNoRelogio::girou, this, [this] { update(); });
}

QColor MarcaDeStatus::corDoGirador() const {
    return _cor.value_or(tema::atual().cores().primaria);
}

void MarcaDeStatus::_desenharGiro(QPainter& p) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal escala = _tamanho / 11.0;
    p.scale(escala, escala);
    QPen caneta(corDoGirador(), 1.6);
    caneta.setCapStyle(Qt::RoundCap);
    p.setPen(caneta);
    // The inset is 0.5 of margin plus half of the 1.6 pen, so the stroke's outer edge runs from
    // 0.5 to 10.5, inside the 11 units.
    const QRectF caixa(0.5 + 0.8, 0.5 + 0.8, 10 - 1.6, 10 - 1.6);
    // Qt counts arcs in sixteenths of a degree, anticlockwise when positive: the minus sign makes
    // a growing angle turn clockwise, and 270 degrees leave a quarter open.
    p.drawArc(caixa, -_giro->angulo() * 16, 270 * 16);
    p.restore();
}

const QImage* MarcaDeStatus::_quadroDoGiro(const QPainter& p) {
    if (!_fundo || _fundo->copia().isNull()) return nullptr;
    const qreal escala = devicePixelRatioF();
    const QImage* destino = tema::imagemSemTransformar(p, escala);
    if (!destino) return nullptr;
    const QImage::Format formato = destino->format();
    // Frames over another copy of the background, or for another screen, are not this one's.
    if (_copiaDosQuadros != _fundo->copias() || _escalaDosQuadros != escala ||
        _formatoDosQuadros != formato) {
        _quadros = {};
        _copiaDosQuadros = _fundo->copias();
        _escalaDosQuadros = escala;
        _formatoDosQuadros = formato;
    }
    // Wraps into 0 to 11 even for a negative angle: 90 gives slot 3, 360 gives 0, and -30 gives
    // -1, then 11.
    QImage& quadro = _quadros[size_t(((_giro->angulo() / 30) % 12 + 12) % 12)];
    if (quadro.isNull()) {
        // Sized in device pixels: 11 at a scale of 1.5 becomes 17. The ratio set next lets the
        // painter keep using the widget's own units.
        quadro = QImage((QSizeF(size()) * escala).toSize(), formato);
        quadro.setDevicePixelRatio(escala);
        QPainter q(&quadro);
        q.drawPixmap(0, 0, _fundo->copia());
        _desenharGiro(q);
        ++_quadrosDesenhados;
    }
    return &quadro;
}

void MarcaDeStatus::paintEvent(QPaintEvent*) {
    if (_status == StatusNaLista::nenhum) return;
    QPainter p(this);
    if (_fundo) _fundo->pintar(p);
    if (_status == StatusNaLista::rodando) {
        // The spinner turns through a dozen angles over a background that seldom changes: each
        // frame is drawn once over the kept copy, then copied whole.
        if (const QImage* quadro = _quadroDoGiro(p)) {
            p.drawImage(QPointF(0, 0), *quadro);
            return;
        }
        _desenharGiro(p);
        ++_quadrosDesenhados;
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const bool escuro = tema::atual().escuro();
    const qreal escala = _tamanho / 11.0;
    p.scale(escala, escala);
    // Dereferenced without a test because `nenhum` and `rodando` have returned above and the other
    // three states have a colour. A new state without one needs its own branch before this.
    const QColor cor = *status_na_lista_visual::corDoStatus(_status, escuro);
    const QColor glifo = escuro ? QColor::fromRgba(0xFF111418) : QColor(Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    QPen traco(glifo, 1.4);
    traco.setCapStyle(Qt::RoundCap);
    traco.setJoinStyle(Qt::RoundJoin);
    if (_status == StatusNaLista::atencao) {
        p.save();
        p.translate(5.5, 5.5);
        p.rotate(45);
        // Turned by 45 degrees, a side of 8.14 has a diagonal of about 11.5; the rounded corners
        // trim it to about 10.4, within the 11 units.
        p.drawRoundedRect(QRectF(-8.14 / 2, -8.14 / 2, 8.14, 8.14), 1.32, 1.32);
        p.restore();
        // The exclamation mark, 6.82 high.
        p.setPen(traco);
        p.drawLine(QPointF(5.5, 2.3), QPointF(5.5, 6.4));
        p.drawPoint(QPointF(5.5, 8.4));
        return;
    }
    p.drawEllipse(QRectF(0, 0, 11, 11));
    p.setPen(traco);
    p.setBrush(Qt::NoBrush);
    if (_status == StatusNaLista::concluido) {
        QPainterPath v;
        v.moveTo(3.0, 5.7);
        v.lineTo(4.8, 7.4);
        v.lineTo(8.0, 3.9);
        p.drawPath(v);
    } else {
        p.drawLine(QPointF(3.5, 3.5), QPointF(7.5, 7.5));
        p.drawLine(QPointF(7.5, 3.5), QPointF(3.5, 7.5));
    }
}
