/*
 * Shows a companion's current alert in a balloon under its figure. The balloon picks its alert in
 * _montar whenever alerts, presence or state change, then emits montado. The figure's widget
 * creates the balloon as a child of the window, after the figure is first shown, and answers that
 * signal, as well as moves and resizes of its ancestors, in _posicionar. That places the balloon
 * and reports through definirNaTela whether the figure is on screen, so visibility needs both an
 * alert and a visible figure. A tap delivers the alert and dismisses it only on success.
 */
#include "ui/sinapses/balao_de_alerta.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "sinapses/alertas.h"
#include "sinapses/sinapses_estado.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/sinapses/mascote_vivo.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

BalaoDeAlertaDaSinapse::BalaoDeAlertaDaSinapse(QString sinapseId, ServicosDaPersonalizacao servicos,
                                               QWidget* pai)
    : QWidget(pai), _sinapseId(std::move(sinapseId)), _servicos(std::move(servicos)) {
    setObjectName(u"sinapse-balao-"_s + _sinapseId);
    setCursor(Qt::PointingHandCursor);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(12, 9, 12, 9);
    _texto = new QLabel;
    _texto->setTextFormat(Qt::PlainText);
    _texto->setWordWrap(true);
    _texto->setAlignment(Qt::AlignCenter);
    coluna->addWidget(_texto);
    setMaximumWidth(kLarguraMaxima);
    connect(&_servicos.alertas, &AlertasDaSinapse::mudou, this, [this] { _montar(); });
    connect(&_servicos.presenca, &PresencaDasSinapses::mudou, this, [this] { _montar(); });
    connect(&_servicos.estado.avisos(), &AvisosDasSinapses::mudou, this, [this] { _montar(); });
    _montar();
}

// The label keeps its last words after an alert ends, so the alert decides whether there is a
// text.
QString BalaoDeAlertaDaSinapse::texto() const {
    return _alerta ? _texto->text() : QString();
}

// Chooses the alert afresh each time. There is none without an account, with the mascot mode
// "desligado", with this companion's balloons turned off, or when the companion is unknown or
// "pausada".
void BalaoDeAlertaDaSinapse::_montar() {
    const SinapsesEstado& estado = _servicos.estado;
    const QString conta = estado._conta();
    const std::optional<Zerudad> sinapse = estado.porId(_sinapseId);
    _alerta.reset();
    if (!conta.isEmpty() && estado.preferenciasAtuais().modoMascote != u"desligado" &&
        _servicos.presenca.ler(conta, _sinapseId).baloesDeAlerta && sinapse && sinapse->estado != u"pausada")
        _alerta = _servicos.alertas.atual(conta, _sinapseId);
    if (!_alerta) {
        setFixedHeight(0);
        setVisible(false);
        // Emitted on both paths, so the owner can react to an alert ending too. The answer,
        // definirNaTela, does not emit it again, so there is no loop.
        Q_EMIT montado();
        return;
    }
    _texto->setText(alertas::textoDoBalaoDaSinapse(_alerta->tipo, Idioma::codigo()));
    _estilizar();
    // Undoes the fixed height of 0 left by a spell without an alert; otherwise setGeometry could
    // not give the balloon any height.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    setVisible(_naTela);
    setEnabled(!_ocupado);
    update();
    Q_EMIT montado();
}

void BalaoDeAlertaDaSinapse::definirNaTela(bool naTela) {
    _naTela = naTela;
    setVisible(_naTela && _alerta);
}

// Styles the label, not the balloon, so the style change this causes does not come back to the
// balloon's changeEvent.
void BalaoDeAlertaDaSinapse::_estilizar() {
    _texto->setStyleSheet(
        componentes::estiloDeTextoSimples(12, tema::atual().cores().naContainerSecundario, true));
}

void BalaoDeAlertaDaSinapse::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    // Another theme while it shows: its words take the new colours (the surface is painted).
    const QEvent::Type tipo = evento->type();
    if (_alerta && (tipo == QEvent::PaletteChange || tipo == QEvent::ApplicationPaletteChange ||
                    tipo == QEvent::StyleChange))
        _estilizar();
}

void BalaoDeAlertaDaSinapse::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tema::atual().cores().containerSecundario);
    p.drawRoundedRect(rect(), 14, 14);
}

void BalaoDeAlertaDaSinapse::mouseReleaseEvent(QMouseEvent* evento) {
    // Releasing outside the balloon cancels the tap.
    if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint()))
        assincrono::soltar(tocar(), u"[sinapses] balão: "_s);
}

QCoro::Task<> BalaoDeAlertaDaSinapse::tocar() {
    if (_ocupado || !_alerta) co_return;
    // A copy, because _montar can reset or replace _alerta during the wait, and the alert
    // dismissed must be the one delivered.
    const AlertaDaSinapse alerta = *_alerta;
    _ocupado = true;
    // Redraws with _ocupado set, which disables the balloon while the delivery runs.
    _montar();
    QPointer<BalaoDeAlertaDaSinapse> eu(this);
    // Copies: the balloon may go while the delivery runs.
    AlertasDaSinapse& alertas = _servicos.alertas;
    const std::function<void(QString)> abrir = _servicos.abrirSinapse;
    try {
        const bool entregue = co_await alertas_chat::entregarAlertaDaSinapseSemContexto(
            _servicos.estado, alertas, alerta,
            [abrir](QString id) {
                if (abrir) abrir(std::move(id));
            },
            [eu] { return !eu.isNull() && eu->isVisible(); });
        // A balloon gone meanwhile dismisses nothing.
        if (entregue && eu) alertas.dispensar(alerta);
    } catch (...) {
        // The alert stays; the balloon takes taps again.
    }
    if (!eu) co_return;
    _ocupado = false;
    // Enables the balloon again and shows whichever alert is current now, or hides it if none is
    // left.
    _montar();
}

// ---- The figure with its balloon in the window's top layer

MascoteComAlertaDaSinapse::MascoteComAlertaDaSinapse(Zerudad sinapse, int tamanho, bool aceitaToques,
                                                     ServicosDaPersonalizacao servicos, QWidget* pai)
    : QWidget(pai), _sinapseId(sinapse.id), _servicos(std::move(servicos)) {
    setObjectName(u"sinapse-mascote-com-alerta"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    // The widget takes exactly the size of its figure; the balloon has no part in this layout.
    coluna->setSizeConstraint(QLayout::SetFixedSize);
    _figura = new MascoteVivoDaSinapse(std::move(sinapse), tamanho, _servicos);
    coluna->addWidget(_figura);
    // Lets clicks on the figure pass through to what lies beneath. The balloon is a child of the
    // window, so it still takes taps.
    if (!aceitaToques) {
        _figura->setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    _figura->installEventFilter(this);
}

// The pointer is already null if the window destroyed the balloon first, and deleting null does
// nothing.
MascoteComAlertaDaSinapse::~MascoteComAlertaDaSinapse() {
    // The balloon lives in the window, not under this widget: it goes with it.
    delete _balao.data();
}

// Centres the balloon under the figure with a gap of 4 and keeps it inside the window. In a window
// 400 wide with w at 200, a figure at 350 and 40 wide gives c2 = 740 and a left edge of 270,
// clamped to 200. A figure 50 high at top 20 puts the balloon at 74. Since w never exceeds s, the
// clamp's limits stay in order, even for a width of 0.
QRect MascoteComAlertaDaSinapse::geometriaDoBalao(const QRect& figura, int larguraDaJanela, int altura) {
    const int s = std::max(0, larguraDaJanela);
    const int w = std::min(s, BalaoDeAlertaDaSinapse::kLarguraMaxima);
    // Twice the centre, so an odd width stays exact.
    const int c2 = figura.left() * 2 + figura.width();
    const int l = std::clamp((c2 - w) / 2, 0, s - w);
    return QRect(l, figura.top() + figura.height() + 4, w, altura);
}

void MascoteComAlertaDaSinapse::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (_balao) {
        _posicionar();
        return;
    }
    // Several showings before the timer fires share one pending attempt.
    if (_agendada) return;
    _agendada = true;
    // After the frame that first shows the figure; hidden again before it, the next showing
    // tries again.
    QPointer<MascoteComAlertaDaSinapse> eu(this);
    QTimer::singleShot(0, this, [eu] {
        if (!eu) return;
        eu->_agendada = false;
        if (eu->isVisible()) eu->_mostrarCamada();
    });
}

void MascoteComAlertaDaSinapse::_mostrarCamada() {
    if (_balao) return;
    QWidget* janela = window();
    // A figure that is itself the window has no layer above it to hold a balloon.
    if (!janela || janela == this) return;
    _balao = new BalaoDeAlertaDaSinapse(_sinapseId, _servicos, janela);
    _balao->setAttribute(Qt::WA_Hover);
    _balao->setMouseTracking(true);
    _balao->installEventFilter(this);
    connect(_balao, &BalaoDeAlertaDaSinapse::montado, this, [this] { _posicionar(); });
    _seguirAncestrais();
    _balao->raise();
    // The balloon emitted montado in its constructor, before anything was connected, so the first
    // placement is made here.
    _posicionar();
}

// Drops the old filters first, so that ancestors left behind by a move stop reporting. The
// figure's own filter, set in the constructor, is not in this list and stays.
void MascoteComAlertaDaSinapse::_seguirAncestrais() {
    for (const QPointer<QWidget>& w : std::as_const(_seguidos))
        if (w) w->removeEventFilter(this);
    _seguidos.clear();
    // Every widget from this one up to the window: a move or a resize of any of them (a
    // scroll, a new layout, the window's own size) moves the figure within the window.
    for (QWidget* w = this; w; w = w->parentWidget()) {
        w->installEventFilter(this);
        _seguidos << w;
        if (w->isWindow()) break;
    }
}

void MascoteComAlertaDaSinapse::_posicionar() {
    if (!_balao) return;
    QWidget* janela = _balao->parentWidget();
    const bool mesmaJanela = janela && window() == janela;
    const bool disposta = _figura && _figura->width() > 0 && _figura->height() > 0 && _figura->isVisible();
    const QRect figura =
        disposta && mesmaJanela ? QRect(_figura->mapTo(janela, QPoint(0, 0)), _figura->size()) : QRect();
    // Off screen: a figure hidden, not laid out, in another window or scrolled out of it.
    const bool naTela = disposta && mesmaJanela && janela->rect().intersects(figura);
    if (naTela && _balao->alerta()) {
        const int s = janela->width();
        const int w = std::min(s, BalaoDeAlertaDaSinapse::kLarguraMaxima);
        // Wrapped text gets taller as it gets narrower, so the height is asked for the width the
        // balloon will really have.
        const int altura =
            _balao->hasHeightForWidth() ? _balao->heightForWidth(w) : _balao->sizeHint().height();
        _balao->setGeometry(geometriaDoBalao(figura, s, altura));
    }
    // Comes after the geometry, so the balloon appears in its new place.
    _balao->definirNaTela(naTela);
}

bool MascoteComAlertaDaSinapse::eventFilter(QObject* alvo, QEvent* evento) {
    // The balloon's own events end in this branch. Its moves, resizes and showings come from
    // _posicionar, which would otherwise be called again from within itself.
    if (_balao && alvo == _balao.data()) {
        // The pointer over the balloon still turns the eyes of the figures under a scope.
        switch (evento->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress: {
            const auto* e = static_cast<QMouseEvent*>(evento);
            OlharDaSinapse::observar(_balao, _balao->mapTo(_balao->window(), e->position()));
            break;
        }
        case QEvent::HoverMove: {
            const auto* e = static_cast<QHoverEvent*>(evento);
            OlharDaSinapse::observar(_balao, _balao->mapTo(_balao->window(), e->position()));
            break;
        }
        default:
            break;
        }
        return false;
    }
    switch (evento->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        _posicionar();
        break;
    case QEvent::ParentChange:
        if (_balao) {
            // Moved into another window: the balloon follows it there.
            if (QWidget* janela = window(); janela != this && janela != _balao->parentWidget()) {
                // Changing the parent hides a widget; _posicionar below shows it again if it still
                // should be seen.
                _balao->setParent(janela);
                _balao->raise();
            }
            // The chain of ancestors has changed even when the window is the same, so the filters
            // are set anew.
            _seguirAncestrais();
            _posicionar();
        }
        break;
    default:
        break;
    }
    // Events are only observed, and still reach their widgets.
    return false;
}
