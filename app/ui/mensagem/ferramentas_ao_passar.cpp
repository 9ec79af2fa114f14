#include "ui/mensagem/ferramentas_ao_passar.h"

#include "core/base/relogio.h"
#include "ui/mensagem/mensagem_viva.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace ferramentas_ao_passar {

QRect posicaoDasFerramentas(const QSize& area, const QSize& barra, const QRect& filho) {
    const int W = area.width();
    const int H = area.height();
    const int w = std::min(barra.width(), std::max(0, W - 16));
    const int h = std::min(barra.height(), std::max(0, H - 16));
    const int mx = std::min(W / 2, 8);
    const int my = std::min(H / 2, 8);
    const int xMax = std::max(mx, W - w - mx);
    const int yMax = std::max(my, H - h - my);
    const int topo = filho.isNull() ? 0 : filho.top();
    const int base = filho.isNull() ? 0 : filho.top() + filho.height();
    const int direita = filho.isNull() ? 0 : filho.left() + filho.width();
    const int acima = topo - h - 4;
    int y;
    if (acima >= my)
        y = acima;
    else if (base + 4 + h <= H - my)
        y = base + 4;
    else
        y = acima;
    y = std::clamp(y, my, yMax);
    const int x = std::clamp(direita - w, mx, xMax);
    return {x, y, w, h};
}

} // namespace ferramentas_ao_passar

FerramentasAoPassar::FerramentasAoPassar(QWidget* filho, QWidget* ferramentas, QWidget* pai)
    : FerramentasAoPassar(filho, std::function<QWidget*()>(), pai) {
    _montarBarra(ferramentas);
}

FerramentasAoPassar::FerramentasAoPassar(QWidget* filho, std::function<QWidget*()> construirFerramentas,
                                         QWidget* pai)
    : QWidget(pai), _filho(filho), _construir(std::move(construirFerramentas)) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(filho);
    setAttribute(Qt::WA_Hover);
    installEventFilter(this);
    _esconder = std::make_unique<relogio::Temporizador>();
    connect(_esconder.get(), &relogio::Temporizador::disparou, this, [this] {
        if (_barra) _barra->hide();
    });
}

void FerramentasAoPassar::_montarBarra(QWidget* ferramentas) {
    // The bar waits hidden until it has an overlay to live on.
    _barra = new QWidget;
    _barra->setObjectName(QStringLiteral("ferramentas-ao-passar"));
    _barra->setAttribute(Qt::WA_Hover);
    _barra->installEventFilter(this);
    auto* dentro = new QVBoxLayout(_barra);
    dentro->setContentsMargins(0, 0, 0, 0);
    _rolagemDaBarra = new QScrollArea(_barra);
    _rolagemDaBarra->setFrameShape(QFrame::NoFrame);
    _rolagemDaBarra->setWidgetResizable(true);
    _rolagemDaBarra->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _rolagemDaBarra->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _rolagemDaBarra->setWidget(ferramentas);
    _rolagemDaBarra->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    dentro->addWidget(_rolagemDaBarra);
    _barra->hide();
}

FerramentasAoPassar::~FerramentasAoPassar() {
    if (_rolagem) disconnect(_rolagem->verticalScrollBar(), nullptr, this, nullptr);
    _esconder->parar();
    if (_barra) _barra->deleteLater();
}

bool FerramentasAoPassar::mostrada() const {
    return _barra && _barra->isVisible();
}

void FerramentasAoPassar::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    _seguirRolagem();
}

bool FerramentasAoPassar::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == this || objeto == _barra) {
        if (evento->type() == QEvent::Enter || evento->type() == QEvent::HoverEnter) _entrar();
        if (evento->type() == QEvent::Leave || evento->type() == QEvent::HoverLeave) _sair();
    }
    if (objeto == this && (evento->type() == QEvent::ParentChange || evento->type() == QEvent::Move)) {
        _seguirRolagem();
        _reposicionar();
    }
    return QWidget::eventFilter(objeto, evento);
}

QRect FerramentasAoPassar::retangulo() const {
    QWidget* janela = window();
    if (!janela || janela == this || !_filho->isVisible() || _filho->size().isEmpty()) return {};
    return QRect(_filho->mapTo(janela, QPoint(0, 0)), _filho->size());
}

void FerramentasAoPassar::_entrar() {
    _esconder->parar();
    QWidget* janela = window();
    if (!janela || janela == this) return;
    if (_construir) _montarBarra(std::exchange(_construir, nullptr)());
    if (!_barra) return;
    if (_barra->parentWidget() != janela) _barra->setParent(janela);
    _retangulo = retangulo();
    ++_medidas;
    _posicionar();
    _barra->show();
    _barra->raise();
}

void FerramentasAoPassar::_sair() {
    _esconder->parar();
    _esconder->iniciar(ferramentas_ao_passar::esperaParaEsconderMs);
}

void FerramentasAoPassar::_posicionar() {
    if (!_barra || !_barra->parentWidget()) return;
    QWidget* ferramentas = _rolagemDaBarra->widget();
    QSize desejado = ferramentas ? ferramentas->sizeHint() : QSize();
    const QSize area = _barra->parentWidget()->size();
    const QRect r = ferramentas_ao_passar::posicaoDasFerramentas(area, desejado, _retangulo);
    // A bar wider than the overlay allows scrolls sideways, its scroll bar below it.
    const bool rola = desejado.width() > r.width();
    const int extra = rola ? _rolagemDaBarra->horizontalScrollBar()->sizeHint().height() : 0;
    _barra->setGeometry(r.x(), r.y(), r.width(), r.height() + extra);
}

void FerramentasAoPassar::_seguirRolagem() {
    QAbstractScrollArea* achada = nullptr;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* a = qobject_cast<QAbstractScrollArea*>(w)) {
            achada = a;
            break;
        }
    if (achada == _rolagem) return;
    if (_rolagem) disconnect(_rolagem->verticalScrollBar(), nullptr, this, nullptr);
    _rolagem = achada;
    if (_rolagem)
        connect(_rolagem->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &FerramentasAoPassar::_reposicionar);
}

void FerramentasAoPassar::_reposicionar() {
    if (!mostrada() || _reposicaoPendente) return;
    _reposicaoPendente = true;
    QPointer<FerramentasAoPassar> eu = this;
    depoisDoQuadro(this, [eu] {
        if (!eu) return;
        eu->_reposicaoPendente = false;
        if (!eu->mostrada()) return;
        eu->_retangulo = eu->retangulo();
        ++eu->_medidas;
        eu->_posicionar();
    });
}
