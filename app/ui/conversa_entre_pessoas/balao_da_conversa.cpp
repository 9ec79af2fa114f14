/*
 * Builds one message row: a painted bubble holding an optional author name, the body and the time,
 * with an optional avatar and a view under it. The row is assembled once, in the constructor, and
 * a later resize just updates its width limits. Sizes come from the layout, which takes from
 * medidaDe the narrowest width that adds no line, lets disporCorpoComHora place body and time, and
 * remembers the result per width until invalidate. Presses arrive through an event filter on the
 * bubble, where a timer turns a held left press into abrirAcoes.
 */
#include "ui/conversa_entre_pessoas/balao_da_conversa.h"

#include "core/base/relogio.h"
#include "ui/base/tema.h"
#include "ui/conversa_entre_pessoas/conversa_entre_pessoas.h"
#include "ui/mensagem/ferramentas_ao_passar.h"
#include "ui/mensagem/texto_rico.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// ---- The time under the body

LayoutCorpoComHora::LayoutCorpoComHora(QWidget* pai) : QLayout(pai) {
    setContentsMargins(0, 0, 0, 0);
}

LayoutCorpoComHora::~LayoutCorpoComHora() {
    while (QLayoutItem* i = takeAt(0))
        delete i;
}

void LayoutCorpoComHora::definir(QWidget* corpo, QWidget* hora) {
    // The order is a contract: the measuring and placing code reads the body as item 0 and the
    // time as item 1. A second call would append more items, not replace these.
    addWidget(corpo);
    if (hora) addWidget(hora);
}

void LayoutCorpoComHora::addItem(QLayoutItem* item) {
    _itens << item;
}
QLayoutItem* LayoutCorpoComHora::itemAt(int i) const {
    return i >= 0 && i < _itens.size() ? _itens.at(i) : nullptr;
}
QLayoutItem* LayoutCorpoComHora::takeAt(int i) {
    return i >= 0 && i < _itens.size() ? _itens.takeAt(i) : nullptr;
}
int LayoutCorpoComHora::count() const {
    return int(_itens.size());
}

namespace {

int larguraPorBusca(QLayoutItem* item, int largura, int altura);

// The narrowest width at which `item`, `altura` high at `largura`, keeps that height. A rich
// text answers from its widest line as laid out at `largura` (one layout, where a search lays
// it out at a dozen widths); a column of children is as wide as its widest child needs; any
// other item is searched for.
int larguraJusta(QLayoutItem* item, int largura, int altura) {
    QWidget* w = item->widget();
    if (auto* t = qobject_cast<TextoRico*>(w)) {
        const QTextDocument* d = t->disposicao() ? t->disposicao()->document() : nullptr;
        // idealWidth describes the layout the document has now, so it is used only when that
        // layout was made at `largura`; otherwise the width is searched for.
        if (d && qFuzzyCompare(d->textWidth(), qreal(largura))) {
            // Without a line broken for lack of room, the widest line's width is the answer;
            // a text that wraps is searched for below that width (fewer words a line may keep
            // as many lines).
            bool quebrou = false;
            // Unwrapped, a block has one line more than its line separators: with one separator 2
            // lines are forced, and a third means a wrap.
            for (QTextBlock b = d->begin(); b.isValid() && !quebrou; b = b.next())
                quebrou = b.layout() && b.layout()->lineCount() > b.text().count(QChar::LineSeparator) + 1;
            // Rounded up, since a width cut down to whole pixels could push the last word to a new
            // line: 123.2 becomes 124. The height is still checked before the value is accepted.
            const int justa = std::clamp(int(std::ceil(d->idealWidth())), 1, largura);
            if (!quebrou && item->heightForWidth(justa) <= altura) return justa;
            if (quebrou && item->heightForWidth(justa) <= altura) return larguraPorBusca(item, justa, altura);
        }
        return larguraPorBusca(item, largura, altura);
    }
    auto* coluna = qobject_cast<QBoxLayout*>(w ? w->layout() : item->layout());
    if (!coluna || coluna->direction() != QBoxLayout::TopToBottom)
        return larguraPorBusca(item, largura, altura);
    const QMargins m = coluna->contentsMargins();
    const int dentro = largura - m.left() - m.right();
    if (dentro <= 0) return larguraPorBusca(item, largura, altura);
    int justa = 1;
    for (int i = 0; i < coluna->count(); ++i) {
        QLayoutItem* filho = coluna->itemAt(i);
        if (!filho || filho->isEmpty()) continue;
        // A child that wraps is solved by this same function, with its own height at the inner
        // width as the limit, so nested columns recurse. Other children answer with their size
        // hint, cut to the inner width.
        if (filho->hasHeightForWidth())
            justa = std::max(justa, larguraJusta(filho, dentro, filho->heightForWidth(dentro)));
        else
            justa = std::max(justa, std::min(filho->sizeHint().width(), dentro));
        justa = std::max(justa, std::min(filho->minimumSize().width(), dentro));
    }
    justa = std::min(largura, justa + m.left() + m.right());
    if (item->heightForWidth(justa) <= altura) return justa;
    return larguraPorBusca(item, largura, altura);
}

// The same by halving: the height only grows as the width shrinks.
int larguraPorBusca(QLayoutItem* item, int largura, int altura) {
    // Invariant: `alto` fits, since callers pass a height already met at `largura`. From 80 and
    // 100 with 91 as the answer, `meio` goes 90, 95, 93, 92, 91 and both ends meet at 91. A
    // minimum width above `largura` is cut to it, and the loop is skipped.
    int baixo = std::min(std::max(item->minimumSize().width(), 1), largura);
    int alto = largura;
    while (baixo < alto) {
        const int meio = (baixo + alto) / 2;
        if (item->heightForWidth(meio) <= altura)
            alto = meio;
        else
            baixo = meio + 1;
    }
    return alto;
}

// The size a child takes within `largura`: a text that wraps is as narrow as it can be
// without taking another line (so a bubble is only as wide as its content needs).
QSize medidaDe(QLayoutItem* item, int largura) {
    if (!item) return {};
    const int teto = std::min(largura, 4096);
    if (!item->hasHeightForWidth()) return item->sizeHint().boundedTo(QSize(teto, QWIDGETSIZE_MAX));
    const int altura = item->heightForWidth(teto);
    return QSize(larguraJusta(item, teto, altura), altura);
}
} // namespace

// A zero minimum and an open height are passed, so the result is the natural size cut to
// `largura`. A cached answer stands until invalidate, so a child that changes without invalidating
// would keep its old size here.
QSize LayoutCorpoComHora::_medir(int largura) const {
    if (const auto guardada = _medidas.constFind(largura); guardada != _medidas.cend()) return *guardada;
    const QSize corpo = medidaDe(itemAt(0), largura);
    const QSize hora = medidaDe(itemAt(1), largura);
    const QSize r =
        conversa_entre_pessoas::disporCorpoComHora(corpo, hora, QSize(0, 0), QSize(largura, QWIDGETSIZE_MAX))
            .tamanho;
    ++_medidasFeitas;
    _medidas.insert(largura, r);
    return r;
}

void LayoutCorpoComHora::invalidate() {
    // A child changed (a picture arrived, a text was set): its sizes are asked again.
    _medidas.clear();
    QLayout::invalidate();
}

QSize LayoutCorpoComHora::sizeHint() const {
    return _medir(QWIDGETSIZE_MAX);
}
QSize LayoutCorpoComHora::minimumSize() const {
    const QSize hora = itemAt(1) ? itemAt(1)->sizeHint() : QSize();
    // The time line alone sets a floor, so the body can be squeezed into narrow rows. The height
    // stays 0 because it depends on the width and comes from heightForWidth.
    return QSize(hora.width(), 0);
}
int LayoutCorpoComHora::heightForWidth(int largura) const {
    return _medir(largura).height();
}

void LayoutCorpoComHora::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    // Laid out in the box it was given: the body wraps at its width and the time line's right
    // edge is the box's.
    QLayoutItem* c = itemAt(0);
    QLayoutItem* h = itemAt(1);
    QSize corpo = c ? medidaDe(c, r.width()) : QSize();
    // medidaDe gives the narrowest width, which suits a size hint; here a body that wraps gets the
    // whole box width, with its height asked again at that width.
    if (c && c->hasHeightForWidth()) corpo = QSize(r.width(), c->heightForWidth(r.width()));
    const QSize hora = medidaDe(h, r.width());
    // Minimum and maximum are both the box, so the result is exactly its size: in a box 200 wide a
    // time 40 wide starts at x 160.
    const auto d = conversa_entre_pessoas::disporCorpoComHora(corpo, hora, r.size(), r.size());
    if (c) c->setGeometry(QRect(r.topLeft() + d.posicaoDoCorpo.toPoint(), corpo));
    if (h) h->setGeometry(QRect(r.topLeft() + d.posicaoDaHora.toPoint(), hora));
}

// ---- The bubble

namespace {

class Bolha : public QWidget {
public:
    Bolha(QColor cor, bool minha, bool cabeca, QWidget* pai)
        : QWidget(pai), _cor(cor), _minha(minha), _cabeca(cabeca) {
        setObjectName(u"conversa-balao"_s);
        setAttribute(Qt::WA_TranslucentBackground);
        // The tail's room is kept on every bubble, so the bubbles of a block line up.
        setContentsMargins(_minha ? 0 : BalaoDaConversa::kCauda, 0, _minha ? BalaoDaConversa::kCauda : 0, 0);
    }
    QColor cor() const { return _cor; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(contentsRect());
        const qreal pequeno = 2, grande = 12;
        // The top corner where the tail joins is tightened to 2: the left one for another person's
        // bubble, the right one for an own one. Later bubbles of the block keep 12 at both.
        const qreal se = _cabeca && !_minha ? pequeno : grande;
        const qreal sd = _cabeca && _minha ? pequeno : grande;
        QPainterPath c;
        c.moveTo(r.left() + se, r.top());
        c.lineTo(r.right() - sd, r.top());
        c.quadTo(r.topRight(), QPointF(r.right(), r.top() + sd));
        c.lineTo(r.right(), r.bottom() - grande);
        c.quadTo(r.bottomRight(), QPointF(r.right() - grande, r.bottom()));
        c.lineTo(r.left() + grande, r.bottom());
        c.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - grande));
        c.lineTo(r.left(), r.top() + se);
        c.quadTo(r.topLeft(), QPointF(r.left() + se, r.top()));
        c.closeSubpath();
        // The shadow is the same shape one pixel lower and has to be filled first, or it would
        // darken the bubble.
        p.fillPath(c.translated(0, 1), QColor(0, 0, 0, 13));
        p.fillPath(c, _cor);
        if (_cabeca) {
            // The tail is drawn from x 0 or from the given width, so the origin moves to the
            // bubble's own corner; the tail then falls in the margin kept for it.
            p.translate(r.left(), r.top());
            conversa_entre_pessoas::pintarCaudaDoBalao(p, r.width(), _cor, _minha);
        }
    }

private:
    QColor _cor;
    bool _minha;
    bool _cabeca;
};

} // namespace

int BalaoDaConversa::larguraMaxima(int largura, bool comAvatar) {
    // 47 is what the row spends besides the bubble: margins 6 and 6, the avatar 28 and the spacing
    // 7; without an avatar the margins alone make 12. With an avatar, a row of 400 gives min(300,
    // 353, 560) = 300, one of 100 gives 53 and one of 1000 gives 560.
    const int k = comAvatar ? 47 : 12;
    return std::min({int(0.75 * largura), std::max(0, largura - k), kLarguraMaxima});
}

BalaoDaConversa::BalaoDaConversa(EntradasDaConversa e, QWidget* pai) : QWidget(pai), _e(std::move(e)) {
    const tema::Cores& c = tema::atual().cores();
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(6, _e.inicioDeBloco ? 7 : 2, 6, 1);
    linha->setSpacing(7);

    auto* bolha =
        new Bolha(_e.minha ? c.containerPrimario : c.superficie, _e.minha, _e.inicioDeBloco, nullptr);
    _bolha = bolha;
    auto* dentro = new QVBoxLayout(bolha);
    dentro->setContentsMargins(10 + (_e.minha ? 0 : kCauda), 7, 10 + (_e.minha ? kCauda : 0), 5);
    dentro->setSpacing(0);
    if (_e.mostrarNome && _e.inicioDeBloco && !_e.autorNome.isEmpty()) {
        auto* nome = new QLabel(_e.autorNome + (_e.ia ? u" ✦"_s : QString()), bolha);
        nome->setObjectName(u"conversa-autor"_s);
        nome->setTextFormat(Qt::PlainText);
        QFont f = nome->font();
        f.setPixelSize(12);
        f.setWeight(QFont::Bold);
        nome->setFont(f);
        QPalette pal = nome->palette();
        pal.setColor(QPalette::WindowText, _e.ia ? c.primaria
                                                 : QColor::fromRgba(conversa_entre_pessoas::corDaPessoa(
                                                       _e.autorId.isEmpty() ? _e.autorNome : _e.autorId)));
        nome->setPalette(pal);
        dentro->addWidget(nome);
        dentro->addSpacing(3);
    }
    auto* corpoComHora = new QWidget(bolha);
    corpoComHora->setObjectName(u"conversa-corpo-com-hora"_s);
    auto* ch = new LayoutCorpoComHora(corpoComHora);
    if (_e.corpo) _e.corpo->setParent(corpoComHora);
    if (_e.hora) _e.hora->setParent(corpoComHora);
    // An empty widget stands in for a missing body, because otherwise the time would become item 0
    // and be laid out as the body.
    ch->definir(_e.corpo ? _e.corpo : new QWidget(corpoComHora), _e.hora);
    dentro->addWidget(corpoComHora);
    bolha->installEventFilter(this);
    _pressao = new relogio::Temporizador(this);
    connect(_pressao, &relogio::Temporizador::disparou, this, &BalaoDaConversa::abrirAcoes);

    QWidget* mostrado = bolha;
    if (_e.ferramentas)
        mostrado = new FerramentasAoPassar(bolha, _e.ferramentas);
    else if (_e.criarFerramentas)
        mostrado = new FerramentasAoPassar(bolha, _e.criarFerramentas);
    auto* coluna = new QVBoxLayout;
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(2);
    const Qt::Alignment lado = _e.minha ? Qt::AlignRight : Qt::AlignLeft;
    coluna->addWidget(mostrado, 0, lado);
    if (_e.embaixo) coluna->addWidget(_e.embaixo, 0, lado);

    QWidget* colunaDoAvatar = nullptr;
    if (_e.avatar) {
        colunaDoAvatar = new QWidget(this);
        colunaDoAvatar->setObjectName(u"conversa-coluna-do-avatar"_s);
        colunaDoAvatar->setFixedSize(28, 28);
        auto* a = new QVBoxLayout(colunaDoAvatar);
        a->setContentsMargins(0, 0, 0, 0);
        _e.avatar->setParent(colunaDoAvatar);
        a->addWidget(_e.avatar);
        // Hidden, not removed: the fixed 28 column stays, so later bubbles of a block line up with
        // the first.
        _e.avatar->setVisible(_e.inicioDeBloco);
    }
    if (_e.minha) linha->addStretch(1);
    if (colunaDoAvatar && !_e.minha) linha->addWidget(colunaDoAvatar, 0, Qt::AlignTop);
    linha->addLayout(coluna, 0);
    if (colunaDoAvatar && _e.minha) linha->addWidget(colunaDoAvatar, 0, Qt::AlignTop);
    if (!_e.minha) linha->addStretch(1);
}

BalaoDaConversa* BalaoDaConversa::de(QWidget* dentro) {
    for (QWidget* w = dentro; w; w = w->parentWidget())
        if (auto* b = qobject_cast<BalaoDaConversa*>(w)) return b;
    return nullptr;
}

void BalaoDaConversa::abrirAcoes() {
    if (_e.abrirMenuEm) {
        const QPoint local = _tocou ? _ultimoToque : _bolha->rect().center();
        _e.abrirMenuEm(_bolha->mapToGlobal(local));
        return;
    }
    if (_e.abrirAcoes) _e.abrirAcoes();
}

void BalaoDaConversa::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    _ajustarLargura();
}

void BalaoDaConversa::_ajustarLargura() {
    const int maxima = larguraMaxima(width(), _e.avatar != nullptr);
    // The limit is for the visible bubble, so the tail's 6 are added, while the view below may use
    // the whole free row. In a row of 400 with an avatar that is 306 against 353.
    _bolha->setMaximumWidth(maxima + kCauda);
    if (_e.embaixo) _e.embaixo->setMaximumWidth(std::max(0, width() - (_e.avatar ? 47 : 12)));
}

bool BalaoDaConversa::eventFilter(QObject* o, QEvent* e) {
    if (o == _bolha) {
        if (e->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(e);
            _ultimoToque = m->position().toPoint();
            _tocou = true;
            if (m->button() == Qt::LeftButton && temAcoes()) {
                // The actions open when the time runs out, through the connection to abrirAcoes. A
                // move of more than 8, across and down added, cancels it: 5 and 3 are tolerated, 5
                // and 4 are not.
                _pressao->iniciar(kPressaoLongaMs);
                // Taken, so that the moves and the release of this press come here too.
                m->accept();
                return true;
            }
        } else if (e->type() == QEvent::MouseMove) {
            // A press that moves is a selection or a drag, not a long press.
            if (_pressao->ativo() &&
                (static_cast<QMouseEvent*>(e)->position().toPoint() - _ultimoToque).manhattanLength() > 8)
                _pressao->parar();
        } else if (e->type() == QEvent::MouseButtonRelease) {
            _pressao->parar();
        } else if (e->type() == QEvent::ContextMenu) {
            auto* m = static_cast<QContextMenuEvent*>(e);
            if (_e.toqueSecundario) _e.toqueSecundario(m->globalPos());
            // Taken even without a handler, so the right click does not go on to the widgets
            // above.
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}
