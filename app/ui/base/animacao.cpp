#include "ui/base/animacao.h"

#include "plataforma/movimento_reduzido.h"

#include <algorithm>

AnimacaoNoRelogio::AnimacaoNoRelogio(qint64 duracaoMs, QEasingCurve curva, QObject* pai, bool essencial)
    : QObject(pai), _duracaoMs(std::max<qint64>(0, duracaoMs)), _curva(std::move(curva)),
      _essencial(essencial) {
    _relogio.setRepetir(true);
    connect(&_relogio, &relogio::Temporizador::disparou, this, &AnimacaoNoRelogio::_passo);
}

qint64 AnimacaoNoRelogio::duracaoEfetivaMs() const {
    return !_essencial && MovimentoReduzido::instance().ativo() ? 0 : _duracaoMs;
}

void AnimacaoNoRelogio::iniciar() {
    _relogio.parar();
    _inicioMs = relogio::agoraMs();
    _duracaoDestaVez = duracaoEfetivaMs();
    _progresso = 0;
    if (_duracaoDestaVez > 0) _relogio.iniciar(kQuadroMs);
    _passo();
}

void AnimacaoNoRelogio::parar() {
    _relogio.parar();
}

void AnimacaoNoRelogio::_passo() {
    const qint64 passado = relogio::agoraMs() - _inicioMs;
    _progresso =
        _duracaoDestaVez <= 0 ? 1.0 : std::clamp(double(passado) / double(_duracaoDestaVez), 0.0, 1.0);
    const bool fim = _progresso >= 1.0;
    if (fim) _relogio.parar();
    Q_EMIT passo(valor());
    if (fim) Q_EMIT terminou();
}
