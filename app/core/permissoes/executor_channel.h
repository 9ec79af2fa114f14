#pragma once

// The executor channel's cryptography: the keyed proof that the shared prompt queues and
// the executor channel send with their requests, and the sealed box {"nonce", "ciphertext"}
// their items, results and estimates travel in.

#include "core/base/json.h"

#include <QByteArray>
#include <QString>

// A sealed box as it travels (both in base64url without "=").
struct CaixaSelada {
    QString nonce;
    QString ciphertext;
    Json toJson() const { return Json{{"nonce", json::js(nonce)}, {"ciphertext", json::js(ciphertext)}}; }
};

class CanalExecutorCrypto {
public:
    // Lower-case hex HMAC-SHA-256 of the UTF-8 text under the proof key of `segredo`.
    static QString prova(const QString& texto, const QString& segredo);

    // AES-256-GCM of the object's compact JSON text under the key made from `chave`, with a
    // fresh nonce; the ciphertext carries the 16-byte tag at its end.
    static CaixaSelada cifrar(const Json& objeto, const QString& chave);
    // The same over plaintext bytes already encoded (a caller that measured them first).
    static CaixaSelada cifrarBytes(const QByteArray& claro, const QString& chave);
    // The object back; json::ErroDeFormato "envelope inválido" for a short or undecodable box,
    // "payload inválido" when the plaintext is not an object; a failed tag check throws too.
    static Json decifrar(const QString& nonce, const QString& ciphertext, const QString& chave);

    // Lower-case hex SHA-256 of the base64url ciphertext text exactly as it travels.
    static QString digestCifrado(const QString& ciphertext);

    // Keeps the proof key apart from the cipher key derived from the same secret.
    static constexpr char16_t kRotuloDaProva[] = u"lumora-canal-executor-prv1|";
    static constexpr char16_t kRotuloDaCifra[] = u"lumora-canal-executor-v1|";

private:
    // SHA-256 of the label's and the secret's UTF-8 bytes, one after the other.
    static QByteArray _digest(const QString& rotulo, const QString& segredo);
    static QByteArray _chaveProva(const QString& segredo);
};
