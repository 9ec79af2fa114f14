/*
 * Derives separate proof and cipher keys from one secret by hashing it behind different labels,
 * then authenticates text or seals and opens JSON with them. Sealing goes from JSON to bytes,
 * AES-GCM and base64url; opening reverses those steps and checks each one. Both ends need
 * identical labels and secret, or proofs differ and boxes fail to open.
 */
#include "core/permissoes/executor_channel.h"

#include "core/base/cifra.h"
#include "core/texto/base64url.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

// The 32-byte digest is exactly the key length AES-256 takes, whatever the secret's length.
QByteArray CanalExecutorCrypto::_digest(const QString& rotulo, const QString& segredo) {
    const QByteArray dados = rotulo.toUtf8() + segredo.toUtf8();
    return QCryptographicHash::hash(dados, QCryptographicHash::Sha256);
}

QByteArray CanalExecutorCrypto::_chaveProva(const QString& segredo) {
    return _digest(QString::fromUtf16(kRotuloDaProva), segredo);
}

QString CanalExecutorCrypto::prova(const QString& texto, const QString& segredo) {
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(texto.toUtf8(), _chaveProva(segredo), QCryptographicHash::Sha256)
            .toHex());
}

QString CanalExecutorCrypto::digestCifrado(const QString& ciphertext) {
    return QString::fromLatin1(QCryptographicHash::hash(ciphertext.toLatin1(), QCryptographicHash::Sha256).toHex());
}

CaixaSelada CanalExecutorCrypto::cifrar(const Json& objeto, const QString& chave) {
    return cifrarBytes(json::bytes(objeto), chave);
}

CaixaSelada CanalExecutorCrypto::cifrarBytes(const QByteArray& claro, const QString& chave) {
    // Drawn anew for each box, because GCM must not repeat a nonce under one key.
    const QByteArray nonce = cifra::aleatorios(12);
    const QByteArray cifrado =
        cifra::selarAesGcm(_digest(QString::fromUtf16(kRotuloDaCifra), chave), nonce, {}, claro);
    return {base64url::escrever(nonce), base64url::escrever(cifrado)};
}

Json CanalExecutorCrypto::decifrar(const QString& nonce, const QString& ciphertext, const QString& chave) {
    const auto n = base64url::ler(nonce);
    const auto c = base64url::ler(ciphertext);
    // At least one encrypted byte must precede the tag: 16 decoded bytes are refused, 17 go on to
    // decryption.
    if (!n || !c || c->size() < cifra::kTagGcm + 1) throw json::ErroDeFormato("envelope inválido");
    const auto claro = cifra::abrirAesGcm(_digest(QString::fromUtf16(kRotuloDaCifra), chave), *n, {}, *c);
    if (!claro) throw std::runtime_error("falha de autenticação da caixa selada");
    // Parsed only after the tag check has passed, so altered bytes never reach the JSON reader.
    const auto objeto = json::tentarLer(*claro);
    if (!objeto || !objeto->is_object()) throw json::ErroDeFormato("payload inválido");
    return *objeto;
}
