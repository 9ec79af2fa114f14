/*
 * Keeps long lists cheap by giving each card a lightweight place and building the card itself only
 * when the place nears the visible part of a scroll area. `definir` stores a factory and a
 * signature, `construir` runs the factory, and the grid positions headers and places by hand.
 * `construirEmVista` ties them together: it settles the layouts, measures each unbuilt place
 * against the viewport and builds those close enough. `acompanhar` triggers that pass on scrolling
 * and hands control to the owner's callback on show and resize.
 */
#include "ui/ia_local/vagas_no_lugar.h"

#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

VagaDaIaLocal::VagaDaIaLocal(const QString& chave, QWidget* pai) : QWidget(pai), _chave(chave) {
    setObjectName(u"ia-local-vaga-"_s + chave);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(0);
    _ajustarAltura();
}

bool VagaDaIaLocal::definir(const QString& assinatura, Fazer fazer) {
    // The factory is replaced even when the signature is unchanged, so a card built later uses the
    // newest closure; only a card that already exists is kept as it is.
    _fazer = std::move(fazer);
    if (assinatura == _assinatura) return false;
    _assinatura = assinatura;
    if (_cartao) {
        // Kept at its height until the new card is made, so the list does not jump.
        _alturaEstimada = _cartao->height();
        // The pointer is cleared before `_ajustarAltura`, which reads it to choose between a fixed
        // height and a free one.
        componentes::tirarDaTela(_cartao);
        _cartao = nullptr;
        _ajustarAltura();
    }
    return true;
}

void VagaDaIaLocal::construir() {
    // Calling this again is harmless: an existing card is kept, and a place without a factory
    // stays empty.
    if (_cartao || !_fazer) return;
    _cartao = _fazer();
    if (!_cartao) return;
    ++_construcoes;
    _coluna->addWidget(_cartao);
    _ajustarAltura();
    // A child added to a parent that is already on screen stays hidden until shown explicitly;
    // before that, the parent's own show will reveal it.
    if (isVisible()) _cartao->show();
}

void VagaDaIaLocal::definirDivisor(bool divisor) {
    if (divisor == _divisor) return;
    _divisor = divisor;
    // 7 px is the 1 px line drawn in `paintEvent` plus 6 px of air above the card.
    _coluna->setContentsMargins(0, divisor ? 7 : 0, 0, 0);
    _ajustarAltura();
    update();
}

void VagaDaIaLocal::definirAlturaEstimada(int altura) {
    if (altura == _alturaEstimada) return;
    _alturaEstimada = altura;
    _ajustarAltura();
}

// With a card, the height limits are lifted and the layout's hint decides. Without one, the height
// is pinned to the estimate: the initial 58 gives 58, or 65 with a divider.
void VagaDaIaLocal::_ajustarAltura() {
    if (_cartao) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setFixedHeight(_alturaEstimada + (_divisor ? 7 : 0));
    }
    updateGeometry();
}

void VagaDaIaLocal::paintEvent(QPaintEvent*) {
    if (!_divisor) return;
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), 1), tema::atual().cores().divisor);
}

GradeDoCatalogoIaLocal::GradeDoCatalogoIaLocal(QWidget* pai) : QWidget(pai) {
    setObjectName(u"ia-local-grade-do-catalogo"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void GradeDoCatalogoIaLocal::definirItens(QList<Item> itens) {
    _itens = std::move(itens);
    posicionar();
}

void GradeDoCatalogoIaLocal::definirTamanhoDoCartao(int largura, int altura) {
    if (largura == _larguraDoCartao && altura == _alturaDoCartao) return;
    _larguraDoCartao = largura;
    _alturaDoCartao = altura;
    posicionar();
}

void GradeDoCatalogoIaLocal::posicionar() {
    // A dry run gives the height first, then the second run moves the items. The test on
    // `minimumHeight` catches a height that happens to match but was not fixed yet.
    const int altura = _posicionar(false);
    if (altura != height() || minimumHeight() != altura) setFixedHeight(altura);
    _posicionar(true);
}

QSize GradeDoCatalogoIaLocal::sizeHint() const {
    return QSize(_larguraDoCartao, _posicionar(false));
}

int GradeDoCatalogoIaLocal::_posicionar(bool aplicar) const {
    // Each family's header, 6 px, its rows of cards 12 px apart, 12 px before the next header.
    const int largura = qMax(width(), _larguraDoCartao);
    // n cards need n widths and n - 1 gaps, so one gap is added to both sides of the division.
    // With 200 px cards, 624 px gives 636 / 212 = 3 columns and 623 px gives 2.
    const int colunas = qMax(1, (largura + 12) / (_larguraDoCartao + 12));
    int y = 0;
    int coluna = 0;
    bool linhaAberta = false;
    for (const Item& item : _itens) {
        if (!item.widget) continue;
        if (item.cabecalho) {
            // `y` stays at the top of a row while it is being filled, so an open row must be
            // closed before a header is placed.
            if (linhaAberta) y += _alturaDoCartao + 12;
            linhaAberta = false;
            coluna = 0;
            const int h = item.widget->hasHeightForWidth() ? item.widget->heightForWidth(largura)
                                                           : item.widget->sizeHint().height();
            if (aplicar) item.widget->setGeometry(0, y, largura, h);
            y += h + 6;
            continue;
        }
        // The wrap waits for the next card, so a last row that is exactly full adds no blank row
        // below it.
        if (coluna == colunas) {
            y += _alturaDoCartao + 12;
            coluna = 0;
        }
        if (aplicar)
            item.widget->setGeometry(coluna * (_larguraDoCartao + 12), y, _larguraDoCartao, _alturaDoCartao);
        ++coluna;
        linhaAberta = true;
    }
    // With three columns, four 226 px cards and no header, `y` ends at 238 and the height is 464.
    if (linhaAberta) return y + _alturaDoCartao;
    // No row is open here, so the last item was a header and its trailing 6 px are dropped; an
    // empty list gives 0.
    return qMax(0, y - 6);
}

void GradeDoCatalogoIaLocal::resizeEvent(QResizeEvent*) {
    // Only moves the items; the fixed height is renewed by `posicionar`, not from inside a resize.
    _posicionar(true);
}

namespace {

// Brings the layouts from `w` down to the places up to date (the places' own cards are left).
void ativarAteAsVagas(QWidget* w) {
    // The grid has no QLayout, so it is asked to place its items itself, and the descent ends
    // there.
    if (auto* grade = qobject_cast<GradeDoCatalogoIaLocal*>(w)) {
        grade->posicionar();
        return;
    }
    if (QLayout* l = w->layout()) {
        l->activate();
        if (l->geometry() != w->rect()) l->setGeometry(w->rect());
    }
    for (QObject* o : w->children())
        if (auto* filho = qobject_cast<QWidget*>(o);
            filho && !filho->isWindow() && !filho->isHidden() && !qobject_cast<VagaDaIaLocal*>(filho))
            ativarAteAsVagas(filho);
}

// Makes cards again as a scroll area's view moves, is resized or is shown.
class VigiaDaVista : public QObject {
public:
    VigiaDaVista(QScrollArea* rolagem, std::function<void()> aoMudar)
        : QObject(rolagem), _rolagem(rolagem), _aoMudar(std::move(aoMudar)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // Show and Resize can also arrive while the area is hidden, when nothing could be measured
        // against the view.
        if ((e->type() == QEvent::Show || e->type() == QEvent::Resize) && _rolagem->isVisible()) {
            if (_aoMudar)
                _aoMudar();
            else
                vagas_no_lugar::construirEmVista(_rolagem);
        }
        return false;
    }

private:
    QScrollArea* _rolagem;
    std::function<void()> _aoMudar;
};

} // namespace

namespace vagas_no_lugar {

void construirEmVista(QScrollArea* rolagem) {
    if (!rolagem || !rolagem->widget() || !rolagem->isVisible()) return;
    // A card made inside this pass may resize the list: no second pass starts inside it.
    static bool dentro = false;
    // The flag is shared by all scroll areas, so a pass for one also holds back a nested call for
    // another.
    if (dentro) return;
    dentro = true;
    QWidget* conteudo = rolagem->widget();
    QWidget* vista = rolagem->viewport();
    // A finished card may be shorter than its estimate and let further places into the band, so
    // the measuring is repeated. The limit of four also ends the loop when a factory returns null,
    // since that place would be tried again each time.
    for (int passo = 0; passo < 4; ++passo) {
        ativarAteAsVagas(conteudo);
        if (QLayout* l = conteudo->layout()) {
            const int largura = vista->width();
            const int altura =
                l->hasHeightForWidth() ? l->totalHeightForWidth(largura) : l->totalSizeHint().height();
            if (conteudo->size() != QSize(largura, qMax(altura, vista->height()))) {
                conteudo->resize(largura, qMax(altura, vista->height()));
                ativarAteAsVagas(conteudo);
            }
        }
        const int h = vista->height();
        // In viewport coordinates, a 600 px view accepts places touching the band from -600 to
        // 1200.
        const QRect faixa = vista->rect().adjusted(0, -h, 0, h);
        bool fez = false;
        for (VagaDaIaLocal* v : conteudo->findChildren<VagaDaIaLocal*>()) {
            if (v->cartao() || !v->isVisibleTo(conteudo)) continue;
            if (QRect(v->mapTo(vista, QPoint(0, 0)), v->size()).intersects(faixa)) {
                v->construir();
                fez = true;
            }
        }
        if (!fez) break;
    }
    dentro = false;
}

void acompanhar(QScrollArea* rolagem, std::function<void()> aoMudarAVista) {
    auto* vigia = new VigiaDaVista(rolagem, std::move(aoMudarAVista));
    rolagem->installEventFilter(vigia);
    // The viewport is watched as well as the area because its size can change alone, for instance
    // when a scroll bar appears.
    rolagem->viewport()->installEventFilter(vigia);
    QObject::connect(rolagem->verticalScrollBar(), &QScrollBar::valueChanged, rolagem,
                     [r = QPointer<QScrollArea>(rolagem)] { construirEmVista(r); });
}

} // namespace vagas_no_lugar
