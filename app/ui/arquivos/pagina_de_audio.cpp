/*
 * Joins a playback bar to a media player so that the bar shows what the player reports, not what
 * was last pressed. A press or a seek leaves the bar as a signal, the page turns it into player
 * calls, and the player's own signals come back to update the page's fields. Each update then
 * redraws the whole bar through `definir`. The bar itself keeps no playback state beyond whether
 * its handle is being dragged.
 */
#include "ui/arquivos/pagina_de_audio.h"

#include "core/texto/idioma.h"
#include "plataforma/midia.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/visualizador_midia.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

ControlesDeReproducao::ControlesDeReproducao(QWidget* pai) : QWidget(pai) {
    setObjectName(u"visualizador-midia-controles"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#visualizador-midia-controles { background: rgba(0,0,0,0.45); border-radius: 12px; }"_s);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(tema::espaco::p, tema::espaco::xs, tema::espaco::m, tema::espaco::xs);
    linha->setSpacing(tema::espaco::p);
    _tocar = new QToolButton;
    _tocar->setObjectName(u"visualizador-midia-tocar"_s);
    _tocar->setAutoRaise(true);
    _tocar->setIconSize(QSize(24, 24));
    _tocar->setCursor(Qt::PointingHandCursor);
    _tocar->setStyleSheet(u"QToolButton { background: transparent; border: none; padding: 6px; }"_s);
    connect(_tocar, &QToolButton::clicked, this, &ControlesDeReproducao::alternar);
    linha->addWidget(_tocar);
    _posicao = componentes::textoSimples(QString(), 12.5, Qt::white);
    linha->addWidget(_posicao);
    _barra = new QSlider(Qt::Horizontal);
    _barra->setObjectName(u"visualizador-midia-barra-de-tempo"_s);
    // The slider counts thousandths of the duration, not milliseconds, so its range stays the same
    // for a file of any length.
    _barra->setRange(0, 1000);
    // While this is set, `definir` leaves the handle alone; otherwise the next position report
    // would pull it from under the person's pointer.
    connect(_barra, &QSlider::sliderPressed, this, [this] { _arrastando = true; });
    // A drag seeks once, on release: a handle let go at 250 emits 0.25.
    connect(_barra, &QSlider::sliderReleased, this, [this] {
        _arrastando = false;
        Q_EMIT buscar(_barra->value() / 1000.0);
    });
    // Keyboard and page steps seek at once. Qt emits this signal before `value()` changes, so the
    // new place has to be read from `sliderPosition()`.
    connect(_barra, &QSlider::actionTriggered, this, [this](int acao) {
        if (acao != QAbstractSlider::SliderMove && !_arrastando)
            Q_EMIT buscar(_barra->sliderPosition() / 1000.0);
    });
    linha->addWidget(_barra, 1);
    _duracao = componentes::textoSimples(QString(), 12.5, Qt::white);
    linha->addWidget(_duracao);
    definir(false, 0, 0);
}

void ControlesDeReproducao::definir(bool tocando, qint64 posicaoMs, qint64 duracaoMs) {
    const QString dica = idioma::t(tocando ? u"Pausar"_s : u"Reproduzir"_s);
    _tocar->setIcon(recursos::iconeDaInterface(tocando ? u"pausa"_s : u"play"_s, Qt::white));
    _tocar->setToolTip(dica);
    _tocar->setAccessibleName(dica);
    _posicao->setText(visualizador_midia::fmt(posicaoMs));
    _duracao->setText(visualizador_midia::fmt(duracaoMs));
    _barra->setEnabled(duracaoMs > 0);
    if (!_arrastando) {
        // 30000 ms of 120000 ms gives 0.25, so the handle goes to 250. An unknown duration gives 0
        // instead of a division by zero, and a position past the end stays at 1000.
        const double fracao = duracaoMs > 0 ? std::clamp(double(posicaoMs) / double(duracaoMs), 0.0, 1.0) : 0.0;
        // Keeps `valueChanged` from firing, so code that listens through `barra()` does not take
        // playback progress for a move by the person.
        const QSignalBlocker quieto(_barra);
        _barra->setValue(int(std::lround(fracao * 1000)));
    }
}

PaginaDeAudio::PaginaDeAudio(QString arquivo, QString mime, QWidget* pai)
    : QWidget(pai), _arquivo(std::move(arquivo)), _mime(std::move(mime)) {
    setObjectName(u"visualizador-midia-audio"_s);
    auto* fora = new QVBoxLayout(this);
    fora->addStretch();
    auto* coluna = new QWidget;
    coluna->setMaximumWidth(520);
    auto* col = new QVBoxLayout(coluna);
    col->setSpacing(tema::espaco::g);
    auto* icone = new QLabel;
    icone->setPixmap(recursos::iconeDaInterface(u"microfone"_s, QColor(255, 255, 255, 200)).pixmap(72, 72));
    col->addWidget(icone, 0, Qt::AlignHCenter);
    _controles = new ControlesDeReproducao;
    col->addWidget(_controles);
    auto* centro = new QHBoxLayout;
    centro->addStretch();
    centro->addWidget(coluna, 1);
    centro->addStretch();
    fora->addLayout(centro);
    fora->addStretch();

    // The player can be null: the bar is then disabled, and every method that uses the player
    // checks for it first.
    _player = midia::criar(midia::Saida::som, false, this);
    if (_player) {
        // Each signal brings one value; it is stored because `definir` needs all three at once.
        connect(_player, &ControleDeMidia::posicaoMudou, this, [this](qint64 p) {
            _posicao = p;
            _atualizar();
        });
        connect(_player, &ControleDeMidia::duracaoMudou, this, [this](qint64 d) {
            _duracao = d;
            _atualizar();
        });
        connect(_player, &ControleDeMidia::tocandoMudou, this, [this](bool tocando) {
            _tocando = tocando;
            _atualizar();
        });
        connect(_player, &ControleDeMidia::situacaoMudou, this, [this](ControleDeMidia::Situacao s) {
            // Played to its end: the next press starts it again.
            if (s == ControleDeMidia::Situacao::fim) _iniciada = false;
        });
    } else {
        _controles->setEnabled(false);
    }
    connect(_controles, &ControlesDeReproducao::alternar, this, &PaginaDeAudio::alternar);
    connect(_controles, &ControlesDeReproducao::buscar, this, &PaginaDeAudio::buscar);
}

PaginaDeAudio::~PaginaDeAudio() {
    // Done here, while the fields that the player's signals write to still exist.
    if (_player) _player->parar();
}

// `_tocando` is not touched here; it changes when the player says so.
void PaginaDeAudio::alternar() {
    if (!_player) return;
    if (_tocando) {
        _player->pausar();
    } else if (_iniciada) {
        _player->tocar();
    } else {
        _iniciada = true;
        // The first press loads the file. After playback reached its end the same file is still
        // set, so it is only rewound.
        if (_player->arquivo() != _arquivo) _player->definirArquivo(_arquivo);
        else _player->irPara(0);
        _player->tocar();
    }
}

void PaginaDeAudio::buscar(double fracao) {
    if (!_player || _duracao <= 0) return;
    // A fraction of 0.25 in a file of 200000 ms seeks to 50000 ms.
    _player->irPara(qint64(std::llround(double(_duracao) * std::clamp(fracao, 0.0, 1.0))));
}

void PaginaDeAudio::_atualizar() {
    _controles->definir(_tocando, _posicao, _duracao);
}
