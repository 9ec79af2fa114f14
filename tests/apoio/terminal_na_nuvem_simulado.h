#pragma once

// The account server's cloud terminal WebSocket, stood in on loopback: it accepts
// connections at "/ssh-nuvem/ws", keeps each one's frames in order, and answers the way a
// test scripts it (nothing, an error then a close, an immediate close). Closing the
// listener makes every later opening refused.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QWebSocket;
class QWebSocketServer;

namespace apoio {

class TerminalNaNuvemSimulado : public QObject {
    Q_OBJECT
public:
    TerminalNaNuvemSimulado();
    ~TerminalNaNuvemSimulado() override;

    quint16 porta() const { return _porta; }
    // A base URL of the account server on this port, with a path the client must drop.
    QString base() const;

    // Stops listening: openings are refused from now on.
    void recusarAberturas();

    // What to do with the first frame of each connection (the credentials); by default nothing.
    std::function<void(QWebSocket*, const QString&)> aoPrimeiro;

    struct Conexao {
        QString caminho;
        QStringList quadros;
        QPointer<QWebSocket> ws;
    };
    const QList<Conexao>& conexoes() const { return _conexoes; }
    // Sends one text frame on the latest connection.
    void enviar(const QString& quadro);
    // Closes the latest connection from the server's side.
    void fechar();

private:
    QWebSocketServer* _servidor;
    quint16 _porta = 0;
    QList<Conexao> _conexoes;
};

} // namespace apoio
