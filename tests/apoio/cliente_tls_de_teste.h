#pragma once

// An HTTP client for tests whose requests to the TLS stand-in's host (RetransmissorTls) go to
// its loopback port; the certificate is checked against the test authority and the host name,
// as a real server's would be, unless `confiar` is false.

#include "apoio/retransmissor_tls.h"
#include "core/rede/transport_http.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <memory>

namespace apoio {

class ClienteTlsDeTeste : public QNetworkAccessManager {
public:
    ClienteTlsDeTeste(quint16 porta, bool confiar) : _porta(porta), _confiar(confiar) {}

    // Makes every client of the transport one of these until the returned factory is put back.
    static transport::FabricaDeClientes instalar(quint16 porta, bool confiar = true) {
        transport::FabricaDeClientes anterior = transport::clienteHttp();
        transport::clienteHttp() = [porta, confiar] {
            auto c = std::make_unique<ClienteTlsDeTeste>(porta, confiar);
            c->setTransferTimeout(0);
            return std::unique_ptr<QNetworkAccessManager>(std::move(c));
        };
        return anterior;
    }
    // "https://<test host><caminho>".
    static QString endereco(const QString& caminho) {
        return QStringLiteral("https://") + QLatin1String(RetransmissorTls::host) + caminho;
    }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& pedido, QIODevice* dados) override {
        QNetworkRequest r = pedido;
        QUrl u = r.url();
        if (u.host() == QLatin1String(RetransmissorTls::host)) {
            u.setHost(QStringLiteral("127.0.0.1"));
            u.setPort(_porta);
            r.setUrl(u);
            r.setPeerVerifyName(QString::fromLatin1(RetransmissorTls::host));
            QSslConfiguration c = r.sslConfiguration();
            if (_confiar) c.setCaCertificates({RetransmissorTls::certificado()});
            r.setSslConfiguration(c);
        }
        return QNetworkAccessManager::createRequest(op, r, dados);
    }

private:
    quint16 _porta;
    bool _confiar;
};

} // namespace apoio
