#include "apoio/retransmissor_tls.h"

#include "apoio/tls_simulado.h"

#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>

namespace apoio {

namespace {
// Made once per test process: a key of its own, signed by itself, for the test host only.
const ParDeTls& par() {
    static const ParDeTls p = certificadoAutoassinado(RetransmissorTls::host);
    return p;
}
} // namespace

QSslCertificate RetransmissorTls::certificado() {
    return par().certificado;
}

RetransmissorTls::RetransmissorTls(quint16 portaDestino)
    : _servidor(std::make_unique<QSslServer>()), _destino(portaDestino) {
    QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
    cfg.setLocalCertificate(par().certificado);
    cfg.setPrivateKey(par().chave);
    cfg.setPeerVerifyMode(QSslSocket::VerifyNone);
    _servidor->setSslConfiguration(cfg);
    connect(_servidor.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* s = _servidor->nextPendingConnection()) {
            auto* cliente = qobject_cast<QSslSocket*>(s);
            auto* destino = new QTcpSocket(cliente);
            destino->connectToHost(QHostAddress::LocalHost, _destino);
            connect(cliente, &QSslSocket::readyRead, destino,
                    [cliente, destino] { destino->write(cliente->readAll()); });
            connect(destino, &QTcpSocket::readyRead, cliente,
                    [cliente, destino] { cliente->write(destino->readAll()); });
            connect(destino, &QTcpSocket::disconnected, cliente,
                    [cliente] { cliente->disconnectFromHost(); });
            connect(cliente, &QSslSocket::disconnected, cliente, &QObject::deleteLater);
            if (cliente->bytesAvailable()) destino->write(cliente->readAll());
        }
    });
    _servidor->listen(QHostAddress::LocalHost, 0);
}

RetransmissorTls::~RetransmissorTls() = default;

ImagensPublicasDosAvisos::Rede
RetransmissorTls::rede(std::function<QList<QHostAddress>(const QString&)> resolver) const {
    ImagensPublicasDosAvisos::Rede r;
    r.resolver = [resolver](QString nome) -> QCoro::Task<QList<QHostAddress>> { co_return resolver(nome); };
    const quint16 destino = porta();
    r.desviar = [destino](QHostAddress, quint16) {
        return qMakePair(QHostAddress(QHostAddress::LocalHost), destino);
    };
    r.autoridades = {certificado()};
    return r;
}

quint16 RetransmissorTls::porta() const {
    return _servidor->serverPort();
}

} // namespace apoio
