/*
 * Maps a chat's mode and task stage to labels and colours, and draws them as a strip of pills and
 * as a framed state card. New strip values go through a text signature that decides between
 * leaving the pills alone, changing the stage pill in place and rebuilding the row; crossing 600
 * px in width also rebuilds it. While a pill loads, each spinner step repaints a small square from
 * cached frames drawn over a kept copy of the background. The pill's paddings and mark sizes are
 * repeated in its measuring, spinner and painting code, so they have to change together. The card
 * is built once from its values, and afterwards a resize just moves its button.
 */
#include "ui/base/contexto_conversa.h"

#include "core/registros/leitura_da_execucao.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/animacao.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/base/fundo_opaco.h"
#include "ui/base/tema.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace contexto_conversa {

namespace {
// Stage keys that count as work still going on. Keys missing here, such as "interrompida" or
// "aguardando_continuacao", are treated as settled even though they have a label in the table
// below.
const QStringList& etapasEmCurso() {
    static const QStringList e = {u"analisando"_s,  u"planejando"_s, u"executando"_s,
                                  u"verificando"_s, u"revisando"_s,  u"recuperando"_s};
    return e;
}
} // namespace

// A stage that is set wins over `respondendo`: "executando" while answering still reads
// "Executando a tarefa". The answering label needs an absent or empty stage, and an unknown key
// ends as "Pronto".
QString rotuloDaEtapa(const std::optional<QString>& etapa, bool respondendo) {
    if (respondendo && (!etapa || etapa->isEmpty())) return idioma::t(u"Respondendo"_s);
    // The static table keeps the source texts and is built once; translation happens at each
    // return, so the table holds nothing tied to one language.
    static const QList<QPair<QString, QString>> tabela = {
        {u"analisando"_s, u"Analisando a tarefa"_s},
        {u"planejando"_s, u"Planejando a execução"_s},
        {u"executando"_s, u"Executando a tarefa"_s},
        {u"verificando"_s, u"Verificando o resultado"_s},
        {u"revisando"_s, u"Revisando a conclusão"_s},
        {u"recuperando"_s, u"Continuando com outro motor"_s},
        {u"interrompida"_s, u"Execução pronta para retomar"_s},
        {u"transferida"_s, u"Execução retomada no turno seguinte"_s},
        {u"cancelada"_s, u"Retomada cancelada"_s},
        {u"concluida"_s, u"Tarefa concluída e verificada"_s},
        {u"desfeita"_s, u"Alterações desfeitas"_s},
        {u"falhou"_s, u"A tarefa falhou"_s},
        {u"aguardando_continuacao"_s, u"O modelo parou sem executar."_s},
        {u"bloqueada"_s, u"Tarefa bloqueada"_s},
    };
    if (etapa)
        for (const auto& [chave, rotulo] : tabela)
            if (chave == *etapa) return idioma::t(rotulo);
    return idioma::t(u"Pronto"_s);
}

// Answering counts as running whatever the stage is, even none or a finished one. Without it, an
// absent stage is not running.
bool etapaEmCurso(const std::optional<QString>& etapa, bool respondendo) {
    if (respondendo) return true;
    return etapa && etapasEmCurso().contains(*etapa);
}

// `mostradas` is expected oldest first: the idle branch walks it backwards to reach the newest
// answer, while the generating branch looks for one id and ignores the order.
std::optional<ExecucaoDaTarefa> execucaoDaFaixa(bool gerando, const std::optional<QString>& transmitindoId,
                                                const QList<Message>& mostradas) {
    if (!gerando) {
        for (auto it = mostradas.crbegin(); it != mostradas.crend(); ++it) {
            if (it->role != u"assistant"_s) continue;
            // The stage judged here is the one etapaEfetiva derives from the record. A record that
            // still reads as running while nothing is being generated is held back, so an idle
            // strip does not show work in progress.
            if (it->execucao && !etapaEmCurso(leitura_da_execucao::etapaEfetiva(*it->execucao)))
                return it->execucao;
            // The search ends at the newest assistant message, with or without a usable record.
            // Going on to older answers would show the state of an earlier task as if it were
            // current.
            return std::nullopt;
        }
        return std::nullopt;
    }
    // Generation can be under way with no message id yet; the strip then has no record to follow,
    // rather than falling back to the previous answer's.
    if (!transmitindoId || transmitindoId->isEmpty()) return std::nullopt;
    for (const Message& m : mostradas)
        if (m.id == *transmitindoId) return m.execucao;
    return std::nullopt;
}

bool aguardandoLugarDoCodigo(bool codigo, bool zu, const QString& projeto, bool ultimo) {
    // The conditional operator binds more loosely than &&, so the three tests together form its
    // condition. A project name made of spaces counts as no project.
    return codigo && !zu && projeto.trimmed().isEmpty() ? ultimo : false;
}

QColor corDoContexto(ContextoVisual contexto) {
    switch (contexto) {
    case ContextoVisual::zuSuporte:
        return QColor(0xFF16A34A);
    case ContextoVisual::chatAgent:
        return QColor(0xFFD97706);
    // This mode leaves the switch to share the return below with values outside the enumerators;
    // its colour comes from the current theme, while the other two are fixed.
    case ContextoVisual::vibeCoding:
        break;
    }
    return tema::atual().cores().primaria;
}

QString produtoDoContexto(ContextoVisual contexto) {
    switch (contexto) {
    case ContextoVisual::zuSuporte:
        return u"Lumora ZU"_s;
    case ContextoVisual::chatAgent:
        return u"Lumora Chat"_s;
    case ContextoVisual::vibeCoding:
        break;
    }
    return u"Lumora Code"_s;
}

} // namespace contexto_conversa

namespace {

using componentes::comAlfa;

// `cor` at `alfa` over `fundo`, as one opaque colour.
QColor sobre(const QColor& cor, double alfa, const QColor& fundo) {
    // Mixes each channel linearly and ignores the alpha of both inputs. With `alfa` 0.1, a channel
    // of 1.0 over 0.5 gives 0.1 + 0.45 = 0.55. The result has full alpha, which the strip relies
    // on because it declares itself an opaque widget.
    return QColor::fromRgbF(float(cor.redF() * alfa + fundo.redF() * (1 - alfa)),
                            float(cor.greenF() * alfa + fundo.greenF() * (1 - alfa)),
                            float(cor.blueF() * alfa + fundo.blueF() * (1 - alfa)));
}

void desenharGirador(QPainter& p, const QRectF& r, const QColor& cor, double traco, int giro) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(cor, traco, Qt::SolidLine, Qt::RoundCap));
    // The stroke is centred on its path, so the arc is inset by half its width to stay inside `r`.
    const double m = traco / 2;
    // Qt measures arcs in sixteenths of a degree, counter-clockwise. The negated start makes a
    // growing `giro` turn clockwise: 30 gives a start of -480, and the span stays at 270 degrees,
    // leaving a quarter open.
    p.drawArc(r.adjusted(m, m, -m, -m), -giro * 16, 270 * 16);
    p.restore();
}

void desenharIcone(QPainter& p, const QString& nome, const QRectF& r, const QColor& cor) {
    if (nome == u"ponto"_s) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(cor);
        p.drawEllipse(r);
        p.restore();
        return;
    }
    // The icon is painted into whole pixels: toRect rounds the half-pixel positions that come from
    // centring.
    recursos::iconeDaInterface(nome, cor).paint(&p, r.toRect());
}

// Measuring, eliding and painting all take the font from here. A different font in one of them
// would make the label overflow or be cut in a pill sized for it.
QFont fonteDaPastilha(bool estreita) {
    QFont f = tema::atual().fonte(tema::Papel::legenda);
    f.setPointSizeF(estreita ? 10 : 10.8);
    f.setWeight(QFont::DemiBold);
    return f;
}

} // namespace

// ---- Work strip

QString FaixaDeTrabalho::textoDoLugar() const {
    QStringList partes;
    for (const std::optional<QString>& p : {rotuloDoProjeto, rotuloDoLugar})
        if (p && !p->trimmed().isEmpty()) partes << p->trimmed();
    return partes.join(u" · "_s);
}

QString FaixaDeTrabalho::rotuloAcessivel() const {
    QStringList partes{contexto_conversa::produtoDoContexto(contexto)};
    if (const QString lugar = textoDoLugar(); !lugar.isEmpty()) partes << lugar;
    if (rotuloMcp && !rotuloMcp->trimmed().isEmpty()) partes << rotuloMcp->trimmed();
    partes << rotuloDaEtapa;
    return partes.join(u". "_s);
}

// ---- Pill

PastilhaDaFaixa::PastilhaDaFaixa(Campos campos, QWidget* pai) : QWidget(pai), _campos(std::move(campos)) {
    // Makes Qt repaint the pill when the mouse enters or leaves, which the stronger tint in
    // _desenharCorpo depends on.
    setAttribute(Qt::WA_Hover);
    if (_campos.acao) setCursor(Qt::PointingHandCursor);
    _carregar(_campos.carregando);
    // The width is not final before a layout has placed the pill, so whether the label fits is
    // judged again in resizeEvent.
    _atualizarDica();
}

// The presence of `_giro` is the loading state, so a repeated call with the same value changes
// nothing and a running spinner keeps its angle.
void PastilhaDaFaixa::_carregar(bool carregando) {
    if (carregando == bool(_giro)) return;
    if (carregando) {
        _giro = new GiroNoRelogio(this);
        connect(_giro, &GiroNoRelogio::girou, this, &PastilhaDaFaixa::_girou);
        // The spinner turns every step: the pill paints what lies under it (a copy of the
        // strip there) and is opaque, so a turn paints neither the strip nor anything above.
        _fundo = new tema::FundoGuardado(this);
        return;
    }
    delete _giro;
    _giro = nullptr;
    delete _fundo;
    _fundo = nullptr;
    // The kept frames were drawn over the copy just deleted. Clearing them along with their key
    // makes the next loading start with nothing carried over.
    _quadros = {};
    _chaveDosQuadros = {};
    // See-through again: the strip paints under it.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PastilhaDaFaixa::definir(Campos campos) {
    // Both sizes are taken before the move, because they are computed from `_campos`. Comparing
    // them afterwards spares the parent a new layout when the new values take the same room.
    const QSize antes = sizeHint();
    const QSize minimoAntes = minimumSizeHint();
    _campos = std::move(campos);
    if (_campos.acao)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    _carregar(_campos.carregando);
    _atualizarDica();
    if (sizeHint() != antes || minimumSizeHint() != minimoAntes) updateGeometry();
    update();
}

bool PastilhaDaFaixa::semRotulo() const {
    // The first case is asked for by the caller, the second follows from the current width.
    // Elsewhere `apertada` names the second alone, which uses a side padding of 5 px.
    return _campos.somenteIcone || width() < 44;
}

// Takes the label state as a parameter instead of calling semRotulo, since a size hint that
// followed the current width would feed back into the layout. A regular pill with a dot, an action
// and a label 60.2 px wide asks for 18 + 7 + 5 + 61 + 16 = 107 px.
QSize PastilhaDaFaixa::_tamanho(bool semRotulo) const {
    const bool apertada = semRotulo && !_campos.somenteIcone;
    const int h = apertada ? 5 : _campos.estreita ? 7 : 9;
    const double v = _campos.estreita ? 2 : 2.5;
    // Loading comes first, so the spinner's size counts even when an icon name is set. A pill with
    // neither has no mark and no gap after it.
    const int marca = _campos.carregando            ? (_campos.estreita ? 10 : 11)
                      : _campos.icone == u"ponto"_s ? 7
                      : _campos.icone.isEmpty()     ? 0
                                                    : (_campos.estreita ? 11 : 12);
    // The label's exact (fractional) advance, rounded up: at 10.8 pt a rounded-down width
    // made the painter elide the label it was sized for.
    const QFontMetricsF fm(fonteDaPastilha(_campos.estreita), this);
    int largura = 2 * h + marca;
    if (!semRotulo) {
        largura += (marca ? 5 : 0) + int(std::ceil(fm.horizontalAdvance(_campos.rotulo)));
        if (_campos.travada) largura += 3 + (_campos.estreita ? 10 : 11);
        if (_campos.acao) largura += 3 + 13;
    }
    // The line is at least 13 px high, the size of the arrow icon, so a small font cannot make the
    // pill shorter than its arrow.
    const int altura = int(std::ceil(2 * v + std::max(fm.height(), 13.0)));
    // Longer labels stop growing the pill at 280 px, and rotuloVisivel cuts them to the room that
    // is left.
    return {std::min(largura, 280), altura};
}

QSize PastilhaDaFaixa::sizeHint() const {
    return _tamanho(_campos.somenteIcone);
}

QSize PastilhaDaFaixa::minimumSizeHint() const {
    // The minimum is the mark with its padding: 5 + 7 + 5 = 17 px for a dot pill that normally
    // shows its label. This is what lets a narrow row squeeze pills down to their mark.
    return _tamanho(true);
}

// Picks the tooltip by what the person cannot see: the hint for a pill with an action or a lock,
// the whole label for one drawn without it. The accessible name keeps the label in each case, with
// the hint before it when that hint is used.
void PastilhaDaFaixa::_atualizarDica() {
    QString dica;
    QString acessivel = _campos.rotulo;
    if (_campos.acao) {
        dica = _campos.dica;
        if (!_campos.dica.isEmpty()) acessivel = _campos.dica + u": "_s + _campos.rotulo;
    } else if (semRotulo()) {
        dica = _campos.rotulo;
        // Reached for an icon-only pill without an action. The strip counts on this name and
        // leaves it in place when it names its stage pill.
        if (_campos.somenteIcone) setObjectName(u"etapa-mobile-animada"_s);
    } else if (_campos.travada && !_campos.dica.isEmpty()) {
        dica = _campos.dica;
        acessivel = _campos.dica + u": "_s + _campos.rotulo;
    }
    setToolTip(componentes::dicaLiteral(dica));
    setAccessibleName(acessivel);
}

void PastilhaDaFaixa::resizeEvent(QResizeEvent*) {
    _atualizarDica();
}

QRect PastilhaDaFaixa::_quadradoDoGiro() const {
    const bool apertada = semRotulo() && !_campos.somenteIcone;
    const double x = apertada ? 5 : _campos.estreita ? 7 : 9;
    const double lado = _campos.estreita ? 10 : 11;
    // Rounded outwards and widened by 2 px so antialiased edges of the arc stay inside, then
    // clipped to the pill. In a regular pill 20 px high, the spinner at (9, 4.5) with side 11
    // gives the square (7, 2) of 15 by 16 px.
    return QRectF(x, height() / 2.0 - lado / 2, lado, lado).toAlignedRect().adjusted(-2, -2, 2, 2) & rect();
}

void PastilhaDaFaixa::_girou() {
    // Only the spinner turns: the rest of the pill (and what lies under it) is not painted again.
    update(_quadradoDoGiro());
}

void PastilhaDaFaixa::mouseReleaseEvent(QMouseEvent* e) {
    // The release has to land inside the pill, so dragging off it cancels the click. The action
    // receives the pill itself as its widget.
    if (_campos.acao && e->button() == Qt::LeftButton && rect().contains(e->pos())) _campos.acao(this);
}

// Walks the same paddings and marks as _tamanho. For the 107 px pill with dot and action, the
// label runs from 9 + 7 + 5 = 21 to 107 - 9 - 16 = 82, the 61 px reserved for its text.
std::pair<double, double> PastilhaDaFaixa::_faixaDoRotulo() const {
    const bool apertada = semRotulo() && !_campos.somenteIcone;
    double x = apertada ? 5 : _campos.estreita ? 7 : 9;
    if (_campos.carregando)
        x += _campos.estreita ? 10 : 11;
    else if (!_campos.icone.isEmpty())
        x += _campos.icone == u"ponto"_s ? 7 : _campos.estreita ? 11 : 12;
    // Tells whether a mark was passed: without one x is 5, 7 or 9, and the smallest value with one
    // is 5 + 7 = 12. A padding above 9 would break this test.
    if (x > 9) x += 5;
    // The 16 is the arrow's 13 px plus its 3 px gap, and the lock takes its own size plus 3.
    const double fim = width() - (_campos.estreita ? 7 : 9) -
                       (_campos.travada ? 3 + (_campos.estreita ? 10 : 11) : 0) - (_campos.acao ? 16 : 0);
    return {x, fim};
}

QString PastilhaDaFaixa::rotuloVisivel() const {
    if (semRotulo()) return {};
    const auto [inicio, fim] = _faixaDoRotulo();
    const QFontMetricsF fm(fonteDaPastilha(_campos.estreita), this);
    return fm.elidedText(_campos.rotulo, Qt::ElideRight, fim - inicio);
}

// Draws in the pill's own coordinates, so the same code serves the widget and, through a shifted
// painter, a cached frame. The two have to match, or the square would stand out from the rest of
// the pill.
void PastilhaDaFaixa::_desenharCorpo(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    // Half of the 0.7 px border on each side keeps the whole stroke inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.35, 0.35, -0.35, -0.35);
    QColor fundo = comAlfa(_campos.cor, underMouse() && _campos.acao ? 0.12 : 0.05);
    p.setPen(QPen(comAlfa(_campos.cor, 0.12), 0.7));
    p.setBrush(fundo);
    p.drawRoundedRect(r, std::min(20.0, r.height() / 2), std::min(20.0, r.height() / 2));
    if (!_giro) return;
    const bool apertada = semRotulo() && !_campos.somenteIcone;
    const double x = apertada ? 5 : _campos.estreita ? 7 : 9;
    const double lado = _campos.estreita ? 10 : 11;
    desenharGirador(p, QRectF(x, height() / 2.0 - lado / 2, lado, lado), _campos.cor, 1.7, _giro->angulo());
}

// A null result sends paintEvent to the ordinary full drawing, so each early return here costs
// speed and not the picture. The pointer refers to an entry of `_quadros` and holds until the
// frames are dropped.
const QImage* PastilhaDaFaixa::_quadroDoGiro(const QPainter& p) {
    if (!_fundo || !_giro || _fundo->copia().isNull()) return nullptr;
    const qreal escala = devicePixelRatioF();
    const QImage* destino = tema::imagemSemTransformar(p, escala);
    if (!destino) return nullptr;
    const QRect quadrado = _quadradoDoGiro();
    if (quadrado.isEmpty()) return nullptr;
    // Holds what a frame depends on besides its angle, including the hover tint. Anything new that
    // changes the look of the spinner's square has to join this key, or old frames would go on
    // being shown.
    const ChaveDosQuadros chave{_fundo->copias(),
                                size(),
                                escala,
                                destino->format(),
                                _campos.cor.rgba(),
                                underMouse() && bool(_campos.acao),
                                quadrado};
    // One difference drops all twelve frames; they are then drawn again one at a time, as their
    // angles come up.
    if (!(chave == _chaveDosQuadros)) {
        _quadros = {};
        _chaveDosQuadros = chave;
    }
    // One slot per 30 degrees, wrapped for angles outside a turn: 390 gives 13 and then slot 1,
    // and -30 gives -1 and then slot 11. The added 12 is needed because % keeps the sign in C++.
    QImage& quadro = _quadros[size_t(((_giro->angulo() / 30) % 12 + 12) % 12)];
    if (quadro.isNull()) {
        // The image is sized in device pixels: a square of 15 by 16 at scale 2 takes 30 by 32.
        // Setting the ratio before the painter opens lets the drawing below keep logical
        // coordinates.
        quadro = QImage((QSizeF(quadrado.size()) * escala).toSize(), chave.formato);
        quadro.setDevicePixelRatio(escala);
        QPainter q(&quadro);
        // Moves the square's corner to the image's origin, so the copy and the body, both laid out
        // for the whole pill, leave just their part under the spinner.
        q.translate(-quadrado.topLeft());
        // The copy goes down first because the body's fill is translucent and a new QImage starts
        // with undefined pixels.
        q.drawPixmap(0, 0, _fundo->copia());
        _desenharCorpo(q);
        ++_quadrosDesenhados;
    }
    return &quadro;
}

void PastilhaDaFaixa::paintEvent(QPaintEvent* evento) {
    QPainter p(this);
    if (_fundo) _fundo->pintar(p);
    // A turn of the spinner: its square, drawn once per angle over the kept copy, is copied.
    if (_fundo && _quadradoDoGiro().contains(evento->rect()))
        if (const QImage* quadro = _quadroDoGiro(p)) {
            // Reached when the area to repaint lies within the spinner's square. An update merged
            // with a larger one, such as a hover change, fails that test and is painted in full
            // below.
            p.drawImage(_quadradoDoGiro().topLeft(), *quadro);
            return;
        }
    _desenharCorpo(p);
    if (_giro) ++_quadrosDesenhados;
    const tema::Cores& c = tema::atual().cores();
    const bool sem = semRotulo();
    const bool apertada = sem && !_campos.somenteIcone;
    double x = apertada ? 5 : _campos.estreita ? 7 : 9;
    const double meio = height() / 2.0;
    if (_campos.carregando) {
        // The spinner itself was already drawn by _desenharCorpo; this just steps past it.
        x += _campos.estreita ? 10 : 11;
    } else if (!_campos.icone.isEmpty()) {
        const double lado = _campos.icone == u"ponto"_s ? 7 : _campos.estreita ? 11 : 12;
        desenharIcone(p, _campos.icone, QRectF(x, meio - lado / 2, lado, lado), _campos.cor);
        x += lado;
    }
    if (sem) return;
    const auto [inicio, fim] = _faixaDoRotulo();
    // A turning spinner repaints only its own square, left of the label: the label (cut to
    // fit, shaped and drawn) and what follows it are not painted again (a glyph may reach a
    // pixel or two left of where its text starts).
    if (evento->rect().right() < int(std::floor(inicio)) - 2) return;
    x = inicio;
    p.setFont(fonteDaPastilha(_campos.estreita));
    p.setPen(c.naSuperficieVariante);
    const QFontMetricsF fm(p.font(), this);
    const QString texto = rotuloVisivel();
    p.drawText(QRectF(x, 0, fim - x, height()), Qt::AlignVCenter | Qt::AlignLeft, texto);
    // The lock and the arrow follow the text as painted, after any cut, so they stay beside the
    // words instead of at the pill's right edge.
    x = x + fm.horizontalAdvance(texto);
    if (_campos.travada) {
        const double lado = _campos.estreita ? 10 : 11;
        desenharIcone(p, u"cadeado"_s, QRectF(x + 3, meio - lado / 2, lado, lado), comAlfa(_campos.cor, 0.8));
        x += 3 + lado;
    }
    if (_campos.acao) desenharIcone(p, u"seta_baixo"_s, QRectF(x + 3, meio - 6.5, 13, 13), _campos.cor);
}

// ---- The strip

FaixaDeTrabalhoView::FaixaDeTrabalhoView(FaixaDeTrabalho faixa, QWidget* pai)
    : QFrame(pai), _faixa(std::move(faixa)) {
    // The style sheet set in _montar selects the strip by this name, so both have to change
    // together.
    setObjectName(u"faixa-de-trabalho"_s);
    setAttribute(Qt::WA_StyledBackground);
    // Its sheet's background is opaque and it paints it itself: a turning spinner of its pills
    // paints the strip under it, and nothing above the strip is painted again.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _montar();
}

void FaixaDeTrabalhoView::definir(FaixaDeTrabalho faixa) {
    _faixa = std::move(faixa);
    // The same strip again (a change elsewhere in the state): its pills, their spinner and its
    // style stay as they are.
    if ((width() >= 600) == _larga && _etapa) {
        // The signature does not cover the width, which is why the side of 600 px is checked
        // first: the two sides use different kinds of layout.
        if (_assinatura() == _montada) return;
        // Only the stage moved (answering, then ready): the stage pill shows it where it is.
        // Pills built anew would show only on the next turn of the loop, and the strip would
        // be laid out without them for a moment (a height of its own, the page laid out
        // again around it).
        if (_assinatura(false) == _montadaSemEtapa) {
            _mudarEtapa();
            return;
        }
    }
    _montar();
}

PastilhaDaFaixa::Campos FaixaDeTrabalhoView::_camposDaEtapa() const {
    const bool estreita = !_larga || _faixa.compacta;
    // On a narrow strip a running stage is reduced to its spinner to leave room for the other
    // pills. A compact strip that is wide keeps the words.
    const bool somenteIcone = estreita && _faixa.etapaEmCurso && !_larga;
    // A running stage passes no icon because the spinner takes the place of the dot. The values
    // follow the order of the fields in Campos.
    return {_faixa.etapaEmCurso ? QString() : u"ponto"_s,
            _faixa.rotuloDaEtapa,
            contexto_conversa::corDoContexto(_faixa.contexto),
            estreita,
            _faixa.acaoDaEtapa,
            _faixa.acaoDaEtapa ? idioma::t(u"Onde esta tarefa acontece"_s) : QString(),
            _faixa.etapaEmCurso,
            somenteIcone,
            false};
}

void FaixaDeTrabalhoView::_mudarEtapa() {
    ++_montagens;
    // The next identical call can then return early. `_montadaSemEtapa` needs no refresh, as the
    // caller has just found it equal.
    _montada = _assinatura();
    setAccessibleName(_faixa.rotuloAcessivel());
    PastilhaDaFaixa::Campos campos = _camposDaEtapa();
    // Read before `campos` is moved into the pill, after which its contents can no longer be
    // relied on.
    const bool somenteIcone = campos.somenteIcone;
    const bool comAcao = bool(campos.acao);
    // Named as a pill built for this stage is: the spinner alone names itself.
    _etapa->definir(std::move(campos));
    // With words the pill takes its usual name. A spinner alone with an action gets no name from
    // _atualizarDica, so the old one is cleared here; without an action, definir has just named
    // it.
    if (!somenteIcone)
        _etapa->setObjectName(u"pastilha-etapa"_s);
    else if (comAcao)
        _etapa->setObjectName(QString());
    // Stretch factors exist on the narrow row alone; on a wide strip the cast gives null and there
    // is nothing to adjust.
    if (auto* fila = qobject_cast<QHBoxLayout*>(layout())) fila->setStretchFactor(_etapa, somenteIcone ? 0 : 1);
}

// Actions enter by presence alone, since std::function objects cannot be compared with each other.
// Theme colours, text scale and language are included because the style sheet and the translated
// hints are fixed when the pills are built.
QString FaixaDeTrabalhoView::_assinatura(bool comEtapa) const {
    const tema::Tema& t = tema::atual();
    const tema::Cores& c = t.cores();
    // The plus sign keeps an absent value, written as empty, apart from a present but empty one,
    // written as "+".
    const auto opcional = [](const std::optional<QString>& v) { return v ? u'+' + *v : QString(); };
    // Without the stage its three fields become empty strings instead of being left out, so the
    // other values keep their positions. The control character that joins them keeps neighbouring
    // texts from running together.
    return QStringList{QString::number(int(_faixa.contexto)),
                       comEtapa ? _faixa.rotuloDaEtapa : QString(),
                       opcional(_faixa.rotuloDoProjeto),
                       opcional(_faixa.rotuloDoLugar),
                       opcional(_faixa.rotuloMcp),
                       QString::number(_faixa.mcpFixo),
                       comEtapa ? QString::number(_faixa.etapaEmCurso) : QString(),
                       QString::number(_faixa.compacta),
                       QString::number(bool(_faixa.acaoDoLugar)),
                       comEtapa ? QString::number(bool(_faixa.acaoDaEtapa)) : QString(),
                       QString::number(t.escuro()),
                       QString::number(t.escalaTexto()),
                       tema::css(c.superficie),
                       tema::css(c.naSuperficieVariante),
                       tema::css(c.contornoVariante),
                       Idioma::codigo()}
        .join(u'\x1f');
}

bool FaixaDeTrabalhoView::event(QEvent* e) {
    const bool r = QFrame::event(e);
    tema::manterOpaco(this, e);
    return r;
}

void FaixaDeTrabalhoView::paintEvent(QPaintEvent* e) {
    // The sheet's background, then the frame.
    {
        // The inner block closes this painter before QFrame::paintEvent runs, as a widget can have
        // one active painter at a time.
        QPainter p(this);
        tema::pintarFundoDaFolha(this, p);
    }
    QFrame::paintEvent(e);
}

void FaixaDeTrabalhoView::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    // Rebuilds on crossing the limit, not on each resize: 599 to 600 does, 700 to 800 does not.
    if ((width() >= 600) != _larga) _montar();
}

void FaixaDeTrabalhoView::_montar() {
    ++_montagens;
    // Set before anything is built, because _camposDaEtapa and the choice of layout below read it.
    _larga = width() >= 600;
    _montada = _assinatura();
    _montadaSemEtapa = _assinatura(false);
    // Wide, the strip wraps: its height follows its width (a fixed policy would hold it
    // to one line).
    setSizePolicy(QSizePolicy::Expanding, _larga ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    // A widget accepts a new layout only after the old one is gone, and deleting a layout leaves
    // its widgets alive, so the pills are removed one by one. They are hidden at once because
    // deleteLater waits for the event loop; the delay also lets a pill whose action led here
    // finish its mouse event.
    if (QLayout* antigo = layout()) {
        while (QLayoutItem* item = antigo->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        delete antigo;
    }
    const tema::Cores& c = tema::atual().cores();
    const QColor cor = contexto_conversa::corDoContexto(_faixa.contexto);
    const QColor fundo = sobre(cor, _faixa.compacta ? 0.014 : 0.022, c.superficie);
    setStyleSheet(u"QFrame#faixa-de-trabalho { background: %1; border: none; border-radius: 0px;"
                  u" border-bottom: 1px solid %2; }"_s.arg(tema::css(fundo),
                                                           tema::css(comAlfa(c.contornoVariante, 0.55))));
    setAccessibleName(_faixa.rotuloAcessivel());

    // Narrow: one row that never wraps, the pills shrinking first. Wide: a wrapping row,
    // 7 px between items and 5 px between lines, each item in the middle of its line.
    QHBoxLayout* fila = nullptr;
    LayoutDeFluxo* fluxo = nullptr;
    QLayout* linha = nullptr;
    QWidget* rotuloDaFaixa = nullptr;
    if (_larga)
        linha = fluxo = new LayoutDeFluxo(7, 5, Qt::AlignLeft, this);
    else
        linha = fila = new QHBoxLayout(this);
    linha->setContentsMargins(_faixa.compacta ? 8 : 12, _faixa.compacta ? 3 : 4, _faixa.compacta ? 8 : 12,
                              _faixa.compacta ? 3 : 4);
    if (fila) fila->setSpacing(5);
    // Captures by reference, so it sees `rotuloDaFaixa` as it stands at each call. That is how it
    // tells the product label from the pills.
    const auto por = [&](QWidget* w, int estica) {
        // A pill may shrink to its mark, never grow past its words: the row's end keeps the
        // room left over.
        if (w != rotuloDaFaixa) w->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        if (fila) {
            fila->addWidget(w, estica, w == rotuloDaFaixa ? Qt::AlignVCenter : Qt::Alignment());
        } else {
            fluxo->addWidget(w);
            // Has to follow addWidget, since a layout aligns a widget it already holds.
            fluxo->setAlignment(w, Qt::AlignVCenter);
        }
    };
    const double tamanho = !_larga ? 11 : _faixa.compacta ? 11.5 : 12.5;
    // The product label keeps its size; the pills shrink first.
    auto* rotulo = new RotuloLumora(_faixa.contexto, tamanho);
    rotulo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rotulo->setMinimumWidth(rotulo->sizeHint().width());
    // Assigned before the label is added; otherwise `por` would take it for a pill and replace its
    // fixed size policy.
    rotuloDaFaixa = rotulo;
    por(rotulo, 0);
    const bool estreita = !_larga || _faixa.compacta;

    // The old pills are already waiting for deletion, and either may not be built again this time.
    // Null keeps the accessors from returning a pill that is going away.
    _lugar = nullptr;
    _mcp = nullptr;
    const QString lugar = _faixa.textoDoLugar();
    // Only this mode shows a place pill; in the others the place still reaches the accessible name
    // of the strip.
    if (_faixa.contexto == ContextoVisual::vibeCoding && !lugar.isEmpty()) {
        _lugar = new PastilhaDaFaixa({u"pasta"_s, lugar, cor, estreita, _faixa.acaoDoLugar,
                                      idioma::t(u"Onde esta tarefa acontece"_s), false, false, false});
        _lugar->setObjectName(u"pastilha-lugar"_s);
        por(_lugar, 1);
    }
    if (_faixa.rotuloMcp && !_faixa.rotuloMcp->trimmed().isEmpty()) {
        // Has no action, so its hint is displayed because of the lock: `mcpFixo` supplies both,
        // and _atualizarDica uses the hint of a locked pill while its label fits.
        _mcp = new PastilhaDaFaixa({u"servidor"_s,
                                    _faixa.rotuloMcp->trimmed(),
                                    QColor(0xFF0F766E),
                                    estreita,
                                    {},
                                    _faixa.mcpFixo ? idioma::t(u"MCP fixo nesta conversa"_s) : QString(),
                                    false,
                                    false,
                                    _faixa.mcpFixo});
        _mcp->setObjectName(u"pastilha-conector"_s);
        por(_mcp, 1);
    }
    PastilhaDaFaixa::Campos etapa = _camposDaEtapa();
    const bool somenteIcone = etapa.somenteIcone;
    _etapa = new PastilhaDaFaixa(std::move(etapa));
    // A spinner alone keeps the name its constructor may have given it. _mudarEtapa has to arrive
    // at the same names.
    if (!somenteIcone) _etapa->setObjectName(u"pastilha-etapa"_s);
    por(_etapa, somenteIcone ? 0 : 1);
    if (fila) fila->addStretch();
}

// ---- Surface state card

QColor EstadoDaSuperficie::corDoTom(TomDaSuperficie tom) {
    const tema::Cores& c = tema::atual().cores();
    switch (tom) {
    case TomDaSuperficie::neutro:
        // A theme may leave this colour unset, in which case the stronger text colour stands in
        // for it.
        return c.naSuperficieVariante.isValid() ? c.naSuperficieVariante : c.naSuperficie;
    case TomDaSuperficie::informativo:
        return c.primaria;
    case TomDaSuperficie::sucesso:
        return QColor(0xFF15803D);
    case TomDaSuperficie::atencao:
        return QColor(0xFFD97706);
    case TomDaSuperficie::erro:
        return c.erro;
    }
    return c.naSuperficie;
}

namespace {

// Used when the card's values bring no icon of their own.
QString iconeDoTom(TomDaSuperficie tom) {
    switch (tom) {
    case TomDaSuperficie::neutro:
        return u"vazio"_s;
    case TomDaSuperficie::informativo:
        return u"info"_s;
    case TomDaSuperficie::sucesso:
        return u"check"_s;
    case TomDaSuperficie::atencao:
        return u"aviso"_s;
    case TomDaSuperficie::erro:
        return u"erro"_s;
    }
    return u"info"_s;
}

// The leading mark of a card: its icon, or a spinner while busy.
class MarcaDoEstado : public QWidget {
public:
    MarcaDoEstado(QString icone, QColor cor, bool ocupado, int lado)
        : _icone(std::move(icone)), _cor(std::move(cor)), ocupadoParaTeste(ocupado) {
        setFixedSize(lado, lado);
        if (ocupadoParaTeste) {
            _giro = new GiroNoRelogio(this);
            // The mark is small and holds nothing but the spinner, so each step repaints it whole,
            // without the kept frames a pill uses.
            connect(_giro, &GiroNoRelogio::girou, this, [this] { update(); });
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (_giro)
            desenharGirador(p, QRectF(rect()), _cor, 2, _giro->angulo());
        else
            desenharIcone(p, _icone, QRectF(rect()), _cor);
    }

private:
    QString _icone;
    QColor _cor;
    bool ocupadoParaTeste;
    // Stays null unless the card is busy, and paintEvent chooses between spinner and icon by it.
    // Being a child of the mark, it is deleted with it.
    GiroNoRelogio* _giro = nullptr;
};

} // namespace

// Colours and texts are read from the theme and the values here and not refreshed later, so a card
// with other content or another theme is a new card.
EstadoDaSuperficie::EstadoDaSuperficie(Campos campos, QWidget* pai)
    : QFrame(pai), _campos(std::move(campos)) {
    setObjectName(u"estado-da-superficie"_s);
    setAttribute(Qt::WA_StyledBackground);
    const tema::Cores& c = tema::atual().cores();
    const QColor cor = corDoTom(_campos.tom);
    // The tint is mixed over the theme's lowest container colour, or over the plain surface when
    // the theme does not define it.
    const QColor base = c.containerMaisBaixo.isValid() ? c.containerMaisBaixo : c.superficie;
    const bool compacta = _campos.compacta;
    setStyleSheet(
        u"QFrame#estado-da-superficie { background: %1; border: 1px solid %2; border-radius: %3px; }"_s.arg(
            tema::css(sobre(cor, 0.075, base)), tema::css(comAlfa(cor, 0.22)),
            QString::number(compacta ? 12 : 14)));
    // Trimming decides whether there is a message at all; the label and the accessible name show
    // the text as it was given.
    const QString mensagem = _campos.mensagem.trimmed();
    setAccessibleName(mensagem.isEmpty() ? _campos.titulo : _campos.titulo + u". "_s + _campos.mensagem);
    // A busy or failing card is announced as it changes.
    setProperty("regiaoViva", _campos.ocupado || _campos.tom == TomDaSuperficie::erro);

    auto* coluna = new QVBoxLayout(this);
    const int margem = compacta ? 10 : 13;
    coluna->setContentsMargins(margem, margem, margem, margem);
    coluna->setSpacing(6);
    _linha = new QHBoxLayout;
    _linha->setSpacing(compacta ? 9 : 11);
    _linha->addWidget(new MarcaDoEstado(_campos.icone.isEmpty() ? iconeDoTom(_campos.tom) : _campos.icone,
                                        cor, _campos.ocupado,
                                        _campos.ocupado ? (compacta ? 17 : 20) : (compacta ? 18 : 21)),
                      0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(3);
    QLabel* titulo = componentes::rotuloDeTexto(_campos.titulo);
    titulo->setObjectName(u"titulo"_s);
    titulo->setWordWrap(true);
    QFont ft = tema::atual().fonte(tema::Papel::corpo);
    ft.setPointSizeF(compacta ? 12 : 13.5);
    ft.setBold(true);
    titulo->setFont(ft);
    titulo->setStyleSheet(
        u"color: %1; background: transparent; border: none;"_s.arg(tema::css(c.naSuperficie)));
    textos->addWidget(titulo);
    if (!mensagem.isEmpty()) {
        QLabel* texto = componentes::rotuloDeTexto(_campos.mensagem);
        texto->setObjectName(u"mensagem"_s);
        texto->setWordWrap(true);
        QFont fm = tema::atual().fonte(tema::Papel::corpo);
        fm.setPointSizeF(compacta ? 10.8 : 12);
        texto->setFont(fm);
        texto->setStyleSheet(
            u"color: %1; background: transparent; border: none;"_s.arg(tema::css(c.naSuperficieVariante)));
        textos->addWidget(texto);
    }
    _linha->addLayout(textos, 1);
    coluna->addLayout(_linha);
    // A button needs both a text and something to call. Without either, `_botao` stays null and
    // _posicionarBotao does nothing.
    if (!_campos.rotuloDaAcao.isEmpty() && (_campos.acao || _campos.acaoComContexto)) {
        _botao = new QPushButton(componentes::textoDeBotao(_campos.rotuloDaAcao));
        _botao->setObjectName(u"acao-do-estado"_s);
        _botao->setCursor(Qt::PointingHandCursor);
        _botao->setFlat(true);
        _botao->setStyleSheet(
            u"QPushButton { color: %1; background: transparent; border: none; padding: 4px 10px;"
            u" font-weight: 600; } QPushButton:hover { background: %2; border-radius: 8px; }"_s.arg(
                tema::css(cor), tema::css(comAlfa(cor, 0.1))));
        connect(_botao, &QPushButton::clicked, this, [this] {
            // When both actions are set, the one that takes a widget wins and receives the button,
            // and the plain one is not called.
            if (_campos.acaoComContexto)
                _campos.acaoComContexto(_botao);
            else if (_campos.acao)
                _campos.acao();
        });
        // Two holders are prepared for the one button, below the row and at its end. The stretch
        // in the lower one pushes the button to the right.
        _baixo = new QWidget;
        auto* baixo = new QHBoxLayout(_baixo);
        baixo->setContentsMargins(0, 0, 0, 0);
        baixo->addStretch();
        coluna->addWidget(_baixo);
        _fim = new QWidget;
        auto* fim = new QHBoxLayout(_fim);
        fim->setContentsMargins(8, 0, 0, 0);
        _linha->addWidget(_fim, 0, Qt::AlignVCenter);
        _posicionarBotao();
    }
}

void EstadoDaSuperficie::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    _posicionarBotao();
}

void EstadoDaSuperficie::_posicionarBotao() {
    if (!_botao) return;
    // Under 430 px the button goes under the row, at the right.
    const bool embaixo = width() < 430;
    // Empty until the first placement, so the first call goes through whatever the width is. Later
    // resizes do work when the side changes: 430 to 429 moves the button down, 429 to 300 leaves
    // it there.
    if (_botaoEmbaixo && *_botaoEmbaixo == embaixo) return;
    _botaoEmbaixo = embaixo;
    (embaixo ? _baixo : _fim)->layout()->addWidget(_botao);
    // The button has moved to one holder, and the other is hidden so that it takes no room or
    // spacing in its layout.
    _baixo->setVisible(embaixo);
    _fim->setVisible(!embaixo);
}
