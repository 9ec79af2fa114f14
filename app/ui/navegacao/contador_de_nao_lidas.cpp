/*
 * Draws an unread count as a pill sized from its own text, with `medidas` giving `sizeHint` and
 * `paintEvent` the same padding and font role so that measured and painted text agree.
 */
#include "ui/navegacao/contador_de_nao_lidas.h"

#include "core/texto/contagem_nao_lidas.h"
#include "ui/base/tema.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
struct Medidas {
    double horizontal, vertical, larguraMinima;
    tema::Papel papel;
};
Medidas medidas(bool compacto) {
    return compacto ? Medidas{6, 1, 18, tema::Papel::pilulaCompacta} : Medidas{7, 2, 20, tema::Papel::pilula};
}
} // namespace

ContadorDeNaoLidas::ContadorDeNaoLidas(int contagem, bool compacto, QWidget* pai)
    : QWidget(pai), _contagem(contagem), _compacto(compacto) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setVisible(contagem > 0);
}

void ContadorDeNaoLidas::definirContagem(int contagem) {
    if (contagem == _contagem) return;
    _contagem = contagem;
    // Visibility follows the count, and a hidden widget takes no room in its layout.
    setVisible(contagem > 0);
    updateGeometry();
    update();
}

QString ContadorDeNaoLidas::rotulo() const {
    return contagem_nao_lidas::rotuloDoContador(_contagem);
}

QSize ContadorDeNaoLidas::sizeHint() const {
    const Medidas m = medidas(_compacto);
    const QFontMetricsF fm(tema::atual().fonte(m.papel));
    // In the compact form a text 5 wide gives 5 + 12 = 17 and is raised to 18, while one 10 wide
    // gives 22.
    const double largura = std::max(m.larguraMinima, fm.horizontalAdvance(rotulo()) + 2 * m.horizontal);
    return QSize(int(std::ceil(largura)), int(std::ceil(fm.height() + 2 * m.vertical)));
}

void ContadorDeNaoLidas::paintEvent(QPaintEvent*) {
    if (_contagem < 1) return;
    const Medidas m = medidas(_compacto);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(tema::fixas::pilulaNaoLidas));
    const QRectF r = rect();
    // Half the height as radius makes both ends semicircles.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setFont(tema::atual().fonte(m.papel));
    p.setPen(QColor::fromRgba(tema::fixas::textoNaPilula));
    p.drawText(r, Qt::AlignCenter, rotulo());
}
