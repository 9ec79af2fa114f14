#include "mensagens/banco/cripto_mensagens.h"

#include "core/base/cifra.h"
#include "core/portas/chaves_da_fila.h"

#include <QStringDecoder>

namespace {

constexpr int kNonce = 12;
constexpr int kChave = 32;

// Strict UTF-8: none for bytes that are not.
std::optional<QString> utf8(const QByteArray& bytes) {
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = d.decode(bytes);
    if (d.hasError()) return std::nullopt;
    return s;
}

} // namespace

QByteArray CriptoMensagens::aleatorio(int n) {
    return cifra::aleatorios(n);
}

QString CriptoMensagens::selar(const QByteArray& chave, const QString& texto) {
    if (texto.isEmpty()) return {};
    const QByteArray nonce = aleatorio(kNonce);
    return ChavesDaFila::b64(nonce + cifra::selarAesGcm(chave, nonce, {}, texto.toUtf8()));
}

QString CriptoMensagens::_abrir(const QByteArray& chave, const QString& selado) {
    if (selado.isEmpty()) return {};
    QByteArray bytes;
    try {
        bytes = ChavesDaFila::deB64(selado);
    } catch (const ChaveDaFilaInvalida&) {
        throw json::ErroDeFormato("valor selado que não é base64url");
    }
    if (bytes.size() < kMinimoSelado || chave.size() != kChave) return {};
    const auto claro = cifra::abrirAesGcm(chave, bytes.left(kNonce), {}, bytes.mid(kNonce));
    if (!claro) return {};
    return utf8(*claro).value_or(QString());
}

QCoro::Task<QString> CriptoMensagens::selarLocal(QByteArray chave, QString texto) {
    co_return selar(chave, texto);
}

QCoro::Task<QString> CriptoMensagens::abrirLocal(QByteArray chave, QString selado) {
    co_return _abrir(chave, selado);
}

QByteArray CriptoMensagens::_chaveDoEnvelope(const QByteArray& compartilhado, const QString& idAparelho) {
    const QByteArray info = QByteArray(kRotuloDoEnvelope) + '|' + idAparelho.toUtf8();
    return ChavesDaFila::hkdfSha256(compartilhado, QByteArray(kSalDoEnvelope), info, kChave);
}

QCoro::Task<Json> CriptoMensagens::abrirEnvelope(QString idAparelho, QString envelope, QByteArray segredo) {
    if (envelope.size() > kMaximoDoEnvelope) throw EnvelopeInvalido();
    QByteArray bytes;
    try {
        bytes = ChavesDaFila::deB64(envelope);
    } catch (...) {
        throw EnvelopeInvalido();
    }
    if (bytes.size() < kMinimoDoEnvelope) throw EnvelopeInvalido();
    std::optional<Json> evento;
    try {
        // x25519 refuses an all-zero shared secret before anything is decrypted.
        const QByteArray compartilhado = ChavesDaFila::x25519(segredo, bytes.left(kChave));
        const QByteArray chave = _chaveDoEnvelope(compartilhado, idAparelho);
        const auto claro = cifra::abrirAesGcm(chave, bytes.mid(kChave, kNonce), idAparelho.toUtf8(),
                                              bytes.mid(kChave + kNonce));
        if (!claro || !utf8(*claro)) throw EnvelopeInvalido();
        evento = json::tentarLer(*claro, kProfundidadeDoEvento);
    } catch (...) {
        throw EnvelopeInvalido();
    }
    if (!evento || !evento->is_object()) throw EnvelopeInvalido();
    co_return std::move(*evento);
}

QCoro::Task<QByteArray> CriptoMensagens::publicaDe(QByteArray segredo) {
    co_return ChavesDaFila::publicaX25519(segredo);
}
