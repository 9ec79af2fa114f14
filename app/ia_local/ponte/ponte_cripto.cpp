/*
 * Derives the keys of the bridge and seals JSON objects with AES-GCM in two formats. PonteCripto
 * turns an X25519 exchange into a key through HKDF, and its envelopes carry a random nonce and are
 * bound to a context string. SessaoCifrada stretches the device secret into one key per direction
 * and sends no nonce: each end counts frames, so frames must be opened in the order they were
 * sealed. Text that can't be decoded, authenticated or read as a JSON object ends in
 * PonteCifraErro, while a refused peer key ends in PonteChaveInvalida.
 */
#include "ia_local/ponte/ponte_cripto.h"

#include "core/base/assincrono.h"
#include "core/base/cifra.h"

#include <QStringDecoder>

namespace {

// Outside JSON nests no deeper than this before it is walked.
constexpr std::size_t kProfundidadeDoQuadro = 64;

// Copies up to the terminating NUL, which is left out, so the salt is the text's bytes alone.
QByteArray bytesDe(const char* texto) {
    return QByteArray(texto);
}

// base64url with or without padding; PonteCifraErro for anything else.
QByteArray ponteDeB64(const QString& texto) {
    try {
        return ChavesDaFila::deB64(texto);
    } catch (const ChaveDaFilaInvalida&) {
        throw PonteCifraErro();
    }
}

} // namespace

QByteArray PonteCripto::aleatorio(int n) {
    return cifra::aleatorios(n);
}

QCoro::Task<ParDaPonte> PonteCripto::novoPar() {
    ParDaPonte par;
    // X25519 clamps the scalar itself, so random bytes of the right length serve as a private key
    // without a retry.
    par.privada = aleatorio(kTamanhoDaChave);
    par.publica = ChavesDaFila::publicaX25519(par.privada);
    co_return par;
}

QCoro::Task<QByteArray> PonteCripto::publicaDe(QByteArray privada) {
    co_return ChavesDaFila::publicaX25519(privada);
}

// Both ends reach the same key because X25519 gives one shared value for either private key with
// the other's public key; info and salt must match too.
QByteArray PonteCripto::_derivarAgora(const QString& info, const QByteArray& privada,
                                      const QByteArray& publicaDoPar, const QByteArray& sal) {
    if (publicaDoPar.size() != kTamanhoDaChave) throw PonteChaveInvalida();
    QByteArray compartilhado;
    try {
        // Refuses an all-zero shared secret (a low-order peer key) as well.
        compartilhado = ChavesDaFila::x25519(privada, publicaDoPar);
    } catch (const ChaveDaFilaInvalida&) {
        throw PonteChaveInvalida();
    }
    // An all-zero value would not depend on this side's private key, so no key may be derived from
    // it.
    if (compartilhado == QByteArray(kTamanhoDaChave, '\0')) throw PonteChaveInvalida();
    return ChavesDaFila::hkdfSha256(compartilhado, sal, info.toUtf8(), kTamanhoDaChave);
}

QCoro::Task<QByteArray> PonteCripto::derivar(QString info, QByteArray privada, QByteArray publicaDoPar,
                                             QByteArray sal) {
    co_return _derivarAgora(info, privada, publicaDoPar, sal);
}

QCoro::Task<QByteArray> PonteCripto::hkdf(QByteArray segredo, QString info, QByteArray sal) {
    co_return ChavesDaFila::hkdfSha256(segredo, sal, info.toUtf8(), kTamanhoDaChave);
}

// The computer comes before the device, the reverse of the callers' parameters: "r", "p1" and "a7"
// give "r|p1|a7". Swapping them on one end yields a different key.
QString PonteCripto::contexto(const char* rotulo, const QString& pc, const QString& aparelho) {
    return QString::fromLatin1(rotulo) + u'|' + pc + u'|' + aparelho;
}

// The invitation's secret is the salt, so an end holding another secret derives another key and
// can't open the envelopes.
QCoro::Task<QByteArray> PonteCripto::chaveDoPareamento(QString aparelho, QByteArray privada, QString pc,
                                                       QByteArray publicaDoPar, QByteArray segredoDoConvite) {
    co_return _derivarAgora(contexto(kRotuloDoPareamento, pc, aparelho), privada, publicaDoPar,
                            segredoDoConvite);
}

// With a fixed salt the result depends only on the key pairs and ids, so it can be derived again
// for each connection.
QCoro::Task<QByteArray> PonteCripto::segredoDoAparelho(QString aparelho, QByteArray privada, QString pc,
                                                       QByteArray publicaDoPar) {
    co_return _derivarAgora(contexto(kRotuloDoAparelho, pc, aparelho), privada, publicaDoPar,
                            bytesDe(kSalDoAparelho));
}

Json PonteCripto::_objetoDe(const QByteArray& claro) {
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call. The decoded text is dropped; only the error flag matters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8.decode(claro));
    if (utf8.hasError()) throw PonteCifraErro();
    auto lido = json::tentarLer(claro, kProfundidadeDoQuadro);
    if (!lido || !lido->is_object()) throw PonteCifraErro();
    return std::move(*lido);
}

QString PonteCripto::_selarAgora(const QByteArray& chave, const Json& objeto, const QString& contexto) {
    const QByteArray nonce = aleatorio(kTamanhoDoNonce);
    const QByteArray selado = cifra::selarAesGcm(chave, nonce, contexto.toUtf8(), json::bytes(objeto));
    // The nonce travels in front because the opener can't compute it; _abrirAgora splits at the
    // same length.
    return ChavesDaFila::b64(nonce + selado);
}

Json PonteCripto::_abrirAgora(const QByteArray& chave, const QString& envelope, const QString& contexto) {
    const QByteArray bytes = ponteDeB64(envelope);
    // Exactly this length means an empty plaintext, which passes here and is refused later by
    // _objetoDe.
    if (bytes.size() < kTamanhoDoNonce + kTamanhoDaEtiqueta) throw PonteCifraErro();
    if (chave.size() != kTamanhoDaChave) throw PonteCifraErro();
    auto claro =
        cifra::abrirAesGcm(chave, bytes.left(kTamanhoDoNonce), contexto.toUtf8(), bytes.mid(kTamanhoDoNonce));
    if (!claro) throw PonteCifraErro();
    return _objetoDe(*claro);
}

QCoro::Task<QString> PonteCripto::selar(QByteArray chave, Json objeto, QString contexto) {
    co_return _selarAgora(chave, objeto, contexto);
}

QCoro::Task<Json> PonteCripto::abrir(QByteArray chave, QString envelope, QString contexto) {
    co_return _abrirAgora(chave, envelope, contexto);
}

// ---- Session

QCoro::Task<std::shared_ptr<SessaoCifrada>> SessaoCifrada::criar(QByteArray nc, QByteArray ns,
                                                                 QByteArray segredoDoAparelho, bool ehPc) {
    // Both ends must join nc and ns in this order, or their keys differ.
    const QByteArray sal = nc + ns;
    const QByteArray a = co_await PonteCripto::hkdf(
        segredoDoAparelho, QString::fromLatin1(PonteCripto::kRotuloCelularParaPc), sal);
    const QByteArray b = co_await PonteCripto::hkdf(
        segredoDoAparelho, QString::fromLatin1(PonteCripto::kRotuloPcParaCelular), sal);
    auto s = std::make_shared<SessaoCifrada>();
    // The roles mirror each other: what one end sends with, the other receives with.
    if (ehPc) {
        s->_chaveEnvio = b;
        s->_direcaoEnvio = kDoPc;
        s->_chaveRecebimento = a;
        s->_direcaoRecebimento = kDoCelular;
    } else {
        s->_chaveEnvio = a;
        s->_direcaoEnvio = kDoCelular;
        s->_chaveRecebimento = b;
        s->_direcaoRecebimento = kDoPc;
    }
    co_return s;
}

// Direction in four big-endian bytes, then the counter in eight: direction 1 and counter 258 give
// 00 00 00 01 00 00 00 00 00 00 01 02. Real frames use it as well.
QByteArray SessaoCifrada::nonceParaTeste(std::uint32_t direcao, std::uint64_t contador) {
    QByteArray n(PonteCripto::kTamanhoDoNonce, '\0');
    for (int i = 0; i < 4; ++i)
        n[i] = char((direcao >> (8 * (3 - i))) & 0xFF);
    for (int i = 0; i < 8; ++i)
        n[4 + i] = char((contador >> (8 * (7 - i))) & 0xFF);
    return n;
}

QString SessaoCifrada::selar(const Json& objeto) {
    // Raised before sealing, so the first frame is number 1 and no number repeats under the same
    // key, which AES-GCM requires.
    ++_contadorEnvio;
    const QByteArray selado = cifra::selarAesGcm(_chaveEnvio, nonceParaTeste(_direcaoEnvio, _contadorEnvio),
                                                 {}, json::bytes(objeto));
    return ChavesDaFila::b64(selado);
}

// Only the next number is tried: after two opened frames, frame 3 opens, while a repeated 2 or an
// early 4 throws.
Json SessaoCifrada::_abrir(const QString& selado) {
    const QByteArray bytes = ponteDeB64(selado);
    if (bytes.size() < PonteCripto::kTamanhoDaEtiqueta) throw PonteCifraErro();
    auto claro = cifra::abrirAesGcm(_chaveRecebimento,
                                    nonceParaTeste(_direcaoRecebimento, _contadorRecebimento + 1), {}, bytes);
    if (!claro) throw PonteCifraErro();
    Json objeto = PonteCripto::_objetoDe(*claro);
    // Reached only when every step succeeded; a refused frame leaves the expected number
    // unchanged.
    ++_contadorRecebimento;
    return objeto;
}

// Sealing and handing over form one step, so frames leave in the order of their numbers. The step
// holds a bare this, so the session must outlive the wait.
QCoro::Task<> SessaoCifrada::selarEEnviar(Json objeto, std::function<void(const QString&)> enviar) {
    co_await _cadeiaDeEnvio.executar<void>(
        [this, objeto = std::move(objeto), enviar = std::move(enviar)]() -> QCoro::Task<void> {
            const QString selado = selar(objeto);
            enviar(selado);
            co_return;
        });
}

// Callers must pass frames in arrival order, since the text carries no number to sort by.
QCoro::Task<Json> SessaoCifrada::abrir(QString selado) {
    co_return co_await _cadeiaDeAbertura.executar<Json>(
        [this, selado = std::move(selado)]() -> QCoro::Task<Json> { co_return _abrir(selado); });
}
