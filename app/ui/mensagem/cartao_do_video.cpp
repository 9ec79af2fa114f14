/*
 * Shows a generated video through its life: being made, stopped, or ready to play. `_info` holds
 * the job's members and `_arquivo` the local file; `_montar` picks the view from these two and
 * rebuilds the card after a change. A repeating timer runs `consultar`, which merges the server's
 * answer into `_info`, stores a finished state through `_gravar` and starts `baixar` when the
 * video is ready but has no file here. The coroutines keep a `QPointer` to the card and test it
 * after each wait on the server before touching members.
 */
#include "ui/mensagem/cartao_do_video.h"

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/app_state/videos_gerados.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/rede/transport_cancelamento.h"
#include "core/texto/idioma.h"
#include "core/video/cliente_do_video.h"
#include "core/video/video_gerado.h"
#include "plataforma/movimento_reduzido.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/visualizador_de_imagens.h"
#include "ui/base/componentes.h"
#include "ui/base/reprodutor_do_video.h"
#include "ui/base/tema.h"
#include "ui/mensagem/transparencia_da_midia.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;
using componentes::iconeFixo;
using componentes::textoSimples;

namespace {

// Pause between two polls of the job's state.
constexpr qint64 kIntervaloDaConsultaMs = 3000;
// One turn of the animation value from 0 to 1, shared by the gradient, the dots and the moving
// bar.
constexpr int kCicloMs = 2600;

using componentes::comAlfa;

QToolButton* botaoDeTexto(const QString& nome, const QString& icone, const QString& texto, const QColor& cor,
                          QWidget* pai) {
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setText(texto);
    if (!icone.isEmpty()) {
        b->setIcon(recursos::iconeDaInterface(icone, cor));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    b->setStyleSheet(
        u"QToolButton { color: %1; font-weight: 600; padding: 4px 6px; border-radius: 8px; }"
        " QToolButton:hover { background: %2; } QToolButton:disabled { color: %3; }"_s.arg(
            tema::css(cor), tema::css(tema::atual().cores().hover), tema::css(comAlfa(cor, 0.4))));
    return b;
}

// One line that ends in an ellipsis when it does not fit; text() keeps the whole text.
class LinhaComReticencias : public QLabel {
public:
    // The ignored horizontal policy, with the zero minimum width, lets the layout squeeze the line
    // below its text's width; otherwise a long title would push its neighbours out of the panel.
    LinhaComReticencias(const QString& texto, tema::Papel papel, const QColor& cor, bool negrito = false) {
        setTextFormat(Qt::PlainText);
        setText(texto);
        QFont f = tema::atual().fonte(papel);
        f.setBold(negrito);
        setFont(f);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, cor);
        setPalette(p);
        setToolTip(componentes::dicaLiteral(texto));
        setMinimumWidth(0);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

// A box that keeps the job's aspect ratio at the width it is given.
class CaixaProporcional : public QWidget {
public:
    CaixaProporcional(double proporcao, QWidget* pai) : QWidget(pai), _proporcao(proporcao) {
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
        p.setHeightForWidth(true);
        setSizePolicy(p);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override {
        // At a ratio of 16:9 a width of 380 gives 213.75, rounded to 214.
        return static_cast<int>(std::lround(largura / _proporcao));
    }
    QSize sizeHint() const override { return {380, heightForWidth(380)}; }

private:
    double _proporcao;
};

// The being-created frame: the faint diagonal gradient whose light sweeps across with the
// animation value, the painter over it and the progress panel centred on top. Its children
// are placed by hand: a layout would answer for the box's height instead of its ratio.
class FundoSendoCriado : public CaixaProporcional {
public:
    FundoSendoCriado(double proporcao, QWidget* pai) : CaixaProporcional(proporcao, pai) {}
    void definir(double v) {
        _v = v;
        update();
    }
    // The painter becomes a child first, so the panel is stacked above it. Both belong to this box
    // from here on and are deleted with it.
    void colocar(QWidget* pintor, QWidget* painel) {
        _pintorFilho = pintor;
        _painelFilho = painel;
        pintor->setParent(this);
        painel->setParent(this);
        _posicionar();
    }
    // Takes the ratio's height unless the panel needs more. At 16:9 and 200 wide the ratio gives
    // 113, but a panel that needs 120 at its 172 pixels makes the box 148 high, so the panel is
    // not cut off on a narrow card.
    int heightForWidth(int largura) const override {
        const int proprio = CaixaProporcional::heightForWidth(largura);
        if (!_painelFilho) return proprio;
        const int larguraDoPainel = std::min(300, std::max(0, largura - 2 * kMargem));
        const int painel = _painelFilho->hasHeightForWidth() ? _painelFilho->heightForWidth(larguraDoPainel)
                                                             : _painelFilho->sizeHint().height();
        return std::max(proprio, painel + 2 * kMargem);
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        CaixaProporcional::resizeEvent(e);
        _posicionar();
    }
    void paintEvent(QPaintEvent*) override {
        const tema::Cores& c = tema::atual().cores();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards, so that the one-pixel outline lies wholly inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath caixa;
        caixa.addRoundedRect(r, 16, 16);
        // Alignment (-1..1) to pixels: from (2v - 1, -1) to (1 - 2v, 1).
        const auto ponto = [&r](double ax, double ay) {
            return QPointF(r.center().x() + ax * r.width() / 2, r.center().y() + ay * r.height() / 2);
        };
        // At `_v` 0 the line runs from the top left to the bottom right corner, at 0.5 straight
        // down the middle, and at 1 from the top right to the bottom left.
        QLinearGradient g(ponto(2 * _v - 1, -1), ponto(1 - 2 * _v, 1));
        g.setColorAt(0, comAlfa(c.primaria, 0.16));
        g.setColorAt(0.5, comAlfa(c.containerMaisAlto, 0.55));
        g.setColorAt(1, comAlfa(c.terciaria, 0.14));
        // The gradient's colours are see-through, so the surface colour goes under them.
        p.fillPath(caixa, c.superficie);
        p.fillPath(caixa, g);
        p.setPen(QPen(c.cartaoBorda, 1));
        p.drawPath(caixa);
    }

private:
    static constexpr int kMargem = 14;
    void _posicionar() {
        if (_pintorFilho) _pintorFilho->setGeometry(rect());
        if (!_painelFilho) return;
        // Has to give the same width as `heightForWidth`, or the height reserved there would not
        // fit the panel placed here.
        const int largura = std::min(300, std::max(0, width() - 2 * kMargem));
        const int altura = _painelFilho->hasHeightForWidth() ? _painelFilho->heightForWidth(largura)
                                                             : _painelFilho->sizeHint().height();
        _painelFilho->setGeometry((width() - largura) / 2, (height() - altura) / 2, largura, altura);
    }

    double _v = 0.25;
    QPointer<QWidget> _pintorFilho;
    QPointer<QWidget> _painelFilho;
};

} // namespace

// ---- Painter

PintorDoVideoSendoCriado::PintorDoVideoSendoCriado(QWidget* pai) : QWidget(pai) {
    // Lies over the whole box as decoration only, so the mouse passes through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PintorDoVideoSendoCriado::definir(double t, const QColor& cor) {
    if (t == _t && cor == _cor) return;
    _t = t;
    _cor = cor;
    update();
}

// Draws one frame of a film strip: a grid of dots between two rows of holes. It keeps no state and
// depends only on its arguments, and an empty size draws nothing.
void PintorDoVideoSendoCriado::pintar(QPainter& p, const QSizeF& tamanho, double t, const QColor& cor) {
    const double w = tamanho.width(), h = tamanho.height();
    if (w <= 0 || h <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Dots reach a radius of 3.1 at most, so a first row at 23 and a last one above `h - 16` keep
    // clear of the holes, which fill 4 to 12 and `h - 12` to `h - 4`.
    for (double y = 23; y < h - 16; y += 14) {
        for (double x = 7; x < w; x += 14) {
            // One sine wave spans the box's diagonal, and `t` shifts it by a whole period per
            // cycle, so the loop has no visible seam. `d` runs from 0 to 1, taking the opacity
            // from 0.08 to 0.36 and the radius from 0.7 to 3.1.
            const double d = (std::sin(2 * std::numbers::pi * ((x + y) / (w + h) - t)) + 1) / 2;
            p.setBrush(comAlfa(cor, 0.08 + 0.28 * d));
            const double raio = 0.7 + 2.4 * d;
            p.drawEllipse(QPointF(x, y), raio, raio);
        }
    }
    p.setBrush(comAlfa(cor, 0.22));
    for (const double y : {4.0, h - 12}) {
        // The row slides left by one 24-pixel step per cycle, ending where it began: at `t` 0.5 it
        // starts at -12. Starting at or left of zero keeps the left edge filled.
        for (double x = -std::fmod(24 * t, 24.0); x < w; x += 24)
            p.drawRoundedRect(QRectF(x + 6, y, 12, 8), 2, 2);
    }
    p.restore();
}

void PintorDoVideoSendoCriado::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QPainterPath recorte;
    recorte.addRoundedRect(QRectF(rect()), 16, 16);
    // The same 16-pixel corners as the box behind it, so the holes do not stick out of the
    // rounding.
    p.setClipPath(recorte);
    pintar(p, size(), _t, _cor);
}

// ---- Progress bar

BarraDoVideo::BarraDoVideo(QWidget* pai) : QWidget(pai) {
    setObjectName(u"video-barra"_s);
    setFixedHeight(6);
    _animacao = new QVariantAnimation(this);
    _animacao->setDuration(900);
    _animacao->setEasingCurve(QEasingCurve::OutCubic);
    connect(_animacao, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _mostrado = v.toDouble();
        update();
    });
}

// Slides to a new share of the whole, from 0 to 1. A bar that was already determinate goes on from
// what it shows now, even halfway through a slide; one that was not starts from 0. The same target
// again leaves a running slide alone.
void BarraDoVideo::determinada(double alvo) {
    alvo = std::clamp(alvo, 0.0, 1.0);
    const bool era = _determinada;
    _determinada = true;
    if (era && alvo == _alvo) return;
    _alvo = alvo;
    _animacao->stop();
    _animacao->setStartValue(era ? _mostrado : 0.0);
    _animacao->setEndValue(alvo);
    _animacao->start();
}

void BarraDoVideo::indeterminada() {
    _determinada = false;
    _animacao->stop();
    update();
}

void BarraDoVideo::definirFase(double v) {
    _fase = v;
    // A determinate bar does not depend on the phase, so it is spared a repaint on each animation
    // step.
    if (!_determinada) update();
}

void BarraDoVideo::paintEvent(QPaintEvent*) {
    const tema::Cores& c = tema::atual().cores();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF r(rect());
    p.setBrush(comAlfa(c.primaria, 0.16));
    p.drawRoundedRect(r, 3, 3);
    p.setBrush(c.primaria);
    if (_determinada) {
        if (_mostrado > 0) p.drawRoundedRect(QRectF(0, 0, r.width() * _mostrado, r.height()), 3, 3);
    } else {
        const double largura = r.width() * 0.3;
        // The piece starts just outside the left edge and ends just outside the right one. On a
        // bar 200 wide the piece is 60, and goes from -60 through 70 at half phase to 200, so it
        // is out of sight when the phase jumps back to 0.
        const double x = (r.width() + largura) * _fase - largura;
        p.save();
        p.setClipRect(r);
        p.drawRoundedRect(QRectF(x, 0, largura, r.height()), 3, 3);
        p.restore();
    }
}

// ---- The card

CartaoDoVideo::CartaoDoVideo(Message mensagem, ContentPart parte, Gravar gravar, QWidget* pai,
                             const MovimentoReduzido& movimento)
    : QWidget(pai), _mensagem(std::move(mensagem)), _gravarParte(std::move(gravar)),
      _parte(std::move(parte)) {
    // Made before the first poll, which already takes it; the destructor cancels through it.
    _leituras = CancelamentoDaResposta::criar();
    _id = _parte.text().value_or(QString());
    setObjectName(u"cartao-video-"_s + _id);
    _info = _parte.infoDoVideo();
    // Needs `_id` and `_parte`, both set above.
    _arquivo = _arquivoLocal();
    _abertoEmMs = relogio::agoraMs();
    setMaximumWidth(video_gerado::larguraMaximaDoVideo(_info));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* dentro = new QVBoxLayout(this);
    dentro->setContentsMargins(0, 0, 0, 0);
    auto* coluna = new QWidget(this);
    coluna->setObjectName(u"video-"_s + _id);
    _coluna = new QVBoxLayout(coluna);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(8);
    dentro->addWidget(coluna);

    _c = new QVariantAnimation(this);
    _c->setStartValue(0.0);
    _c->setEndValue(1.0);
    _c->setDuration(kCicloMs);
    _c->setLoopCount(-1);
    connect(_c, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { _aoAnimar(v.toDouble()); });
    // With reduced motion the animation never starts, and the drawings keep their first phase.
    if (!movimento.ativo()) _c->start();

    _tiqueDoRelogio = std::make_unique<relogio::Temporizador>();
    _tiqueDoRelogio->setRepetir(true);
    connect(_tiqueDoRelogio.get(), &relogio::Temporizador::disparou, this, [this] { _atualizarRelogio(); });
    _tiqueDoRelogio->iniciar(1000);

    _timer = std::make_unique<relogio::Temporizador>();
    _timer->setRepetir(true);
    connect(_timer.get(), &relogio::Temporizador::disparou, this,
            [this] { assincrono::soltar(consultar(), u"[video] consulta: "_s); });
    _timer->iniciar(kIntervaloDaConsultaMs);

    // The column and the timers have to exist by now: `_montar` inserts into `_coluna`, and the
    // poll may stop `_timer`.
    _montar();
    // Polls at once instead of waiting for the first tick. For a job that is over and needs no
    // download, this call just stops the timer.
    assincrono::soltar(consultar(), u"[video] consulta: "_s);
}

// Cancels the polls and downloads that carry this token; a coroutine that still resumes afterwards
// finds its `QPointer` null and leaves the card alone.
CartaoDoVideo::~CartaoDoVideo() {
    _leituras->cancelar();
    _pararConsulta();
    if (_c) _c->stop();
}

QSize CartaoDoVideo::sizeHint() const {
    const int largura = maximumWidth();
    return {largura, heightForWidth(largura)};
}

bool CartaoDoVideo::consultaAtiva() const {
    return _timer && _timer->ativo();
}

// Looks first at the part's own path, then for a document of the same message under the name
// `baixar` gives its copy. A path whose file no longer exists does not count, so a ready video is
// then downloaded again.
std::optional<QString> CartaoDoVideo::_arquivoLocal() const {
    if (const auto p = _parte.path(); p && !p->isEmpty() && QFileInfo(*p).isFile()) return *p;
    const QString nome = video_gerado::nomeDoVideoGerado(_id);
    for (const ContentPart& doc : _mensagem.parts)
        if (doc.type() == u"doc" && doc.nome().value_or(QString()) == nome && doc.path() &&
            QFileInfo(*doc.path()).isFile())
            return *doc.path();
    return std::nullopt;
}

void CartaoDoVideo::_pararConsulta() {
    if (_timer) _timer->parar();
}

// Starts a fresh timer in place of the old one, which may have been stopped when the job ended.
// The next poll comes one interval later.
void CartaoDoVideo::_reiniciarConsulta() {
    _timer = std::make_unique<relogio::Temporizador>();
    _timer->setRepetir(true);
    connect(_timer.get(), &relogio::Temporizador::disparou, this,
            [this] { assincrono::soltar(consultar(), u"[video] consulta: "_s); });
    _timer->iniciar(kIntervaloDaConsultaMs);
}

// Minutes and seconds since the job was created, or since the card was opened when that time is
// missing. `criado` is in seconds: 1000 against a present of 1125400 ms gives 125 seconds, shown
// as 2:05.
QString CartaoDoVideo::textoDoRelogio(const Json& info, qint64 abertoEmMs, qint64 agoraMs) {
    const auto criado = video_gerado::numeroDoMembro(info, "criado");
    const double inicioMs = criado && std::isfinite(*criado) ? *criado * 1000.0 : double(abertoEmMs);
    // A creation time ahead of this machine's clock shows 0:00, and the count stops at 5999:59.
    // Hours are not split off.
    const qint64 decorridos = std::clamp<qint64>(
        static_cast<qint64>(std::floor((double(agoraMs) - inicioMs) / 1000.0)), 0, 359'999);
    return QString::number(decorridos / 60) + u":"_s +
           QStringLiteral("%1").arg(decorridos % 60, 2, 10, QChar(u'0'));
}

// For example "5 s · 480p · 2:05"; 5 seconds and 480p also stand in for a missing duration and
// resolution.
QString CartaoDoVideo::textoDosDetalhes(const Json& info, const QString& relogio) {
    const auto duracao = video_gerado::numeroDoMembro(info, "duracao");
    const QString resolucao = video_gerado::textoDoMembro(info, "resolucao");
    const qint64 segundos = duracao && std::isfinite(*duracao) ? std::llround(*duracao) : 5;
    return QString::number(segundos) + u" s · "_s + (resolucao.isEmpty() ? u"480p"_s : resolucao) + u" · "_s +
           relogio;
}

// ---- Poll, download, store, actions

QCoro::Task<> CartaoDoVideo::consultar() {
    QPointer<CartaoDoVideo> eu = this;
    if (_consultando) co_return;
    const bool final = video_gerado::videoTerminou(_info);
    // A ready video without its file still has work left, so it does not end the polling here.
    const bool prontoSemArquivo = video_gerado::estadoDoVideo(_info) == u"pronto" && !_arquivo;
    if (final && !prontoSemArquivo) {
        _pararConsulta();
        co_return;
    }
    _consultando = true;
    const QString nuvem = video_gerado::textoDoMembro(_info, "cloud_id");
    // With the cloud id known there is nothing to ask about the state, and the download starts
    // directly. Without it the poll goes on, as the answer may bring the id.
    if (prontoSemArquivo && !nuvem.isEmpty()) {
        _pararConsulta();
        _consultando = false;
        co_await baixar();
        co_return;
    }
    try {
        // Kept in the coroutine's frame, so it lasts through the request even if the card is
        // deleted.
        const QString id = _id;
        auto pedido = ClienteDoVideo::instancia().estado(id, _leituras);
        const std::optional<Json> resposta = co_await std::move(pedido);
        if (!eu) co_return;
        _consultando = false;
        // No answer changes nothing; the next tick asks again.
        if (!resposta) co_return;
        // An answer with both members is a refusal, not a state, and must not be merged into
        // `_info`. A 404 ends the job as expired; other statuses are left to the next tick.
        if (json::campo(*resposta, "falha") && json::campo(*resposta, "status")) {
            const auto status = video_gerado::numeroDoMembro(*resposta, "status");
            if (status && *status == 404) {
                _info["estado"] = "expirado";
                _info["fase"] = "expirado";
                _pararConsulta();
                _montar();
            }
            co_return;
        }
        // Compared before the merge below, which overwrites the old values.
        const bool mudouEstado =
            video_gerado::textoDoMembro(*resposta, "estado") !=
                video_gerado::textoDoMembro(_info, "estado") ||
            video_gerado::textoDoMembro(*resposta, "fase") != video_gerado::textoDoMembro(_info, "fase");
        // Members the answer does not mention keep their value.
        for (auto it = resposta->begin(); it != resposta->end(); ++it)
            _info[it.key()] = it.value();
        _mensagemDeErro.clear();
        // Stored only on the change into a finished state, not on each step of progress.
        if (mudouEstado && video_gerado::videoTerminou(_info)) _gravar(std::nullopt);
        _montar();
        if (video_gerado::estadoDoVideo(_info) == u"pronto" && !_arquivo) co_await baixar();
    } catch (...) {
        const QString erro = depuracao::textoDoErro(std::current_exception());
        depuracao::escrever(u"[video] consulta: "_s + erro);
        // Without this one failed poll would make every later tick return early.
        if (eu) _consultando = false;
    }
}

// Fetches the video's file and records it. `_baixando` keeps a second download from starting and,
// through `_montar`, changes the panel's title and disables its cancel button meanwhile.
QCoro::Task<> CartaoDoVideo::baixar() {
    QPointer<CartaoDoVideo> eu = this;
    if (_baixando) co_return;
    _baixando = true;
    _montar();
    const QString nuvem = video_gerado::textoDoMembro(_info, "cloud_id");
    const std::optional<QString> idDaBiblioteca =
        nuvem.isEmpty() ? std::nullopt : std::optional<QString>(nuvem);
    try {
        const QString id = _id;
        auto pedido = ClienteDoVideo::instancia().baixar(id, idDaBiblioteca, _leituras);
        const std::optional<QString> caminho = co_await std::move(pedido);
        if (!eu) co_return;
        if (!caminho) {
            _mensagemDeErro = idioma::t(u"Não consegui baixar o vídeo agora."_s);
        } else {
            // Set before `_gravar`, which takes the part's path and the cover's path from it.
            _arquivo = *caminho;
            _pararConsulta();
            ContentPart::Campos copia;
            copia.type = u"doc"_s;
            copia.path = *caminho;
            copia.mime = u"video/mp4"_s;
            // The name `_arquivoLocal` looks for among the message's documents.
            copia.nome = video_gerado::nomeDoVideoGerado(_id);
            copia.tamanho = QFileInfo(*caminho).size();
            copia.lido = false;
            copia.sensitive = _info.value("sensivel", Json(false)) == Json(true);
            copia.storage = u"local"_s;
            _gravar(ContentPart(std::move(copia)));
        }
    } catch (...) {
        const QString erro = depuracao::textoDoErro(std::current_exception());
        depuracao::escrever(u"[video] baixar: "_s + erro);
        if (!eu) co_return;
        _mensagemDeErro = idioma::t(u"Não consegui baixar o vídeo agora."_s);
    }
    if (!eu) co_return;
    // Cleared before the last build, or the panel would still say it is downloading after a
    // failure.
    _baixando = false;
    _montar();
}

// Builds the card's part anew from `_info` and `_arquivo` and hands it to the store callback
// without waiting for it. `copia` is the document part of a file just downloaded; the calls that
// only change the state pass none. `_parte` is renewed even without a callback.
void CartaoDoVideo::_gravar(std::optional<ContentPart> copia) {
    const bool sensivel = _info.value("sensivel", Json(false)) == Json(true);
    ContentPart parte = ContentPart::videoGerado(_info, {.path = _arquivo, .sensitive = sensivel});
    std::optional<QString> capa;
    if (_arquivo) capa = ReprodutorDoVideo::caminhoDaCapa(*_arquivo);
    _parte = parte;
    if (_gravarParte)
        assincrono::soltar(_gravarParte(_mensagem, parte, capa, std::move(copia)), u"[video] gravar: "_s);
}

// Common path of `cancelar` and `repetir`. The old error goes away at once, and the answer is
// merged and stored, or its failure text is shown. These requests do not take `_leituras`, so the
// card's destruction does not cancel them through it.
QCoro::Task<> CartaoDoVideo::_acao(Operacao operacao) {
    QPointer<CartaoDoVideo> eu = this;
    _mensagemDeErro.clear();
    _montar();
    try {
        const QString id = _id;
        auto pedido = operacao == Operacao::cancelar ? ClienteDoVideo::instancia().cancelar(id)
                                                     : ClienteDoVideo::instancia().repetir(id);
        const std::optional<Json> resposta = co_await std::move(pedido);
        if (!eu || !resposta) co_return;
        if (json::campo(*resposta, "falha") && json::campo(*resposta, "status")) {
            _mensagemDeErro = video_gerado::textoDoMembro(*resposta, "falha");
        } else {
            for (auto it = resposta->begin(); it != resposta->end(); ++it)
                _info[it.key()] = it.value();
            _gravar(std::nullopt);
            // A repeated job is running again after its polling had stopped. A job that is now
            // over needs no restart, and a timer still running stops itself on its next tick.
            if (!video_gerado::videoTerminou(_info)) _reiniciarConsulta();
        }
    } catch (...) {
        if (!eu) co_return;
        _mensagemDeErro = idioma::t(u"Sem conexão com o servidor. Tente de novo."_s);
    }
    _montar();
}

QCoro::Task<> CartaoDoVideo::cancelar() {
    co_await _acao(Operacao::cancelar);
}

QCoro::Task<> CartaoDoVideo::repetir() {
    co_await _acao(Operacao::repetir);
}

// ---- Drawing

void CartaoDoVideo::_aoAnimar(double v) {
    // Remembered so that a frame built later starts at the current phase instead of jumping.
    _v = v;
    if (_pintor) _pintor->definir(v, tema::atual().cores().primaria);
    // Only `_quadroSendoCriado` sets a non-null value here, and always a `FundoSendoCriado`, so
    // the cast holds.
    if (_fundoSendoCriado) static_cast<FundoSendoCriado*>(_fundoSendoCriado.data())->definir(v);
    if (_barra) _barra->definirFase(v);
}

// Runs each second, and once while the panel is built. There is nothing to do without the details
// label, and an unchanged text is not set again.
void CartaoDoVideo::_atualizarRelogio() {
    if (!_detalhes) return;
    const QString texto = textoDosDetalhes(_info, textoDoRelogio(_info, _abertoEmMs, relogio::agoraMs()));
    if (_detalhes->text() != texto) _detalhes->setText(texto);
}

// Rebuilds the card from `_info`, `_arquivo`, `_baixando` and `_mensagemDeErro`; call it after
// changing one of them. A state "pronto" without a file keeps the being-created view, since the
// download is still to come.
void CartaoDoVideo::_montar() {
    const QString estado = video_gerado::estadoDoVideo(_info);
    Vista vista = Vista::sendoCriado;
    if (estado == u"pronto" && _arquivo)
        vista = Vista::reprodutor;
    else if (estado == u"erro" || estado == u"cancelado" || estado == u"expirado")
        vista = Vista::parado;

    // The player stays while its file does: building it again would load the video again.
    const bool manter = vista == Vista::reprodutor && _vista == Vista::reprodutor && _widgetDaVista;
    if (!manter) {
        // Deleted at once, which also takes it out of the column before the new view goes in at
        // index 0, above the footer.
        if (_widgetDaVista) delete _widgetDaVista.data();
        QWidget* nova = nullptr;
        if (vista == Vista::reprodutor)
            nova = new ReprodutorDoVideo(*_arquivo, video_gerado::proporcaoDoVideo(_info),
                                         _info.value("sensivel", Json(false)) == Json(true), this);
        else if (vista == Vista::parado)
            nova = _quadroParado();
        else
            nova = _quadroSendoCriado();
        _widgetDaVista = nova;
        _coluna->insertWidget(0, nova);
    }
    _vista = vista;

    // The footer is made anew even when the player stays, as its error text and buttons may have
    // changed.
    if (_rodape) delete _rodape.data();
    auto* rodape = new QWidget(this);
    auto* r = new QVBoxLayout(rodape);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(8);
    const tema::Cores& c = tema::atual().cores();
    if (!video_gerado::videoTerminou(_info))
        r->addWidget(new TransparenciaDaMidia(true, video_gerado::numeroDoMembro(_info, "posicao"),
                                              video_gerado::numeroDoMembro(_info, "estimativa_s"), rodape));
    if (estado == u"pronto" && _arquivo) r->addWidget(_barraDoPronto());
    if (!_mensagemDeErro.isEmpty()) {
        auto* erro = textoSimples(_mensagemDeErro, tema::Papel::legenda, c.erro);
        erro->setObjectName(u"video-erro"_s);
        erro->setWordWrap(true);
        r->addWidget(erro);
    }
    _rodape = rodape;
    _coluna->addWidget(rodape);
    // The new content may need another height, so the layout around the card has to ask again.
    updateGeometry();
    Q_EMIT mudou();
}

QWidget* CartaoDoVideo::_quadroSendoCriado() {
    auto* fundo = new FundoSendoCriado(video_gerado::proporcaoDoVideo(_info), this);
    fundo->setObjectName(u"video-sendo-criado"_s);
    fundo->definir(_v);
    _fundoSendoCriado = fundo;
    auto* pintor = new PintorDoVideoSendoCriado(fundo);
    pintor->definir(_v, tema::atual().cores().primaria);
    _pintor = pintor;
    fundo->colocar(pintor, _painel());
    return fundo;
}

// Builds the progress panel without a parent; `colocar` gives it to the frame.
QWidget* CartaoDoVideo::_painel() {
    const tema::Cores& c = tema::atual().cores();
    auto* painel = new QFrame;
    painel->setObjectName(u"video-painel"_s);
    painel->setMaximumWidth(300);
    painel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    painel->setStyleSheet(
        u"#video-painel { background: %1; border: 1px solid %2; border-radius: 14px; }"_s.arg(
            tema::css(comAlfa(c.superficie, 0.92)), tema::css(c.cartaoBorda)));
    auto* col = new QVBoxLayout(painel);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(8);

    const QString fase = [this] {
        // A job whose phase is not known yet is shown as queued.
        const QString f = video_gerado::textoDoMembro(_info, "fase");
        return f.isEmpty() ? u"fila"_s : f;
    }();
    const double progresso = video_gerado::numeroDoMembro(_info, "progresso").value_or(0);
    // The percentage and the filled bar appear in these two phases alone. A progress of 42.6 fills
    // 0.426 of the bar and reads 43%; in other phases the bar just moves.
    const bool gerando = fase == u"gerando" || fase == u"finalizando";

    auto* topo = new QHBoxLayout;
    topo->setSpacing(8);
    topo->addWidget(iconeFixo(u"filme"_s, c.primaria, 18));
    const QString titulo =
        _baixando ? idioma::t(u"Baixando o vídeo"_s) : video_gerado::tituloDaFaseDoVideo(_info);
    auto* rotuloTitulo = new LinhaComReticencias(titulo, tema::Papel::tituloDeLista, c.naSuperficie);
    rotuloTitulo->setObjectName(u"video-titulo-da-fase"_s);
    topo->addWidget(rotuloTitulo, 1);
    auto* cancelar =
        botaoDeTexto(u"video-cancelar"_s, QString(), idioma::t(u"Cancelar"_s), c.primaria, painel);
    cancelar->setEnabled(!_baixando);
    connect(cancelar, &QToolButton::clicked, this,
            [this] { assincrono::soltar(this->cancelar(), u"[video] cancelar: "_s); });
    topo->addWidget(cancelar);
    col->addLayout(topo);

    auto* barra = new BarraDoVideo(painel);
    if (gerando)
        barra->determinada(progresso / 100.0);
    else
        barra->indeterminada();
    barra->definirFase(_v);
    _barra = barra;
    col->addWidget(barra);

    auto* baixo = new QHBoxLayout;
    baixo->setSpacing(8);
    if (gerando) {
        auto* pct = textoSimples(QString::number(std::lround(progresso)) + u"%"_s, tema::Papel::legenda,
                                 c.naSuperficie, true);
        pct->setObjectName(u"video-progresso"_s);
        baixo->addWidget(pct);
    }
    QString dica;
    if (!gerando && fase == u"fila") dica = idioma::t(u"A placa faz um vídeo por vez."_s);
    if (!gerando && fase == u"esperando_placa") dica = idioma::t(u"A placa está ocupada com outra tarefa."_s);
    if (!dica.isEmpty()) {
        auto* d = new LinhaComReticencias(dica, tema::Papel::legenda, c.naSuperficieVariante);
        d->setObjectName(u"video-dica"_s);
        baixo->addWidget(d, 1);
    } else {
        baixo->addStretch(1);
    }
    auto* detalhes = textoSimples(QString(), tema::Papel::legenda, c.naSuperficieVariante);
    detalhes->setObjectName(u"video-detalhes"_s);
    // Has to be set before the call below, which fills the label through this pointer; otherwise
    // the line would stay empty until the next second.
    _detalhes = detalhes;
    _atualizarRelogio();
    baixo->addWidget(detalhes, 0, Qt::AlignRight);
    col->addLayout(baixo);

    // The member only decides whether the note appears; its own text is not shown.
    if (fase == u"esperando_placa" && !video_gerado::textoDoMembro(_info, "info").isEmpty()) {
        auto* info = textoSimples(idioma::t(u"Ela volta para o seu vídeo sozinha."_s), tema::Papel::legenda,
                                  c.naSuperficieVariante);
        info->setObjectName(u"video-info"_s);
        info->setWordWrap(true);
        col->addWidget(info);
    }
    return painel;
}

// Builds the view of a failed, cancelled or expired job. The frame's animated parts are forgotten
// first, because the animation and the clock go on running and skip null pointers.
QWidget* CartaoDoVideo::_quadroParado() {
    const tema::Cores& c = tema::atual().cores();
    _pintor = nullptr;
    _fundoSendoCriado = nullptr;
    _barra = nullptr;
    _detalhes = nullptr;
    auto* quadro = new QFrame(this);
    quadro->setObjectName(u"video-parado"_s);
    quadro->setStyleSheet(
        u"#video-parado { background: %1; border: 1px solid %2; border-radius: 14px; }"_s.arg(
            tema::css(comAlfa(c.containerMaisAlto, 0.6)), tema::css(c.cartaoBorda)));
    auto* col = new QVBoxLayout(quadro);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(6);
    const QString estado = video_gerado::estadoDoVideo(_info);
    auto* topo = new QHBoxLayout;
    topo->setSpacing(8);
    const bool erro = estado == u"erro";
    topo->addWidget(iconeFixo(erro ? u"semVideo"_s : u"filme"_s, erro ? c.erro : c.naSuperficieVariante, 20));
    auto* titulo = textoSimples(video_gerado::tituloDaFaseDoVideo(_info), tema::Papel::tituloDeLista,
                                c.naSuperficie, true);
    titulo->setObjectName(u"video-titulo-da-fase"_s);
    topo->addWidget(titulo, 1);
    col->addLayout(topo);
    const QString detalhe = video_gerado::textoDoMembro(_info, "erro");
    if (!detalhe.trimmed().isEmpty()) {
        auto* d = textoSimples(detalhe, tema::Papel::corpo, c.naSuperficieVariante);
        d->setObjectName(u"video-detalhe-do-erro"_s);
        d->setWordWrap(true);
        col->addWidget(d);
    }
    // A cancelled job can always be tried again, a failed one only when the server marked it so,
    // and an expired one never.
    const bool podeRepetir =
        estado == u"cancelado" || (erro && _info.value("tentar_de_novo", Json(false)) == Json(true));
    if (podeRepetir) {
        auto* repetir = botaoDeTexto(u"video-tentar-de-novo"_s, u"atualizar"_s,
                                     idioma::t(u"Tentar de novo"_s), c.primaria, quadro);
        connect(repetir, &QToolButton::clicked, this,
                [this] { assincrono::soltar(this->repetir(), u"[video] repetir: "_s); });
        col->addWidget(repetir, 0, Qt::AlignRight);
    }
    return quadro;
}

QWidget* CartaoDoVideo::_barraDoPronto() {
    const tema::Cores& c = tema::atual().cores();
    auto* barra = new QWidget;
    barra->setObjectName(u"video-barra-do-pronto"_s);
    auto* h = new QHBoxLayout(barra);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    const QString nome = video_gerado::nomeParaSalvar(_id);
    // The buttons keep their own copies of the path and name, as they were when this row was
    // built.
    const QString arquivo = _arquivo.value_or(QString());
    auto* baixar = botaoDeTexto(u"video-baixar"_s, u"baixar"_s, idioma::t(u"Baixar"_s), c.primaria, barra);
    auto* compartilhar = botaoDeTexto(u"video-compartilhar"_s, u"setaNordeste"_s,
                                      idioma::t(u"Compartilhar"_s), c.primaria, barra);
    QPointer<QWidget> tela = this;
    connect(baixar, &QToolButton::clicked, this, [tela, arquivo, nome] {
        assincrono::soltar(
            [](QPointer<QWidget> t, QString a, QString n) -> QCoro::Task<> {
                co_await visualizador_de_imagens::baixarArquivo(t, std::move(a), u"video/mp4"_s,
                                                                std::move(n));
            }(tela, arquivo, nome),
            u"[video] baixar: "_s);
    });
    connect(compartilhar, &QToolButton::clicked, this, [tela, arquivo, nome] {
        assincrono::soltar(
            [](QPointer<QWidget> t, QString a, QString n) -> QCoro::Task<> {
                co_await visualizador_de_imagens::compartilharArquivo(t, std::move(a), u"video/mp4"_s,
                                                                      std::move(n));
            }(tela, arquivo, nome),
            u"[video] compartilhar: "_s);
    });
    h->addWidget(baixar);
    h->addWidget(compartilhar);
    h->addStretch();
    return barra;
}
