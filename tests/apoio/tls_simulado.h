#pragma once

// A TLS endpoint on 127.0.0.1 with a certificate made at test time and signed by
// itself, so clients that check certificates must refuse it.

#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <memory>

class QSslServer;

namespace apoio {

struct ParDeTls {
    QSslCertificate certificado;
    QSslKey chave;
};

// A fresh RSA key and a certificate for `host` (default "127.0.0.1") signed by that key.
ParDeTls certificadoAutoassinado(const QByteArray& host = "127.0.0.1");

class ServidorTlsSimulado : public QObject {
    Q_OBJECT
public:
    ServidorTlsSimulado();
    ~ServidorTlsSimulado() override;

    quint16 porta() const;
    QString url() const;                       // "https://127.0.0.1:<port>"
    int conexoes() const { return _conexoes; } // handshakes begun

private:
    std::unique_ptr<QSslServer> _servidor;
    int _conexoes = 0;
};

} // namespace apoio
