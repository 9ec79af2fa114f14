#pragma once

// One main window per person: a later launch of the program hands its link to the main
// window already running and leaves; a launch without a link asks that window to come to
// the front. The meeting point is a local socket in this user's private runtime folder;
// the running window only takes links from peers of the same user. A link travels as one
// UTF-8 line (an empty line: no link), and the running window answers "ok".

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace instancia_unica {

// The socket's path inside the private runtime folder.
QString caminhoDoSoquete();

// The later launch: true when a running main window took `link` (empty: no link, the
// window only comes to the front). Blocks for at most
// `limiteMs`; false when no main window answers (the caller then starts as usual).
bool entregar(const QString& link, int limiteMs = 3'000);
// Whether a main window answers on the socket (a file nobody answers is left over from a
// window that ended without removing it).
bool janelaPrincipalResponde(int limiteMs = 500);
// The home's lock: a file in the data folder `pasta` that every process asking here holds
// shared from its first call to its end, so it stands for that process's whole life even
// while the process is frozen or stopped. True when no other process holds it; false when
// one does, or when the lock cannot be had (then another may be running).
bool sozinhoNaCasa(const QString& pasta);

} // namespace instancia_unica

// The socket's side in the running main window. The process holds one, made by the root
// (core/app_state/raiz/partes_da_plataforma.h) on the main start's first use.
class InstanciaUnica : public QObject {
    Q_OBJECT
public:
    InstanciaUnica() = default;

    // Starts taking links from later launches; each link goes to `aoReceber`, an empty one
    // for a launch that carried none. Without a receiver yet (a start that claims the socket
    // before its window exists), the links wait, answered, and go in order to the receiver a
    // later call gives; a later call while this process serves only sets the receiver. False
    // when another main window already answers on the socket, or the socket cannot be made.
    // Two launches at the same moment never both serve: the check and the listen run under
    // a lock file beside the socket.
    bool servir(std::function<void(QString link)> aoReceber);
    bool servindo() const;

    // Stops serving: the socket is closed and removed; the receiver and the links that waited
    // for one are dropped.
    void pararDeServir();

private:
    void _aceitar();
    void _ler(QLocalSocket* par);

    void _entregarRecebido(const QString& link);

    QLocalServer* _servidor = nullptr;
    std::function<void(QString)> _aoReceber;
    QStringList _esperando;
};
