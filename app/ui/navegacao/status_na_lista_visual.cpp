#include "ui/navegacao/status_na_lista_visual.h"

#include "core/texto/idioma.h"
#include "ui/base/animacao.h"
#include "ui/base/fundo_opaco.h"
#include "ui/base/tema.h"

#include <QPainter>
#include <QPainterPath>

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

void MarcaDeStatus::paintEvent(QPaintEvent*) {
    if (_status == StatusNaLista::nenhum) return;
    QPainter p(this);
    if (_fundo && !_fundo->pintar(p)) return;
    p.setRenderHint(QPainter::Antialiasing);
    const bool escuro = tema::atual().escuro();
    const qreal escala = _tamanho / 11.0;
    p.scale(escala, escala);
    if (_status == StatusNaLista::rodando) {
        QPen caneta(corDoGirador(), 1.6);
        caneta.setCapStyle(Qt::RoundCap);
        p.setPen(caneta);
        const QRectF caixa(0.5 + 0.8, 0.5 + 0.8, 10 - 1.6, 10 - 1.6);
        p.drawArc(caixa, -_giro->angulo() * 16, 270 * 16);
        return;
    }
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
