/*
 * Paints a companion's figure, either from image sheets or, when no frame is available, as a
 * character drawn in code. _preparar() finds the catalogue and requests the sheets; once they are
 * ready, _escolherQuadro() picks the frame for the current mood and gaze and fades it in over the
 * previous one. Mood arrives through definirHumor(), directly or from the watcher set in seguir();
 * gaze arrives through definirOlhar(), which limits how often it is applied. Three timers pace the
 * gaze limit, the glide and the fade, while the positions shown are computed from the clock at
 * paint time.
 */
#include "ui/sinapses/mascote_da_sinapse.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "sinapses/catalogo.h"
#include "sinapses/personagem_da_sinapse.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// About one frame: the glide's step.
constexpr qint64 kPassoDoDeslizeMs = 16;

// The finite test comes first because clamp() lets NaN through. 1.7 gives 1 and -3 gives -1, while
// NaN and both infinities give 0, looking straight ahead.
double eixo(double v) {
    return std::isfinite(v) ? std::clamp(v, -1.0, 1.0) : 0.0;
}

} // namespace

namespace figura_da_sinapse {

QPointF normalizar(QPointF olhar) {
    return {eixo(olhar.x()), eixo(olhar.y())};
}

} // namespace figura_da_sinapse

MascoteDaSinapse::MascoteDaSinapse(AparenciaDaSinapse aparencia, HumorDaSinapse humor, int tamanho,
                                   QWidget* pai, FolhasDaSinapse& folhas)
    : QWidget(pai), _aparencia(std::move(aparencia)), _humor(humor),
      _espera(std::make_unique<relogio::Temporizador>()), _deslize(std::make_unique<relogio::Temporizador>()),
      _folhas(folhas), _troca(std::make_unique<relogio::Temporizador>()) {
    setObjectName(QStringLiteral("mascote-da-sinapse"));
    setFixedSize(tamanho, tamanho);
    setAttribute(Qt::WA_TranslucentBackground);
    _deslize->setRepetir(true);
    // Applies the gaze wanted when the wait ends, which may be newer than the one that started it.
    connect(_espera.get(), &relogio::Temporizador::disparou, this, [this] { _aplicar(_desejado); });
    connect(_deslize.get(), &relogio::Temporizador::disparou, this, [this] {
        // The timer repeats every 16 ms, but with 10 ms left it is restarted at 10, so the last
        // repaint falls on the end of the glide rather than after it.
        const qint64 resta = figura_da_sinapse::kDeslizeDoOlharMs - (relogio::agoraMs() - _inicioDoDeslize);
        if (resta <= 0)
            _deslize->parar();
        else if (resta < kPassoDoDeslizeMs)
            _deslize->iniciar(resta);
        update();
    });
    _troca->setRepetir(true);
    connect(_troca.get(), &relogio::Temporizador::disparou, this, [this] {
        const qint64 resta = figura_da_sinapse::kTrocaDeQuadroMs - (relogio::agoraMs() - _inicioDaTroca);
        if (resta <= 0) {
            _troca->parar();
            _saindo.clear();
        } else if (resta < kPassoDoDeslizeMs) {
            // The last step lands on the fade's end.
            _troca->iniciar(resta);
        }
        update();
    });
    _preparar();
}

// The flag is lowered so that a catalogue load still under way, started in _preparar(), does not
// call into a destroyed figure.
MascoteDaSinapse::~MascoteDaSinapse() {
    *_vivo = false;
    disconnect(_aoTerminar);
    if (_motor) _motor->deixarDeOuvir(_conexao);
}

void MascoteDaSinapse::definirAparencia(AparenciaDaSinapse aparencia) {
    // Compared before the move empties the argument. Any other difference, such as the colour,
    // needs a repaint but no new sheets.
    const bool outra = aparencia.tipo != _aparencia.tipo || aparencia.id != _aparencia.id;
    _aparencia = std::move(aparencia);
    if (outra) _preparar();
    update();
}

// Starts over for the current appearance. The old connection goes first, so sheets requested for
// the previous appearance no longer reach this figure. Until a frame is chosen, paintEvent() uses
// the drawn character.
void MascoteDaSinapse::_preparar() {
    disconnect(_aoTerminar);
    _quadro.reset();
    _saindo.clear();
    _troca->parar();
    _base = {};
    _expressao.reset();
    _arquivoDaBase.clear();
    _arquivoDaExpressao.clear();
    if (_aparencia.tipo != u"mascote") return;
    _catalogo = _folhas.catalogo ? _folhas.catalogo() : std::nullopt;
    if (!_catalogo) {
        // The catalogue is read once per process; after that, this figure tries once more.
        if (_catalogoPedido) return;
        // Set before loading, so the second pass through _preparar() stops at the test above if
        // there is still no catalogue, instead of asking without end.
        _catalogoPedido = true;
        std::weak_ptr<bool> vivo = _vivo;
        // The lambda captures nothing and takes what it needs as parameters. Captures live in the
        // lambda object, which is destroyed when _preparar() returns, while parameters are kept in
        // the coroutine through its wait.
        auto depois = [](MascoteDaSinapse* eu, std::weak_ptr<bool> vivo) -> QCoro::Task<> {
            try {
                co_await CatalogoDasSinapses::carregar();
            } catch (...) {
                // No catalogue: the drawn character stays.
                co_return;
            }
            if (vivo.lock() && *vivo.lock()) eu->_preparar();
        };
        assincrono::soltar(depois(this, vivo), QStringLiteral("[sinapses] figura: "));
        return;
    }
    // An empty expression file name means this mascot has none; the code below then leaves
    // _expressao unset.
    _arquivoDaBase = folhas::arquivoDaBase(_aparencia.id);
    _arquivoDaExpressao = folhas::arquivoDaExpressao(*_catalogo, _aparencia.id).value_or(QString());
    // Connected before the sheets are requested, so one that finishes early is not missed.
    _aoTerminar = connect(&_folhas, &FolhasDaSinapse::terminou, this, [this](const QString& arquivo) {
        if (arquivo == _arquivoDaBase || arquivo == _arquivoDaExpressao) _lerFolhas();
    });
    _base = _folhas.pedir(_arquivoDaBase);
    if (!_arquivoDaExpressao.isEmpty()) _expressao = _folhas.pedir(_arquivoDaExpressao);
    // Sheets that are already loaded give a frame now, without waiting for the signal.
    _escolherQuadro();
}

void MascoteDaSinapse::_lerFolhas() {
    if (std::optional<FolhasDaSinapse::Entrada> e = _folhas.entrada(_arquivoDaBase)) _base = *e;
    if (!_arquivoDaExpressao.isEmpty())
        if (std::optional<FolhasDaSinapse::Entrada> e = _folhas.entrada(_arquivoDaExpressao)) _expressao = *e;
    _escolherQuadro();
}

// The base sheet must be ready, while the expression sheet just has to be done loading. If it
// failed, the figure goes on with the base alone; if the base failed, the drawn character stays.
bool MascoteDaSinapse::_folhasProntas() const {
    using E = FolhasDaSinapse::Estado;
    return _catalogo && _base.estado == E::pronta && (!_expressao || _expressao->estado != E::carregando);
}

void MascoteDaSinapse::_escolherQuadro() {
    if (!_folhasProntas()) return;
    const bool comExpressao = _expressao && _expressao->estado == FolhasDaSinapse::Estado::pronta;
    const folhas::Escolha escolha = folhas::escolher(*_catalogo, comExpressao, _humor, _olhar);
    // A mood or gaze change that leads to the same frame ends here, so it does not start a fade.
    if (_quadro && _quadro->chave() == escolha.chave()) return;
    // The first frame replaces the drawn character at once; later ones fade in over the old.
    if (_quadro && !_reduzido) {
        // Frames are added, not replaced: if B is still fading in over A when C arrives, A and B
        // both stay beneath C and the fade's clock starts again.
        _saindo << *_quadro;
        _inicioDaTroca = relogio::agoraMs();
        _troca->iniciar(kPassoDoDeslizeMs);
    } else {
        _saindo.clear();
        _troca->parar();
    }
    _quadro = escolha;
    update();
}

void MascoteDaSinapse::definirHumor(HumorDaSinapse humor) {
    if (humor == _humor) return;
    _humor = humor;
    _escolherQuadro();
    // Needed even when no frame changed, because the drawn character takes its expression from the
    // mood.
    update();
}

void MascoteDaSinapse::seguir(VigiaDoHumor& motor, bool neutroAcena) {
    if (_motor) _motor->deixarDeOuvir(_conexao);
    // A fresh object stands for this listening, and replacing it destroys the one used for the
    // previous watcher.
    _escuta = std::make_unique<QObject>();
    _motor = &motor;
    const auto ler = [this, neutroAcena] {
        if (!_motor) return;
        const HumorDaSinapse h = _motor->humor();
        definirHumor(neutroAcena && h == HumorDaSinapse::neutro ? HumorDaSinapse::acenando : h);
    };
    _conexao = motor.ouvir(_escuta.get(), ler);
    // Shows the watcher's present mood now instead of at its next change.
    ler();
}

void MascoteDaSinapse::definirMovimentoReduzido(bool reduzido) {
    if (reduzido == _reduzido) return;
    _reduzido = reduzido;
    // Jumps to the end of what was moving: without the outgoing frames the current one is painted
    // fully opaque, and olharMostrado() returns the final gaze.
    if (_reduzido) {
        _deslize->parar();
        _troca->parar();
        _saindo.clear();
    }
    update();
}

// Calling the interval W, take gazes arriving at 0, 0.3 W and 0.6 W. The first is applied at once,
// the second starts a wait of 0.7 W, and the third merely replaces _desejado, which is applied at
// W.
void MascoteDaSinapse::definirOlhar(QPointF olhar) {
    const QPointF novo = figura_da_sinapse::normalizar(olhar);
    if (novo == _desejado && (_espera->ativo() || novo == _olhar)) return;
    _desejado = novo;
    const qint64 agora = relogio::agoraMs();
    if (!_aplicadoEm || agora - *_aplicadoEm >= figura_da_sinapse::kIntervaloDoOlharMs) {
        _espera->parar();
        _aplicar(novo);
    } else if (!_espera->ativo()) {
        // The rest of the window; the newest wanted gaze is taken when it ends.
        _espera->iniciar(figura_da_sinapse::kIntervaloDoOlharMs - (agora - *_aplicadoEm));
    }
}

void MascoteDaSinapse::_aplicar(QPointF olhar) {
    const qint64 agora = relogio::agoraMs();
    _aplicadoEm = agora;
    if (olhar == _olhar) return;
    // Must be read before _olhar and _inicioDoDeslize change. A glide interrupted halfway from 0
    // to 1 then continues from 0.5 instead of jumping.
    _deOlhar = olharMostrado();
    _olhar = olhar;
    _inicioDoDeslize = agora;
    ++_aplicados;
    if (!_reduzido) _deslize->iniciar(kPassoDoDeslizeMs);
    _escolherQuadro();
    update();
}

QPointF MascoteDaSinapse::olharMostrado() const {
    if (_reduzido) return _olhar;
    const double t = std::clamp(double(relogio::agoraMs() - _inicioDoDeslize) /
                                    double(figura_da_sinapse::kDeslizeDoOlharMs),
                                0.0, 1.0);
    // Straight-line movement: a quarter of the way through a glide from 0 to 0.8 the result is
    // 0.2. The clamp above stops a late repaint from overshooting.
    return _deOlhar + (_olhar - _deOlhar) * t;
}

void MascoteDaSinapse::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_quadro) {
        const auto pintar = [&](const folhas::Escolha& e, double opacidade) {
            const QImage& folha = e.daExpressao && _expressao ? _expressao->imagem : _base.imagem;
            p.setOpacity(opacidade);
            QuadroDaSinapse{folha, e.quadro, e.colunas, e.lado}.paint(p, QSizeF(size()));
        };
        // Opacity comes from elapsed time, not from counted ticks, so a delayed repaint still
        // shows the right stage of the fade.
        const double t = _saindo.isEmpty() ? 1.0
                                           : std::clamp(double(relogio::agoraMs() - _inicioDaTroca) /
                                                            double(figura_da_sinapse::kTrocaDeQuadroMs),
                                                        0.0, 1.0);
        // The outgoing frames beneath, the incoming one fading in over them.
        for (const folhas::Escolha& e : std::as_const(_saindo))
            pintar(e, 1.0);
        pintar(*_quadro, t);
        return;
    }
    // A catalogue mascot is drawn in its own shape while its sheets load.
    const QString forma = _aparencia.tipo == u"mascote" && _catalogo
                              ? folhas::formaDoMascote(*_catalogo, _aparencia.id)
                              : aparencia::formaDaAparencia(_aparencia);
    // The drawn character receives the gliding gaze. Sheet frames are chosen from the final _olhar
    // instead, and soften the change by fading.
    const PersonagemDaSinapse personagem{forma, aparencia::corDaAparencia(_aparencia), _humor,
                                         olharMostrado()};
    personagem.paint(p, size());
}
