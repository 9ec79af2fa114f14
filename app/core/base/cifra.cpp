#include "core/base/cifra.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace {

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
    if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), n) != 1)
        throw std::runtime_error("gerador seguro indisponível");
    return b;
}

QByteArray selarAesGcm(const QByteArray& chave, const QByteArray& nonce, const QByteArray& aad,
                       const QByteArray& claro) {
    Contexto c;
    int n = 0;
    QByteArray saida(claro.size() + kTagGcm, '\0');
    auto* o = reinterpret_cast<unsigned char*>(saida.data());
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
    if (cifradoComTag.size() < kTagGcm || chave.size() != 32 || nonce.isEmpty()) return std::nullopt;
    Contexto c;
    int n = 0;
    const qsizetype tamanho = cifradoComTag.size() - kTagGcm;
    QByteArray saida(tamanho, '\0');
    auto* o = reinterpret_cast<unsigned char*>(saida.data());
    QByteArray tag = cifradoComTag.right(kTagGcm);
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

} // namespace cifra
