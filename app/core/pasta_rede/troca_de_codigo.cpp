#include "core/pasta_rede/troca_de_codigo.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <stdexcept>

namespace pasta_rede {

namespace {

constexpr int kBytesDoPonto = 33;

struct Curva {
    EC_GROUP* grupo = nullptr;
    EC_POINT* m = nullptr; // the client's blinding point
    EC_POINT* n = nullptr; // the server's
};

// A point of the curve from a label: the first x = SHA-256(label, counter) that is on the
// curve, with the even y.
EC_POINT* pontoDoRotulo(EC_GROUP* grupo, const char* rotulo) {
    EC_POINT* p = EC_POINT_new(grupo);
    if (!p) return nullptr;
    for (quint32 i = 0; i < 1000; ++i) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(QByteArrayView(rotulo));
        const char contador[4] = {char(i >> 24), char(i >> 16), char(i >> 8), char(i)};
        h.addData(QByteArrayView(contador, 4));
        const QByteArray x = h.result();
        QByteArray comprimido(1, '\x02');
        comprimido += x;
        if (EC_POINT_oct2point(grupo, p, reinterpret_cast<const unsigned char*>(comprimido.constData()),
                               size_t(comprimido.size()), nullptr) == 1 &&
            EC_POINT_is_at_infinity(grupo, p) == 0)
            return p;
    }
    EC_POINT_free(p);
    return nullptr;
}

const Curva& curva() {
    static const Curva c = [] {
        Curva r;
        r.grupo = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
        if (!r.grupo) throw std::runtime_error("curva P-256 indisponível");
        r.m = pontoDoRotulo(r.grupo, "lumora pairing point M");
        r.n = pontoDoRotulo(r.grupo, "lumora pairing point N");
        if (!r.m || !r.n) throw std::runtime_error("pontos do pareamento indisponíveis");
        return r;
    }();
    return c;
}

QByteArray bytesDoPonto(const EC_GROUP* g, const EC_POINT* p, BN_CTX* ctx) {
    QByteArray r(kBytesDoPonto, '\0');
    const size_t n = EC_POINT_point2oct(g, p, POINT_CONVERSION_COMPRESSED,
                                        reinterpret_cast<unsigned char*>(r.data()), size_t(r.size()), ctx);
    if (n != size_t(kBytesDoPonto)) return {};
    return r;
}

void comTamanho(QCryptographicHash& h, const QByteArray& parte) {
    const quint32 n = quint32(parte.size());
    const char tamanho[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    h.addData(QByteArrayView(tamanho, 4));
    h.addData(parte);
}

} // namespace

struct TrocaDeCodigo::Dados {
    Papel papel;
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* w = BN_new();
    BIGNUM* segredo = BN_new();
    EC_POINT* meu = nullptr;
    QByteArray mensagem;
    QByteArray chave;

    ~Dados() {
        EC_POINT_clear_free(meu);
        BN_clear_free(segredo);
        BN_clear_free(w);
        BN_CTX_free(ctx);
    }
};

TrocaDeCodigo::TrocaDeCodigo(Papel papel, const QString& codigo) : _d(std::make_unique<Dados>()) {
    const Curva& c = curva();
    _d->papel = papel;
    if (!_d->ctx || !_d->w || !_d->segredo) throw std::runtime_error("pareamento: sem memória");
    const BIGNUM* ordem = EC_GROUP_get0_order(c.grupo);
    // w: the code's hash reduced modulo the group order.
    const QByteArray h =
        QCryptographicHash::hash(QByteArray(QByteArray("lumora pairing code") + '\0' + codigo.trimmed().toUtf8()),
                                 QCryptographicHash::Sha256);
    BIGNUM* bruto = BN_bin2bn(reinterpret_cast<const unsigned char*>(h.constData()), int(h.size()), nullptr);
    if (!bruto || BN_nnmod(_d->w, bruto, ordem, _d->ctx) != 1) {
        BN_clear_free(bruto);
        throw std::runtime_error("pareamento: código");
    }
    BN_clear_free(bruto);
    // A fresh secret in [1, order): the message is secret·G + w·(M or N).
    do {
        if (BN_priv_rand_range(_d->segredo, ordem) != 1) throw std::runtime_error("pareamento: aleatório");
    } while (BN_is_zero(_d->segredo));
    _d->meu = EC_POINT_new(c.grupo);
    const EC_POINT* cego = papel == Papel::cliente ? c.m : c.n;
    if (!_d->meu || EC_POINT_mul(c.grupo, _d->meu, _d->segredo, cego, _d->w, _d->ctx) != 1)
        throw std::runtime_error("pareamento: ponto");
    _d->mensagem = bytesDoPonto(c.grupo, _d->meu, _d->ctx);
    if (_d->mensagem.isEmpty()) throw std::runtime_error("pareamento: ponto");
}

TrocaDeCodigo::~TrocaDeCodigo() = default;

QByteArray TrocaDeCodigo::mensagem() const {
    return _d->mensagem;
}

bool TrocaDeCodigo::concluida() const {
    return !_d->chave.isEmpty();
}

bool TrocaDeCodigo::concluir(const QByteArray& outra, const QByteArray& impressao) {
    if (concluida() || outra.size() != kBytesDoPonto) return false;
    const Curva& c = curva();
    EC_POINT* dele = EC_POINT_new(c.grupo);
    EC_POINT* cego = EC_POINT_new(c.grupo);
    EC_POINT* k = EC_POINT_new(c.grupo);
    bool ok = dele && cego && k &&
              EC_POINT_oct2point(c.grupo, dele, reinterpret_cast<const unsigned char*>(outra.constData()),
                                 size_t(outra.size()), _d->ctx) == 1 &&
              EC_POINT_is_at_infinity(c.grupo, dele) == 0;
    // K = secret · (theirs − w·(their blinding point)).
    const EC_POINT* ocultador = _d->papel == Papel::cliente ? c.n : c.m;
    ok = ok && EC_POINT_mul(c.grupo, cego, nullptr, ocultador, _d->w, _d->ctx) == 1 &&
         EC_POINT_invert(c.grupo, cego, _d->ctx) == 1 && EC_POINT_add(c.grupo, dele, dele, cego, _d->ctx) == 1 &&
         EC_POINT_mul(c.grupo, k, nullptr, dele, _d->segredo, _d->ctx) == 1 &&
         EC_POINT_is_at_infinity(c.grupo, k) == 0;
    QByteArray pontoK;
    if (ok) pontoK = bytesDoPonto(c.grupo, k, _d->ctx);
    EC_POINT_clear_free(k);
    EC_POINT_free(cego);
    EC_POINT_free(dele);
    if (!ok || pontoK.isEmpty()) return false;
    const QByteArray& t = _d->papel == Papel::cliente ? _d->mensagem : outra;
    const QByteArray& s = _d->papel == Papel::cliente ? outra : _d->mensagem;
    QByteArray wBytes(32, '\0');
    BN_bn2binpad(_d->w, reinterpret_cast<unsigned char*>(wBytes.data()), 32);
    QCryptographicHash h(QCryptographicHash::Sha256);
    comTamanho(h, QByteArray("lumora pairing v1"));
    comTamanho(h, t);
    comTamanho(h, s);
    comTamanho(h, pontoK);
    comTamanho(h, wBytes);
    comTamanho(h, impressao);
    _d->chave = h.result();
    return true;
}

QByteArray TrocaDeCodigo::confirmacaoDoServidor() const {
    if (!concluida()) return {};
    return QMessageAuthenticationCode::hash("servidor", _d->chave, QCryptographicHash::Sha256);
}

QByteArray TrocaDeCodigo::confirmacaoDoCliente() const {
    if (!concluida()) return {};
    return QMessageAuthenticationCode::hash("cliente", _d->chave, QCryptographicHash::Sha256);
}

bool mesmosBytes(const QByteArray& a, const QByteArray& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace pasta_rede
