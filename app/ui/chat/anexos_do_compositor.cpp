/*
 * Builds the composer's scrolling row of attachments and hands the user's actions on as signals,
 * changing no attachment itself. `definir` is the way in: it discards the old items, makes new
 * ones in list order and wires their signals and callbacks to those of the row. A thumbnail
 * decodes its image once, when built, and from then on scales and paints that copy. Indices sent
 * out refer to the list `definir` was last given, so the list and the row must change together.
 */
#include "ui/chat/anexos_do_compositor.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/chat/pastilhas_compositor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace anexos_do_compositor {

namespace {
// Both helpers below use this one test, so a position counted by one is a valid index into the
// list built by the other. A missing path and an empty one both fail it, which is why the path can
// be dereferenced once it passes.
bool ehImagemComCaminho(const ContentPart& p) {
    return p.type() == u"image"_s && !p.path().value_or(QString()).isEmpty();
}
} // namespace

QStringList caminhosDasImagens(const QList<ContentPart>& anexos) {
    QStringList caminhos;
    for (const ContentPart& p : anexos)
        if (ehImagemComCaminho(p)) caminhos << *p.path();
    return caminhos;
}

// Counts the images with a path before `indice`. For image a, document, image b and index 2, the
// loop counts only a and returns 1, where `caminhosDasImagens` puts b.
int posicaoNasImagens(const QList<ContentPart>& anexos, int indice) {
    if (indice < 0 || indice >= anexos.size() || !ehImagemComCaminho(anexos[indice])) return -1;
    int posicao = 0;
    for (int i = 0; i < indice; ++i)
        if (ehImagemComCaminho(anexos[i])) ++posicao;
    return posicao;
}

} // namespace anexos_do_compositor

namespace {

using anexos_do_compositor::kLadoDaMiniatura;
constexpr int kRaio = 12;
// The close button, half of it outside the thumbnail's corner (as on the cards in preparation).
constexpr int kFechar = 22;

// An empty path and a failed decode both give a null pixmap, which `paintEvent` takes as the sign
// to draw the placeholder.
QPixmap lerPrevia(const QString& caminho) {
    if (caminho.isEmpty()) return {};
    QImageReader leitor(caminho);
    leitor.setAutoTransform(true);
    // Decoded no larger than twice the thumbnail: a photo of 40 megapixels costs no more.
    const QSize tamanho = leitor.size();
    const int alvo = 2 * kLadoDaMiniatura;
    // The shorter side is brought down to 144 and the longer keeps the proportion: 4000 by 3000 is
    // decoded at 192 by 144. Smaller images are not enlarged, and one whose size the reader can't
    // tell beforehand is decoded whole.
    if (tamanho.isValid() && std::min(tamanho.width(), tamanho.height()) > alvo)
        leitor.setScaledSize(tamanho.scaled(alvo, alvo, Qt::KeepAspectRatioByExpanding));
    const QImage imagem = leitor.read();
    return imagem.isNull() ? QPixmap() : QPixmap::fromImage(imagem);
}

} // namespace

// ---- MiniaturaDeAnexo

MiniaturaDeAnexo::MiniaturaDeAnexo(ContentPart parte, QWidget* pai) : QWidget(pai), _parte(std::move(parte)) {
    // 72 + 4 + 11 makes 87 a side. The card starts 11 down and the button, 22 wide, sits at x 65,
    // so it reaches past the card's top and right edges and still lies inside the widget, which
    // would clip it otherwise.
    setFixedSize(kLadoDaMiniatura + 4 + kFechar / 2, kLadoDaMiniatura + 4 + kFechar / 2);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    const QString caminho = _parte.path().value_or(QString());
    const QString nome = _parte.nome().value_or(caminho.section(u'/', -1));
    setToolTip(componentes::dicaLiteral(nome));
    setAccessibleName(nome);
    _previa = lerPrevia(caminho);

    _remover = new QToolButton(this);
    _remover->setObjectName(u"remover-anexo"_s);
    _remover->setFixedSize(kFechar, kFechar);
    _remover->setIconSize(QSize(12, 12));
    _remover->setIcon(recursos::iconeDaInterface(u"fechar"_s, Qt::white));
    _remover->setToolTip(idioma::t(u"Remover anexo"_s));
    _remover->setCursor(Qt::PointingHandCursor);
    _remover->setStyleSheet(
        u"QToolButton { background: rgba(0,0,0,0.78); border-radius: 11px; border: none; }"_s);
    _remover->move(width() - kFechar, 0);
    connect(_remover, &QToolButton::clicked, this, &MiniaturaDeAnexo::removerPedido);
}

QRect MiniaturaDeAnexo::_cartao() const {
    return {0, kFechar / 2, kLadoDaMiniatura, kLadoDaMiniatura};
}

void MiniaturaDeAnexo::paintEvent(QPaintEvent*) {
    const tema::Cores& cores = tema::atual().cores();
    const QRect cartao = _cartao();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath forma;
    forma.addRoundedRect(cartao, kRaio, kRaio);
    p.setClipPath(forma);
    if (_previa.isNull()) {
        p.fillRect(cartao, cores.containerSecundario);
        recursos::iconeDaInterface(u"imagem"_s, cores.naContainerSecundario)
            .paint(&p, QRect(cartao.center() - QPoint(12, 12), QSize(24, 24)));
    } else {
        // Cropped to fill: the shorter side fits, the longer one is cut evenly.
        const QPixmap coberta = _previa.scaled(cartao.size() * devicePixelRatioF(),
                                               Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // `drawPixmap` takes the source in the pixmap's own pixels, so the margins are found in
        // logical units and multiplied back. At ratio 2, a 192 by 144 preview is 96 by 72 logical,
        // and (96 - 72) / 2 * 2 cuts 24 pixels from each side.
        const QSizeF logico = QSizeF(coberta.size()) / devicePixelRatioF();
        const QRectF origem((logico.width() - cartao.width()) / 2 * devicePixelRatioF(),
                            (logico.height() - cartao.height()) / 2 * devicePixelRatioF(),
                            cartao.width() * devicePixelRatioF(), cartao.height() * devicePixelRatioF());
        p.drawPixmap(QRectF(cartao), coberta, origem);
    }
    // The ring is drawn unclipped but inset by 1, so its 2-pixel pen stays within the card.
    p.setClipping(false);
    if (hasFocus()) {
        p.setPen(QPen(cores.primaria, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(cartao).adjusted(1, 1, -1, -1), kRaio - 1, kRaio - 1);
    }
}

void MiniaturaDeAnexo::mouseReleaseEvent(QMouseEvent* e) {
    // Qt sends the release to the widget that was pressed even if the pointer has moved off, so
    // this test lets a press be abandoned by dragging away from the card.
    if (e->button() == Qt::LeftButton && _cartao().contains(e->position().toPoint())) {
        Q_EMIT abrirPedido();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void MiniaturaDeAnexo::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Q_EMIT abrirPedido();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        Q_EMIT removerPedido();
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

// ---- FaixaDeAnexos

FaixaDeAnexos::FaixaDeAnexos(QWidget* pai) : QScrollArea(pai) {
    setObjectName(u"anexos-do-compositor"_s);
    setFrameShape(QFrame::NoFrame);
    // No bar under the items: it would take the row's height. The wheel, a sideways swipe and
    // the keyboard's focus move the row.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFixedHeight(anexos_do_compositor::kAltura);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(u"QScrollArea#anexos-do-compositor { background: transparent; }"_s);
    _conteudo = new QWidget;
    _conteudo->setObjectName(u"anexos-do-compositor-itens"_s);
    _conteudo->setStyleSheet(u"QWidget#anexos-do-compositor-itens { background: transparent; }"_s);
    _linha = new QHBoxLayout(_conteudo);
    _linha->setContentsMargins(0, 0, 0, 0);
    _linha->setSpacing(anexos_do_compositor::kEspaco);
    setWidget(_conteudo);
    viewport()->setAutoFillBackground(false);
    // The item that takes the keyboard comes into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* agora) {
        // `agora` is null when the focus leaves the application. The ancestor test also matches a
        // button inside an item, not just the item.
        if (agora && _conteudo->isAncestorOf(agora)) ensureWidgetVisible(agora, 0, 0);
    });
    hide();
}

QList<QWidget*> FaixaDeAnexos::itens() const {
    QList<QWidget*> lista;
    for (int i = 0; i < _linha->count(); ++i)
        if (QWidget* w = _linha->itemAt(i)->widget()) lista << w;
    return lista;
}

void FaixaDeAnexos::definir(const QList<ContentPart>& anexos, const QList<AnexoPtr>& emPreparo) {
    // `takeAt` gives up the layout item, so it is deleted here, while its widget waits for the
    // event loop: a rebuild can start from a signal of one of these very items, which must outlive
    // its own handler. Hiding it keeps it from being seen until then.
    while (QLayoutItem* item = _linha->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    QPointer<FaixaDeAnexos> eu = this;
    for (int i = 0; i < anexos.size(); ++i) {
        const ContentPart parte = anexos[i];
        if (parte.type() == u"doc"_s) {
            auto* ficha = new FichaDoc(parte, true);
            ficha->setObjectName(u"anexo-pronto-"_s + QString::number(i));
            connect(ficha, &FichaDoc::removerPedido, this, [eu, i] {
                if (eu) Q_EMIT eu->removerPedido(i);
            });
            connect(ficha, &FichaDoc::abrirPedido, this, [eu, parte] {
                if (eu) Q_EMIT eu->abrirDocumentoPedido(parte);
            });
            const QString nome = ficha->nome();
            connect(ficha, &FichaDoc::menuPedido, this, [eu, parte, nome](const QPoint& ondeNaTela) {
                if (eu) Q_EMIT eu->menuDoDocumentoPedido(parte, nome, ondeNaTela);
            });
            _linha->addWidget(ficha, 0, Qt::AlignVCenter);
            continue;
        }
        // Anything but a document ends up here. An entry that is no image, or has no path, gets
        // position -1 below, and opening it then does nothing.
        auto* miniatura = new MiniaturaDeAnexo(parte);
        miniatura->setObjectName(u"anexo-pronto-"_s + QString::number(i));
        miniatura->botaoRemover()->setObjectName(u"remover-anexo-"_s + QString::number(i));
        connect(miniatura, &MiniaturaDeAnexo::removerPedido, this, [eu, i] {
            if (eu) Q_EMIT eu->removerPedido(i);
        });
        const QStringList caminhos = anexos_do_compositor::caminhosDasImagens(anexos);
        const int inicio = anexos_do_compositor::posicaoNasImagens(anexos, i);
        connect(miniatura, &MiniaturaDeAnexo::abrirPedido, this, [eu, caminhos, inicio] {
            if (eu && inicio >= 0) Q_EMIT eu->abrirImagensPedido(caminhos, inicio);
        });
        _linha->addWidget(miniatura, 0, Qt::AlignVCenter);
    }
    for (const AnexoPtr& a : emPreparo) {
        // These callbacks hold the preparation weakly, so they don't keep it alive, and once it is
        // gone they do nothing. `eu` guards the row itself, as they are handed to the card without
        // a connection that would end with the row.
        std::weak_ptr<AnexoEmPreparo> fraco = a;
        _linha->addWidget(new CartaoDeAnexoEmPreparo(
                              a,
                              [eu, fraco] {
                                  if (auto x = fraco.lock(); eu && x) Q_EMIT eu->removerEmPreparoPedido(x);
                              },
                              [eu, fraco] {
                                  if (auto x = fraco.lock(); eu && x) Q_EMIT eu->tentarDeNovoPedido(x);
                              }),
                          0, Qt::AlignVCenter);
    }
    _linha->addStretch();
    // The new items take their places now, not at the next turn of the event loop: a row
    // drawn in between would show them squeezed into the old items' width, piled up.
    // A widget added to a shown row is shown only at the next turn, and the layout skips hidden ones.
    for (QWidget* item : itens())
        item->show();
    _linha->activate();
    // The content is as wide as its items need, and at least as wide as the viewport; what exceeds
    // the viewport becomes the scroll range.
    _conteudo->resize(std::max(_conteudo->minimumSizeHint().width(), viewport()->width()),
                      viewport()->height());
    setVisible(!anexos.isEmpty() || !emPreparo.isEmpty());
}

void FaixaDeAnexos::wheelEvent(QWheelEvent* e) {
    QScrollBar* barra = horizontalScrollBar();
    // A sideways swipe moves the row as it comes; a plain wheel turns its steps into sideways ones.
    const QPoint pixels = e->pixelDelta();
    const QPoint graus = e->angleDelta();
    int passo = 0;
    if (!pixels.isNull())
        passo = pixels.x() != 0 ? -pixels.x() : -pixels.y();
    else
        // 40 pixels a notch (120 eighths of a degree).
        passo = -(graus.x() != 0 ? graus.x() : graus.y()) / 3;
    // With no movement or nothing to scroll, the event takes the usual path of a scroll area. A
    // notch towards the user gives an angle of -120, so the step is 120 / 3 = 40 and the row moves
    // on towards its end.
    if (passo == 0 || barra->maximum() == 0) {
        QScrollArea::wheelEvent(e);
        return;
    }
    barra->setValue(barra->value() + passo);
    // Accepted even at either end of the row, so the wheel does not go on to scroll what lies
    // behind.
    e->accept();
}
