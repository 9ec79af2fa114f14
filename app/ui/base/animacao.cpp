#include "ui/base/animacao.h"

#include "plataforma/movimento_reduzido.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QPointer>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

struct EstadoDoRelogioDeQuadros {
    std::vector<PulsoDeQuadros*> pulsos;
    // What waits for the next beat, by the object it belongs to.
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> naProximaBatida;
    // When that beat is due at the latest: the exact pulse's next time when the first call
    // came, kept should every pulse stop before it.
    qint64 devidoDaEspera = 0;
    relogio::Temporizador* temporizador = nullptr;
    qint64 batidas = 0;
};

EstadoDoRelogioDeQuadros& estadoDoRelogioDeQuadros() {
    static EstadoDoRelogioDeQuadros e;
    return e;
}

void apagarTemporizadorDosQuadros() {
    auto& e = estadoDoRelogioDeQuadros();
    delete e.temporizador;
    e.temporizador = nullptr;
}

} // namespace

// ---- The frame clock

struct RelogioDeQuadrosInterno {
    static relogio::Temporizador& temporizador() {
        auto& e = estadoDoRelogioDeQuadros();
        if (!e.temporizador) {
            e.temporizador = new relogio::Temporizador();
            QObject::connect(e.temporizador, &relogio::Temporizador::disparou, [] { disparar(); });
            // Gone with the application, so no timer outlives its thread's event loop.
            qAddPostRoutine(apagarTemporizadorDosQuadros);
        }
        return *e.temporizador;
    }

    static qint64 folga(const PulsoDeQuadros* p) {
        return p->compasso() == PulsoDeQuadros::Compasso::exato ? 0 : (p->periodoMs() - 1) / 2;
    }

    // The furthest a due time can lie ahead: a period, and the slack of a pulse that fired early.
    static qint64 maisDistante(const PulsoDeQuadros* p, qint64 agora) {
        return agora + p->periodoMs() + folga(p);
    }

    // Moves a pulse's due time on by whole periods until its window opens after `agora` (a late
    // clock skips the frames it missed), and back when it lies too far ahead (a clock set back,
    // a test's new clock).
    static void acertar(PulsoDeQuadros* p, qint64 agora) {
        const qint64 periodo = p->periodoMs();
        qint64& devido = p->_devidoMs;
        devido = std::min(devido, maisDistante(p, agora));
        const qint64 inicioDaJanela = devido - folga(p);
        if (inicioDaJanela <= agora) devido += ((agora - inicioDaJanela) / periodo + 1) * periodo;
    }

    static void reprogramar() {
        auto& e = estadoDoRelogioDeQuadros();
        const qint64 agora = relogio::agoraMs();
        if (e.pulsos.empty()) {
            if (!e.naProximaBatida.empty())
                temporizador().iniciar(std::max<qint64>(1, e.devidoDaEspera - agora));
            else if (e.temporizador)
                e.temporizador->parar();
            return;
        }
        constexpr qint64 nunca = std::numeric_limits<qint64>::max();
        qint64 exato = nunca;
        for (PulsoDeQuadros* p : e.pulsos) {
            p->_devidoMs = std::min(p->_devidoMs, maisDistante(p, agora));
            if (p->compasso() == PulsoDeQuadros::Compasso::exato) exato = std::min(exato, p->_devidoMs);
        }
        // A loose pulse waits for an exact one due within its slack, so both share the frame.
        qint64 alvo = exato;
        for (const PulsoDeQuadros* p : e.pulsos) {
            if (p->compasso() == PulsoDeQuadros::Compasso::exato) continue;
            const qint64 devido = p->_devidoMs;
            alvo = std::min(alvo, exato >= devido && exato <= devido + folga(p) ? exato : devido);
        }
        if (!e.naProximaBatida.empty()) alvo = std::min(alvo, e.devidoDaEspera);
        temporizador().iniciar(std::max<qint64>(1, alvo - agora));
    }

    static void disparar() {
        auto& e = estadoDoRelogioDeQuadros();
        ++e.batidas;
        // What waited for this beat first: the pulses then find the state it left.
        for (auto& [contexto, fn] : std::exchange(e.naProximaBatida, {}))
            if (contexto) fn();
        const qint64 agora = relogio::agoraMs();
        // Every pulse whose window has opened fires in this frame; each is moved on first, so
        // one that starts over or stops from its own signal finds its state settled.
        std::vector<QPointer<PulsoDeQuadros>> vez;
        for (PulsoDeQuadros* p : e.pulsos)
            if (p->_devidoMs - folga(p) <= agora) {
                acertar(p, agora);
                vez.emplace_back(p);
            }
        for (const QPointer<PulsoDeQuadros>& p : vez)
            if (p && p->_ativo) Q_EMIT p->pulso();
        reprogramar();
    }

    static bool naProximaBatida(QObject* contexto, std::function<void()> fn) {
        auto& e = estadoDoRelogioDeQuadros();
        const bool exato = std::any_of(e.pulsos.begin(), e.pulsos.end(), [](const PulsoDeQuadros* p) {
            return p->compasso() == PulsoDeQuadros::Compasso::exato;
        });
        if (!exato || !RelogioDeQuadros::ativo()) {
            fn();
            return false;
        }
        if (e.naProximaBatida.empty()) {
            qint64 devido = std::numeric_limits<qint64>::max();
            for (const PulsoDeQuadros* p : e.pulsos)
                if (p->compasso() == PulsoDeQuadros::Compasso::exato) devido = std::min(devido, p->_devidoMs);
            e.devidoDaEspera = devido;
        }
        e.naProximaBatida.emplace_back(contexto, std::move(fn));
        return true;
    }

    static void inscrever(PulsoDeQuadros* p) {
        auto& e = estadoDoRelogioDeQuadros();
        if (std::find(e.pulsos.begin(), e.pulsos.end(), p) == e.pulsos.end()) e.pulsos.push_back(p);
        reprogramar();
    }

    static void desinscrever(PulsoDeQuadros* p) {
        auto& e = estadoDoRelogioDeQuadros();
        const auto antes = e.pulsos.size();
        std::erase(e.pulsos, p);
        if (e.pulsos.size() != antes) reprogramar();
    }
};

bool RelogioDeQuadros::ativo() {
    const auto& e = estadoDoRelogioDeQuadros();
    return e.temporizador && e.temporizador->ativo();
}

int RelogioDeQuadros::pulsos() {
    return int(estadoDoRelogioDeQuadros().pulsos.size());
}

qint64 RelogioDeQuadros::batidas() {
    return estadoDoRelogioDeQuadros().batidas;
}

void RelogioDeQuadros::zerarBatidas() {
    estadoDoRelogioDeQuadros().batidas = 0;
}

bool RelogioDeQuadros::naProximaBatida(QObject* contexto, std::function<void()> fn) {
    return RelogioDeQuadrosInterno::naProximaBatida(contexto, std::move(fn));
}

void RelogioDeQuadros::inscrever(PulsoDeQuadros* p) {
    RelogioDeQuadrosInterno::inscrever(p);
}

void RelogioDeQuadros::desinscrever(PulsoDeQuadros* p) {
    RelogioDeQuadrosInterno::desinscrever(p);
}

// ---- One pulse

PulsoDeQuadros::PulsoDeQuadros(qint64 periodoMs, Compasso compasso, QObject* pai)
    : QObject(pai), _periodoMs(std::max(kMenorPeriodoMs, periodoMs)), _compasso(compasso) {}

PulsoDeQuadros::~PulsoDeQuadros() {
    if (_ativo) RelogioDeQuadros::desinscrever(this);
}

void PulsoDeQuadros::iniciar() {
    _ativo = true;
    _devidoMs = relogio::agoraMs() + _periodoMs;
    RelogioDeQuadros::inscrever(this);
}

void PulsoDeQuadros::parar() {
    if (!_ativo) return;
    _ativo = false;
    RelogioDeQuadros::desinscrever(this);
}

// ---- A spinner

GiroNoRelogio::GiroNoRelogio(QWidget* dono) : QObject(dono), _pulso(kPassoMs) {
    connect(&_pulso, &PulsoDeQuadros::pulso, this, &GiroNoRelogio::_passo);
    dono->installEventFilter(this);
    if (dono->isVisible()) {
        _inicioMs = relogio::agoraMs();
        _pulso.iniciar();
    }
}

bool GiroNoRelogio::eventFilter(QObject* alvo, QEvent* evento) {
    if (evento->type() == QEvent::Show && !_pulso.ativo()) {
        // Goes on from the angle it stopped at.
        _inicioMs = relogio::agoraMs() - _angulo / kGrausPorPasso * kPassoMs;
        _pulso.iniciar();
    } else if (evento->type() == QEvent::Hide) {
        _pulso.parar();
    }
    return QObject::eventFilter(alvo, evento);
}

void GiroNoRelogio::_passo() {
    const qint64 passos = (relogio::agoraMs() - _inicioMs) / kPassoMs;
    const int angulo = int(passos % (360 / kGrausPorPasso)) * kGrausPorPasso;
    if (angulo == _angulo) return;
    _angulo = angulo;
    Q_EMIT girou(angulo);
}

// ---- A timed animation

AnimacaoNoRelogio::AnimacaoNoRelogio(qint64 duracaoMs, QEasingCurve curva, QObject* pai, bool essencial,
                                     std::function<MovimentoReduzido&()> movimento)
    : QObject(pai), _duracaoMs(std::max<qint64>(0, duracaoMs)), _curva(std::move(curva)),
      _essencial(essencial), _movimento(std::move(movimento)), _pulso(kQuadroMs) {
    connect(&_pulso, &PulsoDeQuadros::pulso, this, &AnimacaoNoRelogio::_passo);
}

qint64 AnimacaoNoRelogio::duracaoEfetivaMs() const {
    return !_essencial && _movimento().ativo() ? 0 : _duracaoMs;
}

void AnimacaoNoRelogio::iniciar() {
    _pulso.parar();
    _inicioMs = relogio::agoraMs();
    _duracaoDestaVez = duracaoEfetivaMs();
    _progresso = 0;
    if (_duracaoDestaVez > 0) _pulso.iniciar();
    _passo();
}

void AnimacaoNoRelogio::parar() {
    _pulso.parar();
}

void AnimacaoNoRelogio::_passo() {
    const qint64 passado = relogio::agoraMs() - _inicioMs;
    _progresso =
        _duracaoDestaVez <= 0 ? 1.0 : std::clamp(double(passado) / double(_duracaoDestaVez), 0.0, 1.0);
    const bool fim = _progresso >= 1.0;
    if (fim) _pulso.parar();
    Q_EMIT passo(valor());
    if (fim) Q_EMIT terminou();
}
