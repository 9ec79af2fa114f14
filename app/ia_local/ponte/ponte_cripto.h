#pragma once

// The bridge's sealing. PonteCripto: secure random bytes, X25519 key pairs, key agreement
// followed by HKDF-SHA-256, and a self-contained AES-256-GCM envelope that carries its own
// nonce (the pairing request and its answer). SessaoCifrada: the sealed layer of one
// connection, one key per direction derived afresh from both sides' nonces at every hello,
// with an implicit counter nonce: frames carry no nonce and open only in the order they were
// sealed, so a dropped, repeated, reordered, altered or reflected frame never opens.

#include "core/base/fila_serial.h"
#include "core/base/json.h"
#include "core/portas/chaves_da_fila.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

// Any envelope or sealed frame that cannot be opened, and a handshake frame out of place.
class PonteCifraErro : public std::runtime_error {
public:
    PonteCifraErro() : std::runtime_error("quadro cifrado inválido") {}
};

// A peer public key that is not 32 bytes or that gives an all-zero shared secret.
class PonteChaveInvalida : public std::runtime_error {
public:
    PonteChaveInvalida() : std::runtime_error("chave pública inválida") {}
};

using ParDaPonte = ParDeChavesDaFila; // privada, publica: 32 bytes each

class PonteCripto {
public:
    static constexpr int kTamanhoDaChave = 32;
    static constexpr int kTamanhoDoNonce = 12;
    static constexpr int kTamanhoDaEtiqueta = 16;
    // Context labels: pairing (HKDF info and the request's associated data), pairing answer
    // (the answer's associated data) and device (HKDF info of the device secret).
    static constexpr char kRotuloDoPareamento[] = "vinkar";
    static constexpr char kRotuloDaResposta[] = "vinkado";
    static constexpr char kRotuloDoAparelho[] = "tralumen";
    // Session labels: the phone-to-computer key and the computer-to-phone key.
    static constexpr char kRotuloCelularParaPc[] = "lumora-ponte/ap-para-pc/1";
    static constexpr char kRotuloPcParaCelular[] = "lumora-ponte/pc-para-ap/1";
    // HKDF salt of every device secret.
    static constexpr char kSalDoAparelho[] = "dravim-kelto/usinqeba/v3";

    static QByteArray aleatorio(int n);
    static QCoro::Task<ParDaPonte> novoPar();
    static QCoro::Task<QByteArray> publicaDe(QByteArray privada);
    // X25519 with the peer's key, then HKDF-SHA-256 (32 bytes); PonteChaveInvalida.
    static QCoro::Task<QByteArray> derivar(QString info, QByteArray privada, QByteArray publicaDoPar,
                                           QByteArray sal);
    static QCoro::Task<QByteArray> hkdf(QByteArray segredo, QString info, QByteArray sal);
    static QCoro::Task<QByteArray> chaveDoPareamento(QString aparelho, QByteArray privada, QString pc,
                                                     QByteArray publicaDoPar, QByteArray segredoDoConvite);
    static QCoro::Task<QByteArray> segredoDoAparelho(QString aparelho, QByteArray privada, QString pc,
                                                     QByteArray publicaDoPar);
    // base64url of nonce, ciphertext and tag; the context text is the associated data.
    static QCoro::Task<QString> selar(QByteArray chave, Json objeto, QString contexto);
    // The JSON object; PonteCifraErro for anything that does not open to an object.
    static QCoro::Task<Json> abrir(QByteArray chave, QString envelope, QString contexto);

    // "<label>|<pc>|<ap>".
    static QString contexto(const char* rotulo, const QString& pc, const QString& aparelho);

    // Strict UTF-8, then JSON; the object or PonteCifraErro.
    static Json _objetoDe(const QByteArray& claro);

private:
    // The same steps, synchronous (the tasks above run them).
    static QByteArray _derivarAgora(const QString& info, const QByteArray& privada,
                                    const QByteArray& publicaDoPar, const QByteArray& sal);
    static QString _selarAgora(const QByteArray& chave, const Json& objeto, const QString& contexto);
    static Json _abrirAgora(const QByteArray& chave, const QString& envelope, const QString& contexto);
};

class SessaoCifrada {
public:
    static constexpr std::uint32_t kDoCelular = 1; // frames from the phone to the computer
    static constexpr std::uint32_t kDoPc = 2;      // frames from the computer to the phone

    // nc and ns are 16 bytes each; their concatenation salts both direction keys.
    static QCoro::Task<std::shared_ptr<SessaoCifrada>> criar(QByteArray nc, QByteArray ns,
                                                             QByteArray segredoDoAparelho, bool ehPc);

    // Seals in call order and hands each sealed text to `enviar` in that order; the caller
    // gets its own frame's outcome, and one failure never blocks the frames behind it.
    QCoro::Task<> selarEEnviar(Json objeto, std::function<void(const QString&)> enviar);
    // Opens in call order; PonteCifraErro, leaving the receive counter as it was.
    QCoro::Task<Json> abrir(QString selado);

    // Bytes 0..3: the direction, big-endian; bytes 4..11: the counter, big-endian.
    static QByteArray nonceParaTeste(std::uint32_t direcao, std::uint64_t contador);
    QString selar(const Json& objeto);

    std::uint64_t contadorDeEnvio() const { return _contadorEnvio; }
    std::uint64_t contadorDeRecebimento() const { return _contadorRecebimento; }

private:
    QByteArray _chaveEnvio;
    QByteArray _chaveRecebimento;
    std::uint32_t _direcaoEnvio = 0;
    std::uint32_t _direcaoRecebimento = 0;
    std::uint64_t _contadorEnvio = 0;
    std::uint64_t _contadorRecebimento = 0;
    FilaSerial _cadeiaDeEnvio;
    FilaSerial _cadeiaDeAbertura;

    Json _abrir(const QString& selado);
};
