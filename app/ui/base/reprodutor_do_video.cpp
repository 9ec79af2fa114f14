/*
 * Shows a local video by painting the frames a media controller delivers, over a cover picture
 * that stands in until there is something to play. The controller's signals store the latest frame
 * and the ready and failed flags, then ask for a repaint, and paintEvent decides from these what
 * to draw. A press in the bottom strip seeks, while any other left click acts on release through
 * tocar. Hidden, ready and failed are separate flags, and positions and seeks go through pronto()
 * before the controller is used.
 */
#include "ui/base/reprodutor_do_video.h"

#include "core/base/depuracao.h"
#include "core/texto/idioma.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/midia.h"
#include "plataforma/recursos.h"
#include "ui/base/tema.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariantAnimation>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRaio = 16;
constexpr int kBotaoPlay = 52;
constexpr int kAlturaDaBarra = 4;

// A strong blur (about sigma 24 at the card's sizes): down to a few pixels and back,
// smoothed twice.
QImage desfocado(const QImage& origem, const QSize& alvo) {
    if (origem.isNull() || alvo.isEmpty()) return {};
    const QSize pequeno(std::max(1, alvo.width() / 24), std::max(1, alvo.height() / 24));
    QImage r = origem.scaled(pequeno, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    r = r.scaled(pequeno * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return r.scaled(alvo, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Fills `caixa` with the picture, cropped to cover it.
void cobrir(QPainter& p, const QRect& caixa, const QImage& imagem) {
    if (imagem.isNull()) return;
    // A 160 x 90 picture in a 100 x 100 box becomes 177 x 100, centred, with the sides
    // overhanging. Nothing is cropped here: the painter's clip cuts the overhang.
    const QSize alvo = imagem.size().scaled(caixa.size(), Qt::KeepAspectRatioByExpanding);
    // QRect::center() rounds towards the top left for even sides (49 for 0 to 99), and the + 1
    // makes up for it: 49 - 50 + 1 = 0.
    const QRect r(caixa.center().x() - alvo.width() / 2 + 1, caixa.center().y() - alvo.height() / 2 + 1,
                  alvo.width(), alvo.height());
    p.drawImage(r, imagem);
}

} // namespace

// A ratio of zero or less falls back to 16:9, which also keeps heightForWidth from dividing by
// zero. Failures in here emit no signal, since nobody can be connected yet, so the creator has to
// read falhou() afterwards.
ReprodutorDoVideo::ReprodutorDoVideo(const QString& caminho, double proporcao, bool sensivel, QWidget* pai)
    : QWidget(pai), _caminho(caminho), _proporcao(proporcao > 0 ? proporcao : 16.0 / 9.0),
      _revelado(!sensivel) {
    setObjectName(u"video-reprodutor"_s);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Preferred);
    politica.setHeightForWidth(true);
    setSizePolicy(politica);
    setMinimumSize(120, 68);

    const QString capa = caminhoDaCapa(caminho);
    if (QFileInfo(capa).isFile()) _capa = QImage(capa);

    // Made before the controller, because the handler for play and pause uses it.
    _fadeDoBotao = new QVariantAnimation(this);
    _fadeDoBotao->setDuration(200);
    connect(_fadeDoBotao, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _opacidadeDoBotao = v.toDouble();
        update();
    });

    if (!_revelado) {
        const tema::Cores& c = tema::atual().cores();
        _botaoRevelar = new QPushButton(recursos::iconeDaInterface(u"olho"_s, c.naContainerSecundario),
                                        idioma::t(u"Toque para ver"_s), this);
        _botaoRevelar->setObjectName(u"video-revelar"_s);
        _botaoRevelar->setCursor(Qt::PointingHandCursor);
        _botaoRevelar->setStyleSheet(
            u"QPushButton { background: %1; color: %2; border: none; border-radius: 14px;"
            " padding: 8px 16px; font-weight: 600; }"_s.arg(tema::css(c.containerSecundario),
                                                            tema::css(c.naContainerSecundario)));
        connect(_botaoRevelar, &QPushButton::clicked, this, &ReprodutorDoVideo::revelar);
    }

    // Preparing: a controller for the file, looping; a failure keeps the cover.
    try {
        _controlador = midia::criar(midia::Saida::video, true, this);
        if (!_controlador) {
            _falhou = true;
            return;
        }
        connect(_controlador, &ControleDeMidia::quadro, this, [this](const QImage& imagem) {
            // Only the first frame can change the shape from the given ratio to the video's own,
            // so only then is the layout asked again.
            const bool primeiro = _quadro.isNull();
            _quadro = imagem;
            if (primeiro) updateGeometry();
            update();
        });
        connect(_controlador, &ControleDeMidia::situacaoMudou, this, [this](ControleDeMidia::Situacao s) {
            // Only the first ready state counts. The real ratio needs both this flag and a frame,
            // which may come in either order, so both handlers call updateGeometry.
            if (!_iniciado && !_falhou && s == ControleDeMidia::Situacao::pronta) {
                _iniciado = true;
                updateGeometry();
                Q_EMIT estadoMudou();
            }
            update();
        });
        connect(_controlador, &ControleDeMidia::falhou, this, [this](const QString& texto) {
            // Reported once: later errors of the same controller are neither logged nor signalled.
            if (_falhou) return;
            _falhou = true;
            depuracao::escrever(u"[video] reprodutor: "_s + texto);
            Q_EMIT estadoMudou();
            update();
        });
        connect(_controlador, &ControleDeMidia::tocandoMudou, this, [this](bool tocando) {
            _fadeDoBotao->stop();
            // Starts from the opacity shown now, so a pause in the middle of a fade-out, say at
            // 0.4, returns from 0.4 without a jump.
            _fadeDoBotao->setStartValue(_opacidadeDoBotao);
            _fadeDoBotao->setEndValue(tocando ? 0.0 : 1.0);
            _fadeDoBotao->start();
            Q_EMIT andamentoMudou();
        });
        connect(_controlador, &ControleDeMidia::posicaoMudou, this, [this] {
            update();
            Q_EMIT andamentoMudou();
        });
        connect(_controlador, &ControleDeMidia::duracaoMudou, this, &ReprodutorDoVideo::andamentoMudou);
        // Comes after the connections, so a signal sent during loading is not missed.
        _controlador->definirArquivo(caminho);
    } catch (...) {
        _falhou = true;
        depuracao::escrever(u"[video] reprodutor: "_s + depuracao::textoDoErro(std::current_exception()));
    }
}

ReprodutorDoVideo::~ReprodutorDoVideo() {
    // The controller goes first, so no frame arrives at a half-destroyed widget.
    if (_controlador) {
        // Disconnected before the delete, so that a signal sent while the controller is being
        // destroyed does not run the handlers above.
        _controlador->disconnect(this);
        delete _controlador;
        _controlador = nullptr;
    }
}

QString ReprodutorDoVideo::caminhoDaCapa(const QString& caminho) {
    // "a/clipe.mp4" gives "a/clipe.webp". With another ending the path comes back unchanged.
    if (caminho.endsWith(u".mp4"_s)) return caminho.chopped(4) + u".webp"_s;
    return caminho;
}

bool ReprodutorDoVideo::tocando() const {
    return _controlador && _controlador->tocando();
}

double ReprodutorDoVideo::proporcao() const {
    if (pronto() && !_quadro.isNull() && _quadro.height() > 0)
        return double(_quadro.width()) / double(_quadro.height());
    return _proporcao;
}

int ReprodutorDoVideo::heightForWidth(int largura) const {
    // At 16:9 a width of 380 gives 213.75, rounded to 214.
    return static_cast<int>(std::lround(largura / proporcao()));
}

QSize ReprodutorDoVideo::sizeHint() const {
    return {380, heightForWidth(380)};
}

// Goes one way, as nothing hides the picture again, and does not start playback: that takes
// another tap.
void ReprodutorDoVideo::revelar() {
    if (_revelado) return;
    _revelado = true;
    if (_botaoRevelar) _botaoRevelar->hide();
    update();
}

void ReprodutorDoVideo::tocar() {
    // Checked before anything else, so a hidden video is not handed to another application either.
    if (!_revelado) return;
    if (pronto()) {
        if (tocando())
            _controlador->pausar();
        else
            _controlador->tocar();
        return;
    }
    abrir_externo::abrir(QUrl::fromLocalFile(_caminho));
}

qint64 ReprodutorDoVideo::posicaoMs() const {
    // A negative position from the controller is reported as 0.
    return pronto() ? std::max<qint64>(0, _controlador->posicao()) : 0;
}

qint64 ReprodutorDoVideo::duracaoMs() const {
    return pronto() ? std::max<qint64>(0, _controlador->duracao()) : 0;
}

void ReprodutorDoVideo::irParaFracao(double fracao) {
    const qint64 duracao = duracaoMs();
    // A positive duration implies pronto(), and so a controller to call. With 10000 ms, a fraction
    // of 0.25 goes to 2500.
    if (duracao <= 0) return;
    _controlador->irPara(qint64(std::llround(double(duracao) * std::clamp(fracao, 0.0, 1.0))));
    update();
}

void ReprodutorDoVideo::semControlesNoQuadro() {
    _controlesNoQuadro = false;
    update();
}

QRect ReprodutorDoVideo::_faixaDoProgresso() const {
    // Taller than the 4 pixel bar that is drawn, so the bar is easier to hit.
    return {0, height() - 14, width(), 14};
}

void ReprodutorDoVideo::_buscar(int x) {
    if (!pronto() || _controlador->duracao() <= 0) return;
    // On a width of 380, x = 95 gives 0.25. A drag past either edge is held at the start or the
    // end.
    const double f = std::clamp(double(x) / std::max(1, width()), 0.0, 1.0);
    _controlador->irPara(static_cast<qint64>(f * _controlador->duracao()));
    update();
}

void ReprodutorDoVideo::mousePressEvent(QMouseEvent* evento) {
    if (evento->button() != Qt::LeftButton) return;
    _pressionado = true;
    // With the picture hidden, not ready or without controls, a press in the strip is an ordinary
    // tap.
    if (_revelado && pronto() && _controlesNoQuadro &&
        _faixaDoProgresso().contains(evento->position().toPoint())) {
        _arrastando = true;
        _buscar(evento->position().toPoint().x());
    }
}

void ReprodutorDoVideo::mouseMoveEvent(QMouseEvent* evento) {
    // The strip matters only at the press: once seeking, the pointer may leave it and still seek.
    if (_arrastando) _buscar(evento->position().toPoint().x());
}

void ReprodutorDoVideo::mouseReleaseEvent(QMouseEvent* evento) {
    if (evento->button() != Qt::LeftButton || !_pressionado) return;
    _pressionado = false;
    // A press that sought must not also toggle playback, so it ends here.
    if (_arrastando) {
        _arrastando = false;
        return;
    }
    // Released outside the widget, the tap is cancelled.
    if (rect().contains(evento->position().toPoint())) tocar();
}

void ReprodutorDoVideo::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    if (_botaoRevelar) {
        _botaoRevelar->adjustSize();
        _botaoRevelar->move((width() - _botaoRevelar->width()) / 2, (height() - _botaoRevelar->height()) / 2);
    }
}

void ReprodutorDoVideo::paintEvent(QPaintEvent*) {
    const tema::Cores& c = tema::atual().cores();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath recorte;
    recorte.addRoundedRect(QRectF(rect()), kRaio, kRaio);
    p.setClipPath(recorte);

    // What shows: the video once it moved, else the cover, else a plain raised surface.
    const bool comVideo =
        pronto() && !_quadro.isNull() && (tocando() || _controlador->posicao() > 0 || _capa.isNull());
    const QImage& imagem = comVideo ? _quadro : _capa;
    if (imagem.isNull()) {
        // Tested before the hidden case because there is nothing to blur.
        p.fillRect(rect(), c.containerMaisAlto);
    } else if (!_revelado) {
        // Comes before the sharp branches, so neither a frame nor the cover is drawn clear while
        // hidden.
        p.drawImage(rect(), desfocado(imagem, size()));
    } else if (comVideo) {
        p.fillRect(rect(), Qt::black);
        // The video is fitted whole over black: a 4:3 frame in 380 x 214 becomes 285 x 214, with
        // about 47 pixels of black on each side.
        const QSize alvo = imagem.size().scaled(size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(QPoint((width() - alvo.width()) / 2, (height() - alvo.height()) / 2), alvo),
                    imagem);
    } else {
        cobrir(p, rect(), imagem);
    }
    // The veil dims the blurred picture behind the reveal button, and returning here leaves out
    // the play button and the progress.
    if (!_revelado) {
        p.fillRect(rect(), QColor(0, 0, 0, 60));
        return;
    }

    if (!_controlesNoQuadro) return;
    // The play button, faded out while playing.
    const double opacidade = pronto() ? _opacidadeDoBotao : 1.0;
    if (opacidade > 0.01) {
        p.save();
        p.setOpacity(opacidade);
        const QRectF circulo(width() / 2.0 - kBotaoPlay / 2.0, height() / 2.0 - kBotaoPlay / 2.0, kBotaoPlay,
                             kBotaoPlay);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 140));
        p.drawEllipse(circulo);
        QPainterPath triangulo;
        const QPointF m = circulo.center();
        // Reaches 7 to the left and 12 to the right so that the triangle's centre of mass, at (-7
        // - 7 + 12) / 3, falls within a pixel of the circle's centre.
        triangulo.moveTo(m.x() - 7, m.y() - 11);
        triangulo.lineTo(m.x() - 7, m.y() + 11);
        triangulo.lineTo(m.x() + 12, m.y());
        triangulo.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(triangulo);
        p.restore();
    }

    // The progress along the bottom.
    if (pronto() && _controlador->duracao() > 0) {
        const double f =
            std::clamp(double(_controlador->posicao()) / double(_controlador->duracao()), 0.0, 1.0);
        const QRect faixa(0, height() - kAlturaDaBarra, width(), kAlturaDaBarra);
        p.fillRect(faixa, QColor(255, 255, 255, 70));
        p.fillRect(QRect(faixa.topLeft(), QSize(static_cast<int>(faixa.width() * f), faixa.height())),
                   c.primaria);
    }
}
