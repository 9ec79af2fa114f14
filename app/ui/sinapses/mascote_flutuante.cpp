/*
 * Picks the companion that floats over the page, builds its box and balloon, and feeds the pointer
 * to the figures under the scope. Control enters through `atualizar`, which decides who floats,
 * rebuilds only when the account, companion, look or name changed (or no box stands), then
 * refreshes the pin and places everything. `_flutuando` must be set before `_configuracao` is
 * read, since side and pin come from that companion's presence. Pointer events arrive through one
 * event filter and pass a time gate before they reach the shared holder; the same filter tells
 * taps, double taps and drags on the box apart.
 */
#include "ui/sinapses/mascote_flutuante.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "sinapses/sinapses_estado.h"
#include "sinapses/vigia_do_humor.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/sinapses/mascote_da_sinapse.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRegion>
#include <QToolButton>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kTag = u"[sinapses] flutuante: "_s;
// Side of the square pin button, also used for its hole in the box's mask, so both must change
// together.
constexpr int kFixar = 24;

// Top left of the box when it rests in its corner. An area smaller than the box gives 0 instead of
// a negative place.
QPoint ancora(QSize area, bool direita) {
    const int a = std::max(0, area.width() - flutuante::kCaixa);
    const int b = std::max(0, area.height() - flutuante::kCaixa);
    return {direita ? a : 0, b};
}

} // namespace

namespace flutuante {

// Example: an area of 400 × 600 on the right with no offset gives a = 304 and b = 504, so the box
// sits at (304, 504), and the balloon starts at 304 - 94 = 210 and ends flush with the right edge.
Disposicao dispor(QSize area, bool direita, QPoint deslocamento) {
    const int a = std::max(0, area.width() - kCaixa);
    const int b = std::max(0, area.height() - kCaixa);
    const QPoint canto = ancora(area, direita);
    Disposicao d;
    // The offset is clamped here, not where it is stored, so one that no longer fits after the
    // page shrinks still gives a box inside, and the larger page brings the old place back.
    const int esquerda = std::clamp(canto.x() + deslocamento.x(), 0, a);
    const int topo = std::clamp(b + deslocamento.y(), 0, b);
    d.caixa = QRect(esquerda, topo, kCaixa, kCaixa);
    d.balaoEsquerda = std::clamp(esquerda - 94, 0, std::max(0, area.width() - kBalao));
    d.balaoLargura = std::min(area.width(), kBalao);
    // With the box at 504 the balloon goes above: `balaoBaixo` is 600 - 504 + 4 = 100, which
    // leaves a gap of 4. Below, topo + 100 is the box's 96 plus the same 4.
    d.balaoAbaixo = topo < kTopoDoBalaoAcima;
    if (d.balaoAbaixo)
        d.balaoTopo = topo + 100;
    else
        d.balaoBaixo = area.height() - topo + 4;
    return d;
}

// Starts from the clamped box, not from the raw offset, so a drag begins where the box is seen. At
// (304, 504) in 400 × 600, a delta of (30, -20) stops at x = 304 and returns the offset (0, -20).
QPoint arrastar(QSize area, bool direita, QPoint deslocamento, QPoint delta) {
    const QRect agora = dispor(area, direita, deslocamento).caixa;
    const int a = std::max(0, area.width() - kCaixa);
    const int b = std::max(0, area.height() - kCaixa);
    const QPoint novo(std::clamp(agora.x() + delta.x(), 0, a), std::clamp(agora.y() + delta.y(), 0, b));
    return novo - ancora(area, direita);
}

// The order of the three searches is the priority. The result is an entry of `todas`, also for the
// chosen one, which is matched by id alone.
std::optional<Zerudad> quemFlutua(const QList<Zerudad>& todas,
                                  const std::function<ModoDePresenca(const QString&)>& modo,
                                  const QString& daConversa, const std::optional<Zerudad>& escolhida) {
    QList<Zerudad> candidatas;
    for (const Zerudad& s : todas)
        if (modo(s.id) != ModoDePresenca::conversa) candidatas << s;
    if (!daConversa.isEmpty())
        for (const Zerudad& s : std::as_const(candidatas))
            if (s.id == daConversa) return s;
    if (escolhida)
        for (const Zerudad& s : std::as_const(candidatas))
            if (s.id == escolhida->id) return s;
    if (candidatas.isEmpty()) return std::nullopt;
    return candidatas.first();
}

} // namespace flutuante

MascoteFlutuante::MascoteFlutuante(QWidget* pagina, std::function<QString()> sinapseDaConversa, Balao balao,
                                   ServicosDaPersonalizacao servicos, QObject* pai)
    : QObject(pai), _pagina(pagina), _sinapseDaConversa(std::move(sinapseDaConversa)),
      _construirBalao(std::move(balao)), _servicos(servicos), _escuta(std::make_unique<QObject>()),
      _intervalo(std::make_unique<relogio::Temporizador>()),
      _portador(std::make_shared<PortadorDoPonteiro>()) {
    // The scope is placed before the first `atualizar`, so the figure built there finds it when it
    // is shown.
    definirEscopo(_pagina);
    // Sends the newest position that came in while the gate was closed. If that one already went
    // out, `_publicar` drops it as equal.
    connect(_intervalo.get(), &relogio::Temporizador::disparou, this, [this] {
        if (_pendente) _publicar(_pendente);
    });
    // Both notices hang on `_escuta`, so destroying that object cuts them before the widgets are
    // taken down.
    connect(&_servicos.estado.avisos(), &AvisosDasSinapses::mudou, _escuta.get(), [this] { atualizar(); });
    connect(&_servicos.presenca, &PresencaDasSinapses::mudou, _escuta.get(), [this] { atualizar(); });
    if (_pagina) _pagina->installEventFilter(this);
    // Every pointer event of the window, also those other widgets take: only a position is kept.
    qApp->installEventFilter(this);
    atualizar();
}

MascoteFlutuante::~MascoteFlutuante() {
    qApp->removeEventFilter(this);
    // Its follower is this mascot: the scope goes first.
    if (_escopo) delete _escopo;
    // The timer and the notices stop before the teardown, so neither can publish or build again
    // while it runs.
    _intervalo->parar();
    _escuta.reset();
    _desmontar();
}

// Read anew at each use, so pin and side follow the presence. With nobody floating it gives the
// default configuration.
ConfiguracaoDePresenca MascoteFlutuante::_configuracao() const {
    if (!_flutuando) return {};
    return _servicos.presenca.ler(_servicos.estado._conta(), _flutuando->id);
}

void MascoteFlutuante::atualizar() {
    SinapsesEstado& estado = _servicos.estado;
    PresencaDasSinapses& presenca = _servicos.presenca;
    const QString conta = estado._conta();
    // The loads are started without waiting: this pass decides with what `ler` gives now, and a
    // notice from the presences runs it again.
    for (const Zerudad& s : estado.todas())
        assincrono::soltar(presenca.carregar(conta, s.id), kTag);
    const std::optional<Zerudad> quem = flutuante::quemFlutua(
        estado.todas(), [&](const QString& id) { return presenca.ler(conta, id).modo; },
        _sinapseDaConversa ? _sinapseDaConversa() : QString(), estado.escolhida());
    const bool mostrar = !conta.isEmpty() && estado.preferenciasAtuais().modoMascote != u"desligado" && quem;
    // The account is part of the key, so the same companion under another account also starts from
    // its corner.
    const QString chave = mostrar ? conta + u':' + quem->id : QString();
    if (chave != _chave) {
        // Another companion (or none): back to its corner.
        _chave = chave;
        _deslocamento = {};
        _desmontar();
    }
    if (!mostrar) {
        _flutuando.reset();
        _desmontar();
        return;
    }
    // Compared before `_flutuando` is replaced. The name counts too, because the accessible name
    // is set only when the box is built.
    const bool outraFigura = !_flutuando || _flutuando->aparencia.toJson() != quem->aparencia.toJson() ||
                             _flutuando->nome != quem->nome;
    _flutuando = quem;
    if (!_caixa || outraFigura) _montar(*quem);
    const bool fixada = _configuracao().fixada;
    // On a soft disc, so the pin reads over any message.
    const tema::Cores& c = tema::atual().cores();
    _fixar->setStyleSheet(
        u"QToolButton#sinapse-fixar { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
            tema::css(c.containerMaisAlto), tema::css(c.cartaoBorda)));
    _fixar->setIcon(recursos::iconeDaInterface(fixada ? u"fixado"_s : u"fixar"_s,
                                               tema::atual().cores().naSuperficieVariante));
    _fixar->setToolTip(fixada ? idioma::t(u"Desafixar mascote"_s) : idioma::t(u"Fixar mascote"_s));
    _vivo->atualizar();
    _dispor();
}

// The new scope gets the same holder, so figures already connected to it keep receiving the
// pointer. A null host leaves no scope at all.
void MascoteFlutuante::definirEscopo(QWidget* hospedeiro) {
    if (_escopo) delete _escopo;
    if (hospedeiro)
        _escopo =
            new OlharDaSinapse(hospedeiro, _portador, [this](QPointF posicao) { _acompanhar(posicao); });
}

// Without a box `atualizar` has to build one. The key stays the same, so the dragged place
// survives.
void MascoteFlutuante::reconstruir() {
    _desmontar();
    atualizar();
}

// Can be called with nothing built. The pin and the living figure are children of the box and
// leave with it; an unfinished drag is dropped so it can't carry over to the next box.
void MascoteFlutuante::_desmontar() {
    if (_balao) componentes::tirarDaTela(_balao);
    if (_caixa) componentes::tirarDaTela(_caixa);
    _balao = nullptr;
    _caixa = nullptr;
    _vivo = nullptr;
    _fixar = nullptr;
    _arrastoDe.reset();
}

void MascoteFlutuante::_montar(const Zerudad& sinapse) {
    _desmontar();
    if (!_pagina) return;
    auto* caixa = new QWidget(_pagina);
    caixa->setObjectName(u"sinapse-flutuante"_s);
    caixa->setAttribute(Qt::WA_TranslucentBackground);
    caixa->setFixedSize(flutuante::kCaixa, flutuante::kCaixa);
    caixa->setCursor(Qt::PointingHandCursor);
    // Only the figure and the pin take the pointer: the rest of the box leaves the chat usable.
    const int m = (flutuante::kCaixa - flutuante::kFigura) / 2;
    // With m = (96 - 60) / 2 = 18, the mask is a circle of 60 at (18, 18) plus the pin's square of
    // 24 at (72, 0).
    caixa->setMask(QRegion(m, m, flutuante::kFigura, flutuante::kFigura, QRegion::Ellipse) +
                   QRegion(flutuante::kCaixa - kFixar, 0, kFixar, kFixar));
    auto* vivo = new MascoteVivoDaSinapse(sinapse, flutuante::kFigura, _servicos, caixa);
    vivo->move(m, m);
    // Presses on the figure must fall through to the box, whose filter tells a tap from a drag.
    vivo->setAttribute(Qt::WA_TransparentForMouseEvents);
    // There is no figure when the living mascot decided to show nothing.
    if (MascoteDaSinapse* figura = vivo->figura()) {
        figura->setAccessibleName(sinapse.nome);
        figura->setAccessibleDescription(
            idioma::t(u"Toque para fazer carinho. Toque duas vezes para abrir a conversa."_s));
    }
    auto* fixar = new QToolButton(caixa);
    fixar->setObjectName(u"sinapse-fixar"_s);
    fixar->setAutoRaise(true);
    fixar->setIconSize({16, 16});
    fixar->setFixedSize(kFixar, kFixar);
    fixar->move(flutuante::kCaixa - kFixar, 0);
    fixar->setCursor(Qt::PointingHandCursor);
    connect(fixar, &QToolButton::clicked, this, [this] { _alternarFixada(); });
    caixa->installEventFilter(this);
    _caixa = caixa;
    _vivo = vivo;
    _fixar = fixar;
    if (_construirBalao) {
        QWidget* balao = _construirBalao(sinapse);
        if (balao) {
            // A child of the page, not of the box, whose size and mask would cut it. `setParent`
            // hides a widget, hence the `show` below.
            balao->setParent(_pagina);
            balao->setObjectName(balao->objectName().isEmpty() ? u"sinapse-flutuante-balao"_s
                                                               : balao->objectName());
            _balao = balao;
        }
    }
    if (_balao) _balao->show();
    caixa->show();
}

// Runs after each build, drag step and page resize; it reads the current side and offset and keeps
// no state.
void MascoteFlutuante::_dispor() {
    if (!_pagina || !_caixa) return;
    const QSize area = _pagina->size();
    const flutuante::Disposicao d = flutuante::dispor(area, _configuracao().direita, _deslocamento);
    _caixa->move(d.caixa.topLeft());
    if (_balao) {
        const int largura = d.balaoLargura;
        const int altura =
            _balao->hasHeightForWidth() ? _balao->heightForWidth(largura) : _balao->sizeHint().height();
        _balao->resize(largura, std::max(0, altura));
        // Above the box the place depends on the balloon's height, so it is resized first. At
        // height 80 in the example of `dispor`: 600 - 100 - 80 = 420, ending at 500, 4 above the
        // box.
        const int topo = d.balaoAbaixo ? d.balaoTopo : area.height() - d.balaoBaixo - _balao->height();
        _balao->move(d.balaoEsquerda, topo);
        // The balloon first, the box over it.
        _balao->raise();
    }
    _caixa->raise();
}

// Only stores the new value; the icon and tooltip are set by `atualizar`.
void MascoteFlutuante::_alternarFixada() {
    if (!_flutuando) return;
    const QString conta = _servicos.estado._conta();
    const ConfiguracaoDePresenca c = _configuracao();
    assincrono::soltar(_servicos.presenca.definir(conta, _flutuando->id, c.copyWith({.fixada = !c.fixada})),
                       kTag);
}

// The first move goes out at once and opens the window; later ones just overwrite `_pendente`.
// Moves at 0, 20 and 50 ms publish the first immediately and the third when the timer fires at 66
// ms.
void MascoteFlutuante::_acompanhar(QPointF posicao) {
    if (!_servicos.estado.preferenciasAtuais().seguirMouse) return;
    if (_servicos.movimentoReduzido && _servicos.movimentoReduzido()) return;
    _pendente = posicao;
    if (_intervalo->ativo()) return;
    _publicar(posicao);
    _intervalo->iniciar(flutuante::kIntervaloDoPonteiroMs);
}

// The timer and the waiting position go first, or a late tick would bring the eyes back to a
// pointer that has left.
void MascoteFlutuante::_sair() {
    _intervalo->parar();
    _pendente.reset();
    _publicar(std::nullopt);
}

void MascoteFlutuante::_publicar(std::optional<QPointF> posicao) {
    if (posicao == _ponteiro) return;
    _ponteiro = posicao;
    ++_publicacoes;
    // Every living figure under the scope reads it and turns its own eyes.
    _portador->definir(posicao, _pagina ? _pagina->window() : nullptr);
}

// Pointer moves are only observed here and go on to their widgets; just the box's own gestures are
// consumed.
bool MascoteFlutuante::eventFilter(QObject* objeto, QEvent* evento) {
    const QEvent::Type tipo = evento->type();
    if (objeto == _pagina && tipo == QEvent::Resize) {
        _dispor();
        return false;
    }
    // The window-wide pointer route.
    if (_pagina && objeto->isWidgetType()) {
        auto* w = static_cast<QWidget*>(objeto);
        if (tipo == QEvent::Leave && w == _pagina->window()) {
            _sair();
        } else if ((tipo == QEvent::MouseMove || tipo == QEvent::MouseButtonPress ||
                    tipo == QEvent::HoverMove) &&
                   w->window() == _pagina->window()) {
            _acompanhar(static_cast<QSinglePointEvent*>(evento)->scenePosition());
        }
    }
    if (_caixa && objeto == _caixa) {
        // Read as a mouse event only after a type test below has matched, since other kinds of
        // event reach the box too.
        auto* e = static_cast<QMouseEvent*>(evento);
        if (tipo == QEvent::MouseButtonDblClick && e->button() == Qt::LeftButton) {
            // The first tap of the pair has already petted on its release. Clearing the origin
            // keeps the second release from petting again.
            _arrastoDe.reset();
            if (_flutuando && _servicos.abrirSinapse) _servicos.abrirSinapse(_flutuando->id);
            return true;
        }
        if (tipo == QEvent::MouseButtonPress && e->button() == Qt::LeftButton) {
            // Global coordinates, because the box moves under the pointer during the drag and
            // local ones would move with it.
            _arrastoDe = e->globalPosition().toPoint();
            _arrastou = false;
            return true;
        }
        if (tipo == QEvent::MouseMove && _arrastoDe && (e->buttons() & Qt::LeftButton)) {
            const QPoint agora = e->globalPosition().toPoint();
            const QPoint delta = agora - *_arrastoDe;
            // Below the system's drag distance the gesture is still a tap, and the origin stays
            // put so that small steps add up.
            if (!_arrastou && delta.manhattanLength() < QApplication::startDragDistance()) return true;
            // Set before the pin is checked, so dragging a pinned mascot doesn't end as a pet.
            _arrastou = true;
            // A pinned mascot stays where it is.
            if (_configuracao().fixada || !_pagina) return true;
            _deslocamento =
                flutuante::arrastar(_pagina->size(), _configuracao().direita, _deslocamento, delta);
            // `arrastar` takes a step from the current place, so the origin advances with it;
            // otherwise the same distance would be added again on the next move.
            _arrastoDe = agora;
            _dispor();
            return true;
        }
        if (tipo == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton && _arrastoDe) {
            _arrastoDe.reset();
            if (!_arrastou && _flutuando)
                VigiaDoHumor::compartilhado(_servicos.estado, *_flutuando).carinho();
            return true;
        }
    }
    return false;
}
