/*
 * Lays panels and dropdowns over a window as child widgets and lets a coroutine wait for the value
 * they close with. abrirPainel and abrirDropdown create the overlay, and mostrar ties its fechou
 * signal to a promise before it builds and shows the content. Closing runs through fechar, sair
 * and _concluir, so an exit can play before the answer goes out; the destructor answers when that
 * path did not finish. Each kind of overlay computes its frame in posicionar, which runs again
 * when the window is resized or the content asks for a new layout.
 */
#include "ui/base/largura.h"

#include "plataforma/movimento_reduzido.h"
#include "ui/base/animacao.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"

#include <QCoro/QCoroFuture>
#include <QEasingCurve>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPromise>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace largura {

namespace {
// Least gap between a centred or bottom panel and the window's edges; a side panel does not use
// it.
constexpr int kMargem = 16;
} // namespace

// The overlay sits in no layout of the window, so it watches the window to follow its size. The
// frame is not placed here, as posicionar is pure virtual at this point; definirConteudo does the
// first placing.
Sobreposicao::Sobreposicao(QWidget* janela, const QString& nome) : QWidget(janela) {
    setObjectName(nome);
    // Mouse events that the overlay leaves unhandled would otherwise go on to its parent, the
    // window.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    _moldura = new QFrame(this);
    _moldura->setAttribute(Qt::WA_StyledBackground);
    auto* coluna = new QVBoxLayout(_moldura);
    coluna->setContentsMargins(0, 0, 0, 0);
    if (janela) {
        janela->installEventFilter(this);
        setGeometry(janela->rect());
    }
}

// The derived part is already gone here, so no exit can play and the signal is emitted directly.
// An overlay destroyed during its exit still sends the value given to fechar; one never closed
// sends none.
Sobreposicao::~Sobreposicao() {
    if (!_respondido) {
        // Taken down with its window, unclosed or during its exit: it still answers once.
        _respondido = true;
        _fechado = true;
        Q_EMIT fechou(std::move(_valor));
    }
}

// The layout makes the content a child of the frame. The filter lets a content that grows or
// shrinks later, announced by a LayoutRequest, move the frame with it. A null content leaves the
// frame empty.
void Sobreposicao::definirConteudo(QWidget* conteudo) {
    if (!conteudo) return;
    _conteudo = conteudo;
    _moldura->layout()->addWidget(conteudo);
    conteudo->installEventFilter(this);
    posicionar();
}

void Sobreposicao::fechar(std::optional<QVariant> valor) {
    if (_fechado) return;
    // Set before the exit starts, so a second Escape during a slide changes nothing and the search
    // for open overlays skips this one.
    _fechado = true;
    // Stored before sair, which may run its callback at once and send the value.
    _valor = std::move(valor);
    // The exit may last longer than the overlay, so the callback checks that it still exists.
    const QPointer<Sobreposicao> eu = this;
    sair([eu] {
        if (eu) eu->_concluir();
    });
}

void Sobreposicao::_concluir() {
    if (_respondido) return;
    // Marked before the signal goes out, so the destructor that runs after deleteLater does not
    // answer a second time.
    _respondido = true;
    // Off the window at once; deleted later, as the sender of this close may be inside it.
    hide();
    setParent(nullptr);
    Q_EMIT fechou(std::move(_valor));
    deleteLater();
}

// Only watches: the event is passed on and still reaches its target.
bool Sobreposicao::eventFilter(QObject* alvo, QEvent* evento) {
    if (alvo == parentWidget() && evento->type() == QEvent::Resize) posicionar();
    if (alvo == _conteudo && evento->type() == QEvent::LayoutRequest) posicionar();
    return QWidget::eventFilter(alvo, evento);
}

void Sobreposicao::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_Escape) {
        // Escape is accepted even when the overlay cannot be dismissed, so it does not travel on
        // to the window behind.
        if (dispensavel()) fechar();
        evento->accept();
        return;
    }
    QWidget::keyPressEvent(evento);
}

void Sobreposicao::mousePressEvent(QMouseEvent* evento) {
    // A press inside the frame that no child took also arrives here, hence the test against the
    // frame's rectangle.
    if (!_moldura->geometry().contains(evento->position().toPoint()) && dispensavel()) fechar();
    evento->accept();
}

namespace {

// Shows `sobreposicao` with what `construir` makes and completes with the value it closes
// with. The answer travels through a promise: a queued signal would never arrive once the
// window takes the overlay down with it.
QCoro::Task<std::optional<QVariant>> mostrar(QPointer<Sobreposicao> sobreposicao,
                                             const std::function<QWidget*()>& construir) {
    // Shared because a QPromise cannot be copied, while the slot that fulfils it has to stay valid
    // for as long as the overlay can emit.
    auto resposta = std::make_shared<QPromise<std::optional<QVariant>>>();
    resposta->start();
    QFuture<std::optional<QVariant>> futuro = resposta->future();
    // Connected before the builder runs, so an overlay destroyed while its content is being made
    // still completes the future. Without a context object the slot runs inside the emit, which
    // also works from the destructor.
    QObject::connect(sobreposicao.data(), &Sobreposicao::fechou, [resposta](std::optional<QVariant> valor) {
        resposta->addResult(std::move(valor));
        resposta->finish();
    });
    QWidget* conteudo = construir();
    // The builder may have taken the overlay down; the QPointer then reads null and only the
    // answer is left to await.
    if (sobreposicao) {
        // Styled fonts first: wrapped text is measured with the size it is drawn at.
        if (conteudo) conteudo->ensurePolished();
        sobreposicao->definirConteudo(conteudo);
        sobreposicao->show();
        sobreposicao->raise();
        // Escape reaches keyPressEvent only with the focus in the overlay or in something inside
        // it.
        sobreposicao->setFocus();
    }
    co_return co_await futuro;
}

// The topmost open overlay of kind T over the window of `contexto`.
template <class T> T* abertaNaJanela(QWidget* contexto) {
    QWidget* janela = contexto ? contexto->window() : nullptr;
    if (!janela) return nullptr;
    T* topo = nullptr;
    // children() lists siblings from bottom to top, since raise() moves a widget to the end, so
    // the last match is the topmost.
    for (QObject* o : janela->children())
        if (auto* s = qobject_cast<T*>(o); s && !s->fechado()) topo = s;
    return topo;
}

} // namespace

Painel::Painel(QWidget* janela, OpcoesDoPainel opcoes, tema::Avisos& avisos)
    : Sobreposicao(janela, QStringLiteral("painelDeLargura")), _opcoes(std::move(opcoes)) {
    // The style sheet selects the frame by this property, so that other QFrames in the content do
    // not take its border.
    moldura()->setProperty("papel", QStringLiteral("painel"));
    _estilizar();
    connect(&avisos, &tema::Avisos::mudou, this, &Painel::_estilizar);
}

void Painel::_estilizar() {
    // A colour given in the options stays through theme changes; only an absent one follows the
    // theme, as does the border.
    const QColor fundo = _opcoes.corDeFundo.value_or(tema::atual().cores().dialogo);
    const QString cor = tema::css(fundo);
    const QString borda = tema::css(tema::atual().cores().cartaoBorda);
    // A side panel meets the window's edges: square, with its one border towards the window.
    if (_opcoes.lateral)
        moldura()->setStyleSheet(QStringLiteral("QFrame[papel=\"painel\"] { background: %1; border: none; "
                                                "border-left: %2px solid %3; border-radius: 0px; }")
                                     .arg(cor)
                                     .arg(tema::linha::borda)
                                     .arg(borda));
    else
        moldura()->setStyleSheet(
            QStringLiteral("QFrame[papel=\"painel\"] { background: %1; border: %2px solid %3; "
                           "border-radius: %4px; }")
                .arg(cor)
                .arg(tema::linha::borda)
                .arg(borda)
                .arg(tema::raio::dialogo));
    update();
}

void Painel::showEvent(QShowEvent* evento) {
    Sobreposicao::showEvent(evento);
    // _entrou keeps a side panel that is hidden and shown again from sliding in a second time.
    if (!_opcoes.lateral || _entrou) return;
    _entrou = true;
    _fora = 1;
    _deslizar(0, QEasingCurve::OutCubic, {});
}

void Painel::sair(std::function<void()> fim) {
    // Without a slide to show, the callback runs before this returns.
    if (!_opcoes.lateral || !isVisible()) {
        fim();
        return;
    }
    _deslizar(1, QEasingCurve::InCubic, std::move(fim));
}

void Painel::_deslizar(double fora, QEasingCurve curva, std::function<void()> fim) {
    // Deleting the running slide drops its end callback too. A close during the entrance thus
    // starts from the present _fora: from 0.4 to 1, half-way gives 0.7.
    delete _deslize.data();
    auto* animacao = new AnimacaoNoRelogio(kDeslizeLateralMs, curva, this);
    const double de = _fora;
    connect(animacao, &AnimacaoNoRelogio::passo, this, [this, de, fora](double t) {
        _fora = de + (fora - de) * t;
        posicionar();
        update();
    });
    connect(animacao, &AnimacaoNoRelogio::terminou, this, [this, animacao, fim = std::move(fim)] {
        // Cleared before `fim`, so deslizando() is already false when the panel answers. The
        // animation is deleted later because this runs inside its own signal, and `fim` lives in
        // this very slot.
        if (_deslize == animacao) _deslize = nullptr;
        animacao->deleteLater();
        if (fim) fim();
    });
    _deslize = animacao;
    animacao->iniciar();
}

void Painel::posicionar() {
    if (QWidget* janela = parentWidget()) setGeometry(janela->rect());
    if (_opcoes.lateral) {
        // In a window 1000 wide, a 560 panel rests at x = 440; with _fora at 0.25 it stands at 580
        // and the overlay clips what passes the edge.
        const int w = std::max(0, std::min(_opcoes.largura, width()));
        moldura()->setGeometry(width() - w + int(std::lround(w * _fora)), 0, w, height());
        return;
    }
    const int w = std::max(0, std::min(_opcoes.largura, width() - 2 * kMargem));
    int h = std::min(_opcoes.altura, height() - 2 * kMargem);
    QWidget* c = conteudo();
    // A content whose vertical policy expands takes the full height allowed; any other gets its
    // preferred height, up to that limit.
    const bool expande = c && (c->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag);
    if (!expande) {
        // heightForWidth is not positive when the layout's height does not depend on its width;
        // the frame's size hint then stands in.
        const int preferida = moldura()->layout()->heightForWidth(w);
        const int dica = preferida > 0 ? preferida : moldura()->sizeHint().height();
        h = std::min(h, std::max(dica, moldura()->minimumSizeHint().height()));
    }
    h = std::max(0, h);
    // For h = 300 in a window 800 high, the top is 250 when centred and 484 when standing on the
    // bottom margin.
    const int topo = _opcoes.aoFundo ? height() - kMargem - h : (height() - h) / 2;
    moldura()->setGeometry((width() - w) / 2, topo, w, h);
}

void Painel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A side panel's barrier dims as the panel comes in and clears as it leaves.
    const double cheio = tema::atual().escuro() ? 150 : 90;
    // Half-way through a slide in a dark theme the alpha is 75. Panels that are not lateral keep
    // _fora at 0 and so the full value.
    p.fillRect(rect(), QColor(0, 0, 0, int(std::lround(cheio * (1 - _fora)))));
}

QCoro::Task<std::optional<QVariant>>
abrirPainel(QWidget* contexto, std::function<QWidget*(Painel&)> construir, OpcoesDoPainel opcoes) {
    QWidget* janela = contexto ? contexto->window() : nullptr;
    if (!janela || !construir) co_return std::nullopt;
    auto* painel = new Painel(janela, std::move(opcoes));
    // The raw pointer is enough: mostrar starts at once and calls the builder before it first
    // suspends.
    const std::function<QWidget*()> fazer = [painel, construir] { return construir(*painel); };
    const QPointer<Sobreposicao> alvo = painel;
    co_return co_await mostrar(alvo, fazer);
}

bool embutidaComMoldura(const QWidget* contexto, bool embutida) {
    if (!embutida || !contexto) return false;
    // A page straight in a navigator is a page of its own; a page inside anything else of
    // the window (a pane, a panel) is embedded.
    const QWidget* pai = contexto->parentWidget();
    // A page not yet placed in a parent gets false, even if it is about to be embedded.
    if (!pai || contexto->isWindow()) return false;
    return !qobject_cast<const Navegador*>(pai);
}

Painel* painelAberto(QWidget* contexto) {
    return abertaNaJanela<Painel>(contexto);
}

} // namespace largura

namespace largura {

// Above the anchor, `base` is the fixed edge: with base 500 and height 200 the top is 300, so a
// shorter content stays next to the anchor.
QRect GeometriaDoDropdown::retangulo(int altura) const {
    const int h = std::clamp(altura, 0, alturaLimite);
    if (abaixo || fixadoNoTopo) return {esquerda, topo, largura, h};
    return {esquerda, base - h, largura, h};
}

// Example: an overlay of 800 by 600, no insets, an anchor at y = 500 and 40 high. T is 8 and B is
// 592, which leaves 486 above and 46 below. The dropdown goes above with base 494, and an
// alturaMax of 480 fits whole.
GeometriaDoDropdown geometriaDoDropdown(QRect ancora, QSize tamanho, QMargins areaSegura, int tecladoAbaixo,
                                        int largura, int alturaMax, int alturaMinima) {
    const int W = tamanho.width();
    const int H = tamanho.height();
    const int T = areaSegura.top() + 8;
    // The keyboard covers the bottom inset, so the larger of the two counts, not their sum.
    const int B = H - std::max(tecladoAbaixo, areaSegura.bottom()) - 8;
    // Returns `lo` when the bounds cross, as they do in a very small window; std::clamp is
    // undefined there.
    const auto limitar = [](int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); };
    // An anchor partly outside the usable band is measured by the part within it.
    const int aTop = limitar(ancora.top(), T, B);
    const int aBottom = limitar(ancora.top() + ancora.height(), T, B);
    const int acima = limitar(aTop - T - 6, 0, H);
    const int abaixo = limitar(B - aBottom - 6, 0, H);
    GeometriaDoDropdown g;
    g.abaixo = abaixo >= 180 || abaixo >= acima;
    const int minima = std::min(alturaMinima, alturaMax);
    // With 200 below, 400 above and a minimum of 300, the first choice is below, and this moves it
    // above.
    if (minima > (g.abaixo ? abaixo : acima)) {
        if (abaixo >= minima)
            g.abaixo = true;
        else if (acima >= minima)
            g.abaixo = false;
    }
    int disponivel = g.abaixo ? abaixo : acima;
    // Pinned, the dropdown may use the whole band from T to B and cover its anchor.
    if (disponivel < 96 || disponivel < minima) {
        g.fixadoNoTopo = true;
        disponivel = limitar(B - T, 96, H);
    }
    g.alturaLimite = limitar(alturaMax, 96, disponivel);
    g.largura = limitar(largura, 0, limitar(W - 16, 0, W));
    int esquerda = ancora.left();
    // An anchor at x = 700 with a width of 400 in 800 moves to 392. The left margin is checked
    // last, so it wins when both cannot hold.
    if (esquerda + g.largura > W - 8) esquerda = W - g.largura - 8;
    if (esquerda < 8) esquerda = 8;
    g.esquerda = esquerda;
    if (g.fixadoNoTopo)
        g.topo = T;
    else if (g.abaixo)
        g.topo = aBottom + 6;
    else
        g.base = aTop - 6;
    return g;
}

Dropdown::Dropdown(QWidget* janela, QRect ancoraNaJanela, int largura, int alturaMax,
                   std::function<MovimentoReduzido&()> movimento)
    : Sobreposicao(janela, QStringLiteral("dropdown")), _movimento(std::move(movimento)),
      _ancora(ancoraNaJanela), _largura(largura), _alturaMax(alturaMax) {
    // The name limits the style sheet to this frame, so frames inside the content keep their own
    // look.
    moldura()->setObjectName(QStringLiteral("moldura-do-dropdown"));
    moldura()->layout()->setContentsMargins(1, 1, 1, 1);
    const tema::Cores& c = tema::atual().cores();
    moldura()->setStyleSheet(
        QStringLiteral("QFrame#moldura-do-dropdown { background: %1; border: 1px solid %2; "
                       "border-radius: 14px; }")
            .arg(tema::css(c.dialogo), tema::css(c.cartaoBorda)));
}

void Dropdown::posicionar() {
    QWidget* janela = parentWidget();
    if (!janela) return;
    // The overlay takes the window's size first, because the geometry below is computed from
    // size().
    setGeometry(janela->rect());
    // A content that cannot shrink (rows without a scroll area) is given a place that holds it.
    const int minima = conteudo() ? moldura()->layout()->minimumSize().height() : 0;
    _geometria = geometriaDoDropdown(_ancora, size(), {}, 0, _largura, _alturaMax, minima);
    int altura = _geometria.alturaLimite;
    if (conteudo()) {
        // The layout measures inside the frame's border, which it does not count itself.
        const int borda = moldura()->frameWidth();
        // Wrapped text needs the final width to give its height. With a border of 1, a frame 400
        // wide is measured at 398 and gets 2 added to the height; retangulo then cuts the result
        // to alturaLimite.
        const int h = moldura()->layout()->heightForWidth(_geometria.largura - 2 * borda);
        altura = h > 0 ? h + 2 * borda : moldura()->sizeHint().height();
    }
    moldura()->setGeometry(_geometria.retangulo(altura));
}

void Dropdown::showEvent(QShowEvent* evento) {
    Sobreposicao::showEvent(evento);
    // _entrada is not null while an entrance runs, so another show event does not start a second
    // one.
    if (_entrada || _movimento().ativo()) return;
    auto* animacao = new AnimacaoNoRelogio(140, QEasingCurve::Linear, this, false, _movimento);
    connect(animacao, &AnimacaoNoRelogio::passo, this, [this](double t) { _passoDaEntrada(t); });
    connect(animacao, &AnimacaoNoRelogio::terminou, animacao, &QObject::deleteLater);
    _entrada = animacao;
    animacao->iniciar();
}

void Dropdown::_passoDaEntrada(double t) {
    auto* opacidade = qobject_cast<QGraphicsOpacityEffect*>(moldura()->graphicsEffect());
    if (t >= 1.0) {
        // Settled: the frame at its place, without the effect (it would blur the shadow).
        if (opacidade) moldura()->setGraphicsEffect(nullptr);
        posicionar();
        return;
    }
    // The missing effect marks the first step; later steps reuse the one installed here.
    if (!opacidade) {
        opacidade = new QGraphicsOpacityEffect(moldura());
        moldura()->setGraphicsEffect(opacidade);
    }
    opacidade->setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t));
    // Puts the frame back at full size before scaling, or each step would shrink the result of the
    // one before. At t = 0 a width of 400 becomes 388.
    posicionar();
    const double escala = 0.97 + 0.03 * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    const QRect r = moldura()->geometry();
    const QSize tamanho(qRound(r.width() * escala), qRound(r.height() * escala));
    // Anchored at the top-left corner below the anchor, at the bottom-left above it.
    const bool deCima = _geometria.abaixo && !_geometria.fixadoNoTopo;
    // QRect::bottom() is one less than top plus height, hence the + 1: a frame from 100 to 300
    // scaled to 194 high starts at 106 and still ends at 300.
    moldura()->setGeometry(deCima ? QRect(r.topLeft(), tamanho)
                                  : QRect(QPoint(r.left(), r.bottom() + 1 - tamanho.height()), tamanho));
}

QCoro::Task<std::optional<QVariant>>
abrirDropdown(QWidget* ancora, std::function<QWidget*(Dropdown&)> construir, int largura, int alturaMax) {
    QWidget* janela = ancora ? ancora->window() : nullptr;
    if (!janela || !construir) co_return std::nullopt;
    // The overlay covers the window's rectangle, so window coordinates serve as its own. The
    // window as its own anchor gives an empty rectangle at the origin, which puts the dropdown in
    // the top-left corner.
    const QRect caixa =
        ancora == janela ? QRect() : QRect(ancora->mapTo(janela, QPoint(0, 0)), ancora->size());
    auto* d = new Dropdown(janela, caixa, largura, alturaMax);
    const std::function<QWidget*()> fazer = [d, construir] { return construir(*d); };
    const QPointer<Sobreposicao> alvo = d;
    co_return co_await mostrar(alvo, fazer);
}

Dropdown* dropdownAberto(QWidget* contexto) {
    return abertaNaJanela<Dropdown>(contexto);
}

QCoro::Task<std::optional<QVariant>> mostrarPainel(std::function<QWidget*(Painel&)> construir,
                                                   QWidget* contexto, std::optional<QColor> corDeFundo,
                                                   bool dispensavel, bool rolarConteudo) {
    OpcoesDoPainel opcoes;
    opcoes.largura = 680;
    opcoes.altura = 720;
    opcoes.dispensavel = dispensavel;
    opcoes.corDeFundo = corDeFundo;
    std::function<QWidget*(Painel&)> construtor = [construir, rolarConteudo](Painel& p) -> QWidget* {
        QWidget* conteudo = construir(p);
        if (!rolarConteudo || !conteudo) return conteudo;
        // The scroll area takes the place of the content in the overlay. Its vertical policy
        // expands by default, so posicionar gives the panel the full height allowed instead of
        // fitting it to the content.
        auto* rolagem = new QScrollArea;
        rolagem->setWidgetResizable(true);
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setWidget(conteudo);
        return rolagem;
    };
    co_return co_await abrirPainel(contexto, std::move(construtor), std::move(opcoes));
}

} // namespace largura
