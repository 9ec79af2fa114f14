/*
 * Shows the result of probing for one program as a bordered card. The Cartao constructor takes its
 * layout from achado.encontrado(): a found program gets its text from versao in a wrapping
 * fixed-width paragraph, a missing one gets its purpose and a button. The card does not install or
 * copy anything itself; a click leaves as the resolver signal, carrying the tool. The result is
 * kept in _encontrado because paintEvent needs it later for the outline colour.
 */
#include "ui/ajustes/ferramentas_sistema_page.h"

#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace ferramentas_sistema_page {

namespace {

// Both colours come from tema::fixas and not from the current theme, so a theme change leaves them
// as they are.
const QColor kVerde = QColor::fromRgba(tema::fixas::programaPresente);
const QColor kErro = QColor::fromRgba(tema::fixas::programaAusente);
constexpr qreal kRaio = tema::raio::cartaoDeFerramenta;
constexpr int kIcone = tema::icone::ferramenta;

// A paragraph that may break anywhere, so a long path without blanks wraps instead of
// widening the card.
class TextoQuebravel : public QWidget {
public:
    // The text is painted by hand, so the accessible name is what gives a screen reader something
    // to read. The size policy must announce height-for-width, or layouts would not ask
    // heightForWidth.
    TextoQuebravel(const QString& texto, const QFont& fonte, QWidget* pai) : QWidget(pai), _texto(texto) {
        setFont(fonte);
        setAccessibleName(texto);
        QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Preferred);
        politica.setHeightForWidth(true);
        setSizePolicy(politica);
    }

    bool hasHeightForWidth() const override { return true; }
    // Rounded up, since a truncated fraction of a pixel could cut the last line.
    int heightForWidth(int largura) const override { return std::ceil(montar(largura).height()); }

    QSize sizeHint() const override {
        // The extra pixel makes up for the rounding of the integer advance, so a short text stays
        // on one line. A text 300 wide asks for 301; one 900 wide asks for 480 and wraps.
        const int largura = std::min(fontMetrics().horizontalAdvance(_texto) + 1, 480);
        return {largura, heightForWidth(largura)};
    }
    // The height follows heightForWidth; the minimum is one line, so a narrow minimum
    // width does not demand the height of a very tall column.
    QSize minimumSizeHint() const override {
        return {fontMetrics().averageCharWidth() * 8, fontMetrics().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The font, wrap mode and line placement must match those in montar, or the painted text
        // would not fit the height the layout reserved.
        QTextLayout layout(_texto, font());
        QTextOption opcao;
        opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opcao);
        disporLinhas(layout, width());
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        layout.draw(&p, {0, 0});
    }

private:
    static qreal disporLinhas(QTextLayout& layout, int largura) {
        const qreal entrelinha = QFontMetricsF(layout.font()).leading();
        qreal y = 0;
        layout.beginLayout();
        for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
            // A width of zero or less, possible before the first layout, is raised to 1. The width
            // must be set before the height is read, as it decides what the line holds.
            linha.setLineWidth(std::max(largura, 1));
            linha.setPosition({0, y});
            y += entrelinha + linha.height();
        }
        layout.endLayout();
        return y;
    }

    QSizeF montar(int largura) const {
        QTextLayout layout(_texto, font());
        QTextOption opcao;
        opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opcao);
        return {qreal(largura), disporLinhas(layout, largura)};
    }

    QString _texto;
};

// A check mark or a cross in a circle.
QPixmap icone(bool encontrado, qreal escala) {
    // The pixmap is allocated in physical pixels and then given the ratio, so the drawing below
    // stays in logical units and is sharp at a scale of 2.
    QPixmap pixmap(QSize(kIcone, kIcone) * escala);
    pixmap.setDevicePixelRatio(escala);
    // A new pixmap has undefined content, so the corners outside the circle must be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor cor = encontrado ? kVerde : kErro;
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    p.drawEllipse(QRectF(1, 1, kIcone - 2, kIcone - 2));
    QPen traco(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(traco);
    p.setBrush(Qt::NoBrush);
    if (encontrado) {
        // The points of both marks are fixed and do not follow kIcone. The cross runs from 7.5 to
        // 14.5, centred on 11, so another icon size needs new points.
        p.drawPolyline(QPolygonF({{6.5, 11.5}, {9.8, 14.8}, {15.8, 8.0}}));
    } else {
        p.drawLine(QPointF(7.5, 7.5), QPointF(14.5, 14.5));
        p.drawLine(QPointF(14.5, 7.5), QPointF(7.5, 14.5));
    }
    return pixmap;
}

} // namespace

Cartao::Cartao(const Achado& achado, QWidget* parent) : QFrame(parent), _encontrado(achado.encontrado()) {
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(14, 12, 14, 12);
    linha->setSpacing(12);

    auto* simbolo = new QLabel(this);
    simbolo->setObjectName(QStringLiteral("icone"));
    simbolo->setPixmap(icone(_encontrado, devicePixelRatioF()));
    simbolo->setAccessibleName(_encontrado ? QStringLiteral("encontrado") : QStringLiteral("faltando"));
    linha->addWidget(simbolo, 0, Qt::AlignTop);

    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    QLabel* nome = componentes::rotuloDeTexto(achado.ferramenta.nome, this);
    nome->setObjectName(QStringLiteral("nome"));
    QFont negrito = nome->font();
    negrito.setBold(true);
    nome->setFont(negrito);
    textos->addWidget(nome);

    if (_encontrado) {
        auto* caminho =
            new TextoQuebravel(achado.versao, tema::atual().fonte(tema::Papel::monoespacado), this);
        caminho->setObjectName(QStringLiteral("caminho"));
        textos->addWidget(caminho);
    } else {
        QLabel* proposito = componentes::rotuloDeTexto(idioma::t(achado.ferramenta.proposito), this);
        proposito->setObjectName(QStringLiteral("proposito"));
        proposito->setWordWrap(true);
        textos->addWidget(proposito);
    }
    linha->addLayout(textos, 1);

    if (!_encontrado) {
        // The installation text decides the label: one that starts with "http", which covers https
        // too, is a link to download; anything else is a command to copy.
        const bool link = achado.ferramenta.comoInstalar().startsWith(QLatin1String("http"));
        auto* botao = new QPushButton(
            link ? idioma::t(QStringLiteral("Baixar")) : idioma::t(QStringLiteral("Copiar comando")), this);
        botao->setObjectName(QStringLiteral("resolver"));
        botao->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        linha->addWidget(botao, 0, Qt::AlignVCenter);
        // Copied into the lambda because achado is a reference to the caller's object, which may
        // be gone by the time of the click.
        const FerramentaDoSistema ferramenta = achado.ferramenta;
        connect(botao, &QPushButton::clicked, this, [this, ferramenta] { emit resolver(ferramenta); });
    }
}

void Cartao::paintEvent(QPaintEvent* evento) {
    QFrame::paintEvent(evento);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor contorno = _encontrado ? palette().color(QPalette::Mid) : kErro;
    if (!_encontrado) contorno.setAlphaF(0.45);
    p.setPen(QPen(contorno, 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1-pixel pen inside the widget. A card of 200 by 60 is
    // outlined from 0.5 to 199.5 and from 0.5 to 59.5, so no side is clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRaio, kRaio);
}

} // namespace ferramentas_sistema_page
