#pragma once

// A peer that breaks the rules on purpose, on a raw socket at 127.0.0.1 (no HTTP library that
// would keep it honest): each connection's request head is read and recorded, then answered
// with a body that never ends, either announced by a huge Content-Length or sent in chunks
// without a last one. Bytes go out only as the client reads them (what waits in the socket's
// buffer and in the system's queues of the connection stays small), so what it sent is about
// what the client took in: a client that stops reading at its ceiling leaves this count near it.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

namespace apoio {

class ServidorHostil : public QObject {
    Q_OBJECT
public:
    enum class Corpo {
        // "Content-Length: <anunciado>", then that many bytes, or until the client leaves.
        comprimentoEnorme,
        // "Transfer-Encoding: chunked" and chunks for ever.
        pedacosSemFim,
    };

    // `status` heads every answer (an error's body can be endless too).
    explicit ServidorHostil(Corpo corpo, qint64 anunciado = 512LL * 1024 * 1024, int status = 200);
    ~ServidorHostil() override;

    QString url() const; // "http://127.0.0.1:<port>"
    quint16 porta() const { return _tcp.serverPort(); }

    // The heads of the requests received, whole.
    const QList<QByteArray>& cabecas() const { return _cabecas; }
    // Body bytes handed to the network so far, over every connection.
    qint64 enviados() const { return _enviados; }
    // Connections the client closed (or aborted).
    int fechadas() const { return _fechadas; }

private:
    void atender(QTcpSocket* s);
    void alimentar(QTcpSocket* s);

    QTcpServer _tcp;
    Corpo _corpo;
    qint64 _anunciado;
    int _status;
    QList<QByteArray> _cabecas;
    qint64 _enviados = 0;
    int _fechadas = 0;
};

} // namespace apoio
