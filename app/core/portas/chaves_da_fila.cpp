/*
 * Seals a secret to the holder of an X25519 key and opens it on the other side. Both directions
 * check the scope, agree on a shared value by X25519, stretch it with HKDF into an AES-GCM key and
 * bind the scope's bytes into key and ciphertext. An envelope therefore opens only with the same
 * scope and the matching private key. _selarAgora and _abrirAgora mirror each other step by step,
 * so a change to one needs the same change in the other. Refusals surface as ChaveDaFilaInvalida,
 * without saying which check failed.
 */
#include "core/portas/chaves_da_fila.h"

#include "core/base/cifra.h"
#include "core/base/relogio.h"
#include "core/texto/base64url.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <algorithm>
#include <memory>

namespace {

// The key length serves X25519 keys, the shared value, the derived AES key and the random bytes of
// a new secret. The limits on secret, envelope and id count UTF-16 units of text, not bytes.
constexpr int kTamanhoDaChave = 32;
constexpr int kTamanhoDoNonce = 12;
constexpr int kMinimoDoSegredo = 32;
constexpr int kMaximoDoSegredo = 512;
constexpr int kMaximoDoEnvelope = 2048;
constexpr int kMaximoDoId = 150;

// Frees the OpenSSL object on each way out, including the throws between its creation and the end
// of the method; freeing null does nothing. Keep these as locals and don't copy them, since two
// copies would free the same pointer.
struct Chave {
    EVP_PKEY* p = nullptr;
    ~Chave() { EVP_PKEY_free(p); }
};
struct ContextoDeChave {
    EVP_PKEY_CTX* p = nullptr;
    ~ContextoDeChave() { EVP_PKEY_CTX_free(p); }
};

const unsigned char* u(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}

// The HKDF salt. The same text also heads the scope's bytes and sits inside the sealed JSON, so
// changing kDominio makes earlier envelopes unopenable.
QByteArray dominio() {
    return QString::fromUtf16(ChavesDaFila::kDominio).toUtf8();
}

// Accepts 1 to 150 units without control characters below U+0020, so a line break or a tab refuses
// the id.
bool idValido(const QString& id) {
    if (id.isEmpty() || id.size() > kMaximoDoId) return false;
    return std::none_of(id.cbegin(), id.cend(), [](QChar c) { return c.unicode() < 0x20; });
}

} // namespace

// ---- Scope

Json EscopoDaChaveDaFila::metadados() const {
    // Travels readable beside the envelope. _abrirAgora demands each of these keys with an equal
    // value, so names and value types are part of the format.
    return Json{{"protocol", 1},
                {"account_id", json::js(conta)},
                {"device_id", json::js(aparelho)},
                {"conversation_id", json::js(conversa)},
                {"pairing_id", json::js(pareamento)},
                {"expires_at_ms", validoAteMs},
                {"public_key_digest", json::js(digestDaChave)}};
}

// An array, so that position gives each value its meaning. Sealer and opener must produce
// identical bytes, because these feed both the key derivation and the GCM check: reordering or
// adding an element keeps existing envelopes from opening.
QByteArray EscopoDaChaveDaFila::autenticacao() const {
    const Json lista = Json::array({json::js(QString::fromUtf16(ChavesDaFila::kDominio)), json::js(conta),
                                    json::js(aparelho), json::js(conversa), json::js(pareamento), validoAteMs,
                                    json::js(digestDaChave)});
    return json::bytes(lista);
}

// Throws instead of returning a result. The end must lie strictly ahead and no further than
// kValidadeMaximaMs: with agoraMs at 1000, an end of 1000 is refused and 1001 passes. The digest
// must be lower-case hex, the form digestPublica writes.
void EscopoDaChaveDaFila::validarParaTeste(qint64 agoraMs) const {
    static const QRegularExpression digest(QStringLiteral("^[a-f0-9]{64}$"));
    if (!idValido(conta) || !idValido(aparelho) || !idValido(conversa) || !idValido(pareamento))
        throw ChaveDaFilaInvalida();
    if (!digest.match(digestDaChave).hasMatch()) throw ChaveDaFilaInvalida();
    if (validoAteMs <= agoraMs || validoAteMs - agoraMs > ChavesDaFila::kValidadeMaximaMs)
        throw ChaveDaFilaInvalida();
}

// ---- Text encoding

QString ChavesDaFila::b64(const QByteArray& bytes) {
    return base64url::escrever(bytes);
}

QByteArray ChavesDaFila::deB64(const QString& texto) {
    auto bytes = base64url::ler(texto);
    if (!bytes) throw ChaveDaFilaInvalida();
    return *bytes;
}

// ---- Keys

QByteArray ChavesDaFila::publicaX25519(const QByteArray& privada) {
    if (privada.size() != kTamanhoDaChave) throw ChaveDaFilaInvalida();
    Chave k;
    k.p = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, u(privada), size_t(privada.size()));
    if (!k.p) throw ChaveDaFilaInvalida();
    QByteArray publica(kTamanhoDaChave, '\0');
    // Goes in as the room in the buffer and comes back as the number of bytes written, hence the
    // comparison after the call.
    size_t n = size_t(publica.size());
    if (EVP_PKEY_get_raw_public_key(k.p, reinterpret_cast<unsigned char*>(publica.data()), &n) != 1 ||
        n != size_t(kTamanhoDaChave))
        throw ChaveDaFilaInvalida();
    return publica;
}

// Both sides reach the same value, each from its own private key and the other's public one. That
// is why the opener can rebuild the sealer's key without it ever being sent.
QByteArray ChavesDaFila::x25519(const QByteArray& privada, const QByteArray& publica) {
    if (privada.size() != kTamanhoDaChave || publica.size() != kTamanhoDaChave) throw ChaveDaFilaInvalida();
    Chave minha, outra;
    minha.p = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, u(privada), size_t(privada.size()));
    outra.p = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, u(publica), size_t(publica.size()));
    if (!minha.p || !outra.p) throw ChaveDaFilaInvalida();
    ContextoDeChave c;
    c.p = EVP_PKEY_CTX_new(minha.p, nullptr);
    QByteArray segredo(kTamanhoDaChave, '\0');
    size_t n = size_t(segredo.size());
    // OpenSSL itself refuses an all-zero shared secret.
    if (!c.p || EVP_PKEY_derive_init(c.p) != 1 || EVP_PKEY_derive_set_peer(c.p, outra.p) != 1 ||
        EVP_PKEY_derive(c.p, reinterpret_cast<unsigned char*>(segredo.data()), &n) != 1 ||
        n != size_t(kTamanhoDaChave))
        throw ChaveDaFilaInvalida();
    if (segredo == QByteArray(kTamanhoDaChave, '\0')) throw ChaveDaFilaInvalida();
    return segredo;
}

// The context must be initialised before the digest, salt, key and info are set on it, and derived
// last; the short-circuiting condition keeps that order and stops at the first failure. With
// SHA-256, HKDF yields at most 255 × 32 = 8160 bytes; the envelopes ask for 32.
QByteArray ChavesDaFila::hkdfSha256(const QByteArray& chave, const QByteArray& sal, const QByteArray& info,
                                    int tamanho) {
    ContextoDeChave c;
    c.p = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
    QByteArray saida(tamanho, '\0');
    size_t n = size_t(tamanho);
    if (!c.p || EVP_PKEY_derive_init(c.p) != 1 || EVP_PKEY_CTX_set_hkdf_md(c.p, EVP_sha256()) != 1 ||
        EVP_PKEY_CTX_set1_hkdf_salt(c.p, u(sal), int(sal.size())) != 1 ||
        EVP_PKEY_CTX_set1_hkdf_key(c.p, u(chave), int(chave.size())) != 1 ||
        EVP_PKEY_CTX_add1_hkdf_info(c.p, u(info), int(info.size())) != 1 ||
        EVP_PKEY_derive(c.p, reinterpret_cast<unsigned char*>(saida.data()), &n) != 1 || n != size_t(tamanho))
        throw ChaveDaFilaInvalida();
    return saida;
}

// The public half is computed from the private one, so the two always match. Nothing here
// suspends, so the work runs on the calling thread.
QCoro::Task<ParDeChavesDaFila> ChavesDaFila::novoPar() {
    ParDeChavesDaFila par;
    par.privada = cifra::aleatorios(kTamanhoDaChave);
    par.publica = publicaX25519(par.privada);
    co_return par;
}

// 32 random bytes become 43 base64 characters, or 44 with padding, which is within the 32 to 512
// that sealing accepts.
QString ChavesDaFila::novoSegredo() {
    return b64(cifra::aleatorios(kTamanhoDaChave));
}

QCoro::Task<QByteArray> ChavesDaFila::publicaDe(QByteArray privada) {
    co_return publicaX25519(privada);
}

// Hashes the raw 32 bytes, not their base64 text. This value goes into the scope's digestDaChave
// and ties the scope to one key.
QString ChavesDaFila::digestPublica(const QByteArray& publica) {
    if (publica.size() != kTamanhoDaChave || publica == QByteArray(kTamanhoDaChave, '\0'))
        throw ChaveDaFilaInvalida();
    return QString::fromLatin1(QCryptographicHash::hash(publica, QCryptographicHash::Sha256).toHex());
}

// Meant for display, so text that isn't a 32-byte key gives an empty string instead of an
// exception.
QString ChavesDaFila::impressaoDoConteudo(const QString& conteudo) {
    QByteArray bytes;
    try {
        bytes = deB64(conteudo);
    } catch (const ChaveDaFilaInvalida&) {
        return {};
    }
    if (bytes.size() != kTamanhoDaChave) return {};
    // A label of its own: the fingerprint is no digest any other use of the key makes.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayLiteral("lumora-fila-impressao|"));
    hash.addData(bytes);
    // Ten bytes of the hash make 20 hex digits, shown as five groups of four, in the manner of
    // "0A1B 2C3D 4E5F 6071 8293".
    const QString hex = QString::fromLatin1(hash.result().left(10).toHex()).toUpper();
    QStringList grupos;
    for (qsizetype i = 0; i < hex.size(); i += 4)
        grupos << hex.mid(i, 4);
    return grupos.join(u' ');
}

// ---- Envelopes

QByteArray ChavesDaFila::_derivarAgora(const ParDeChavesDaFila& proprio, const QByteArray& outraPublica,
                                       const EscopoDaChaveDaFila& escopo) {
    if (outraPublica.size() != kTamanhoDaChave) throw ChaveDaFilaInvalida();
    const QByteArray compartilhado = x25519(proprio.privada, outraPublica);
    return hkdfSha256(compartilhado, dominio(), escopo.autenticacao(), kTamanhoDaChave);
}

QCoro::Task<QByteArray> ChavesDaFila::derivarParaTeste(ParDeChavesDaFila proprio, QByteArray outraPublica,
                                                       EscopoDaChaveDaFila escopo) {
    co_return _derivarAgora(proprio, outraPublica, escopo);
}

Json ChavesDaFila::_selarAgora(const EscopoDaChaveDaFila& escopo, const QByteArray& publicaDoDestino,
                               const QString& segredo) {
    escopo.validarParaTeste(relogio::agoraMs());
    // The scope names its recipient by digest; without this check a secret could be sealed to a
    // key other than the one the scope announces.
    if (digestPublica(publicaDoDestino) != escopo.digestDaChave) throw ChaveDaFilaInvalida();
    if (segredo.size() < kMinimoDoSegredo || segredo.size() > kMaximoDoSegredo) throw ChaveDaFilaInvalida();
    // A fresh pair for each envelope gives each one its own AES key, even for the same recipient
    // and scope. Only the public half leaves this method.
    ParDeChavesDaFila efemero;
    efemero.privada = cifra::aleatorios(kTamanhoDaChave);
    efemero.publica = publicaX25519(efemero.privada);
    const QByteArray chave = _derivarAgora(efemero, publicaDoDestino, escopo);
    const QByteArray nonce = cifra::aleatorios(kTamanhoDoNonce);
    const Json claro{{"domain", json::js(QString::fromUtf16(kDominio))}, {"secret", json::js(segredo)}};
    const QByteArray cifrado = cifra::selarAesGcm(chave, nonce, escopo.autenticacao(), json::bytes(claro));
    Json envelope = escopo.metadados();
    // The layout is 32 bytes of ephemeral public key, 12 of nonce, then the ciphertext with its
    // tag. _abrirAgora cuts at the same offsets.
    envelope["envelope"] = json::js(b64(efemero.publica + nonce + cifrado));
    return envelope;
}

QCoro::Task<Json> ChavesDaFila::selar(EscopoDaChaveDaFila escopo, QByteArray publicaDoDestino,
                                      QString segredo) {
    // Failures of another type, from JSON or the cipher for instance, become ChaveDaFilaInvalida,
    // so callers have one error to handle.
    try {
        co_return _selarAgora(escopo, publicaDoDestino, segredo);
    } catch (const ChaveDaFilaInvalida&) {
        throw;
    } catch (...) {
        throw ChaveDaFilaInvalida();
    }
}

QString ChavesDaFila::_abrirAgora(const EscopoDaChaveDaFila& escopo, const Json& recebido,
                                  const QByteArray& privada) {
    escopo.validarParaTeste(relogio::agoraMs());
    if (!recebido.is_object()) throw ChaveDaFilaInvalida();
    const Json esperado = escopo.metadados();
    // Walks the expected keys, so extra ones in the received object, the envelope among them,
    // don't matter. Types count: a protocol sent as the text "1" doesn't equal the number 1.
    for (auto it = esperado.begin(); it != esperado.end(); ++it) {
        const auto achado = recebido.find(it.key());
        if (achado == recebido.end() || *achado != it.value()) throw ChaveDaFilaInvalida();
    }
    ParDeChavesDaFila proprio;
    proprio.privada = privada;
    // Rebuilt from the private key to prove that it is the one the scope names, before any
    // decryption is tried.
    proprio.publica = publicaX25519(privada);
    if (digestPublica(proprio.publica) != escopo.digestDaChave) throw ChaveDaFilaInvalida();
    const Json* envelope = json::campo(recebido, "envelope");
    if (!envelope || !envelope->is_string()) throw ChaveDaFilaInvalida();
    const QString texto = json::qs(*envelope);
    // Checked on the text, before decoding spends memory on it.
    if (texto.size() > kMaximoDoEnvelope) throw ChaveDaFilaInvalida();
    const QByteArray bytes = deB64(texto);
    // At least 32 + 12 + 1 = 45 bytes plus the tag: an envelope with no ciphertext is refused, and
    // the three cuts below stay within the data.
    if (bytes.size() < kTamanhoDaChave + kTamanhoDoNonce + 1 + cifra::kTagGcm) throw ChaveDaFilaInvalida();
    const QByteArray efemera = bytes.left(kTamanhoDaChave);
    const QByteArray nonce = bytes.mid(kTamanhoDaChave, kTamanhoDoNonce);
    const QByteArray cifrado = bytes.mid(kTamanhoDaChave + kTamanhoDoNonce);
    const QByteArray chave = _derivarAgora(proprio, efemera, escopo);
    const auto claro = cifra::abrirAesGcm(chave, nonce, escopo.autenticacao(), cifrado);
    // No value means the GCM check failed: wrong key, altered bytes or a different scope.
    if (!claro) throw ChaveDaFilaInvalida();
    // Without the error check, invalid bytes would turn into replacement characters and yield a
    // different secret. Being stateless, the decoder counts a sequence cut off at the end as an
    // error instead of waiting for more.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString textoClaro = utf8.decode(*claro);
    if (utf8.hasError()) throw ChaveDaFilaInvalida();
    const auto objeto = json::tentarLer(textoClaro);
    if (!objeto || !objeto->is_object()) throw ChaveDaFilaInvalida();
    const Json* dom = json::campo(*objeto, "domain");
    const Json* segredo = json::campo(*objeto, "secret");
    if (!dom || !dom->is_string() || json::qs(*dom) != QString::fromUtf16(kDominio) || !segredo ||
        !segredo->is_string())
        throw ChaveDaFilaInvalida();
    const QString s = json::qs(*segredo);
    // The limits applied when sealing, repeated because the sender may not have kept them.
    if (s.size() < kMinimoDoSegredo || s.size() > kMaximoDoSegredo) throw ChaveDaFilaInvalida();
    return s;
}

QCoro::Task<QString> ChavesDaFila::abrir(EscopoDaChaveDaFila escopo, Json recebido, QByteArray privada) {
    try {
        co_return _abrirAgora(escopo, recebido, privada);
    } catch (const ChaveDaFilaInvalida&) {
        throw;
    } catch (...) {
        throw ChaveDaFilaInvalida();
    }
}
