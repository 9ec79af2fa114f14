#include "apoio/servidor_hostil.h"

#include "apoio/filas_tcp.h"

#include <QTcpSocket>
#include <QTimer>

namespace apoio {

namespace {

constexpr qint64 kPedaco = 64 * 1024;
// Kept in the socket's own buffer at most.
constexpr qint64 kNoBuffer = 256 * 1024;
// Kept at most, besides, in the system's queues of the connection (both its ends): the count
// stays close to what the client read. Those queues alone grow, with receive autotuning, to tens
// of MiB on a busy machine. Reading them costs milliseconds, so they are read again only when
// what was sent since the last look could have filled them.
constexpr qint64 kNoSistema = 2 * 1024 * 1024;
// How soon a peer held by the system's queues looks again: nothing tells it the client read.
constexpr int kOlharDeNovoMs = 2;

} // namespace

ServidorHostil::ServidorHostil(Corpo corpo, qint64 anunciado, int status)
    : _corpo(corpo), _anunciado(anunciado), _status(status) {
    _tcp.listen(QHostAddress::LocalHost, 0);
    connect(&_tcp, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = _tcp.nextPendingConnection())
            atender(s);
    });
}

ServidorHostil::~ServidorHostil() {
    _tcp.close();
    for (QTcpSocket* s : findChildren<QTcpSocket*>())
        s->abort();
}

QString ServidorHostil::url() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(_tcp.serverPort());
}

void ServidorHostil::atender(QTcpSocket* s) {
    s->setParent(this);
    s->setProperty("cabeca", QByteArray());
    s->setProperty("respondendo", false);
    s->setProperty("restante", _anunciado);
    connect(s, &QTcpSocket::disconnected, this, [this, s] {
        ++_fechadas;
        s->deleteLater();
    });
    connect(s, &QTcpSocket::bytesWritten, this, [this, s] { alimentar(s); });
    connect(s, &QTcpSocket::readyRead, this, [this, s] {
        QByteArray cabeca = s->property("cabeca").toByteArray() + s->readAll();
        if (s->property("respondendo").toBool()) return;
        const qsizetype fim = cabeca.indexOf("\r\n\r\n");
        if (fim < 0) {
            s->setProperty("cabeca", cabeca);
            return;
        }
        _cabecas << cabeca.left(fim + 4);
        s->setProperty("respondendo", true);
        const QByteArray linha =
            "HTTP/1.1 " + QByteArray::number(_status) + " Resposta\r\nContent-Type: application/json\r\n";
        if (_corpo == Corpo::comprimentoEnorme)
            s->write(linha + "Content-Length: " + QByteArray::number(_anunciado) + "\r\n\r\n");
        else
            s->write(linha + "Transfer-Encoding: chunked\r\n\r\n");
        alimentar(s);
    });
}

void ServidorHostil::alimentar(QTcpSocket* s) {
    if (!s->property("respondendo").toBool() || s->state() != QAbstractSocket::ConnectedState) return;
    while (s->bytesToWrite() < kNoBuffer) {
        // At most what the last look saw, and everything sent since, is still unread.
        const qint64 enviadosAqui = s->property("enviados").toLongLong();
        qint64 naFila = s->property("naFila").toLongLong() + enviadosAqui - s->property("enviadosAoOlhar").toLongLong();
        if (naFila + kPedaco > kNoBuffer + kNoSistema) {
            naFila = filasDaConexao(s->localPort(), s->peerPort()) + s->bytesToWrite();
            s->setProperty("naFila", naFila);
            s->setProperty("enviadosAoOlhar", enviadosAqui);
            if (naFila + kPedaco > kNoBuffer + kNoSistema) {
                // All handed to the system, none read by the client yet: no bytesWritten will come.
                if (s->bytesToWrite() == 0) QTimer::singleShot(kOlharDeNovoMs, s, [this, s] { alimentar(s); });
                return;
            }
        }
        if (_corpo == Corpo::comprimentoEnorme) {
            const qint64 restante = s->property("restante").toLongLong();
            if (restante <= 0) return;
            const qint64 n = std::min(restante, kPedaco);
            s->write(QByteArray(qsizetype(n), ' '));
            s->setProperty("restante", restante - n);
            s->setProperty("enviados", enviadosAqui + n);
            _enviados += n;
        } else {
            s->write(QByteArray::number(kPedaco, 16) + "\r\n" + QByteArray(qsizetype(kPedaco), ' ') + "\r\n");
            s->setProperty("enviados", enviadosAqui + kPedaco);
            _enviados += kPedaco;
        }
    }
}

} // namespace apoio
