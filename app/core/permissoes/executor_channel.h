#pragma once

// The executor channel's cryptography. So far only the keyed proof that the shared prompt
// queues and the executor channel send with their requests; the sealed envelope, the
// channel's poll loop and its task dispatch are still missing.

#include <QByteArray>
#include <QString>

class CanalExecutorCrypto {
public:
    // Lower-case hex HMAC-SHA-256 of the UTF-8 text under the proof key of `segredo`.
    static QString prova(const QString& texto, const QString& segredo);

    // SHA-256 of the label's and the secret's UTF-8 bytes, one after the other.
    static QByteArray _digest(const QString& rotulo, const QString& segredo);
    static QByteArray _chaveProva(const QString& segredo);

    // Keeps the proof key apart from the cipher key derived from the same secret.
    static constexpr char16_t kRotuloDaProva[] = u"lumora-canal-executor-prv1|";
};
