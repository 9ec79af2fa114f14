/*
 * Carries a pointer position from whoever tracks it to the figures that look at it. A scope marks
 * a host widget with a holder, and a living mascot walks up its parents when shown or reparented
 * to find the nearest one, then turns its figure's eyes whenever the holder gives notice. The
 * mascot also follows the state's notices, creating or deleting its figure as the account, the
 * preferences and the companion's existence require. The position is kept in window coordinates,
 * so it is meaningful only together with the holder's window.
 */
#include "ui/sinapses/mascote_vivo.h"

#include "sinapses/presenca.h"
#include "sinapses/sinapses_estado.h"
#include "sinapses/vigia_do_humor.h"

#include <QEvent>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace {

// The scope rides on its host as a property: a figure finds it by walking up its parents.
constexpr char kPropriedade[] = "_olharDaSinapse";

} // namespace

// The window is compared too: the same position in another window is a different point for the
// figures. Both are stored before the notice, as listeners read them back.
void PortadorDoPonteiro::definir(std::optional<QPointF> posicao, QWidget* janela) {
    if (posicao == _posicao && janela == _janela) return;
    _posicao = posicao;
    _janela = janela;
    Q_EMIT mudou();
}

OlharDaSinapse::OlharDaSinapse(QWidget* hospedeiro, std::shared_ptr<PortadorDoPonteiro> portador,
                               std::function<void(QPointF)> seguidor)
    : QObject(hospedeiro), _hospedeiro(hospedeiro),
      _portador(portador ? std::move(portador) : std::make_shared<PortadorDoPonteiro>()),
      _seguidor(std::move(seguidor)) {
    // Stored as a plain `QObject*`, the exact type the destructor and `escopo` read back.
    if (_hospedeiro) _hospedeiro->setProperty(kPropriedade, QVariant::fromValue<QObject*>(this));
}

OlharDaSinapse::~OlharDaSinapse() {
    // A newer scope may have taken over the host's property; only its own mark is removed.
    if (_hospedeiro && _hospedeiro->property(kPropriedade).value<QObject*>() == this)
        _hospedeiro->setProperty(kPropriedade, QVariant());
}

// The nearest marked ancestor wins, `lugar` itself included, so an inner scope hides an outer one.
OlharDaSinapse* OlharDaSinapse::escopo(const QWidget* lugar) {
    for (const QWidget* w = lugar; w; w = w->parentWidget()) {
        const QVariant v = w->property(kPropriedade);
        if (!v.isValid()) continue;
        if (auto* e = qobject_cast<OlharDaSinapse*>(v.value<QObject*>())) return e;
    }
    return nullptr;
}

std::shared_ptr<PortadorDoPonteiro> OlharDaSinapse::de(const QWidget* lugar) {
    OlharDaSinapse* e = escopo(lugar);
    return e ? e->_portador : nullptr;
}

// A follower takes over completely: the holder then changes only if the follower writes to it,
// which lets it hold back or drop positions.
void OlharDaSinapse::observar(const QWidget* lugar, QPointF posicao) {
    OlharDaSinapse* e = escopo(lugar);
    if (!e) return;
    if (e->_seguidor) {
        e->_seguidor(posicao);
        return;
    }
    // The window already in the holder has priority; the place's own window serves just while
    // there is none.
    QWidget* janela = e->_portador->janela() ? e->_portador->janela() : lugar ? lugar->window() : nullptr;
    e->_portador->definir(posicao, janela);
}

MascoteVivoDaSinapse::MascoteVivoDaSinapse(Zerudad sinapse, int tamanho, ServicosDaPersonalizacao servicos,
                                           QWidget* pai)
    : QWidget(pai), _sinapse(std::move(sinapse)), _tamanho(tamanho), _servicos(servicos),
      _escuta(std::make_unique<QObject>()) {
    setObjectName(u"mascote-vivo-da-sinapse"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    // Bound to `_escuta`, which the destructor drops first, so no notice reaches a mascot being
    // destroyed.
    connect(&_servicos.estado.avisos(), &AvisosDasSinapses::mudou, _escuta.get(), [this] { atualizar(); });
    atualizar();
}

MascoteVivoDaSinapse::~MascoteVivoDaSinapse() {
    _escuta.reset();
    disconnect(_doPortador);
}

// Needs an account, mascots not turned off and a companion that still exists under its id. The
// widget itself stays when hidden, so a later notice can bring the figure back.
void MascoteVivoDaSinapse::atualizar() {
    SinapsesEstado& estado = _servicos.estado;
    const std::optional<Zerudad> atual = estado.porId(_sinapse.id);
    const bool mostrar =
        estado.temConta() && estado.preferenciasAtuais().modoMascote != u"desligado" && atual;
    if (!mostrar) {
        // Takes no room.
        setFixedSize(0, 0);
        if (_figura) delete _figura;
        return;
    }
    setFixedSize(_tamanho, _tamanho);
    // Compared before `_sinapse` is overwritten, or a changed look would never be noticed.
    const bool outraAparencia = atual->aparencia.toJson() != _sinapse.aparencia.toJson();
    _sinapse = *atual;
    if (!_figura) {
        _figura = new MascoteDaSinapse(_sinapse.aparencia, HumorDaSinapse::neutro, _tamanho, this);
        _figura->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The engine is the shared one that a pet is also sent to, so the figure shows the mood
        // the pet causes.
        _figura->seguir(VigiaDoHumor::compartilhado(_servicos.estado, _sinapse));
        _figura->show();
    } else if (outraAparencia) {
        _figura->definirAparencia(_sinapse.aparencia);
    }
    _figura->definirMovimentoReduzido(_servicos.movimentoReduzido && _servicos.movimentoReduzido());
    _olhar();
}

// The old holder is disconnected before the new one is taken, so a mascot moved between scopes
// listens to one at a time. Under the same holder nothing changes.
void MascoteVivoDaSinapse::_procurarEscopo() {
    std::shared_ptr<PortadorDoPonteiro> portador = OlharDaSinapse::de(this);
    if (portador == _portador) return;
    disconnect(_doPortador);
    _portador = std::move(portador);
    if (_portador)
        _doPortador = connect(_portador.get(), &PortadorDoPonteiro::mudou, this, [this] { _olhar(); });
    _olhar();
}

// Looks straight ahead whenever something needed is lacking: motion allowed, mouse following on, a
// position, its window, and the mascot visible.
void MascoteVivoDaSinapse::_olhar() {
    if (!_figura) return;
    const bool parado = (_servicos.movimentoReduzido && _servicos.movimentoReduzido()) ||
                        !_servicos.estado.preferenciasAtuais().seguirMouse;
    const std::optional<QPointF> ponto = _portador ? _portador->posicao() : std::nullopt;
    QWidget* janela = _portador ? _portador->janela() : nullptr;
    if (parado || !ponto || !janela || !isVisible()) {
        _figura->definirOlhar({});
        return;
    }
    // The figure's square in the holder's window, wherever the figure itself is drawn.
    const QPointF topo = janela->mapFromGlobal(_figura->mapToGlobal(QPointF(0, 0)));
    _figura->definirOlhar(presenca::olharParaCursorDaSinapse(*ponto, QRectF(topo, QSizeF(_figura->size()))));
}

bool MascoteVivoDaSinapse::event(QEvent* evento) {
    const QEvent::Type tipo = evento->type();
    const bool resposta = QWidget::event(evento);
    // Looked up after the base class has handled the event. The constructor finds no scope itself,
    // so being shown or reparented is what connects the eyes.
    if (tipo == QEvent::ParentChange || tipo == QEvent::Show) _procurarEscopo();
    return resposta;
}

// Not reached while the widget is transparent to the mouse, as in the floating box, where the
// box's filter does the petting.
void MascoteVivoDaSinapse::mouseReleaseEvent(QMouseEvent* evento) {
    if (evento->button() != Qt::LeftButton || !_figura) return QWidget::mouseReleaseEvent(evento);
    VigiaDoHumor::compartilhado(_servicos.estado, _sinapse).carinho();
}
