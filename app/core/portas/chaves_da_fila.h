#pragma once

// Queue keys: X25519 key pairs, public-key digests, new queue secrets, and the sealed key
// envelope in which the executor hands a queue's secret to another device of the account.
// An envelope opens only with the addressed device's private key and only under the same
// account, device, conversation, channel and expiry it was sealed for: the scope enters both
// the key derivation (HKDF info) and the cipher's associated data. Every failed check is the
// one ChaveDaFilaInvalida, without detail.

#include "core/base/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <stdexcept>

class ChaveDaFilaInvalida : public std::runtime_error {
public:
    ChaveDaFilaInvalida() : std::runtime_error("envelope de chave da fila inválido") {}
    static QString texto() { return QStringLiteral("envelope de chave da fila inválido"); }
};

struct ParDeChavesDaFila {
    QByteArray privada; // 32 bytes
    QByteArray publica; // 32 bytes
};

// What an envelope is bound to.
struct EscopoDaChaveDaFila {
    QString conta;
    QString aparelho;
    QString conversa;
    QString pareamento;
    qint64 validoAteMs = 0;
    QString digestDaChave;

    // {"protocol": 1, "account_id", "device_id", "conversation_id", "pairing_id",
    //  "expires_at_ms", "public_key_digest"}.
    Json metadados() const;
    // Compact JSON of [domain label, conta, aparelho, conversa, pareamento, expiry, digest].
    QByteArray autenticacao() const;
    // Ids of 1..150 characters without control characters, a 64-hex digest, and an expiry
    // later than now and at most 7 days ahead.
    void validarParaTeste(qint64 agoraMs) const;
};

class ChavesDaFila {
public:
    static constexpr char16_t kDominio[] = u"fenrik-wabdol-yusqe-mij/v4";
    static constexpr qint64 kValidadeMaximaMs = 604'800'000;

    // base64url (core/texto/base64url) without "="; "" for no bytes.
    static QString b64(const QByteArray& bytes);
    // Reads base64url with or without its padding; ChaveDaFilaInvalida otherwise.
    static QByteArray deB64(const QString& texto);

    static QCoro::Task<ParDeChavesDaFila> novoPar();
    // 32 random bytes in base64url: 43 characters.
    static QString novoSegredo();
    // The X25519 public key of a 32-byte private key (clamped as the standard says).
    static QCoro::Task<QByteArray> publicaDe(QByteArray privada);
    // SHA-256 of the 32 raw bytes in lower-case hex; refuses other sizes and all zeros.
    static QString digestPublica(const QByteArray& publica);
    // What a person compares between devices for a queue's content key (base64url): 20
    // upper-case hex digits of a labelled SHA-256 of the key, in groups of four. The key
    // itself cannot be read back from it. Empty for a text that is not a key.
    static QString impressaoDoConteudo(const QString& conteudo);

    static QCoro::Task<QByteArray> derivarParaTeste(ParDeChavesDaFila proprio, QByteArray outraPublica,
                                                    EscopoDaChaveDaFila escopo);
    // The scope's members followed by "envelope".
    static QCoro::Task<Json> selar(EscopoDaChaveDaFila escopo, QByteArray publicaDoDestino, QString segredo);
    static QCoro::Task<QString> abrir(EscopoDaChaveDaFila escopo, Json recebido, QByteArray privada);

    // The primitives, bare (checked against their published vectors).
    static QByteArray x25519(const QByteArray& privada, const QByteArray& publica);
    static QByteArray publicaX25519(const QByteArray& privada);
    static QByteArray hkdfSha256(const QByteArray& chave, const QByteArray& sal, const QByteArray& info,
                                 int tamanho);

private:
    static QByteArray _derivarAgora(const ParDeChavesDaFila& proprio, const QByteArray& outraPublica,
                                    const EscopoDaChaveDaFila& escopo);
    static Json _selarAgora(const EscopoDaChaveDaFila& escopo, const QByteArray& publicaDoDestino,
                            const QString& segredo);
    static QString _abrirAgora(const EscopoDaChaveDaFila& escopo, const Json& recebido,
                               const QByteArray& privada);
};
