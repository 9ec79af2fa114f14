/*
 * Turns Qt's application state into the app's own state and does the work each change calls for.
 * vigiarAplicacao feeds aoMudar, which updates the foreground flag and then acts: hidden and
 * paused mark the app as away, and a later resumed uses up that mark and restarts events, sync and
 * terminals. The asynchronous steps are launched without being awaited here, each with its own log
 * prefix.
 */
#include "main/ciclo_de_vida.h"

#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/atualizacoes/updater.h"
#include "core/base/assincrono.h"
#include "core/terminal/terminal.h"
#include "data/store.h"

#include <QGuiApplication>
#include <utility>

using namespace Qt::StringLiterals;

namespace ciclo_de_vida {

EstadoDoApp estadoDoApp(Qt::ApplicationState estado) {
    switch (estado) {
    case Qt::ApplicationActive:
        return EstadoDoApp::resumed;
    case Qt::ApplicationInactive:
        return EstadoDoApp::inactive;
    case Qt::ApplicationHidden:
        return EstadoDoApp::hidden;
    case Qt::ApplicationSuspended:
        return EstadoDoApp::paused;
    }
    // A value outside the four above counts as not being in front.
    return EstadoDoApp::inactive;
}

} // namespace ciclo_de_vida

CicloDeVidaDoApp::CicloDeVidaDoApp(bool flutuante, SessaoDaConta& sessao, SincroniaDaConta& sincronia,
                                   std::function<void(bool)> definirPrimeiroPlano, QObject* pai)
    : QObject(pai), _flutuante(flutuante), _sessao(sessao), _sincronia(sincronia),
      _definirPrimeiroPlano(std::move(definirPrimeiroPlano)) {
    // Calling an empty std::function throws, so the default is filled in before any state change
    // can use it.
    if (!_definirPrimeiroPlano)
        _definirPrimeiroPlano = [](bool emPrimeiroPlano) { AppState::instance().definirEmPrimeiroPlano(emPrimeiroPlano); };
}

void CicloDeVidaDoApp::vigiarAplicacao() {
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        const EstadoDoApp novo = ciclo_de_vida::estadoDoApp(s);
        // The toolkit also reports the first activation at launch, which is no return
        // to the foreground: only the flag follows it.
        if (!_jaAtivo && novo == EstadoDoApp::resumed) {
            _jaAtivo = true;
            _definirPrimeiroPlano(true);
            return;
        }
        aoMudar(novo);
    });
}

void CicloDeVidaDoApp::aoMudar(EstadoDoApp novo) {
    // Runs before the switch and for every state, so losing the focus clears the flag although
    // inactive does nothing below.
    _definirPrimeiroPlano(novo == EstadoDoApp::resumed);
    switch (novo) {
    case EstadoDoApp::resumed:
        // Only coming back after the window was hidden or the app paused is a resume; the
        // window merely getting the focus back from another one is not.
        if (!std::exchange(_longeDaTela, false)) break;
        // Reading the mark also cleared it: hidden, inactive, resumed counts one return, and a
        // further inactive, resumed counts none.
        ++_retomadas;
        if (!_flutuante) servicos::updater().vigiar();
        assincrono::soltar(_sessao.ligarEventos(), u"[eventos] ligar: "_s);
        assincrono::soltar(_sessao.atualizarNaoLidas(), u"[avisos] não lidas: "_s);
        _sincronia.tentarSyncPendenteAoVoltar();
        if (!_flutuante)
            assincrono::soltar(servicos::updater().verificarEBaixar(), u"[atualizacao] checagem: "_s);
        // The pointer goes in as a parameter because the coroutine frame keeps parameters, while
        // captures would die with the temporary lambda.
        assincrono::soltar([](SincroniaDaConta* s) -> QCoro::Task<> { co_await s->recuperarDoServidor(); }(
                               &_sincronia),
                           u"[sync] recuperar: "_s);
        assincrono::soltar(servicos::terminais().religarCaidos(), u"[ssh] religar: "_s);
        break;
    case EstadoDoApp::hidden:
        _longeDaTela = true;
        break;
    case EstadoDoApp::paused:
        _longeDaTela = true;
        if (!_flutuante && !servicos::store().autoUpdate()) servicos::updater().pararDeVigiar();
        assincrono::soltar(_sessao.desligarEventos(), u"[eventos] desligar: "_s);
        break;
    // Inactive leaves the away mark untouched, so passing through it on the way back still counts
    // as a return.
    default:
        break;
    }
}
