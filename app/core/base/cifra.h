#pragma once

// The few primitives several sealed formats share: secure random bytes, AES-256-GCM and
// SHA-256.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace cifra {

inline constexpr int kTagGcm = 16;

// Bytes from the secure generator; throws when it is unavailable.
QByteArray aleatorios(int n);
// AES-256-GCM of `claro` under a 32-byte key; the result is the ciphertext followed by the
// 16-byte tag. Throws when the primitive fails.
QByteArray selarAesGcm(const QByteArray& chave, const QByteArray& nonce, const QByteArray& aad,
                       const QByteArray& claro);
// The plaintext, or none when the tag does not match or the input is too short.
std::optional<QByteArray> abrirAesGcm(const QByteArray& chave, const QByteArray& nonce, const QByteArray& aad,
                                      const QByteArray& cifradoComTag);

// SHA-256 of the bytes as lower-case hex, through the library's hardware-accelerated
// primitive (QCryptographicHash's own SHA-256 runs about ten times slower, which paths
// that hash whole files several times, as checkpoint restores do, feel).
QString sha256Hex(QByteArrayView bytes);

// The same digest over bytes given in pieces.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void adicionar(QByteArrayView bytes);
    // The digest of everything added, as lower-case hex; ends the digest.
    QString hex();

private:
    void* _contexto = nullptr;
};

} // namespace cifra
