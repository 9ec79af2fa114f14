#pragma once

// A local HTTPS stand-in: TLS with a test certificate for "imagens.lumora.teste" on a
// loopback port, relaying the plain bytes to a loopback HTTP server (usually
// ServidorSimulado), so HTTPS clients are tested against the real HTTP server.

#include "core/avisos/imagem_publica_aviso.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <functional>
#include <memory>

class QSslServer;

namespace apoio {

class RetransmissorTls : public QObject {
    Q_OBJECT
public:
    explicit RetransmissorTls(quint16 portaDestino);
    ~RetransmissorTls() override;

    quint16 porta() const;
    // The authority a client must trust (the certificate signs itself).
    static QSslCertificate certificado();
    static constexpr const char* host = "imagens.lumora.teste";

    // The pinned https fetch's network for a test: names resolve through `resolver`
    // (every checked address is still judged as in production), each checked socket is
    // sent to this stand-in, and its authority is trusted.
    ImagensPublicasDosAvisos::Rede rede(std::function<QList<QHostAddress>(const QString&)> resolver) const;

private:
    std::unique_ptr<QSslServer> _servidor;
    quint16 _destino;
};

} // namespace apoio
