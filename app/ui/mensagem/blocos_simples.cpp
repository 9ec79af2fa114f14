/*
 * Builds a card that stands for an image by its label and host, and turns a click or its keep
 * button into a signal carrying the address, leaving the opening and keeping to whoever is
 * connected.
 */
#include "ui/mensagem/blocos_simples.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QUrl>

ImagemDaConversa::ImagemDaConversa(const QString& destino, bool sensivel, bool podeGuardar, QWidget* pai)
    : QFrame(pai), _destino(destino), _sensivel(sensivel) {
    const tema::Cores& c = tema::atual().cores();
    setObjectName(u"imagem-da-conversa"_qs);
    setCursor(Qt::PointingHandCursor);
    // The selector matches the class name, so renaming the class means changing this string too.
    setStyleSheet(u"ImagemDaConversa { background: "_qs + tema::css(c.superficieVariante) +
                  u"; border-radius: "_qs + QString::number(tema::raio::pequeno) + u"px; }"_qs);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    const QString host = QUrl(destino).host();
    // An address without a host, such as a relative one, leaves the label alone, with no separator
    // after it.
    QLabel* rotulo =
        componentes::rotuloDeTexto((sensivel ? idioma::t(u"Imagem sensível"_qs) : idioma::t(u"Imagem"_qs)) +
                                       (host.isEmpty() ? QString() : u" · "_qs + host),
                                   this);
    rotulo->setStyleSheet(u"color: "_qs + tema::css(c.naSuperficieVariante) +
                          u"; background: transparent;"_qs);
    rotulo->setToolTip(idioma::t(u"Abrir imagem"_qs));
    linha->addWidget(rotulo, 1);
    if (podeGuardar) {
        auto* guardar = new QToolButton(this);
        guardar->setObjectName(u"guardar-imagem-sensivel"_qs);
        guardar->setText(idioma::t(u"Guardar imagem"_qs));
        guardar->setAutoRaise(true);
        connect(guardar, &QToolButton::clicked, this, [this] { Q_EMIT guardarPedido(_destino); });
        linha->addWidget(guardar);
    }
    setProperty("textoSimples", destino);
}

// Opens on release rather than on press, and only inside the card, so dragging the pointer off
// before letting go calls the click off.
void ImagemDaConversa::mouseReleaseEvent(QMouseEvent* evento) {
    if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint()))
        Q_EMIT abrirPedido(_destino);
    QFrame::mouseReleaseEvent(evento);
}
