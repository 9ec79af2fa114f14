/*
 * Paints three kinds of round avatar by hand with QPainter. The setters only store plain values
 * and ask for a repaint, and the drawing happens later in paintEvent from those fields and the
 * theme current at that moment. The user's avatar works out its form again at each paint, so no
 * stored mode can fall out of step with the picture and the name.
 */
#include "ui/base/avatares.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/tema.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// The letter avatar's blue.
constexpr QRgb azulDaLetra = 0xFF2563EB;
} // namespace

AvatarUsuario::AvatarUsuario(int tamanho, QWidget* pai) : QWidget(pai), _tamanho(tamanho) {
    setFixedSize(tamanho, tamanho);
    setObjectName(u"avatar-usuario"_qs);
}

void AvatarUsuario::definir(const QImage& foto, const QString& nome) {
    _foto = foto;
    _nome = nome;
    update();
}

// A picture wins over a name, and a name made only of blanks counts as none: "  " gives the icon,
// " ana" the letter.
QString AvatarUsuario::forma() const {
    if (!_foto.isNull()) return u"foto"_qs;
    return _nome.trimmed().isEmpty() ? u"icone"_qs : u"letra"_qs;
}

QString AvatarUsuario::letra() const {
    const QString t = _nome.trimmed();
    if (t.isEmpty()) return {};
    // A letter outside the basic plane is two code units; it stays whole.
    const int n = t.at(0).isHighSurrogate() && t.size() > 1 ? 2 : 1;
    return t.left(n).toUpper();
}

void AvatarUsuario::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, _tamanho, _tamanho);
    const QString f = forma();
    if (f == u"foto") {
        QPainterPath circulo;
        circulo.addEllipse(r);
        p.setClipPath(circulo);
        // Scaling by expanding fills the circle and lets the longer side overflow. A 200x100
        // picture at size 40 becomes 80x40 and is drawn at x = -20, so its middle shows and the
        // clip cuts the rest.
        const QImage img =
            _foto.scaled(_tamanho, _tamanho, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(QPointF((_tamanho - img.width()) / 2.0, (_tamanho - img.height()) / 2.0), img);
        return;
    }
    if (f == u"letra") {
        QColor fundo(azulDaLetra);
        fundo.setAlphaF(0.18);
        p.setPen(Qt::NoPen);
        p.setBrush(fundo);
        p.drawEllipse(r);
        QFont fonte = tema::atual().fonte(tema::Papel::corpo);
        // Size 40 gives 18 pixels; very small avatars stop at 6.
        fonte.setPixelSize(qMax(6, qRound(_tamanho * 0.45)));
        fonte.setBold(true);
        p.setFont(fonte);
        p.setPen(QColor(azulDaLetra));
        p.drawText(r, Qt::AlignCenter, letra());
        return;
    }
    const QIcon icone = recursos::iconeDaInterface(u"conta"_qs, tema::atual().cores().naSuperficieVariante);
    icone.paint(&p, rect());
}

AvatarDaIa::AvatarDaIa(int tamanho, QWidget* pai) : QWidget(pai) {
    Q_UNUSED(tamanho); // drawn at 28 wherever it is used
    setFixedSize(28, 28);
    setObjectName(u"avatar-da-ia"_qs);
    setAccessibleName(idioma::t(u"IA da equipe"_qs));
}

void AvatarDaIa::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circulo;
    circulo.addEllipse(QRectF(0, 0, 28, 28));
    p.setClipPath(circulo);
    const QPixmap icone = recursos::iconeDoApp(56);
    // Without an application icon the mark is still drawn, as a glyph on a filled circle.
    if (icone.isNull()) {
        p.setPen(Qt::NoPen);
        p.setBrush(tema::atual().cores().primaria);
        p.drawEllipse(QRectF(0, 0, 28, 28));
        recursos::iconeDaInterface(u"brilhos"_qs, tema::atual().cores().naPrimaria)
            .paint(&p, QRect(5, 5, 17, 17));
        return;
    }
    p.drawPixmap(QRect(0, 0, 28, 28), icone);
}

AvatarDaConversa::AvatarDaConversa(int diametro, QWidget* pai) : QWidget(pai), _diametro(diametro) {
    setFixedSize(diametro, diametro);
}

void AvatarDaConversa::definir(const QString& iniciais, QRgb cor, const QColor& corDoCanal) {
    _iniciais = iniciais;
    // fromRgba keeps the alpha byte, so the colour must arrive with 0xFF on top to paint an opaque
    // circle.
    _cor = QColor::fromRgba(cor);
    _corDoCanal = corDoCanal;
    update();
}

void AvatarDaConversa::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_cor);
    p.drawEllipse(QRectF(0, 0, _diametro, _diametro));
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(std::max(8, _diametro * 2 / 5));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, _diametro, _diametro), Qt::AlignCenter, _iniciais);
    // An invalid channel colour means no badge.
    if (_corDoCanal.isValid()) {
        const qreal selo = _diametro * 0.38;
        const QRectF r(_diametro - selo, _diametro - selo, selo, selo);
        p.setPen(QPen(tema::atual().cores().superficie, 1.5));
        p.setBrush(_corDoCanal);
        // The pen is 1.5 wide and centred on the outline, so shrinking by half of it keeps the
        // ring inside the widget, whose edge the badge touches.
        p.drawEllipse(r.adjusted(0.75, 0.75, -0.75, -0.75));
    }
}
