#include "ia_local/ponte/ponte_app.h"

#include "core/base/assincrono.h"

using namespace Qt::StringLiterals;

PonteCelularApp::PonteCelularApp(std::unique_ptr<PonteDoCelular> ponte, QObject* pai)
    : QObject(pai), _ponte(std::move(ponte)) {
    _relogio.setRepetir(true);
    connect(&_relogio, &relogio::Temporizador::disparou, this,
            [this] { assincrono::soltar(atualizar(), u"[ponte] atualizar: "_s); });
    connect(_ponte.get(), &PonteDoCelular::mudou, this, &PonteCelularApp::_mudou);
    _armarRelogio();
}

PonteCelularApp::~PonteCelularApp() {
    _relogio.parar();
}

void PonteCelularApp::didChangeAppLifecycleState(Qt::ApplicationState estado) {
    const bool antes = _primeiroPlano;
    _primeiroPlano = estado == Qt::ApplicationActive;
    if (_primeiroPlano && !_ponte->pcs().isEmpty())
        assincrono::soltar(atualizar(), u"[ponte] atualizar: "_s);
    else if (!_primeiroPlano && antes)
        assincrono::soltar(_ponte->encerrar(), u"[ponte] encerrar: "_s);
    _armarRelogio();
}

QCoro::Task<> PonteCelularApp::atualizar() {
    co_await _ponte->atualizarEstados();
}

void PonteCelularApp::_armarRelogio() {
    _relogio.parar();
    if (_primeiroPlano && !_ponte->pcs().isEmpty()) _relogio.iniciar(kIntervaloMs);
}

void PonteCelularApp::_mudou() {
    // The paired list may have gained or lost its first computer.
    if (_relogio.ativo() != (_primeiroPlano && !_ponte->pcs().isEmpty())) _armarRelogio();
    Q_EMIT mudou();
}
