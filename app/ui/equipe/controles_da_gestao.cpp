/*
 * Builds the widgets of the team management screens: section cards, number tiles, role tags,
 * tappable setting rows, a centred scrolling column, and a dropdown that asks for one option. Most
 * colours are read from the current theme at construction and stay fixed in labels and style
 * sheets, so a theme or text scale change needs the content rebuilt. redesenharNoTema covers that
 * by watching a widget and calling its rebuild function once per change. The card and the row also
 * rearrange themselves on resize, the card by its window's width and the row by its own.
 */
#include "ui/equipe/controles_da_gestao.h"

#include "core/texto/idioma.h"
#include "equipe/equipe_estado.h"
#include "equipe/gestao_equipe.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/puxar_para_atualizar.h"
#include "ui/base/tema.h"

#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace {

const tema::Cores& cores() {
    return tema::atual().cores();
}

QLabel* iconeNoQuadrado(const QString& icone, const QColor& cor) {
    QLabel* l = componentes::iconeFixo(icone, cor, 20);
    l->setFixedSize(34, 34);
    l->setAlignment(Qt::AlignCenter);
    // HexArgb keeps the 12% alpha in the colour string; the default name() drops alpha and would
    // paint a solid square behind an icon of the same colour.
    l->setStyleSheet(
        u"background: %1; border-radius: 9px;"_s.arg(componentes::comAlfa(cor, 0.12).name(QColor::HexArgb)));
    return l;
}

} // namespace

CartaoDeSecao::CartaoDeSecao(const QString& icone, const QString& titulo, const QString& subtitulo,
                             bool perigo, QWidget* acao, QWidget* pai)
    : QWidget(pai), _perigo(perigo) {
    const QColor cor = perigo ? cores().erro : cores().primaria;
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    coluna->setSpacing(tema::espaco::m);
    auto* topo = new QHBoxLayout;
    topo->setSpacing(tema::espaco::m);
    topo->addWidget(iconeNoQuadrado(icone, cor), 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    QLabel* t = componentes::textoSimples(titulo, 15, perigo ? cores().erro : cores().naSuperficie, true);
    t->setObjectName(u"cartao-titulo"_s);
    textos->addWidget(t);
    if (!subtitulo.isEmpty()) {
        QLabel* s = componentes::rotulo(subtitulo, "legenda");
        s->setObjectName(u"cartao-subtitulo"_s);
        s->setWordWrap(true);
        textos->addWidget(s);
    }
    topo->addLayout(textos, 1);
    _topo = topo;
    _acao = acao;
    coluna->addLayout(topo);
    // Below 600 of window width the action takes a line of its own, under the title (60 from
    // the card's left edge).
    _linhaDaAcao = new QHBoxLayout;
    // The column's own margin already insets this line by espaco::g, so only the rest of the 60 is
    // added here.
    _linhaDaAcao->setContentsMargins(60 - tema::espaco::g, 0, 0, 0);
    coluna->addLayout(_linhaDaAcao);
    // Needs _topo, _acao and _linhaDaAcao already set. The window seen here is the parent's, or
    // the card itself without a parent, so this placement is provisional and resizeEvent checks it
    // again.
    _posicionarAcao();
    _corpo = new QVBoxLayout;
    _corpo->setSpacing(tema::espaco::p);
    coluna->addLayout(_corpo);
}

// Moves the action between the title row and its own line. A card without an action returns at
// once and its action line stays empty.
void CartaoDeSecao::_posicionarAcao() {
    if (!_acao) return;
    const bool estreita = window()->width() < kLarguraDaAcaoNaLinha;
    // Resizes that stay on the same side of the limit leave the layouts alone. _acaoPosta lets the
    // first call through, when _acaoEmbaixo does not yet describe a real placement.
    if (_acaoPosta && estreita == _acaoEmbaixo) return;
    _acaoPosta = true;
    _acaoEmbaixo = estreita;
    // The action may sit in either layout; removeWidget does nothing in the one that doesn't hold
    // it, so no check is needed.
    _topo->removeWidget(_acao);
    _linhaDaAcao->removeWidget(_acao);
    // Clears the stretch left by an earlier narrow placement, otherwise one more would pile up
    // with each return to narrow. The action was taken out above, so the loop deletes only layout
    // items, not the widget.
    while (QLayoutItem* resto = _linhaDaAcao->takeAt(0))
        delete resto;
    if (estreita) {
        _linhaDaAcao->addWidget(_acao, 0, Qt::AlignLeft);
        _linhaDaAcao->addStretch(1);
    } else {
        _topo->addWidget(_acao, 0, Qt::AlignTop);
    }
}

void CartaoDeSecao::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    _posicionarAcao();
}

void CartaoDeSecao::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor borda = _perigo ? componentes::comAlfa(cores().erro, 0.45) : cores().cartaoBorda;
    p.setPen(QPen(borda, 1));
    p.setBrush(cores().superficie);
    // The half pixel inset centres the 1 pixel pen inside the widget; drawn on the bare rect, half
    // of the border would fall outside and be clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), tema::raio::cartao, tema::raio::cartao);
}

// The tile is returned without a parent, so the caller must place it in a layout or otherwise own
// it.
QWidget* numeroDaGestao(const QString& valor, const QString& legenda, const QString& icone,
                        const QColor& cor) {
    auto* caixa = new QFrame;
    caixa->setProperty("papel", "cartao");
    caixa->setMinimumWidth(132);
    auto* h = new QHBoxLayout(caixa);
    h->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::g, tema::espaco::p);
    h->setSpacing(tema::espaco::p);
    h->addWidget(componentes::iconeFixo(icone, cor, 22));
    auto* v = new QVBoxLayout;
    v->setSpacing(0);
    QLabel* n = componentes::textoSimples(valor, 20, cores().naSuperficie, true);
    n->setObjectName(u"numero-valor"_s);
    v->addWidget(n);
    QLabel* l = componentes::rotulo(legenda, "legenda");
    l->setObjectName(u"numero-legenda"_s);
    v->addWidget(l);
    h->addLayout(v);
    h->addStretch();
    return caixa;
}

// A role other than "dono" or "admin" gets the neutral colour, so an unknown value still yields a
// tag. The arrow is only text: the label itself handles no click.
QLabel* etiquetaDoPapel(const QString& papel, bool seta) {
    const QColor cor = papel == u"dono"    ? QColor(0xFFD97706)
                       : papel == u"admin" ? QColor(0xFF7C3AED)
                                           : cores().naSuperficieVariante;
    QLabel* l = componentes::rotuloDeTexto(gestao_equipe::rotuloDoPapelDaEquipe(papel) +
                                           (seta ? u" ▾"_s : QString()));
    l->setStyleSheet(
        u"QLabel { color: %1; background: %2; border-radius: 8px; padding: 1px 8px; font-size: 12px; "
        "font-weight: 600; }"_s.arg(cor.name(), componentes::comAlfa(cor, 0.14).name(QColor::HexArgb)));
    // Maximum stops a layout from stretching the tag beyond its text, which would turn the
    // coloured background into a wide bar.
    l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return l;
}

// An empty aoTocar makes a read-only row: no hand cursor, no keyboard focus, no arrow after the
// value.
LinhaDeAjuste::LinhaDeAjuste(const QString& rotulo, const QString& valor, const QString& descricao,
                             std::function<void()> aoTocar, QWidget* pai)
    : QWidget(pai), _aoTocar(std::move(aoTocar)) {
    if (_aoTocar) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
    coluna->setSpacing(2);
    _linha = new QBoxLayout(QBoxLayout::LeftToRight);
    _linha->setSpacing(tema::espaco::m);
    QLabel* r = componentes::textoSimples(rotulo, 14, cores().naSuperficie, true);
    r->setObjectName(u"ajuste-rotulo"_s);
    r->setWordWrap(true);
    _linha->addWidget(r, 1);
    // The suffix is exactly three characters, two spaces and the arrow, and valor() cuts that
    // many; change both together.
    _valor = componentes::textoSimples(valor + (_aoTocar ? u"  ›"_s : QString()), 14,
                                       cores().naSuperficieVariante);
    _valor->setObjectName(u"ajuste-valor"_s);
    _valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _linha->addWidget(_valor);
    coluna->addLayout(_linha);
    if (!descricao.isEmpty()) {
        QLabel* d = componentes::rotulo(descricao, "legenda");
        d->setObjectName(u"ajuste-descricao"_s);
        d->setWordWrap(true);
        coluna->addWidget(d);
    }
}

// Returns the value without the arrow: "30  ›" gives back "30", while a read-only row returns its
// text untouched.
QString LinhaDeAjuste::valor() const {
    QString v = _valor->text();
    if (_aoTocar) v.chop(3);
    return v;
}

void LinhaDeAjuste::mouseReleaseEvent(QMouseEvent* e) {
    // Acts on release inside the row, so dragging out before letting go cancels the tap.
    if (_aoTocar && e->button() == Qt::LeftButton && rect().contains(e->pos())) _aoTocar();
}

void LinhaDeAjuste::keyPressEvent(QKeyEvent* e) {
    if (_aoTocar && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        _aoTocar();
        return;
    }
    // Keys the row doesn't use go to the base class, which lets them travel on to the parent, for
    // instance for scrolling or shortcuts.
    QWidget::keyPressEvent(e);
}

void LinhaDeAjuste::resizeEvent(QResizeEvent* e) {
    // Side by side from 360 wide, stacked below that.
    _linha->setDirection(width() >= 360 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _valor->setAlignment((width() >= 360 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    QWidget::resizeEvent(e);
}

// Hands back two things: the scroll area, which the caller must own, and through coluna the layout
// to fill. That layout belongs to a widget inside the scroll area, so the pointer is valid only
// while the area lives.
QScrollArea* centroDaGestao(QVBoxLayout*& coluna, std::function<QCoro::Task<>()> aoPuxar) {
    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    auto* fora = new QWidget;
    auto* h = new QHBoxLayout(fora);
    h->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::gg);
    h->addStretch();
    auto* dentro = new QWidget;
    dentro->setMaximumWidth(880);
    dentro->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    coluna = new QVBoxLayout(dentro);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::g);
    // The factor of 100 against side stretches of 0 gives the column all the width up to its
    // maximum of 880; only the excess goes to the sides. With 1080 available, the column takes 880
    // and each side 100.
    h->addWidget(dentro, 100);
    h->addStretch();
    rolagem->setWidget(fora);
    if (aoPuxar) new PuxarParaAtualizar(rolagem, std::move(aoPuxar));
    return rolagem;
}

namespace {

// The watcher behind gestao_equipe_tela::redesenharNoTema.
class VigiaDoTema : public QObject {
public:
    // Being a child of dono, the watcher dies with it and needs no other owner.
    VigiaDoTema(QWidget* dono, std::function<void()> redesenhar)
        : QObject(dono), _redesenhar(std::move(redesenhar)), _escuro(tema::atual().escuro()),
          _escala(tema::atual().escalaTexto()) {
        dono->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // These events also arrive for reasons other than a theme switch, so they only prompt the
        // comparison below. Every path returns false, leaving the event for dono to handle.
        if (e->type() != QEvent::PaletteChange && e->type() != QEvent::StyleChange) return false;
        const tema::Tema& t = tema::atual();
        // One switch can send several events: going from scale 1.0 to 1.25, the first queues the
        // redraw and the later ones stop at _pendente.
        if (_pendente || (t.escuro() == _escuro && qFuzzyCompare(t.escalaTexto(), _escala))) return false;
        _pendente = true;
        // Queued so the rebuild runs after the current event is delivered, not while dono is still
        // handling it. With this as context, the call is dropped if the watcher is destroyed
        // first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The flag and the saved values are updated before redrawing, so events caused by
                // the rebuild itself compare equal and don't start a loop, while a real change
                // during it can still queue another.
                _pendente = false;
                _escuro = tema::atual().escuro();
                _escala = tema::atual().escalaTexto();
                _redesenhar();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void()> _redesenhar;
    // The theme state last drawn, compared with the current one on each relevant event.
    bool _escuro;
    double _escala;
    bool _pendente = false;
};

} // namespace

namespace gestao_equipe_tela {

void redesenharNoTema(QWidget* dono, std::function<void()> redesenhar) {
    new VigiaDoTema(dono, std::move(redesenhar));
}

} // namespace gestao_equipe_tela

namespace centro_da_gestao {

// A task that finishes at once, for places that require a coroutine but have no work to wait for.
QCoro::Task<> nada() {
    co_return;
}

} // namespace centro_da_gestao

namespace linha_de_ajuste {

// Shows the options, as key and label pairs, and returns the chosen key. Picking the option
// already marked returns its key too, so a caller that cares must compare it with atual.
// Cancelling gives nullopt.
QCoro::Task<std::optional<QString>> escolherAjuste(QWidget* contexto, QString atual,
                                                   QList<QPair<QString, QString>> opcoes, QString titulo) {
    // Both are taken before the wait: the widget may be destroyed and the account may change while
    // the dropdown is open.
    QPointer<QWidget> onde(contexto);
    const ContextoDaContaApi::Captura conta = EquipeApi::contexto().capturar();
    std::function<QWidget*(largura::Dropdown&)> construir = [atual, opcoes, titulo](largura::Dropdown& d) {
        auto* caixa = new QWidget;
        caixa->setObjectName(u"escolha-de-ajuste"_s);
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(tema::espaco::xs, tema::espaco::p, tema::espaco::xs, tema::espaco::p);
        coluna->setSpacing(0);
        QLabel* t = componentes::textoSimples(titulo, 14, cores().naSuperficie, true);
        t->setContentsMargins(tema::espaco::m, 0, tema::espaco::m, tema::espaco::p);
        coluna->addWidget(t);
        // The buttons hold a guarded pointer, so a click arriving after the panel is gone does
        // nothing.
        QPointer<largura::Dropdown> painel(&d);
        for (const auto& [chave, rotulo] : opcoes) {
            auto* b =
                new QPushButton((chave == atual ? u"✓  "_s : u"    "_s) + componentes::textoDeBotao(rotulo));
            b->setObjectName(u"opcao-"_s + chave);
            b->setFlat(true);
            b->setStyleSheet(u"text-align: left; padding: 8px 12px;"_s);
            b->setProperty("marcado", chave == atual);
            // Each button keeps its own copy of the key, independent of the loop's binding.
            const QString c = chave;
            QObject::connect(b, &QPushButton::clicked, b, [painel, c] {
                if (painel) painel->fechar(QVariant(c));
            });
            coluna->addWidget(b);
        }
        auto* cancelar = new QPushButton(idioma::t(u"Cancelar"_s));
        cancelar->setObjectName(u"cancelar"_s);
        cancelar->setFlat(true);
        cancelar->setStyleSheet(u"text-align: left; padding: 8px 12px;"_s);
        QObject::connect(cancelar, &QPushButton::clicked, cancelar, [painel] {
            if (painel) painel->fechar();
        });
        coluna->addWidget(cancelar);
        return caixa;
    };
    auto abrindo = largura::abrirDropdown(contexto, std::move(construir), 360, 480);
    const std::optional<QVariant> r = co_await std::move(abrindo);
    // A choice counts only if the widget still exists, is visible, and the account captured at the
    // start is still current; otherwise it is treated as a cancel. The null check must come before
    // isVisible.
    if (!r || !onde || !onde->isVisible() || !EquipeApi::contexto().atual(conta)) co_return std::nullopt;
    co_return r->toString();
}

} // namespace linha_de_ajuste
