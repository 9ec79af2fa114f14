/*
 * Keeps one TLS identity per PEM file: a stored one is loaded and returned, otherwise a fresh key
 * and certificate are generated, parsed back and saved before being handed out. Both routes end in
 * the same PEM parser, so a new identity and a reloaded one are built alike. The folder sharing
 * server takes its TLS configuration from the result and feeds the certificate's fingerprint into
 * the pairing exchange. Failures to generate, check or store surface as std::runtime_error.
 */
#include "core/pasta_rede/identidade_tls.h"

#include "plataforma/pastas.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslSocket>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace pasta_rede {

namespace {

// These deleters let unique_ptr release each OpenSSL object on every exit, including the throws
// between steps.
struct LiberaChave {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct LiberaCertificado {
    void operator()(X509* x) const { X509_free(x); }
};
struct LiberaBio {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct LiberaNumero {
    void operator()(BIGNUM* n) const { BN_free(n); }
};

[[noreturn]] void falhaDoOpenSsl(const char* passo) {
    throw std::runtime_error(std::string("identidade TLS: ") + passo);
}

// The memory belongs to the BIO, so the bytes are copied out before the caller's BIO is freed.
QByteArray textoDoBio(BIO* b) {
    char* dados = nullptr;
    const long n = BIO_get_mem_data(b, &dados);
    return n > 0 ? QByteArray(dados, n) : QByteArray();
}

// A new key and its self-signed certificate, both as PEM (the key first).
QByteArray novaIdentidadePem() {
    std::unique_ptr<EVP_PKEY, LiberaChave> chave(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!chave) falhaDoOpenSsl("chave");
    std::unique_ptr<X509, LiberaCertificado> x(X509_new());
    // The version field counts from zero: 2 means X.509 v3.
    if (!x || X509_set_version(x.get(), 2) != 1) falhaDoOpenSsl("certificado");
    std::unique_ptr<BIGNUM, LiberaNumero> serie(BN_new());
    // 63 bits keep the serial positive and within eight bytes.
    if (!serie || BN_rand(serie.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        !BN_to_ASN1_INTEGER(serie.get(), X509_get_serialNumber(x.get())))
        falhaDoOpenSsl("número de série");
    // Valid from an hour ago (clocks of two devices differ) for twenty years: the pin is the
    // certificate itself, and a date that ran out would only break pairings for nothing.
    if (!X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600) ||
        !X509_time_adj_ex(X509_getm_notAfter(x.get()), 20 * 365, 0, nullptr))
        falhaDoOpenSsl("validade");
    if (X509_set_pubkey(x.get(), chave.get()) != 1) falhaDoOpenSsl("chave pública");
    // This name is owned by the certificate and must not be freed here. Using it as the issuer too
    // makes the certificate self-issued.
    X509_NAME* nome = X509_get_subject_name(x.get());
    if (X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("Lumora folder sharing"), -1, -1, 0) != 1 ||
        X509_set_issuer_name(x.get(), nome) != 1)
        falhaDoOpenSsl("nome");
    // Signing comes after every field is set, since the signature covers them. Success returns the
    // signature's length, hence the test for <= 0 rather than != 1.
    if (X509_sign(x.get(), chave.get(), EVP_sha256()) <= 0) falhaDoOpenSsl("assinatura");
    std::unique_ptr<BIO, LiberaBio> bio(BIO_new(BIO_s_mem()));
    // No cipher is given, so the key is written unencrypted and the file's permissions are what
    // protect it.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), chave.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_X509(bio.get(), x.get()) != 1)
        falhaDoOpenSsl("PEM");
    return textoDoBio(bio.get());
}

IdentidadeTls identidadeDePem(const QByteArray& pem) {
    IdentidadeTls id;
    // Each parser picks its own block out of the same text. A block that does not parse leaves a
    // null member, which valida() reports.
    id.chave = QSslKey(pem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    const QList<QSslCertificate> certificados = QSslCertificate::fromData(pem, QSsl::Pem);
    if (!certificados.isEmpty()) id.certificado = certificados.first();
    return id;
}

// Writes the whole text to a new 0600 file beside `arquivo` and renames it over.
void gravarPrivado(const QString& arquivo, const QByteArray& bytes) {
    // Staying in the same folder keeps the rename within one filesystem. A leftover from an
    // interrupted run is removed first, or O_EXCL would refuse to create the file.
    const QByteArray temporario = QFile::encodeName(arquivo + u".novo"_s);
    ::unlink(temporario.constData());
    const int fd = ::open(temporario.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::runtime_error("identidade TLS: não criei o arquivo");
    qsizetype escritos = 0;
    while (escritos < bytes.size()) {
        // A write may be partial: if 600 of 1000 bytes go out, the next round starts at offset 600
        // with 400 left.
        const ssize_t n = ::write(fd, bytes.constData() + escritos, size_t(bytes.size() - escritos));
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporario.constData());
            throw std::runtime_error("identidade TLS: não gravei o arquivo");
        }
        escritos += n;
    }
    // Flushed before the rename, so the final name does not come to point at content still missing
    // from the disk.
    const bool guardado = ::fsync(fd) == 0;
    ::close(fd);
    if (!guardado || ::rename(temporario.constData(), QFile::encodeName(arquivo).constData()) != 0) {
        ::unlink(temporario.constData());
        throw std::runtime_error("identidade TLS: não guardei o arquivo");
    }
}

} // namespace

QByteArray impressaoDe(const QSslCertificate& certificado) {
    if (certificado.isNull()) return {};
    // 32 digest bytes become 64 characters.
    return certificado.digest(QCryptographicHash::Sha256).toHex();
}

QByteArray IdentidadeTls::impressao() const {
    return impressaoDe(certificado);
}

QSslConfiguration IdentidadeTls::configuracaoDeServidor() const {
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificate(certificado);
    c.setPrivateKey(chave);
    c.setProtocol(QSsl::TlsV1_2OrLater);
    // Devices are not asked for a certificate; they prove themselves inside the connection, by the
    // pairing code and then the bearer key.
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    return c;
}

IdentidadeTls identidadeEm(const QString& arquivo) {
    pastas::criarPrivada(QFileInfo(arquivo).absolutePath());
    const QByteArray nome = QFile::encodeName(arquivo);
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link fails the regular-file test even when
    // its target would pass.
    if (::lstat(nome.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid())
            throw std::runtime_error("identidade TLS: o arquivo guardado não é deste usuário");
        // Any group or other bit triggers the change: 0644 & 077 is 044, while 0600 gives 0.
        if ((st.st_mode & 077) != 0 && ::chmod(nome.constData(), 0600) != 0)
            throw std::runtime_error("identidade TLS: não protegi o arquivo guardado");
        QFile f(arquivo);
        if (f.open(QIODevice::ReadOnly)) {
            const IdentidadeTls id = identidadeDePem(f.read(64 * 1024));
            if (id.valida()) return id;
        }
    }
    // None kept, or one that cannot be read: a new identity (devices paired with the old one
    // pair again).
    const QByteArray pem = novaIdentidadePem();
    // Parsed before saving, so an identity that cannot be read back never replaces the file.
    const IdentidadeTls id = identidadeDePem(pem);
    if (!id.valida()) throw std::runtime_error("identidade TLS: a nova identidade não se lê");
    gravarPrivado(arquivo, pem);
    return id;
}

IdentidadeTls identidadeDoAparelho() {
    return identidadeEm(pastas::noSuporte(u"compartilhamento/identidade.pem"_s));
}

} // namespace pasta_rede
