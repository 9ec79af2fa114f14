#pragma once

// Pairing by the six-digit code without ever sending the code: a password-authenticated
// key exchange (SPAKE2 over P-256) in which each side blinds a fresh point with the code,
// and both derive one secret only when they used the same code. The secret also covers
// the certificate the client saw and the server presents, so a device in the middle
// with its own certificate ends up with confirmations that do not match. Someone who
// listens, or answers in the middle, learns nothing that lets a code be tried offline:
// each exchange tests one guess, and the sharing side counts them.
//
// The blinding points are derived from fixed labels by hashing to the curve, so nobody
// knows their discrete logarithms.

#include <QByteArray>
#include <QString>
#include <memory>

namespace pasta_rede {

class TrocaDeCodigo {
public:
    enum class Papel { cliente, servidor };

    TrocaDeCodigo(Papel papel, const QString& codigo);
    ~TrocaDeCodigo();
    TrocaDeCodigo(const TrocaDeCodigo&) = delete;
    TrocaDeCodigo& operator=(const TrocaDeCodigo&) = delete;

    // This side's message: a compressed point, 33 bytes.
    QByteArray mensagem() const;
    // Derives the secret from the other side's message and the fingerprint of the sharing
    // side's certificate (as the client saw it, or as the server presents it). False for a
    // message that is not a point of the curve (nothing is derived then).
    bool concluir(const QByteArray& outra, const QByteArray& impressao);
    bool concluida() const;
    // Each side's proof of the secret (HMAC-SHA256 under it, one label per side); empty
    // until concluded.
    QByteArray confirmacaoDoServidor() const;
    QByteArray confirmacaoDoCliente() const;

private:
    struct Dados;
    std::unique_ptr<Dados> _d;
};

// Equal byte strings, compared in a time that does not depend on where they differ.
bool mesmosBytes(const QByteArray& a, const QByteArray& b);

} // namespace pasta_rede
