/*
 * Generates an RSA key and a certificate signed with it, then listens for TLS on a free loopback
 * port using that pair. The OpenSSL objects pass through PEM in memory to become Qt types, so
 * nothing is written to disk. Handshakes are counted as they start, which tells a client that
 * refused the certificate from one that never connected.
 */
#include "apoio/tls_simulado.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace apoio {

namespace {

QByteArray lerBio(BIO* bio) {
    char* dados = nullptr;
    // The bytes belong to the BIO; the QByteArray copies them, so the result outlives BIO_free.
    const long n = BIO_get_mem_data(bio, &dados);
    return QByteArray(dados, int(n));
}

} // namespace

ParDeTls certificadoAutoassinado(const QByteArray& host) {
    EVP_PKEY* chave = EVP_RSA_gen(2048);
    X509* x = X509_new();
    // The field counts from zero: 2 means X.509 version 3.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Valid from an hour ago until 24 hours ahead, so a small clock difference does not make it
    // "not yet valid".
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24);
    X509_set_pubkey(x, chave);
    X509_NAME* nome = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(host.constData()), -1, -1, 0);
    // Issuer equal to subject makes it self-issued. Signing comes last because the signature
    // covers every field set before it.
    X509_set_issuer_name(x, nome);
    X509_sign(x, chave, EVP_sha256());

    BIO* bc = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bc, x);
    BIO* bk = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bk, chave, nullptr, nullptr, 0, nullptr, nullptr);
    ParDeTls par{QSslCertificate(lerBio(bc), QSsl::Pem), QSslKey(lerBio(bk), QSsl::Rsa, QSsl::Pem)};
    BIO_free(bc);
    BIO_free(bk);
    X509_free(x);
    EVP_PKEY_free(chave);
    return par;
}

ServidorTlsSimulado::ServidorTlsSimulado() : _servidor(std::make_unique<QSslServer>()) {
    const ParDeTls par = certificadoAutoassinado();
    QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
    cfg.setLocalCertificate(par.certificado);
    cfg.setPrivateKey(par.chave);
    _servidor->setSslConfiguration(cfg);
    // The handshake fails for a client that checks certificates, so count its start.
    connect(_servidor.get(), &QSslServer::startedEncryptionHandshake, this, [this] { ++_conexoes; });
    connect(_servidor.get(), &QSslServer::pendingConnectionAvailable, this, [this] {
        // Accepted sockets are taken off the queue and freed once their client leaves.
        while (QTcpSocket* s = _servidor->nextPendingConnection())
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    });
    if (!_servidor->listen(QHostAddress::LocalHost, 0)) qFatal("o servidor TLS simulado não abriu a porta");
}

ServidorTlsSimulado::~ServidorTlsSimulado() = default;

quint16 ServidorTlsSimulado::porta() const {
    return _servidor->serverPort();
}

QString ServidorTlsSimulado::url() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(porta());
}

} // namespace apoio
