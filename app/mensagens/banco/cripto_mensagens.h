#pragma once

// The inbox's two seals. At rest, every content column of the messaging store is sealed with
// the store's 32-byte key: AES-256-GCM, a fresh 12-byte nonce per value, the text form
// base64url(nonce | ciphertext | tag), and the empty text for no value. On the way from the
// server, each event is sealed for this device: base64url(one-time X25519 public key | nonce |
// ciphertext | tag), its key derived by HKDF-SHA-256 from the X25519 shared secret, bound to
// the device id through both the HKDF info and the cipher's associated data.

#include "core/base/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <stdexcept>

// An event envelope that does not open, whatever the reason.
class EnvelopeInvalido : public std::runtime_error {
public:
    EnvelopeInvalido() : std::runtime_error("envelope cifrado inválido") {}
    static QString texto() { return QStringLiteral("envelope cifrado inválido"); }
};

class CriptoMensagens {
public:
    // HKDF salt and the fixed start of the info ("|" and the device id follow) of the envelopes.
    static constexpr char kSalDoEnvelope[] = "quabix-tolverund/v2";
    static constexpr char kRotuloDoEnvelope[] = "lumora-mensagens-evento/v1";
    static constexpr int kMinimoSelado = 12 + 16;
    static constexpr int kMinimoDoEnvelope = 32 + 12 + 16;
    // The longest envelope text read from the server; an event is a message with its text and
    // small media references, never media itself.
    static constexpr qsizetype kMaximoDoEnvelope = 4 * 1024 * 1024;
    // How deep an event's JSON may nest.
    static constexpr std::size_t kProfundidadeDoEvento = 32;

    static QByteArray aleatorio(int n);
    // The empty text for the empty text.
    static QCoro::Task<QString> selarLocal(QByteArray chave, QString texto);
    // The plaintext; the empty text when there is nothing to open or it does not open with
    // this key. A text that is not base64url throws json::ErroDeFormato.
    static QCoro::Task<QString> abrirLocal(QByteArray chave, QString selado);
    // The event object; EnvelopeInvalido for anything else.
    static QCoro::Task<Json> abrirEnvelope(QString idAparelho, QString envelope, QByteArray segredo);
    static QCoro::Task<QByteArray> publicaDe(QByteArray segredo);

    // The same, at once (the store seals and opens many values in one step).
    static QString selar(const QByteArray& chave, const QString& texto);
    static QString _abrir(const QByteArray& chave, const QString& selado);

private:
    // The 32-byte key of an envelope from the X25519 shared secret, for the device id.
    static QByteArray _chaveDoEnvelope(const QByteArray& compartilhado, const QString& idAparelho);
};
