#pragma once

// The app's lifecycle in a window process: the foreground flag the central state keeps, and
// what a return to the foreground refreshes (the account's events and unread count, a pending
// sync, the update watch, remote terminals) or a pause stops.

#include "core/app_state/servicos.h"

#include <QObject>
#include <functional>

// The app's lifecycle as the process reads it. On this desktop the application is "resumed"
// while one of its windows is active, "inactive" otherwise and "hidden" when it has no
// visible window (in the tray); "paused" only where the system suspends it. A window in
// the tray is never paused, so the account's events keep flowing.
enum class EstadoDoApp { resumed, inactive, hidden, paused, detached };

namespace ciclo_de_vida {

EstadoDoApp estadoDoApp(Qt::ApplicationState estado);

} // namespace ciclo_de_vida

class CicloDeVidaDoApp : public QObject {
    Q_OBJECT
public:
    // `definirPrimeiroPlano` receives whether the app is in front after every change; by
    // default it writes the central state's flag. A floating chat window neither watches
    // for updates nor checks for them.
    explicit CicloDeVidaDoApp(bool flutuante, SessaoDaConta& sessao = servicos::sessaoDaConta(),
                              SincroniaDaConta& sincronia = servicos::sincronia(),
                              std::function<void(bool)> definirPrimeiroPlano = {}, QObject* pai = nullptr);

    // Follows the application's state changes from now on.
    void vigiarAplicacao();
    void aoMudar(EstadoDoApp estado);
    // Returns to the foreground that refreshed the services (tests read it).
    int retomadas() const { return _retomadas; }

private:
    bool _flutuante;
    SessaoDaConta& _sessao;
    SincroniaDaConta& _sincronia;
    std::function<void(bool)> _definirPrimeiroPlano;
    bool _jaAtivo = false;
    // The window was hidden or the app paused since it was last in front.
    bool _longeDaTela = false;
    int _retomadas = 0;
};
