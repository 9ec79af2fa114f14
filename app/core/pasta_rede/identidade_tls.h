#pragma once

// The TLS identity this computer presents when it shares a folder: one self-signed
// certificate (an EC P-256 key) made once per device and kept, key included, in one PEM
// file only this user may read (0600, inside a 0700 folder of the app's data). Paired
// devices pin the certificate's SHA-256, so it stays the same across shares and restarts.

#include <QByteArray>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

namespace pasta_rede {

struct IdentidadeTls {
    QSslCertificate certificado;
    QSslKey chave;

    bool valida() const { return !certificado.isNull() && !chave.isNull(); }
    // Lower-case hexadecimal SHA-256 of the certificate's DER bytes.
    QByteArray impressao() const;
    // A server configuration: this certificate and key, TLS 1.2 or later, no client certificate.
    QSslConfiguration configuracaoDeServidor() const;
};

// Lower-case hexadecimal SHA-256 of a certificate's DER bytes; empty for a null one.
QByteArray impressaoDe(const QSslCertificate& certificado);

// Reads the identity kept in `arquivo`, or makes a new one and keeps it there (the folder
// is created private; the file is written 0600 and put in place by rename). A kept file
// readable by others is narrowed back to 0600. Throws std::runtime_error when neither
// works (the folder cannot be made private, OpenSSL fails, the disk refuses).
IdentidadeTls identidadeEm(const QString& arquivo);
// The device's own, under the app's data: "compartilhamento/identidade.pem".
IdentidadeTls identidadeDoAparelho();

} // namespace pasta_rede
