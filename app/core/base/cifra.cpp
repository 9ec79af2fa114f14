/*
 * Wraps OpenSSL's random generator, AES-256-GCM and SHA-256 for Qt byte arrays. Opening splits the
 * layout that sealing produces, and needs the same key, nonce and additional data; the nonce is
 * not part of the sealed bytes, so the caller has to keep it. Sealing, hashing and drawing random
 * bytes throw on failure, while a failed opening gives an empty optional.
 */
#include "core/base/cifra.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace {

// OpenSSL reads its configuration once, at its first use. That is done here, as the library
// loads on the main thread, so the first use is never a worker thread's: the error state the
// load sets up on its thread would stay behind when that thread ends.
[[maybe_unused]] const bool kOpenSslIniciado = OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr) == 1;

// Frees the context on every way out, a throw included; freeing null is harmless, so a failed
// allocation needs no extra branch.
struct Contexto {
    EVP_CIPHER_CTX* p = EVP_CIPHER_CTX_new();
    ~Contexto() { EVP_CIPHER_CTX_free(p); }
};

const unsigned char* u(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}

} // namespace

namespace cifra {

QByteArray aleatorios(int n) {
    QByteArray b(n, '\0');
    // A failed draw must throw: otherwise the zero fill above would be returned as if it were
    // random.
    if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), n) != 1)
        throw std::runtime_error("gerador seguro indisponível");
    return b;
}

// A nonce must not be used twice under one key, because GCM then loses both secrecy and
// authenticity.
QByteArray selarAesGcm(const QByteArray& chave, const QByteArray& nonce, const QByteArray& aad,
                       const QByteArray& claro) {
    Contexto c;
    int n = 0;
    QByteArray saida(claro.size() + kTagGcm, '\0');
    auto* o = reinterpret_cast<unsigned char*>(saida.data());
    // The order is fixed: cipher, nonce length, then key and nonce, additional data (null output),
    // plaintext, and the tag after the final call. GCM does not pad, so 5 bytes of plaintext give
    // 21, with the tag at offset 5.
    if (!c.p || chave.size() != 32 || nonce.isEmpty() ||
        EVP_EncryptInit_ex(c.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) != 1 ||
        EVP_EncryptInit_ex(c.p, nullptr, nullptr, u(chave), u(nonce)) != 1 ||
        EVP_EncryptUpdate(c.p, nullptr, &n, u(aad), int(aad.size())) != 1 ||
        EVP_EncryptUpdate(c.p, o, &n, u(claro), int(claro.size())) != 1 ||
        EVP_EncryptFinal_ex(c.p, o + n, &n) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_GET_TAG, kTagGcm, o + claro.size()) != 1)
        throw std::runtime_error("AES-GCM falhou ao cifrar");
    return saida;
}

std::optional<QByteArray> abrirAesGcm(const QByteArray& chave, const QByteArray& nonce, const QByteArray& aad,
                                      const QByteArray& cifradoComTag) {
    // Keeps the subtraction below from going negative; exactly 16 bytes passes, as a tag over
    // empty plaintext.
    if (cifradoComTag.size() < kTagGcm || chave.size() != 32 || nonce.isEmpty()) return std::nullopt;
    Contexto c;
    int n = 0;
    const qsizetype tamanho = cifradoComTag.size() - kTagGcm;
    QByteArray saida(tamanho, '\0');
    auto* o = reinterpret_cast<unsigned char*>(saida.data());
    QByteArray tag = cifradoComTag.right(kTagGcm);
    // The plaintext is written to `saida` before it is authenticated. The final call checks the
    // tag, so the tag is set before it and `saida` may only be returned after it succeeds.
    if (!c.p || EVP_DecryptInit_ex(c.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) != 1 ||
        EVP_DecryptInit_ex(c.p, nullptr, nullptr, u(chave), u(nonce)) != 1 ||
        EVP_DecryptUpdate(c.p, nullptr, &n, u(aad), int(aad.size())) != 1 ||
        EVP_DecryptUpdate(c.p, o, &n, u(cifradoComTag), int(tamanho)) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_SET_TAG, kTagGcm, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(c.p, o + n, &n) != 1)
        return std::nullopt;
    return saida;
}

namespace {
QString emHex(const unsigned char* d, unsigned int n) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(d), int(n)).toHex());
}
} // namespace

QString sha256Hex(QByteArrayView bytes) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(bytes.data(), size_t(bytes.size()), d, &n, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 indisponível");
    return emHex(d, n);
}

Sha256::Sha256() : _contexto(EVP_MD_CTX_new()) {
    if (!_contexto || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(_contexto), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 indisponível");
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(_contexto));
}

void Sha256::adicionar(QByteArrayView bytes) {
    if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(_contexto), bytes.data(), size_t(bytes.size())) != 1)
        throw std::runtime_error("SHA-256 indisponível");
}

// Call it once, after the last piece: the finalised context takes no more data, and only the
// constructor initialises it.
QString Sha256::hex() {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(_contexto), d, &n) != 1)
        throw std::runtime_error("SHA-256 indisponível");
    return emHex(d, n);
}

} // namespace cifra
