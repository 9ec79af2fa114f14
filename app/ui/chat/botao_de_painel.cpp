/*
 * Paints a square icon button for a side panel and keeps its badges and turning ring in step with
 * the Dados it holds. New values enter through definir, which calls _aplicar when the look
 * changed; _aplicar sets the tooltip and the badges, then has _acertarGiro decide whether the
 * ring's clock should run. That clock moves _anguloDoAnel and asks for a repaint of the ring's
 * area, and paintEvent draws from the stored values. Both _aplicar and paintEvent take their
 * colour from corDoEstado, so badge and icon agree.
 */
#include "ui/chat/botao_de_painel.h"

#include "core/texto/idioma.h"
#include "plataforma/movimento_reduzido.h"
#include "plataforma/recursos.h"
#include "ui/base/animacao.h"
#include "ui/base/tema.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
constexpr int lado = 34;
constexpr int tamanhoDoIcone = 16;
constexpr int diametroDoAnel = 25;
constexpr int pontoDeFalha = 6;
constexpr int pontoDoTerminal = 7;
const QColor verde = QColor::fromRgba(0xFF16A34A);
// One turn of the ring a second, in steps of about 30 a second.
constexpr qint64 voltaDoAnelMs = 1000;
constexpr qint64 passoDoAnelMs = 33;

QRect retanguloDoAnel() {
    const int margem = (lado - diametroDoAnel) / 2 - 2;
    return QRect(margem, margem, lado - 2 * margem, lado - 2 * margem);
}

bool emMovimento(const AtividadeDoPainel& a) {
    return a.ocupado || a.terminalConectando;
}
} // namespace

namespace botao_de_painel {

// The order of the tests is the priority: a failed terminal reads as error even while busy, and a
// terminal that is on while the panel is busy reads as primary, not green.
QColor corDoEstado(const AtividadeDoPainel& a, bool selecionado, const tema::Cores& cores) {
    if (a.terminalFalhou) return cores.erro;
    if (emMovimento(a)) return cores.primaria;
    if (a.terminalLigado) return verde;
    if (selecionado) return cores.naContainerPrimario;
    return cores.naSuperficieVariante;
}

QString textoDaContagem(int contagem) {
    return contagem < 100 ? QString::number(contagem) : u"99+"_s;
}

// The tooltip caps the number without a plus sign: a count of 150 reads as 99 here and as "99+" on
// the badge. Zero or a negative count leaves the text alone.
QString dica(const QString& texto, int contagem) {
    const int n = std::clamp(contagem, 0, 99);
    if (n < 1) return texto;
    return texto + u" · "_s + QString::number(n) + u' ' + idioma::t(u"em andamento"_s);
}

} // namespace botao_de_painel

BotaoDePainel::BotaoDePainel(Dados dados, QWidget* pai, MovimentoReduzido& movimento)
    : QAbstractButton(pai), _dados(std::move(dados)), _movimento(movimento) {
    setFixedSize(lado, lado);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    _contagem = new QLabel(this);
    _contagem->setObjectName(u"contagem-do-painel"_s);
    _contagem->setAlignment(Qt::AlignCenter);
    _contagem->setAttribute(Qt::WA_TransparentForMouseEvents);
    _avisoDeFalha = new QWidget(this);
    _avisoDeFalha->setObjectName(u"aviso-de-falha"_s);
    _avisoDeFalha->setAttribute(Qt::WA_TransparentForMouseEvents);
    _avisoDeFalha->setAttribute(Qt::WA_StyledBackground);
    _avisoDeFalha->setFixedSize(pontoDeFalha, pontoDeFalha);
    _avisoDeFalha->move(lado - pontoDeFalha - 5, 5);
    _pontoDoTerminal = new QWidget(this);
    _pontoDoTerminal->setObjectName(u"ponto-do-terminal"_s);
    _pontoDoTerminal->setAttribute(Qt::WA_TransparentForMouseEvents);
    _pontoDoTerminal->setAttribute(Qt::WA_StyledBackground);
    _pontoDoTerminal->setFixedSize(pontoDoTerminal, pontoDoTerminal);
    _pontoDoTerminal->move(lado - pontoDoTerminal - 4, lado - pontoDoTerminal - 4);

    _giro = new PulsoDeQuadros(passoDoAnelMs, PulsoDeQuadros::Compasso::solto, this);
    connect(_giro, &PulsoDeQuadros::pulso, this, [this] {
        // The angle follows the elapsed time, not the number of pulses, so a late or lost frame
        // does not slow the turn: 1250 ms after the start leaves 250, which is 90 degrees.
        const qint64 passado = (relogio::agoraMs() - _inicioDoGiroMs) % voltaDoAnelMs;
        const double angulo = 360.0 * double(passado) / double(voltaDoAnelMs);
        if (angulo == _anguloDoAnel) return;
        _anguloDoAnel = angulo;
        // Only the ring: the icon and the badges stay as they are.
        update(retanguloDoAnel());
    });
    connect(&_movimento, &MovimentoReduzido::mudou, this, [this] { _acertarGiro(); });
    // The action is copied first: running it may hand this button new values.
    connect(this, &QAbstractButton::clicked, this, [this] {
        const std::function<void()> acao = _dados.tocar;
        if (acao) acao();
    });
    _aplicar();
}

void BotaoDePainel::definir(Dados dados) {
    // The header hands its buttons their values on every tick of a streaming answer: the same
    // look under the same theme keeps its badges and style sheets as they are.
    const tema::Tema& tema = tema::atual();
    // The action is not compared, since two std::function values cannot be; it is replaced below
    // in either case, so a new action takes effect without any restyling.
    const bool igual = dados.icone == _dados.icone && dados.dica == _dados.dica &&
                       dados.selecionado == _dados.selecionado && dados.atividade == _dados.atividade &&
                       tema.escuro() == _temaEscuro && tema.escalaTexto() == _escalaAplicada;
    _dados = std::move(dados);
    if (!igual) _aplicar();
}

QSize BotaoDePainel::sizeHint() const {
    return {lado, lado};
}

void BotaoDePainel::_aplicar() {
    _temaEscuro = tema::atual().escuro();
    _escalaAplicada = tema::atual().escalaTexto();
    const tema::Cores& cores = tema::atual().cores();
    const AtividadeDoPainel& a = _dados.atividade;
    const QColor cor = botao_de_painel::corDoEstado(a, _dados.selecionado, cores);
    setToolTip(botao_de_painel::dica(_dados.dica, a.contagem));
    setAccessibleName(toolTip());

    // The first badge that applies: the count, else the failure dot, else the terminal's light.
    const bool comContagem = a.contagem >= 1;
    const bool comFalha = !comContagem && a.falhaNaoVista;
    // A failed terminal lights this dot too. The dot is painted in the state's colour, so failure
    // turns it to the error tone without a style of its own.
    const bool comLuz = !comContagem && !comFalha && (a.terminalLigado || a.terminalFalhou);

    _contagem->setVisible(comContagem);
    if (comContagem) {
        _contagem->setText(botao_de_painel::textoDaContagem(a.contagem));
        QFont f = tema::atual().fonte(tema::Papel::pilulaCompacta);
        f.setPixelSize(9);
        f.setWeight(QFont::ExtraBold);
        _contagem->setFont(f);
        _contagem->setStyleSheet(
            u"QLabel { color: %1; background: %2; border: 1px solid %1;"
            " border-radius: 7px; padding: 0px 3px; }"_s.arg(tema::css(cores.superficie), tema::css(cor)));
        // The 8 extra pixels are the padding (3 + 3) and the border (1 + 1), and the floor of 14
        // keeps a single digit round. Text 10 wide gives a badge of 18, placed at x 16, flush with
        // the right edge.
        const int largura = std::max(14, QFontMetrics(f).horizontalAdvance(_contagem->text()) + 8);
        _contagem->setFixedSize(largura, 14);
        _contagem->move(lado - largura, 0);
        _contagem->raise();
    }
    _avisoDeFalha->setVisible(comFalha);
    _avisoDeFalha->setStyleSheet(u"background: %1; border-radius: 3px;"_s.arg(tema::css(cores.erro)));
    _pontoDoTerminal->setVisible(comLuz);
    _pontoDoTerminal->setStyleSheet(u"background: %1; border-radius: 3px;"_s.arg(tema::css(cor)));
    _acertarGiro();
    update();
}

bool BotaoDePainel::girando() const {
    return _giro->ativo();
}

// Can be called after any change: the start time and the angle are reset only when the clock goes
// from stopped to running, so a new count during a turn does not throw the ring back to its first
// angle.
void BotaoDePainel::_acertarGiro() {
    const bool deve = emMovimento(_dados.atividade) && isVisible() && !_movimento.ativo();
    if (deve && !girando()) {
        _inicioDoGiroMs = relogio::agoraMs();
        _anguloDoAnel = 0;
        _giro->iniciar();
    }
    if (!deve && girando()) _giro->parar();
}

void BotaoDePainel::showEvent(QShowEvent* evento) {
    QAbstractButton::showEvent(evento);
    _acertarGiro();
}

void BotaoDePainel::hideEvent(QHideEvent* evento) {
    QAbstractButton::hideEvent(evento);
    _acertarGiro();
}

void BotaoDePainel::enterEvent(QEnterEvent* evento) {
    _sobre = true;
    update();
    QAbstractButton::enterEvent(evento);
}

void BotaoDePainel::leaveEvent(QEvent* evento) {
    _sobre = false;
    update();
    QAbstractButton::leaveEvent(evento);
}

void BotaoDePainel::paintEvent(QPaintEvent*) {
    const tema::Cores& cores = tema::atual().cores();
    const AtividadeDoPainel& a = _dados.atividade;
    const QColor cor = botao_de_painel::corDoEstado(a, _dados.selecionado, cores);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF fundo = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (_dados.selecionado) {
        p.setPen(Qt::NoPen);
        p.setBrush(cores.containerPrimario);
        p.drawRoundedRect(fundo, tema::raio::pequeno, tema::raio::pequeno);
    } else if (_sobre || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? cores.foco : cores.hover);
        p.drawRoundedRect(fundo, tema::raio::pequeno, tema::raio::pequeno);
    }
    if (hasFocus()) {
        p.setPen(QPen(cores.primaria, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(fundo, tema::raio::pequeno, tema::raio::pequeno);
    }
    const QRect areaDoIcone((lado - tamanhoDoIcone) / 2, (lado - tamanhoDoIcone) / 2, tamanhoDoIcone,
                            tamanhoDoIcone);
    recursos::iconeDaInterface(_dados.icone, cor).paint(&p, areaDoIcone);
    if (emMovimento(a)) {
        QColor anel = cor;
        anel.setAlphaF(0.72);
        p.setPen(QPen(anel, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // With motion reduced the ring is still drawn, standing at angle zero, so the busy state
        // stays visible. The minus sign below makes it turn clockwise: 90 degrees becomes -1440
        // sixteenths.
        const double inicio = girando() ? _anguloDoAnel : 0.0;
        const QRectF circulo((lado - diametroDoAnel) / 2.0, (lado - diametroDoAnel) / 2.0, diametroDoAnel,
                             diametroDoAnel);
        // Qt counts angles in sixteenths of a degree, counter-clockwise.
        p.drawArc(circulo, int(-inicio * 16), 270 * 16);
    }
}
