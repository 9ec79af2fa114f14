#pragma once

// The Hugging Face file host and the catalogue service's host for the local AI tests: a
// loopback HTTPS stand-in on the system's own HTTP server, with ranges, scripted answers and
// cut connections, reached through the local AI HTTP client factory.

#include "apoio/retransmissor_tls.h"
#include "core/rede/servidor_http.h"
#include "ia_local/baixador.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace apoio_ia_local {

using namespace Qt::StringLiterals;

inline QString sha(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

// Every https request goes to the TLS stand-in and every clear http one to the plain server,
// whatever the host: the certificate is still checked, against the stand-in's name and the
// local AI context's roots (where the test puts the stand-in's authority).
class ClienteDoSimulado final : public QNetworkAccessManager {
public:
    ClienteDoSimulado(quint16 tls, quint16 claro) : _tls(tls), _claro(claro) {}

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& pedido, QIODevice* dados) override {
        QNetworkRequest r = pedido;
        QUrl u = r.url();
        u.setHost(u"127.0.0.1"_s);
        if (u.scheme() == u"https"_s) {
            u.setPort(_tls);
            r.setPeerVerifyName(QString::fromLatin1(apoio::RetransmissorTls::host));
            r.setSslConfiguration(raizes_tls::contextoTlsIaLocal());
        } else {
            u.setPort(_claro);
        }
        r.setUrl(u);
        return QNetworkAccessManager::createRequest(op, r, dados);
    }

private:
    quint16 _tls;
    quint16 _claro;
};

// The Hugging Face file host: "/<repo>/resolve/main/<path>" with ranges, and whatever a test
// scripts before that.
struct HfSimulado {
    servidor_http::ServidorHttp http;
    std::unique_ptr<apoio::RetransmissorTls> tls;
    QHash<QString, QByteArray> arquivos;
    QList<servidor_http::PedidoAoServidorHttp> pedidos;
    // Answers instead of the file when it returns true.
    std::function<bool(const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp*)>
        antes;
    // Drops the connection after this many bytes of a body.
    std::optional<qint64> cortarEm;
    bool ignorarRange = false;
    raizes_tls::Fabrica fabricaAnterior;

    HfSimulado() {
        http.definirLimites({.prazoPedidoMs = 30'000, .prazoOciosoMs = 60'000});
        http.rotaPadrao([this](const servidor_http::PedidoAoServidorHttp& p,
                               servidor_http::RespostaDoServidorHttp* r) { atender(p, r); });
        EXPECT_TRUE(http.ouvir());
        tls = std::make_unique<apoio::RetransmissorTls>(http.porta());
        raizes_tls::raizesExtras() = {apoio::RetransmissorTls::certificado()};
        fabricaAnterior = raizes_tls::fabricaIaLocal();
        const quint16 portaTls = tls->porta(), portaClara = http.porta();
        raizes_tls::fabricaIaLocal() = [portaTls, portaClara] {
            return std::unique_ptr<QNetworkAccessManager>(new ClienteDoSimulado(portaTls, portaClara));
        };
        CatalogoIaLocal::hostDoHuggingFace() = u"https://"_s + QString::fromLatin1(apoio::RetransmissorTls::host);
    }
    ~HfSimulado() {
        raizes_tls::fabricaIaLocal() = fabricaAnterior;
        raizes_tls::raizesExtras().clear();
        CatalogoIaLocal::hostDoHuggingFace() = u"https://huggingface.co"_s;
    }

    void atender(const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
        pedidos << p;
        if (antes && antes(p, r)) return;
        const auto it = arquivos.constFind(p.caminho);
        if (it == arquivos.constEnd()) {
            r->responder(404, "{}");
            return;
        }
        const QByteArray& todo = *it;
        qint64 inicio = 0;
        const QByteArray range = p.cabecalho("range");
        if (!range.isEmpty() && !ignorarRange) {
            inicio = range.mid(6, range.indexOf('-') - 6).toLongLong();
            if (inicio >= todo.size()) {
                r->responder(416, "");
                return;
            }
            r->definirCabecalho("content-range", "bytes " + QByteArray::number(inicio) + '-' +
                                                     QByteArray::number(todo.size() - 1) + '/' +
                                                     QByteArray::number(todo.size()));
        }
        const QByteArray corpo = todo.mid(inicio);
        const int status = inicio > 0 ? 206 : 200;
        if (cortarEm) {
            r->iniciarCorpo(status, corpo.size());
            r->escrever(corpo.left(*cortarEm));
            QPointer<servidor_http::RespostaDoServidorHttp> rr(r);
            QTimer::singleShot(50, [rr] {
                if (rr) rr->fecharSemResposta();
            });
            return;
        }
        r->responder(status, corpo, "application/octet-stream");
    }

    QList<servidor_http::PedidoAoServidorHttp> pedidosDoArquivo(const QString& caminho) const {
        QList<servidor_http::PedidoAoServidorHttp> r;
        for (const auto& p : pedidos)
            if (p.caminho == caminho) r << p;
        return r;
    }
};

} // namespace apoio_ia_local
