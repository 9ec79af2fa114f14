/*
 * Builds pop-up menus as child widgets of the window and answers each one through a coroutine.
 * menuComSecoes drops empty sections and runs abrirCartao inside menuQueReabre; abrirCartao puts
 * the card on a MenuAberto layer and awaits a promise that the signal fechou fulfils, with the
 * value of the clicked row or with none. Titles and rows each sit in a MarcaDeMenuAberto, which
 * enters a process-wide list that tells the application's event filter where the menu is. That
 * filter lets a right-press outside close the menu, and menuQueReabre then repeats the click once
 * the list is cleared.
 */
#include "ui/base/menu_com_secoes.h"

#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoro/QCoroFuture>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QPromise>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {

constexpr int kMargem = 8;
constexpr int kFolgaDoMenu = 16;

// The font of a text role: set on the widget and in its style sheet, where the
// application's sheet would otherwise impose its own size.
void aplicarFonte(QWidget* w, double tamanho, int peso, const QColor& cor) {
    QFont f = tema::atual().fonte(tema::Papel::corpo);
    // Rounded once so that the font and the sheet carry the same size: 13.5 at a scale of 1 gives
    // 14 px, 11.5 gives 12.
    const int px = qRound(tamanho * tema::atual().escalaTexto());
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(peso));
    w->setFont(f);
    w->setStyleSheet(
        u"color: %1; font-size: %2px; font-weight: %3;"_qs.arg(tema::css(cor)).arg(px).arg(peso));
}

// One chosen row of a menu.
class LinhaDoItem : public QWidget {
public:
    LinhaDoItem(const ItemDoMenu& item, std::function<void(QVariant)> escolher, QWidget* pai = nullptr)
        : QWidget(pai), _valor(item.valor), _escolher(std::move(escolher)) {
        const tema::Cores& c = tema::atual().cores();
        setObjectName(item.chave.value_or(u"item-do-menu"_qs));
        setFixedHeight(40);
        setCursor(Qt::PointingHandCursor);
        // Hover tracking repaints the row when the pointer enters or leaves, which paintEvent
        // needs to draw and clear its highlight.
        setAttribute(Qt::WA_Hover);
        const bool marcado = item.marcado.value_or(false);
        const QColor corDoIcone = item.perigo ? c.erro : marcado ? c.primaria : c.naSuperficieVariante;
        auto* linha = new QHBoxLayout(this);
        linha->setContentsMargins(14, 0, 14, 0);
        linha->setSpacing(0);
        auto* icone = new QLabel(this);
        icone->setPixmap(recursos::iconeDaInterface(item.icone, corDoIcone).pixmap(17, 17));
        icone->setFixedSize(17, 17);
        linha->addWidget(icone);
        linha->addSpacing(11);
        // Items may name folders, files or models: plain text.
        QLabel* rotulo = componentes::rotuloDeTexto(item.rotulo, this);
        rotulo->setObjectName(u"rotulo"_qs);
        aplicarFonte(rotulo, 13.5, marcado ? QFont::DemiBold : QFont::Normal,
                     item.perigo ? c.erro : c.naSuperficie);
        linha->addWidget(rotulo, 1);
        if (item.dica) {
            linha->addSpacing(18);
            QLabel* dica = componentes::rotuloDeTexto(*item.dica, this);
            dica->setObjectName(u"dica"_qs);
            aplicarFonte(dica, 11.5, QFont::Normal, c.naSuperficieVariante);
            linha->addWidget(dica);
        }
        // Three cases: unset reserves no column, false reserves 24 empty pixels, true fills them
        // with the tick. Ticked and unticked rows thus give up the same width.
        if (item.marcado) {
            auto* coluna = new QLabel(this);
            coluna->setObjectName(u"marca"_qs);
            coluna->setFixedWidth(24);
            coluna->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (marcado)
                coluna->setPixmap(recursos::iconeDaInterface(u"marcado"_qs, c.primaria).pixmap(18, 18));
            linha->addWidget(coluna);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!underMouse()) return;
        QPainter p(this);
        p.fillRect(rect(), tema::atual().cores().hover);
    }
    // Accepting the press makes this row receive the release, and keeps the press from going up to
    // the MenuAberto layer.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The choice is made on release and only inside the row, so pressing and dragging off
        // cancels it. In an open menu the call ends in MenuAberto::fechar, which puts off
        // deletion, so the row outlives its own handler.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _escolher)
            _escolher(_valor);
    }

private:
    QVariant _valor;
    std::function<void(QVariant)> _escolher;
};

QWidget* marcar(QWidget* linha, QWidget* pai) {
    return new MarcaDeMenuAberto(linha, pai);
}

// The application-wide listener of a menu that reopens: notes a right-press outside the
// menu and closes the menu right after the press is handled.
class EscutaDoMenu : public QObject {
public:
    // Global point of the first right-press outside; once set, it also stops later presses from
    // being noted or closing the menu again.
    std::optional<QPoint> nota;
    const QPointingDevice* dispositivo = nullptr;

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        if (evento->type() != QEvent::MouseButtonPress || !alvo->isWidgetType()) return false;
        auto* m = static_cast<QMouseEvent*>(evento);
        if (m->buttons() != Qt::RightButton) return false;
        const QPoint global = m->globalPosition().toPoint();
        if (largura::_dentroDoMenu(global)) return false;
        QWidget* contexto = largura::_contextoDoMenuAberto();
        if (!contexto || nota) return false;
        nota = global;
        dispositivo = m->pointingDevice();
        // The zero timer runs once this press has been dispatched; by then the row may be gone,
        // hence the guarded pointer. Climbing from a row reaches the MenuAberto that holds it.
        QPointer<QWidget> guardado = contexto;
        QTimer::singleShot(0, qApp, [guardado] {
            if (!guardado) return;
            for (QWidget* w = guardado; w; w = w->parentWidget())
                if (auto* menu = qobject_cast<MenuAberto*>(w)) {
                    menu->fechar();
                    return;
                }
        });
        // Swallowed: the widget under the pointer gets the click later, from repetirCliqueDireito,
        // once the menu is gone.
        return true;
    }
};

} // namespace

// ----- registry -----

MarcaDeMenuAberto::MarcaDeMenuAberto(QWidget* linha, QWidget* pai) : QWidget(pai) {
    auto* caixa = new QVBoxLayout(this);
    caixa->setContentsMargins(0, 0, 0, 0);
    caixa->addWidget(linha);
    largura::itensDoMenuAbertoParaTeste() << QPointer<QWidget>(this);
}

MarcaDeMenuAberto::~MarcaDeMenuAberto() {
    // Also clears out entries whose widget is already gone. An empty list is fine: menuQueReabre
    // may have cleared it before the rows are deleted.
    largura::itensDoMenuAbertoParaTeste().removeIf(
        [this](const QPointer<QWidget>& p) { return p.isNull() || p == this; });
}

namespace largura {

QList<QPointer<QWidget>>& itensDoMenuAbertoParaTeste() {
    static QList<QPointer<QWidget>> itens;
    return itens;
}

QWidget* _contextoDoMenuAberto() {
    for (const QPointer<QWidget>& w : std::as_const(itensDoMenuAbertoParaTeste()))
        if (w) return w;
    return nullptr;
}

bool _dentroDoMenu(QPoint global) {
    QRect caixa;
    for (const QPointer<QWidget>& w : std::as_const(itensDoMenuAbertoParaTeste())) {
        if (!w || !w->isVisible()) continue;
        caixa |= QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    }
    if (caixa.isNull()) return false;
    // Rows covering 200 by 80 from (100, 100) accept points from (84, 84) to (315, 195), both
    // included, so the card's padding and border count as inside.
    return caixa.adjusted(-kFolgaDoMenu, -kFolgaDoMenu, kFolgaDoMenu, kFolgaDoMenu).contains(global);
}

int proximoIdDeClique() {
    // Real pointers take small ids; synthetic clicks count up from far above them.
    static int contador = 1 << 20;
    return ++contador;
}

void repetirCliqueDireito(QPoint global, const QPointingDevice* dispositivo) {
    proximoIdDeClique();
    // The old menu must be hidden by now, or its layer would be the widget found here.
    QWidget* alvo = QApplication::widgetAt(global);
    if (!alvo) return;
    const QPointingDevice* d = dispositivo ? dispositivo : QPointingDevice::primaryPointingDevice();
    const QPointF local = alvo->mapFromGlobal(QPointF(global));
    QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(global), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier, d);
    // Each handler may delete the widget, so it is checked again before the next event.
    QPointer<QWidget> guardado = alvo;
    QApplication::sendEvent(alvo, &press);
    if (guardado) {
        // Qt derives the context-menu request from a native press; this press is sent by hand, so
        // the request is too.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, local.toPoint(), global);
        QApplication::sendEvent(guardado, &menu);
    }
    if (guardado) {
        // A release reports the buttons still down after it, hence NoButton.
        QMouseEvent solta(QEvent::MouseButtonRelease, local, QPointF(global), Qt::RightButton, Qt::NoButton,
                          Qt::NoModifier, d);
        QApplication::sendEvent(guardado, &solta);
    }
}

QCoro::Task<std::optional<QVariant>>
menuQueReabre(std::function<QCoro::Task<std::optional<QVariant>>()> abrir) {
    auto escuta = std::make_unique<EscutaDoMenu>();
    qApp->installEventFilter(escuta.get());
    std::optional<QVariant> resultado;
    try {
        // The function object is held in this coroutine's frame, which keeps alive the captures
        // that the task started here goes on using while suspended.
        auto tarefa = abrir();
        resultado = co_await std::move(tarefa);
    } catch (...) {
        qApp->removeEventFilter(escuta.get());
        itensDoMenuAbertoParaTeste().clear();
        throw;
    }
    // Order matters: the filter goes first so that it can't catch the repeated click, and the list
    // is cleared by hand because the closed menu's rows still exist until their deferred deletion.
    // The failure path above does the same before passing the exception on.
    qApp->removeEventFilter(escuta.get());
    itensDoMenuAbertoParaTeste().clear();
    if (!resultado && escuta->nota) {
        const QPoint onde = *escuta->nota;
        const QPointingDevice* d = escuta->dispositivo;
        // Put off to the event loop, so the click is sent after this coroutine has ended with its
        // empty answer.
        QTimer::singleShot(0, qApp, [onde, d] { repetirCliqueDireito(onde, d); });
    }
    co_return resultado;
}

QCoro::Task<std::optional<QVariant>> menuNoPonteiro(QWidget* contexto, QPoint global,
                                                    QList<ItemDoPonteiro> itens) {
    SecaoDoMenu secao;
    // ItemDoMenu is filled by position, and its last three fields stay unset: no tick column, no
    // object name of its own, no hint.
    for (const ItemDoPonteiro& i : itens)
        secao.itens << ItemDoMenu{i.rotulo,     i.icone,      i.valor,     i.perigo,
                                  std::nullopt, std::nullopt, std::nullopt};
    QList<SecaoDoMenu> secoes{secao};
    co_return co_await menuComSecoes(contexto, global, std::move(secoes));
}

} // namespace largura

// ----- the open menu -----

MenuAberto::MenuAberto(QWidget* janela, QWidget* cartao, QPoint pontoNaJanela)
    : QWidget(janela), _cartao(cartao), _ponto(pontoNaJanela) {
    setObjectName(u"menu-aberto"_qs);
    setFocusPolicy(Qt::StrongFocus);
    _cartao->setParent(this);
    setGeometry(janela->rect());
    janela->installEventFilter(this);
    _posicionar();
}

MenuAberto::~MenuAberto() {
    // Covers a window destroyed with the menu still open: the coroutine waiting in abrirCartao
    // gets an empty answer instead of waiting for ever.
    if (!_fechado) {
        _fechado = true;
        Q_EMIT fechou(std::nullopt);
    }
}

void MenuAberto::fechar(std::optional<QVariant> valor) {
    // Lets fechou go out once at most; the promise behind it is finished by the first.
    if (_fechado) return;
    _fechado = true;
    // Hidden before the signal so that a repeated right-click finds the widget beneath and not
    // this layer. Deletion is deferred because the caller may be the mouse handler of a row inside
    // this very menu.
    hide();
    setParent(nullptr);
    Q_EMIT fechou(std::move(valor));
    deleteLater();
}

void MenuAberto::_posicionar() {
    if (QWidget* janela = parentWidget()) setGeometry(janela->rect());
    _cartao->adjustSize();
    // The card's own minimum counts too: a card of short items is held wider than its hint,
    // and placed by the hint it ran past the window's right edge.
    const QSize s =
        _cartao->sizeHint().expandedTo(_cartao->minimumSizeHint()).expandedTo(_cartao->minimumSize());
    const int w = std::min(s.width(), std::max(0, width() - 2 * kMargem));
    const int h = std::min(s.height(), std::max(0, height() - 2 * kMargem));
    int x = _ponto.x();
    int y = _ponto.y();
    // Past the right edge the card slides left; past the bottom it flips up to end at the point.
    // In an 800 by 600 window, a 200 by 300 card asked for at (700, 500) lands at (592, 200). A
    // corrected coordinate never goes below 8.
    if (x + w > width() - kMargem) x = std::max(kMargem, width() - kMargem - w);
    if (y + h > height() - kMargem) y = std::max(kMargem, y - h);
    _cartao->setGeometry(x, y, w, h);
}

void MenuAberto::mousePressEvent(QMouseEvent* evento) {
    // The layer is the barrier: a left-click outside the card dismisses the menu; a
    // right-click is left to the reopening rule.
    if (evento->button() == Qt::LeftButton && !_cartao->geometry().contains(evento->position().toPoint()))
        fechar();
    // Accepted for every button, so a press doesn't pass through to the window beneath.
    evento->accept();
}

void MenuAberto::keyPressEvent(QKeyEvent* evento) {
    // Reached because abrirCartao gives the layer the keyboard focus.
    if (evento->key() == Qt::Key_Escape) {
        fechar();
        evento->accept();
        return;
    }
    QWidget::keyPressEvent(evento);
}

bool MenuAberto::eventFilter(QObject* alvo, QEvent* evento) {
    // After fechar the parent is null, so a late resize of the window matches nothing.
    if (alvo == parentWidget() && evento->type() == QEvent::Resize) _posicionar();
    return QWidget::eventFilter(alvo, evento);
}

// ----- sectioned menus -----

namespace menu_com_secoes {

QList<SecaoDoMenu> secoesComItens(const QList<SecaoDoMenu>& secoes) {
    QList<SecaoDoMenu> r;
    for (const SecaoDoMenu& s : secoes)
        if (!s.itens.isEmpty()) r << s;
    return r;
}

QWidget* construirCartao(const QList<SecaoDoMenu>& secoes, std::function<void(QVariant)> escolher) {
    const tema::Cores& c = tema::atual().cores();
    auto* cartao = new QFrame;
    cartao->setObjectName(u"cartao-do-menu"_qs);
    cartao->setAttribute(Qt::WA_StyledBackground);
    // The object name in the selector keeps the border off the labels inside, which are QFrames as
    // well.
    cartao->setStyleSheet(
        u"QFrame#cartao-do-menu { background: %1; border: 1px solid %2; border-radius: 12px; }"_qs.arg(
            tema::css(c.dialogo), tema::css(c.cartaoBorda)));
    cartao->setMinimumWidth(200);
    auto* coluna = new QVBoxLayout(cartao);
    coluna->setContentsMargins(0, 6, 0, 6);
    coluna->setSpacing(0);
    bool primeira = true;
    for (const SecaoDoMenu& s : secoes) {
        if (!primeira) {
            auto* espaco = new QWidget;
            espaco->setFixedHeight(9);
            auto* l = new QVBoxLayout(espaco);
            l->setContentsMargins(0, 4, 0, 4);
            auto* d = new QFrame;
            d->setFixedHeight(1);
            d->setStyleSheet(u"background: %1;"_qs.arg(tema::css(c.divisor)));
            l->addWidget(d);
            coluna->addWidget(espaco);
        }
        primeira = false;
        if (s.titulo) {
            QLabel* titulo = componentes::rotuloDeTexto(*s.titulo);
            titulo->setObjectName(u"titulo-da-secao"_qs);
            titulo->setFixedHeight(28);
            titulo->setContentsMargins(14, 0, 14, 0);
            aplicarFonte(titulo, 11.5, QFont::Bold, c.naSuperficieVariante);
            coluna->addWidget(marcar(titulo, nullptr));
        }
        for (const ItemDoMenu& item : s.itens)
            coluna->addWidget(marcar(new LinhaDoItem(item, escolher), nullptr));
    }
    return cartao;
}

} // namespace menu_com_secoes

// Opens `cartao` as a menu at `global` over the window of `contexto`; answers the value it
// closes with. `escolher` is wired by the caller through the returned menu.
QCoro::Task<std::optional<QVariant>>
menu_com_secoes::abrirCartao(QWidget* contexto, QPoint global,
                             std::function<QWidget*(std::function<void(QVariant)>)> construir) {
    QWidget* janela = contexto ? contexto->window() : nullptr;
    if (!janela) co_return std::nullopt;
    auto resposta = std::make_shared<QPromise<std::optional<QVariant>>>();
    resposta->start();
    QFuture<std::optional<QVariant>> futuro = resposta->future();
    // The card is built before the menu exists, so its callback holds a shared slot that is filled
    // just below. The slot is a QPointer: a choice arriving before the menu is made or after it is
    // deleted does nothing.
    auto menu = std::make_shared<QPointer<MenuAberto>>();
    QWidget* cartao = construir([menu](QVariant v) {
        if (*menu) (*menu)->fechar(std::move(v));
    });
    *menu = new MenuAberto(janela, cartao, janela->mapFromGlobal(global));
    QObject::connect(menu->data(), &MenuAberto::fechou, [resposta](std::optional<QVariant> v) {
        resposta->addResult(std::move(v));
        resposta->finish();
    });
    (*menu)->show();
    (*menu)->raise();
    (*menu)->setFocus();
    co_return co_await futuro;
}

QCoro::Task<std::optional<QVariant>> menuComSecoes(QWidget* contexto, QPoint global,
                                                   QList<SecaoDoMenu> secoes) {
    QList<SecaoDoMenu> comItens = menu_com_secoes::secoesComItens(secoes);
    QPointer<QWidget> ctx = contexto;
    auto abrir = [ctx, global, comItens]() -> QCoro::Task<std::optional<QVariant>> {
        auto construir = [comItens](std::function<void(QVariant)> escolher) {
            return menu_com_secoes::construirCartao(comItens, std::move(escolher));
        };
        std::function<QWidget*(std::function<void(QVariant)>)> construtor = construir;
        co_return co_await menu_com_secoes::abrirCartao(ctx, global, std::move(construtor));
    };
    co_return co_await largura::menuQueReabre(abrir);
}

QCoro::Task<std::optional<QVariant>> menuNoControle(QWidget* controle, QList<SecaoDoMenu> secoes) {
    if (!controle || menu_com_secoes::secoesComItens(secoes).isEmpty() || controle->size().isEmpty())
        co_return std::nullopt;
    const QPoint canto = controle->mapToGlobal(QPoint(0, controle->height()));
    co_return co_await menuComSecoes(controle, canto, std::move(secoes));
}

PontoDoToque::PontoDoToque(QWidget* alvo) : QObject(alvo), _alvo(alvo) {
    if (alvo) alvo->installEventFilter(this);
}

QPoint PontoDoToque::ler() const {
    if (!_ultimo.isNull()) return _ultimo;
    if (_alvo && _alvo->isVisible()) return _alvo->mapToGlobal(_alvo->rect().center());
    return QPoint();
}

bool PontoDoToque::eventFilter(QObject* alvo, QEvent* evento) {
    // Only reads the press; the base filter answers false, so it goes on to the widget.
    if (evento->type() == QEvent::MouseButtonPress)
        _ultimo = static_cast<QMouseEvent*>(evento)->globalPosition().toPoint();
    return QObject::eventFilter(alvo, evento);
}
