#include "apoio/retransmissor_tls.h"

#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>

namespace apoio {

namespace {
// Self-signed, valid for a century, for the test host name only.
constexpr char certificadoPem[] = R"pem(-----BEGIN CERTIFICATE-----
MIIBtjCCAVygAwIBAgIUMgg07sjFZ5uF+mRpbOmw+UF/WN0wCgYIKoZIzj0EAwIw
HzEdMBsGA1UEAwwUaW1hZ2Vucy5sdW1vcmEudGVzdGUwIBcNMjYxMjE2MTk1MTM1
WhgPMjEyNjExMjIxOTUxMzVaMB8xHTAbBgNVBAMMFGltYWdlbnMubHVtb3JhLnRl
c3RlMFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE7hwYaXBLUkQLO9pke5q9tThT
/fK0y14YR+8yOQQzkajzhPcg5yeKyTf30HaM9Yg3bwi+sOCMuD8EI2ny0fABO6N0
MHIwHQYDVR0OBBYEFBwUneyZ8tchtbe1wWgq10wCwC/IMB8GA1UdIwQYMBaAFBwU
neyZ8tchtbe1wWgq10wCwC/IMB8GA1UdEQQYMBaCFGltYWdlbnMubHVtb3JhLnRl
c3RlMA8GA1UdEwEB/wQFMAMBAf8wCgYIKoZIzj0EAwIDSAAwRQIgf8pkowVzHym9
H3c/19ubW9xN9ZHs8077NWki5i42R60CIQC0RSz6XwtZaY5BQZ/kYxy8SlfJUJUN
B3qNKfODSZ44zg==
-----END CERTIFICATE-----)pem";
constexpr char chavePem[] = R"pem(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgjfZA3BRuSWLhKn86
pmjU4DMM8tMVo+RHBtvhzTvCZDuhRANCAATuHBhpcEtSRAs72mR7mr21OFP98rTL
XhhH7zI5BDORqPOE9yDnJ4rJN/fQdoz1iDdvCL6w4Iy4PwQjafLR8AE7
-----END PRIVATE KEY-----)pem";
} // namespace

QSslCertificate RetransmissorTls::certificado() { return QSslCertificate(QByteArray(certificadoPem)); }

RetransmissorTls::RetransmissorTls(quint16 portaDestino) : _servidor(std::make_unique<QSslServer>()), _destino(portaDestino) {
    QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
    cfg.setLocalCertificate(certificado());
    cfg.setPrivateKey(QSslKey(QByteArray(chavePem), QSsl::Ec));
    cfg.setPeerVerifyMode(QSslSocket::VerifyNone);
    _servidor->setSslConfiguration(cfg);
    connect(_servidor.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* s = _servidor->nextPendingConnection()) {
            auto* cliente = qobject_cast<QSslSocket*>(s);
            auto* destino = new QTcpSocket(cliente);
            destino->connectToHost(QHostAddress::LocalHost, _destino);
            connect(cliente, &QSslSocket::readyRead, destino, [cliente, destino] { destino->write(cliente->readAll()); });
            connect(destino, &QTcpSocket::readyRead, cliente, [cliente, destino] { cliente->write(destino->readAll()); });
            connect(destino, &QTcpSocket::disconnected, cliente, [cliente] { cliente->disconnectFromHost(); });
            connect(cliente, &QSslSocket::disconnected, cliente, &QObject::deleteLater);
            if (cliente->bytesAvailable()) destino->write(cliente->readAll());
        }
    });
    _servidor->listen(QHostAddress::LocalHost, 0);
}

RetransmissorTls::~RetransmissorTls() = default;

quint16 RetransmissorTls::porta() const { return _servidor->serverPort(); }

} // namespace apoio
