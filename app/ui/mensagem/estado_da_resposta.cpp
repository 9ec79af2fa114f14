/*
 * Shows what an answer is doing while it is produced: a shimmering status line, or a placeholder
 * with a progress bar when something is being made. The free functions turn the kind of work and
 * the elapsed time into words and figures, so the progress is an estimate from typical durations
 * and not a measurement. `EstadoDaResposta` builds the widgets for one kind, rebuilds them when
 * the kind changes and otherwise only refreshes their texts. Two clocks drive it: a one-second
 * timer renews the elapsed time, and a frame pulse moves the shared phase `_t` of the shimmer, the
 * dots and the stripe.
 */
#include "ui/mensagem/estado_da_resposta.h"

#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "plataforma/movimento_reduzido.h"
#include "plataforma/recursos.h"
#include "ui/base/animacao.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace estado_da_resposta {

namespace {
// Ceiling of the estimated share: the clock cannot know that the work ended, so the bar waits at
// 92% however long it takes.
constexpr double kTeto = 0.92;
// Seconds left at which the countdown gives way to words.
constexpr double kQuaseLa = 8.0;
// Counted in UTF-16 units, after trimming: a line of 160 is still shown, one of 161 is not.
constexpr int kLimiteDoPasso = 160;
// The status line shows no clock before this many seconds: nothing at 2999 ms, "3s" at 3000.
constexpr qint64 kRelogioDaLinhaS = 3;
} // namespace

QString textoDaForja(ForjaNaResposta forja) {
    switch (forja) {
    case ForjaNaResposta::nada:
        return u"ForjaNaResposta.nada"_s;
    case ForjaNaResposta::imagem:
        return u"ForjaNaResposta.imagem"_s;
    case ForjaNaResposta::imagemEditada:
        return u"ForjaNaResposta.imagemEditada"_s;
    case ForjaNaResposta::video:
        return u"ForjaNaResposta.video"_s;
    case ForjaNaResposta::modelo3d:
        return u"ForjaNaResposta.modelo3d"_s;
    case ForjaNaResposta::documento:
        return u"ForjaNaResposta.documento"_s;
    }
    return {};
}

// Searches the whole reasoning, case included, and the order of the tests decides: a text holding
// both the video and the image phrase counts as video, whichever was written last. These phrases
// are separate from the titles in `tituloDaForja` ("3d" here, "3D" there), so changing one does
// not change the other.
ForjaNaResposta forjaDoRaciocinio(const QString& r) {
    if (r.contains(u"Criando o video"_s)) return ForjaNaResposta::video;
    if (r.contains(u"Gerando o modelo 3d"_s)) return ForjaNaResposta::modelo3d;
    if (r.contains(u"Gerando o pdf"_s)) return ForjaNaResposta::documento;
    if (r.contains(u"Editando a imagem"_s)) return ForjaNaResposta::imagemEditada;
    if (r.contains(u"Gerando a imagem"_s)) return ForjaNaResposta::imagem;
    return ForjaNaResposta::nada;
}

// The step shown is the last line that is not blank, if it opens with a character above U+2000, as
// emoji do. "Certo\n🔍 Lendo\n\n" gives "🔍 Lendo", whose first code point is U+1F50D; with "Certo"
// as the last line the result is empty, as "C" is U+0043.
QString passoVivoDoRaciocinio(const QString& raciocinio) {
    const QStringList linhas = raciocinio.split(u'\n');
    QString candidato;
    for (auto it = linhas.crbegin(); it != linhas.crend(); ++it) {
        const QString t = it->trimmed();
        if (!t.isEmpty()) {
            candidato = t;
            break;
        }
    }
    // Only that one line is judged: when it is too long or opens with an ordinary letter, the
    // lines above it are not tried. The empty case must leave here, before `at(0)` is read.
    if (candidato.isEmpty() || candidato.size() > kLimiteDoPasso) return {};
    // The first whole code point: a symbol outside the basic plane counts as one.
    const char32_t primeiro = candidato.at(0).isHighSurrogate() && candidato.size() > 1
                                  ? QChar::surrogateToUcs4(candidato.at(0), candidato.at(1))
                                  : char32_t(candidato.at(0).unicode());
    if (primeiro <= 0x2000) return {};
    return candidato;
}

// For these kinds the widget shows the elapsed time and a running stripe, with no percentage or
// countdown.
bool midiaDaCasa(ForjaNaResposta f) {
    return f == ForjaNaResposta::imagem || f == ForjaNaResposta::imagemEditada || f == ForjaNaResposta::video;
}

// Divisor of the estimates, so it must stay above zero. In this widget only the 3D model's and the
// document's figures reach the screen, since the other kinds run an indeterminate bar.
int segundosTipicos(ForjaNaResposta f) {
    switch (f) {
    case ForjaNaResposta::modelo3d:
        return 120;
    case ForjaNaResposta::documento:
        return 60;
    case ForjaNaResposta::video:
        return 15;
    default:
        return 80;
    }
}

// Whole seconds, rounded down: 59999 ms gives "59s" and 65000 ms gives "1min 05s". Minutes are not
// turned into hours, so an hour reads "60min 00s".
QString relogioDe(qint64 decorridoMs) {
    // A clock set back could make the elapsed time negative; it then reads "0s".
    const qint64 s = std::max<qint64>(0, decorridoMs / 1000);
    if (s < 60) return QString::number(s) + u's';
    return QString::number(s / 60) + u"min "_s + u"%1"_s.arg(s % 60, 2, 10, QChar(u'0')) + u's';
}

// A 3D model at 30 s gives 30 / 120 = 0.25; from 110.4 s on it stays at the ceiling of 0.92.
double fracaoDe(ForjaNaResposta forja, qint64 decorridoMs) {
    return std::clamp((decorridoMs / 1000.0) / segundosTipicos(forja), 0.0, kTeto);
}

QString percentualDe(ForjaNaResposta forja, qint64 decorridoMs) {
    return QString::number(qRound(fracaoDe(forja, decorridoMs) * 100)) + u'%';
}

// A document at 20 s has 60 - 20 = 40 left and gives "~40s". At 52 s exactly 8 are left, which is
// no longer above the limit, so the words take over and stay, also once the typical time has
// passed.
QString quantoFaltaDe(ForjaNaResposta forja, qint64 decorridoMs) {
    const double falta = segundosTipicos(forja) - decorridoMs / 1000.0;
    if (falta > kQuaseLa) return u"~"_s + QString::number(qRound(falta)) + u's';
    return idioma::t(u"quase lá"_s);
}

QString tituloDaForja(ForjaNaResposta forja) {
    switch (forja) {
    case ForjaNaResposta::imagemEditada:
        return idioma::t(u"Editando a imagem"_s);
    case ForjaNaResposta::modelo3d:
        return idioma::t(u"Gerando o modelo 3D"_s);
    case ForjaNaResposta::documento:
        return idioma::t(u"Gerando o PDF"_s);
    case ForjaNaResposta::video:
        return idioma::t(u"Preparando o vídeo"_s);
    default:
        return idioma::t(u"Gerando a imagem"_s);
    }
}

} // namespace estado_da_resposta

namespace {

namespace er = estado_da_resposta;

constexpr qint64 kVoltaDaCintilacaoMs = 1400;
// About 42 steps to a turn (1400 / 33).
constexpr qint64 kPassoDaCintilacaoMs = 33;

// The status word painted with a bright band that sweeps across it.
class LinhaCintilante : public QWidget {
public:
    explicit LinhaCintilante(QWidget* pai) : QWidget(pai) {
        setObjectName(u"estado-linha"_s);
        setFont(tema::atual().fonte(tema::Papel::corpo));
        // As wide as its words, narrower (with an ellipsis) when the column is.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    void definir(const QString& texto, double t) {
        // A new text ("lendo sua mensagem..." becoming "digitando...") changes the width the
        // row asks for, so the clock beside it follows the words.
        if (texto == _texto && t == _t) return;
        // The pulse calls this with an unchanged text at every step, so the layout is disturbed
        // only when the words differ. `updateGeometry` merely requests a new layout; the size hint
        // is asked later, when `_texto` already holds the new words.
        if (texto != _texto) {
            updateGeometry();
            setAccessibleName(texto);
        }
        _texto = texto;
        _t = t;
        update();
    }
    const QString& texto() const { return _texto; }
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(_texto) + 2, fontMetrics().height() + 2};
    }
    QSize minimumSizeHint() const override { return {24, fontMetrics().height() + 2}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const tema::Cores& c = tema::atual().cores();
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        QColor apagada = c.naSuperficieVariante;
        apagada.setAlphaF(0.45);
        QLinearGradient g(0, 0, width(), 0);
        // The band reaches 0.3 of the width to each side of its peak. At `_t` = 0.1 the left stop
        // would fall at -0.2 and is held at 0, because QGradient ignores positions outside 0 to 1.
        g.setColorAt(std::clamp(_t - 0.3, 0.0, 1.0), apagada);
        g.setColorAt(std::clamp(_t, 0.0, 1.0), c.primaria);
        g.setColorAt(std::clamp(_t + 0.3, 0.0, 1.0), apagada);
        // Text takes its colour from the pen, so a pen with the gradient as its brush makes the
        // band run through the letters.
        p.setPen(QPen(QBrush(g), 1));
        p.setFont(font());
        const QString visivel = fontMetrics().elidedText(_texto, Qt::ElideRight, width());
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, visivel);
    }

private:
    QString _texto;
    double _t = 0;
};

// A diagonal wave of larger, brighter dots moving across a 13-pixel grid.
void pintarMalha(QPainter& p, const QSizeF& tamanho, double t, const QColor& cor) {
    const double w = tamanho.width();
    const double h = tamanho.height();
    if (w <= 0 || h <= 0) return;
    p.setPen(Qt::NoPen);
    for (double y = 13; y < h; y += 13)
        for (double x = 13; x < w; x += 13) {
            // `d` runs from 0 to 1 and is equal along each diagonal, where x + y is the same; one
            // full wave spans the area from corner to corner. Adding 1 to `t` shifts it by a whole
            // period, so the wrap from 1 to 0 does not show. The radius goes from 0.7 to 3.3, so
            // dots 13 pixels apart never touch.
            const double d = (std::sin(2 * M_PI * ((x + y) / (w + h) - t)) + 1) / 2;
            QColor c = cor;
            c.setAlphaF(0.1 + 0.32 * d);
            p.setBrush(c);
            const double r = 0.7 + 2.6 * d;
            p.drawEllipse(QPointF(x, y), r, r);
        }
}

// A 6 (or 3) pixel bar: determinate, moving to its value over 900 ms, or running stripes.
class BarraDaForja : public QWidget {
public:
    // `movimento` is kept by reference and read at every `definir`, so it has to outlive the bar.
    BarraDaForja(int altura, QWidget* pai, const MovimentoReduzido& movimento)
        : QWidget(pai), _movimento(movimento), _altura(altura) {
        setObjectName(u"forja-barra"_s);
        setFixedHeight(altura);
        _anim = new AnimacaoNoRelogio(900, QEasingCurve::OutCubic, this);
        // The step is used as a share of the way from `_de` to `_alvo`: from 0.25 to 0.5, a step
        // of 0.5 shows 0.375.
        connect(_anim, &AnimacaoNoRelogio::passo, this, [this](double v) {
            _mostrado = _de + (_alvo - _de) * v;
            update();
        });
    }
    void definir(bool indeterminada, double valor, double t) {
        const bool mudou = indeterminada != _indeterminada || (indeterminada && t != _t);
        _indeterminada = indeterminada;
        // Under reduced motion the phase keeps its initial 0.5, whatever the caller sends.
        if (!_movimento.ativo()) _t = t;
        // A new target starts from what is drawn at that moment, so a move cut short goes on
        // without a jump. An unchanged target, as when the estimate sits at its ceiling, starts
        // nothing. The value is ignored while the bar is indeterminate.
        if (!indeterminada && valor != _alvo) {
            // Under reduced motion the animation has no length: its one step lands on the value.
            _de = _mostrado;
            _alvo = valor;
            _anim->iniciar();
            return;
        }
        if (mudou) update();
    }
    double alvo() const { return _alvo; }
    bool indeterminada() const { return _indeterminada; }

protected:
    void paintEvent(QPaintEvent*) override {
        const tema::Cores& c = tema::atual().cores();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double r = _altura / 2.0;
        QPainterPath trilho;
        trilho.addRoundedRect(QRectF(rect()), r, r);
        // The clip gives the fill and the stripe the rounded ends of the track, though both are
        // painted as plain rectangles.
        p.setClipPath(trilho);
        QColor fundo = c.primaria;
        fundo.setAlphaF(0.16);
        p.fillRect(rect(), fundo);
        if (_indeterminada) {
            const double largura = width() * 0.35;
            // The stripe starts just outside the left edge (-0.35 of the width at phase 0) and
            // ends just outside the right one (1.0 at phase 1), so its return is not seen. At 0.5
            // it covers 0.325 to 0.675, the exact middle.
            const double x = (_t * 1.35 - 0.35) * width();
            p.fillRect(QRectF(x, 0, largura, height()), c.primaria);
        } else {
            p.fillRect(QRectF(0, 0, width() * _mostrado, height()), c.primaria);
        }
    }

private:
    const MovimentoReduzido& _movimento;
    int _altura;
    bool _indeterminada = false;
    // No share is negative, so the first determinate value, even 0, differs from this and starts
    // the animation.
    double _alvo = -1;
    double _de = 0;
    double _mostrado = 0;
    // Without motion the running stripe stands in the middle.
    double _t = 0.5;
    AnimacaoNoRelogio* _anim;
};

QLabel* rotuloDe(const QString& nome, tema::Papel papel, const QColor& cor, QWidget* pai,
                 bool negrito = false) {
    // Status lines carry tool names and prompts: plain text.
    QLabel* l = componentes::rotuloDeTexto({}, pai);
    l->setObjectName(nome);
    QFont f = tema::atual().fonte(papel);
    f.setBold(negrito);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, cor);
    l->setPalette(pal);
    return l;
}

QString iconeDaForja(ForjaNaResposta f) {
    switch (f) {
    case ForjaNaResposta::modelo3d:
        return u"cubo"_s;
    case ForjaNaResposta::documento:
        return u"pdf"_s;
    case ForjaNaResposta::video:
        return u"claquete"_s;
    default:
        return u"brilhos"_s;
    }
}

// The placeholder frame: a box of the kind's aspect ratio with the dot grid and, centred,
// the progress panel.
class QuadroDaForja : public QWidget {
public:
    QuadroDaForja(double proporcao, bool redondo, QWidget* pai)
        : QWidget(pai), _proporcao(proporcao), _redondo(redondo) {
        setObjectName(u"forja-quadro"_s);
        // A 16:9 frame becomes 380 by 214 (213.75 rounded), a square one 300 by 300. The size is
        // fixed here and does not follow the column.
        const int largura = proporcao > 1 ? 380 : 300;
        setMaximumWidth(largura);
        setFixedSize(largura, heightForWidth(largura));
    }
    int heightForWidth(int w) const override { return qRound(std::min(w, maximumWidth()) / _proporcao); }
    void definirT(double t) {
        if (t == _t) return;
        _t = t;
        update();
    }
    double proporcao() const { return _proporcao; }

protected:
    void paintEvent(QPaintEvent*) override {
        const tema::Cores& c = tema::atual().cores();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards, so the one-pixel border falls on whole pixels and is not cut at
        // the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Half the shorter side as radius turns a square frame into a circle.
        const double raio = _redondo ? std::min(r.width(), r.height()) / 2 : 16;
        QPainterPath caminho;
        caminho.addRoundedRect(r, raio, raio);
        QColor fundo = c.superficieVariante;
        fundo.setAlphaF(0.5);
        p.fillPath(caminho, fundo);
        p.setPen(QPen(c.cartaoBorda, 1));
        p.drawPath(caminho);
        p.setClipPath(caminho);
        pintarMalha(p, size(), _t, c.primaria);
    }

private:
    double _proporcao;
    bool _redondo;
    double _t = 0;
};

} // namespace

EstadoDaResposta::EstadoDaResposta(EntradasDoEstado entradas, QWidget* pai,
                                   const MovimentoReduzido& movimento)
    : QWidget(pai), _entradas(std::move(entradas)), _movimento(movimento) {
    setObjectName(u"estado-ao-vivo"_s);
    // Has to be set before `_montar`, which already asks for the status words, and these depend on
    // the time since this moment.
    _inicioMs = relogio::agoraMs();
    _tiquetaque = std::make_unique<relogio::Temporizador>();
    _tiquetaque->setRepetir(true);
    connect(_tiquetaque.get(), &relogio::Temporizador::disparou, this, &EstadoDaResposta::_tique);
    _tiquetaque->iniciar(1000);
    // `_montar` adds its content to this layout, so it must be in place first.
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 2, 0, 2);
    l->setSpacing(0);
    _montar();
}

EstadoDaResposta::~EstadoDaResposta() = default;

// With the same kind the widgets stay and only their texts and values are renewed, so a running
// animation is not cut. The elapsed time shown stays that of the last tick.
void EstadoDaResposta::definir(EntradasDoEstado entradas) {
    _entradas = std::move(entradas);
    // The clock of the first build stays the origin; a change of kind rebuilds the frame.
    if (_forjaMontada != _entradas.forja || !_montado)
        _montar();
    else
        _atualizarTextos();
}

void EstadoDaResposta::_tique() {
    // Measured from the origin again at each tick instead of adding a second, so late ticks do not
    // add up to an error.
    _decorridoMs = relogio::agoraMs() - _inicioMs;
    _atualizarTextos();
}

// A concrete step wins over everything and is shown as it came, untranslated. Next come searching,
// then writing; only with no text yet does the time decide. Without reasoning, the words change at
// 4 s. With it, they change at 12 s and again at 30 s, so 20 s gives "pensando com calma...".
QString EstadoDaResposta::texto() const {
    if (!_entradas.passo.isEmpty()) return _entradas.passo;
    QString palavra;
    // The elapsed time read at build, not the once-a-second clock.
    const qint64 s = (relogio::agoraMs() - _inicioMs) / 1000;
    if (_entradas.buscando)
        palavra = u"procurando na internet..."_s;
    else if (!_entradas.semTextoAinda)
        palavra = u"digitando..."_s;
    else if (!_entradas.comRaciocinio)
        palavra = s < 4 ? u"lendo sua mensagem..."_s : u"pensando..."_s;
    else if (s < 12)
        palavra = u"pensando..."_s;
    else if (s >= 30)
        palavra = u"terminando de pensar..."_s;
    else
        palavra = u"pensando com calma..."_s;
    return idioma::t(palavra);
}

QString EstadoDaResposta::relogioDaLinha() const {
    if (_decorridoMs / 1000 < er::kRelogioDaLinhaS) return {};
    return er::relogioDe(_decorridoMs);
}

QString EstadoDaResposta::esquerdaDoPainel() const {
    if (er::midiaDaCasa(_entradas.forja)) return er::relogioDe(_decorridoMs);
    return er::percentualDe(_entradas.forja, _decorridoMs);
}

// Empty for the kinds without an estimate, which makes `_atualizarTextos` hide the label. A 3D
// model at 30 s reads "~90s  ·  30s".
QString EstadoDaResposta::direitaDoPainel() const {
    if (er::midiaDaCasa(_entradas.forja)) return {};
    return er::quantoFaltaDe(_entradas.forja, _decorridoMs) + u"  ·  "_s + er::relogioDe(_decorridoMs);
}

// A document at 20 s reads "33%  ·  20s".
QString EstadoDaResposta::textoDaTira() const {
    return QString::number(qRound(er::fracaoDe(_entradas.forja, _decorridoMs) * 100)) + u"%  ·  "_s +
           er::relogioDe(_decorridoMs);
}

void EstadoDaResposta::_animar() {
    // The pulse is created once and survives rebuilds. Under reduced motion none is created, and
    // the question is put again at the next build.
    if (_c || _movimento.ativo()) return;
    // The sweep rides the window's frame clock at about 30 steps a second, its place read from
    // the clock: one turn every 1.4 s from the first build.
    _c = new PulsoDeQuadros(kPassoDaCintilacaoMs, PulsoDeQuadros::Compasso::solto, this);
    const qint64 inicio = relogio::agoraMs();
    connect(_c, &PulsoDeQuadros::pulso, this, [this, inicio] {
        // The phase comes from the time and not from a count of steps, so dropped frames do not
        // slow the sweep: 3500 ms after the start leaves 700 of 1400, a phase of 0.5.
        _t = double((relogio::agoraMs() - inicio) % kVoltaDaCintilacaoMs) / double(kVoltaDaCintilacaoMs);
        // The pieces are looked up at each pulse, so those of a later build are reached too. The
        // static casts are unchecked: `_montar` must store exactly these classes in these members.
        if (auto* linha = static_cast<LinhaCintilante*>(_linha.data())) linha->definir(linha->texto(), _t);
        if (auto* q = static_cast<QuadroDaForja*>(_quadro.data())) q->definirT(_t);
        // A determinate bar is left out, because its own animation moves it; a call from here
        // would turn it into a running stripe.
        if (auto* b = static_cast<BarraDaForja*>(_barra.data()); b && b->indeterminada())
            b->definir(true, 0, _t);
    });
    _c->iniciar();
}

void EstadoDaResposta::_montar() {
    _montado = true;
    // Remembered so that `definir` can tell a change of kind, which needs other widgets, from a
    // change of text.
    _forjaMontada = _entradas.forja;
    if (_conteudo) {
        componentes::tirarDaTela(_conteudo);
    }
    // Each kind builds only some of these labels. The others have to be null, as
    // `_atualizarTextos` writes to every one that is set.
    _relogio = _esquerda = _direita = _tira = nullptr;
    const tema::Cores& c = tema::atual().cores();
    _conteudo = new QWidget(this);
    layout()->addWidget(_conteudo);
    const ForjaNaResposta forja = _entradas.forja;
    if (forja == ForjaNaResposta::nada) {
        auto* h = new QHBoxLayout(_conteudo);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(tema::espaco::p);
        _linha = new LinhaCintilante(_conteudo);
        h->addWidget(_linha);
        _relogio = rotuloDe(u"estado-relogio"_s, tema::Papel::legenda, c.naSuperficieVariante, _conteudo);
        h->addWidget(_relogio);
        // Takes the spare width, so the clock stays next to the words instead of drifting to the
        // right edge.
        h->addStretch();
    } else if (forja == ForjaNaResposta::documento) {
        // The document strip: no frame, at most 320 wide.
        _conteudo->setMaximumWidth(320);
        auto* v = new QVBoxLayout(_conteudo);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        auto* h = new QHBoxLayout;
        h->setSpacing(tema::espaco::p);
        auto* icone = new QLabel(_conteudo);
        icone->setPixmap(recursos::iconeDaInterface(iconeDaForja(forja), c.primaria).pixmap(18, 18));
        h->addWidget(icone);
        auto* titulo = rotuloDe(u"forja-titulo"_s, tema::Papel::corpo, c.naSuperficie, _conteudo);
        titulo->setText(er::tituloDaForja(forja));
        h->addWidget(titulo, 1);
        _tira = rotuloDe(u"tira-texto"_s, tema::Papel::legenda, c.naSuperficieVariante, _conteudo, true);
        h->addWidget(_tira);
        v->addLayout(h);
        _barra = new BarraDaForja(3, _conteudo, _movimento);
        v->addWidget(_barra);
    } else {
        auto* v = new QVBoxLayout(_conteudo);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(tema::espaco::p);
        // Only the video is wide; the other frames are square, and the 3D model's is drawn as a
        // circle.
        const double proporcao = forja == ForjaNaResposta::video ? 16.0 / 9.0 : 1.0;
        auto* quadro = new QuadroDaForja(proporcao, forja == ForjaNaResposta::modelo3d, _conteudo);
        _quadro = quadro;
        auto* centro = new QVBoxLayout(quadro);
        centro->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
        auto* painel = new QFrame(quadro);
        painel->setObjectName(u"forja-painel"_s);
        QColor fundo = c.superficie;
        fundo.setAlphaF(0.86);
        // The selector names the panel, so the background and border do not spread to the labels
        // inside it, which are frames as well.
        painel->setStyleSheet(
            u"#forja-painel { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
                tema::css(fundo), tema::css(c.cartaoBorda)));
        painel->setMaximumWidth(260);
        auto* pv = new QVBoxLayout(painel);
        pv->setContentsMargins(tema::espaco::m, tema::espaco::m - 2, tema::espaco::m, tema::espaco::m - 2);
        pv->setSpacing(tema::espaco::p);
        auto* topo = new QHBoxLayout;
        topo->setSpacing(tema::espaco::p);
        auto* icone = new QLabel(painel);
        icone->setPixmap(recursos::iconeDaInterface(iconeDaForja(forja), c.primaria).pixmap(18, 18));
        topo->addWidget(icone);
        auto* titulo = rotuloDe(u"forja-titulo"_s, tema::Papel::corpo, c.naSuperficie, painel);
        titulo->setText(er::tituloDaForja(forja));
        titulo->setMinimumWidth(0);
        topo->addWidget(titulo, 1);
        auto* gira = rotuloDe(u"forja-girando"_s, tema::Papel::legenda, c.primaria, painel);
        gira->setText(u"◌"_s);
        topo->addWidget(gira);
        pv->addLayout(topo);
        _barra = new BarraDaForja(6, painel, _movimento);
        pv->addWidget(_barra);
        auto* baixo = new QHBoxLayout;
        _esquerda = rotuloDe(u"forja-esquerda"_s, tema::Papel::legenda, c.naSuperficie, painel, true);
        baixo->addWidget(_esquerda);
        baixo->addStretch();
        _direita = rotuloDe(u"forja-direita"_s, tema::Papel::legenda, c.naSuperficieVariante, painel);
        baixo->addWidget(_direita);
        pv->addLayout(baixo);
        // Equal stretches above and below keep the panel at mid-height.
        centro->addStretch();
        centro->addWidget(painel, 0, Qt::AlignHCenter);
        centro->addStretch();
        v->addWidget(quadro);
    }
    _animar();
    // The changing labels were built empty; without this call they would stay so until the next
    // tick.
    _atualizarTextos();
}

void EstadoDaResposta::_atualizarTextos() {
    if (auto* linha = static_cast<LinhaCintilante*>(_linha.data())) linha->definir(texto(), _t);
    if (QLabel* r = _relogio) {
        r->setText(relogioDaLinha());
        // Hidden while empty, so the row keeps no space for it.
        r->setVisible(!r->text().isEmpty());
    }
    const ForjaNaResposta forja = _entradas.forja;
    // The share is computed for every kind, but the bar drops it when the first argument makes it
    // indeterminate.
    if (auto* b = static_cast<BarraDaForja*>(_barra.data()))
        b->definir(er::midiaDaCasa(forja), er::fracaoDe(forja, _decorridoMs), _t);
    if (QLabel* e = _esquerda) e->setText(esquerdaDoPainel());
    if (QLabel* d = _direita) {
        d->setText(direitaDoPainel());
        d->setVisible(!d->text().isEmpty());
    }
    if (QLabel* t = _tira) t->setText(textoDaTira());
}
