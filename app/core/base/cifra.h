#pragma once

// The few primitives several sealed formats share: secure random bytes and AES-256-GCM.

#include <QByteArray>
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

} // namespace cifra
