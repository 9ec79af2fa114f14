/*
 * Runs a WebSocket server on a free loopback port and records what each client sends, so a test
 * can read the frames and reply as the server. Connections join one list in arrival order; sending
 * and closing act on its last entry and do nothing when the list is empty or that socket is gone.
 */
#include "apoio/terminal_na_nuvem_simulado.h"

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

namespace apoio {

TerminalNaNuvemSimulado::TerminalNaNuvemSimulado()
    : _servidor(new QWebSocketServer(QStringLiteral("nuvem-simulada"), QWebSocketServer::NonSecureMode, this)) {
    if (!_servidor->listen(QHostAddress::LocalHost, 0)) qFatal("o terminal na nuvem simulado não escutou");
    // Kept apart because serverPort() gives 0 once the listener is closed, while base() must still
    // name the port.
    _porta = _servidor->serverPort();
    connect(_servidor, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* ws = _servidor->nextPendingConnection()) {
            ws->setParent(this);
            // The handler captures an index, since a later append may move the elements; entries
            // are never removed, so it stays valid.
            const qsizetype i = _conexoes.size();
            _conexoes.append(Conexao{ws->requestUrl().path(), {}, ws});
            connect(ws, &QWebSocket::textMessageReceived, this, [this, ws, i](const QString& t) {
                _conexoes[i].quadros.append(t);
                if (_conexoes[i].quadros.size() == 1 && aoPrimeiro) aoPrimeiro(ws, t);
            });
        }
    });
}

TerminalNaNuvemSimulado::~TerminalNaNuvemSimulado() = default;

QString TerminalNaNuvemSimulado::base() const {
    return QStringLiteral("http://127.0.0.1:%1/api").arg(_porta);
}

void TerminalNaNuvemSimulado::recusarAberturas() {
    _servidor->close();
}

void TerminalNaNuvemSimulado::enviar(const QString& quadro) {
    if (!_conexoes.isEmpty() && _conexoes.last().ws) _conexoes.last().ws->sendTextMessage(quadro);
}

void TerminalNaNuvemSimulado::fechar() {
    if (!_conexoes.isEmpty() && _conexoes.last().ws) _conexoes.last().ws->close();
}

} // namespace apoio
