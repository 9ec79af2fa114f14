/*
 * Finds QR codes in a picture and decodes them to text and bytes. lerCodigos turns the picture
 * into dark and light pixels, collects finder-square centres and tries triples of them that could
 * be three corners of one code. Each triple fixes a perspective map, through which a grid of
 * modules is sampled for each plausible symbol size. lerGrade then decodes a grid without needing
 * a picture: format word, unmasked codewords, Reed–Solomon correction per block, and finally the
 * segments. A wrong guess in the geometry is expected to fail in these later checks, so every
 * stage returns an empty optional and the caller moves on to its next candidate.
 */
#include "core/imagem/leitor_qr.h"

#include <QPolygonF>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace leitor_qr {
namespace {

// ---------------------------------------------------------------------------------------------
// Tables of the symbol: error-correction codewords per block and block counts, per level
// (L, M, Q, H) and version (index 0 unused).

constexpr int kVersoes = 40;

// clang-format off
constexpr std::array<std::array<int8_t, kVersoes + 1>, 4> kCorrecaoPorBloco{{
    {-1, 7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {-1, 13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
}};

// Together with the table above this fixes the block layout. The sum of the blocks is the symbol's
// whole codeword count, so lerGrade derives the data lengths from these two tables and
// modulosDeDados instead of storing them.
constexpr std::array<std::array<int8_t, kVersoes + 1>, 4> kBlocos{{
    {-1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {-1, 1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {-1, 1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {-1, 1, 1, 2, 4, 4, 4, 5, 6, 8, 8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
}};
// clang-format on

int indiceDoNivel(NivelDeCorrecao n) {
    // The rows of both tables are picked with this number, so the enum's values must stay in the
    // order L, M, Q, H, starting at 0.
    return int(n);
}

// The level's two bits in the format word.
constexpr std::array<NivelDeCorrecao, 4> kNivelDosBits{NivelDeCorrecao::M, NivelDeCorrecao::L,
                                                       NivelDeCorrecao::H, NivelDeCorrecao::Q};

// Codewords kept out of the correction to guard against a wrong reading: the small symbols
// give some of their correction codewords to detection only.
int protecao(int versao, NivelDeCorrecao n) {
    // The result is subtracted before halving, since correcting one error uses two codewords.
    // Version 1 at level L has 7 correction codewords: (7 - 3) / 2 gives 2 correctable errors
    // instead of 3.
    if (versao == 1) return n == NivelDeCorrecao::L ? 3 : n == NivelDeCorrecao::M ? 2 : 1;
    if (versao == 2 && n == NivelDeCorrecao::L) return 2;
    if (versao == 3 && n == NivelDeCorrecao::L) return 1;
    return 0;
}

// Runs from 21 modules for version 1 to 177 for version 40, in steps of 4.
int lado(int versao) {
    return 17 + 4 * versao;
}

// The centres of the alignment squares along one axis.
std::vector<int> posicoesDeAlinhamento(int versao) {
    // Version 1 has no alignment squares; the empty list also keeps the step formula from dividing
    // by n * 2 - 2 in a case it does not describe.
    if (versao == 1) return {};
    const int n = versao / 7 + 2;
    // The step is rounded to an even number; version 32 does not follow the formula, which would
    // give 28. For version 7, n is 3 and the step is 35 / 4 * 2 = 16, so the centres are 6, 22 and
    // 38 on a side of 45.
    const int passo = versao == 32 ? 26 : (versao * 4 + n * 2 + 1) / (n * 2 - 2) * 2;
    std::vector<int> r(static_cast<size_t>(n));
    r[0] = 6;
    // Filled from the far end backwards, so any unevenness in the spacing falls between the fixed
    // first centre at 6 and the second one.
    int pos = lado(versao) - 7;
    for (int i = n - 1; i >= 1; --i, pos -= passo)
        r[size_t(i)] = pos;
    return r;
}

// Modules that carry data and correction bits.
int modulosDeDados(int versao) {
    // The square less the finder, timing and format areas; the alignment squares and the two
    // 18-module version blocks are taken off below. Version 1 gives 208 modules, which is 26
    // codewords. Version 2 gives 384 - 25 = 359, which is 44 codewords and 7 modules left over.
    int r = (16 * versao + 128) * versao + 64;
    if (versao >= 2) {
        const int n = versao / 7 + 2;
        r -= (25 * n - 10) * n - 55;
        if (versao >= 7) r -= 36;
    }
    return r;
}

// Function patterns (finders with separators, timing, alignment, format and version areas).
std::vector<bool> mapaDeFuncoes(int versao) {
    // The result is indexed y * n + x, like the grid given to lerGrade. The number of modules left
    // unmarked must agree with modulosDeDados, or the zigzag reading would slip out of step with
    // the codewords.
    const int n = lado(versao);
    std::vector<bool> f(size_t(n * n), false);
    const auto marcar = [&](int x0, int y0, int w, int h) {
        // Clipped to the symbol, so a rectangle that passes an edge cannot write outside the
        // vector or wrap into the next row.
        for (int y = std::max(0, y0); y < std::min(n, y0 + h); ++y)
            for (int x = std::max(0, x0); x < std::min(n, x0 + w); ++x)
                f[size_t(y * n + x)] = true;
    };
    marcar(0, 0, 9, 9);     // top-left finder, separator and format
    marcar(n - 8, 0, 8, 9); // top-right finder, separator and format
    marcar(0, n - 8, 9, 8); // bottom-left finder, separator, format and dark module
    marcar(0, 6, n, 1);     // timing row
    marcar(6, 0, 1, n);     // timing column
    const std::vector<int> al = posicoesDeAlinhamento(versao);
    for (size_t i = 0; i < al.size(); ++i)
        for (size_t j = 0; j < al.size(); ++j) {
            // These three crossings fall on the finder squares, where no alignment square is
            // drawn. With two centres (versions 2 to 6) that leaves one square, near the
            // bottom-right corner.
            if ((i == 0 && j == 0) || (i == 0 && j == al.size() - 1) || (i == al.size() - 1 && j == 0))
                continue;
            marcar(al[i] - 2, al[j] - 2, 5, 5);
        }
    // From version 7 on, two copies of the version word sit beside the top-right and bottom-left
    // finders, as 3 × 6 and 6 × 3 blocks.
    if (versao >= 7) {
        marcar(n - 11, 0, 3, 6);
        marcar(0, n - 11, 6, 3);
    }
    return f;
}

// True where mask `m` flips the module at row `y`, column `x`. The row comes first here, unlike in
// `marcar`; swapping them would break the masks that are not symmetric, such as 1, 2 and 4. The
// caller passes 0 to 7, and 7 is handled by the default.
bool mascara(int m, int y, int x) {
    switch (m) {
    case 0:
        return (y + x) % 2 == 0;
    case 1:
        return y % 2 == 0;
    case 2:
        return x % 3 == 0;
    case 3:
        return (y + x) % 3 == 0;
    case 4:
        return (y / 2 + x / 3) % 2 == 0;
    case 5:
        return (y * x) % 2 + (y * x) % 3 == 0;
    case 6:
        return ((y * x) % 2 + (y * x) % 3) % 2 == 0;
    default:
        return ((y + x) % 2 + (y * x) % 3) % 2 == 0;
    }
}

// ---------------------------------------------------------------------------------------------
// BCH words of the format (15,5) and version (18,6) information.

int restoBch(int valor, int gerador) {
    // Polynomial division over bits, where subtraction is XOR: the generator is shifted under the
    // highest set bit of the value and cancels it, until the value's degree is below the
    // generator's. The test for zero has to come first because __builtin_clz is undefined for 0.
    const int grau = 31 - __builtin_clz(unsigned(gerador));
    while (valor != 0 && 31 - __builtin_clz(unsigned(valor)) >= grau)
        valor ^= gerador << (31 - __builtin_clz(unsigned(valor)) - grau);
    return valor;
}

// Five data bits (two of level, three of mask), ten check bits, then a fixed XOR. Without that
// XOR, data 0 would give an all-light word; with it, data 0 gives 0x5412.
int palavraDeFormato(int dados) {
    return ((dados << 10) | restoBch(dados << 10, 0x537)) ^ 0x5412;
}

// Six bits of version and twelve check bits, with no XOR. For version 7: 0x7000 ^ (0x1F25 << 2) =
// 0x0C94 is the remainder, so the word is 0x7C94.
int palavraDeVersao(int versao) {
    return (versao << 12) | restoBch(versao << 12, 0x1F25);
}

// Number of bits in which two words differ; used to pick the nearest valid word when some modules
// were misread.
int distancia(int a, int b) {
    return __builtin_popcount(unsigned(a ^ b));
}

// ---------------------------------------------------------------------------------------------
// GF(256) with the polynomial x^8 + x^4 + x^3 + x^2 + 1, and Reed–Solomon decoding.

struct Campo {
    // Powers of the generator 2, stored twice over so that a sum of two logarithms (at most 254 +
    // 254 = 508) can index the table without a modulo.
    std::array<uint8_t, 512> exp{};
    // Inverse of `exp`. Zero has no logarithm, and entry 0 just keeps its initial value, so mul
    // and div test for a zero factor before looking here.
    std::array<int, 256> log{};
    Campo() {
        int x = 1;
        // The powers repeat after 255 steps, having passed through each nonzero byte once. When x
        // reaches 0x100 it is reduced by the field polynomial: exp[8] is 0x100 ^ 0x11D = 0x1D.
        for (int i = 0; i < 255; ++i) {
            exp[size_t(i)] = uint8_t(x);
            log[size_t(x)] = i;
            x <<= 1;
            if (x & 0x100) x ^= 0x11D;
        }
        for (int i = 255; i < 512; ++i)
            exp[size_t(i)] = exp[size_t(i - 255)];
    }
    uint8_t mul(uint8_t a, uint8_t b) const {
        if (a == 0 || b == 0) return 0;
        return exp[size_t(log[a] + log[b])];
    }
    // `b` must not be zero; this is not checked here. Adding 255 keeps the index from going
    // negative. In corrigir the divisors are a discrepancy already known to be nonzero and a
    // derivative tested just before.
    uint8_t div(uint8_t a, uint8_t b) const {
        if (a == 0) return 0;
        return exp[size_t(log[a] + 255 - log[b])];
    }
    // Accepts negative exponents, which the error search uses for inverses: pot(-1) is exp[254].
    uint8_t pot(int e) const { return exp[size_t(((e % 255) + 255) % 255)]; }
};

// Built on the first call and shared by all later ones; nothing changes it afterwards.
const Campo& campo() {
    static const Campo c;
    return c;
}

// Corrects `bloco` (data then `nCorrecao` correction codewords) in place; false when it holds
// more errors than `maxErros` or the correction does not give a codeword.
bool corrigir(std::vector<uint8_t>& bloco, int nCorrecao, int maxErros) {
    const Campo& g = campo();
    const int total = int(bloco.size());
    // Evaluates the block as a polynomial, first codeword at the highest power, at 2^0, 2^1 and so
    // on in the field. A valid codeword gives zero everywhere. The block is captured by reference,
    // so calling this again after the correction tests the corrected bytes.
    const auto sindromes = [&] {
        std::vector<uint8_t> s(static_cast<size_t>(nCorrecao));
        bool zero = true;
        for (int i = 0; i < nCorrecao; ++i) {
            const uint8_t a = g.pot(i);
            uint8_t v = 0;
            for (uint8_t c : bloco)
                v = uint8_t(g.mul(v, a) ^ c);
            s[size_t(i)] = v;
            zero = zero && v == 0;
        }
        return std::pair{s, zero};
    };
    const auto [s, limpo] = sindromes();
    // An undamaged block needs no work. Going on would give a locator of length 0, which is
    // rejected below as a failure.
    if (limpo) return true;

    // Berlekamp–Massey: the error locator, coefficients from the lowest degree.
    std::vector<uint8_t> c{1}, b{1};
    // `l` is the current number of errors assumed, `b` the locator as it was before the last
    // change of length, `bb` the discrepancy at that moment and `m` the steps taken since.
    int l = 0, m = 1;
    uint8_t bb = 1;
    for (int k = 0; k < nCorrecao; ++k) {
        // The discrepancy: how far the next syndrome is from what the current locator predicts.
        // Zero means the locator still explains all syndromes seen so far.
        uint8_t d = s[size_t(k)];
        for (int i = 1; i <= l && i < int(c.size()); ++i)
            d ^= g.mul(c[size_t(i)], s[size_t(k - i)]);
        if (d == 0) {
            ++m;
            continue;
        }
        const uint8_t fator = g.div(d, bb);
        // The copy is taken before `c` is changed, because `b` must receive the old locator if the
        // length grows in this step.
        std::vector<uint8_t> t = c;
        if (c.size() < b.size() + size_t(m)) c.resize(b.size() + size_t(m), 0);
        for (size_t i = 0; i < b.size(); ++i)
            c[i + size_t(m)] ^= g.mul(fator, b[i]);
        // The length grows only when the present one cannot explain k + 1 syndromes; otherwise the
        // locator is adjusted at the same length and `b` is kept.
        if (2 * l <= k) {
            l = k + 1 - l;
            b = std::move(t);
            bb = d;
            m = 1;
        } else {
            ++m;
        }
    }
    // Trailing coefficients are cut or filled to make exactly l + 1. A zero leading coefficient
    // would mean fewer roots than the claimed number of errors, so the block is given up, as it is
    // when `l` passes the caller's limit.
    c.resize(size_t(l) + 1, 0);
    if (l == 0 || l > maxErros || c[size_t(l)] == 0) return false;

    // Chien search over the codeword's positions, then Forney for each error's value.
    std::vector<uint8_t> omega(size_t(nCorrecao), 0);
    // The error evaluator: syndromes times locator, keeping just the terms below x^nCorrecao.
    for (int i = 0; i < nCorrecao; ++i)
        for (int j = 0; j <= i && j <= l; ++j)
            omega[size_t(i)] ^= g.mul(s[size_t(i - j)], c[size_t(j)]);
    const auto avaliar = [&](const std::vector<uint8_t>& p, uint8_t x) {
        uint8_t v = 0;
        for (size_t i = p.size(); i-- > 0;)
            v = uint8_t(g.mul(v, x) ^ p[i]);
        return v;
    };
    int achados = 0;
    for (int j = 0; j < total; ++j) {
        // Position 0 holds the highest power: in a block of 26 codewords, byte 0 has degree 25 and
        // byte 25 has degree 0. An error at this degree shows as a root of the locator at the
        // inverse of 2^degree.
        const int grau = total - 1 - j;
        const uint8_t xInv = g.pot(-grau);
        if (avaliar(c, xInv) != 0) continue;
        // Formal derivative of the locator at the root. In a field where 1 + 1 = 0 the even terms
        // vanish, so the loop visits odd powers alone, each lowered by one.
        uint8_t derivada = 0;
        for (int i = 1; i <= l; i += 2) {
            uint8_t termo = c[size_t(i)];
            for (int e = 0; e < i - 1; ++e)
                termo = g.mul(termo, xInv);
            derivada ^= termo;
        }
        // A zero derivative means a repeated root, for which no error value can be computed.
        if (derivada == 0) return false;
        // The extra factor pot(grau) belongs to syndromes that start at power 0, as they do above;
        // a different starting power would need a different factor.
        const uint8_t valor = g.mul(g.pot(grau), g.div(avaliar(omega, xInv), derivada));
        bloco[size_t(j)] ^= valor;
        ++achados;
    }
    // Roots that fall outside the block, possible because blocks are shorter than 255, leave fewer
    // positions than `l`: a sign of more damage than can be corrected. By this point some bytes
    // may already have been altered, so a block that returns false must be discarded.
    if (achados != l) return false;
    // A locator can look plausible for a block with too many errors, so the syndromes are computed
    // afresh and must now all be zero.
    return sindromes().second;
}

// ---------------------------------------------------------------------------------------------
// Segments.

class LeitorDeBits {
public:
    // Keeps a reference, not a copy: the vector has to outlive the reader.
    explicit LeitorDeBits(const std::vector<uint8_t>& d) : _d(d) {}
    int restantes() const { return int(_d.size()) * 8 - _pos; }
    // Reads the highest bit of each byte first and may cross byte borders. It does not check the
    // end of the data, so the caller must compare restantes() with `n` beforehand.
    int ler(int n) {
        int v = 0;
        for (int i = 0; i < n; ++i, ++_pos)
            v = (v << 1) | ((_d[size_t(_pos / 8)] >> (7 - _pos % 8)) & 1);
        return v;
    }
    int posicao() const { return _pos; }

private:
    const std::vector<uint8_t>& _d;
    int _pos = 0;
};

// The width of a segment's character count grows with the version, in the groups 1–9, 10–26 and
// 27–40. A byte segment has an 8-bit count in version 9 and a 16-bit one in version 10. The last
// case serves mode 8, the one other mode lerSegmentos lets through.
int bitsDaContagem(int modo, int versao) {
    const int faixa = versao <= 9 ? 0 : versao <= 26 ? 1 : 2;
    switch (modo) {
    case 1:
        return std::array{10, 12, 14}[size_t(faixa)];
    case 2:
        return std::array{9, 11, 13}[size_t(faixa)];
    case 4:
        return std::array{8, 16, 16}[size_t(faixa)];
    default:
        return std::array{8, 10, 12}[size_t(faixa)];
    }
}

// A run of bytes in one text encoding.
struct Trecho {
    QByteArray bytes;
    // `bytes` stands for an encoding the symbol did not declare, or declared with a number not
    // handled here; textoDe then decides from the content.
    enum class Tipo { bytes, latin1, utf8, shiftJis } tipo = Tipo::bytes;
};

QString textoDe(const QList<Trecho>& trechos) {
    QString r;
    for (const Trecho& t : trechos) {
        switch (t.tipo) {
        case Trecho::Tipo::latin1:
            r += QString::fromLatin1(t.bytes);
            break;
        case Trecho::Tipo::utf8:
            r += QString::fromUtf8(t.bytes);
            break;
        case Trecho::Tipo::shiftJis: {
            // Whether this codec exists depends on how Qt was built, hence the test and the
            // Latin-1 fallback, which keeps one character per byte.
            QStringDecoder sj("Shift_JIS");
            r += sj.isValid() ? QString(sj.decode(t.bytes)) : QString::fromLatin1(t.bytes);
            break;
        }
        case Trecho::Tipo::bytes: {
            // Undeclared bytes are tried as UTF-8 and taken as Latin-1 if any sequence is invalid:
            // 0xE9 0x20 is no UTF-8 and becomes "é ". Stateless, so an unfinished sequence is not
            // held over for a later call.
            QStringDecoder u(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // The conversion into a QString has to happen before hasError() is asked, because
            // decoding is what sets the error state.
            const QString s = u.decode(t.bytes);
            r += u.hasError() ? QString::fromLatin1(t.bytes) : s;
            break;
        }
        }
    }
    return r;
}

// Returns the decoded text and the raw bytes of all segments in order, or none as soon as anything
// does not fit: too few bits, an unknown mode, a value out of range or wrong padding. This
// strictness also rejects symbols that passed the correction by chance.
std::optional<std::pair<QString, QByteArray>> lerSegmentos(const std::vector<uint8_t>& dados, int versao) {
    static constexpr char kAlfanumericos[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    LeitorDeBits b(dados);
    QList<Trecho> trechos;
    QByteArray todos;
    Trecho::Tipo tipoDosBytes = Trecho::Tipo::bytes;
    // Neighbouring segments of the same kind are joined before decoding, so a multi-byte character
    // divided between two byte segments is still decoded whole.
    const auto juntar = [&](const QByteArray& bytes, Trecho::Tipo tipo) {
        if (trechos.isEmpty() || trechos.last().tipo != tipo) trechos.append({{}, tipo});
        trechos.last().bytes += bytes;
        todos += bytes;
    };
    bool terminou = false;
    // Fewer than four bits cannot hold a mode, so a full symbol may end without the terminator,
    // mode 0.
    while (b.restantes() >= 4) {
        const int modo = b.ler(4);
        if (modo == 0) {
            terminou = true;
            break;
        }
        if (modo == 7) { // ECI: the encoding of the byte segments that follow
            if (b.restantes() < 8) return std::nullopt;
            int eci = b.ler(8);
            // One-byte form: with the high bit clear, the value 0 to 127 is already in `eci`. The
            // two longer forms mark themselves with the leading bits 10 and 110.
            if ((eci & 0x80) == 0) {
            } else if ((eci & 0xC0) == 0x80) {
                if (b.restantes() < 8) return std::nullopt;
                // Fourteen bits in two bytes: 0x80 0x1A gives 26, the same as the single byte
                // 0x1A.
                eci = ((eci & 0x3F) << 8) | b.ler(8);
            } else if ((eci & 0xE0) == 0xC0) {
                if (b.restantes() < 16) return std::nullopt;
                eci = ((eci & 0x1F) << 16) | b.ler(16);
            } else {
                return std::nullopt;
            }
            // Stays in force until the next ECI and affects mode 4 alone; digits, alphanumerics
            // and mode 8 have their own fixed encoding.
            tipoDosBytes = eci == 26              ? Trecho::Tipo::utf8
                           : eci == 1 || eci == 3 ? Trecho::Tipo::latin1
                           : eci == 20            ? Trecho::Tipo::shiftJis
                                                  : Trecho::Tipo::bytes;
            continue;
        }
        if (modo == 3) { // structured append header: the symbol's place in its sequence
            if (b.restantes() < 16) return std::nullopt;
            // Read and dropped: the symbols of a sequence are returned one by one, not joined.
            b.ler(16);
            continue;
        }
        if (modo == 5) continue; // FNC1 in the first position: no data of its own
        if (modo == 9) {
            if (b.restantes() < 8) return std::nullopt;
            b.ler(8);
            continue;
        }
        if (modo != 1 && modo != 2 && modo != 4 && modo != 8) return std::nullopt;
        const int nBits = bitsDaContagem(modo, versao);
        if (b.restantes() < nBits) return std::nullopt;
        const int conta = b.ler(nBits);
        QByteArray s;
        if (modo == 1) {
            for (int i = 0; i < conta;) {
                // Three digits take 10 bits, and a rest of two or one takes 7 or 4. Eight digits
                // are read as 10 + 10 + 7 = 27 bits.
                const int grupo = std::min(3, conta - i);
                const int bits = grupo == 3 ? 10 : grupo == 2 ? 7 : 4;
                if (b.restantes() < bits) return std::nullopt;
                const int v = b.ler(bits);
                // The bit field has room for more than the digits allow (10 bits reach 1023), so a
                // larger value means damaged data.
                if (v >= (grupo == 3 ? 1000 : grupo == 2 ? 100 : 10)) return std::nullopt;
                // Leading zeros are lost in the number and must be put back: 7 in a group of three
                // is "007".
                s += QByteArray::number(v).rightJustified(grupo, '0');
                i += grupo;
            }
            juntar(s, Trecho::Tipo::latin1);
        } else if (modo == 2) {
            for (int i = 0; i < conta;) {
                if (conta - i >= 2) {
                    if (b.restantes() < 11) return std::nullopt;
                    // Two characters are packed as first * 45 + second: 462 is 10 and 12, which
                    // gives "AC". Eleven bits reach 2047 but the largest valid pair is 2024.
                    const int v = b.ler(11);
                    if (v >= 45 * 45) return std::nullopt;
                    s += kAlfanumericos[v / 45];
                    s += kAlfanumericos[v % 45];
                    i += 2;
                } else {
                    if (b.restantes() < 6) return std::nullopt;
                    const int v = b.ler(6);
                    if (v >= 45) return std::nullopt;
                    s += kAlfanumericos[v];
                    ++i;
                }
            }
            juntar(s, Trecho::Tipo::latin1);
        } else if (modo == 4) {
            // Checked once for the whole segment, so a false count cannot lead the loop past the
            // end of the data.
            if (b.restantes() < conta * 8) return std::nullopt;
            for (int i = 0; i < conta; ++i)
                s += char(b.ler(8));
            juntar(s, tipoDosBytes);
        } else {
            if (b.restantes() < conta * 13) return std::nullopt;
            for (int i = 0; i < conta; ++i) {
                const int v = b.ler(13);
                // Undoes the packing of a two-byte Shift JIS character into 13 bits, then adds
                // back the offset of its range. 0xD9F gives 0x12 and 0x1F, so 0x121F, and adding
                // 0x8140 gives 0x935F.
                int c = (v / 0xC0) << 8 | (v % 0xC0);
                c += c < 0x1F00 ? 0x8140 : 0xC140;
                s += char(c >> 8);
                s += char(c & 0xFF);
            }
            juntar(s, Trecho::Tipo::shiftJis);
        }
    }
    // What follows the data is zeros to the byte's end and then the pad bytes 0xEC and 0x11 by
    // turns: anything else means the codewords were not what the encoder wrote.
    if (terminou || b.restantes() < 4) {
        // With the terminator ending at bit 92, the four bits up to 96 must be zero and the
        // following bytes 0xEC, 0x11, 0xEC and so on.
        while (b.restantes() > 0 && b.posicao() % 8 != 0)
            if (b.ler(1) != 0) return std::nullopt;
        for (int i = 0; b.restantes() >= 8; ++i)
            if (b.ler(8) != (i % 2 == 0 ? 0xEC : 0x11)) return std::nullopt;
    }
    return std::pair{textoDe(trechos), todos};
}

// ---------------------------------------------------------------------------------------------
// The grid.

struct Formato {
    NivelDeCorrecao nivel;
    // Mask number, 0 to 7, as `mascara` expects it.
    int mascara;
};

std::optional<Formato> lerFormato(const std::vector<bool>& g, int n) {
    const auto m = [&](int y, int x) { return g[size_t(y * n + x)] ? 1 : 0; };
    // Bit 14 first: the first copy around the top-left finder, the second split between the
    // bottom-left and the top-right finders.
    int a = 0, b = 0;
    // Row 6 and column 6 are jumped over in this copy because the timing pattern runs there.
    for (int x = 0; x <= 5; ++x)
        a = (a << 1) | m(8, x);
    a = (a << 1) | m(8, 7);
    a = (a << 1) | m(8, 8);
    a = (a << 1) | m(7, 8);
    for (int y = 5; y >= 0; --y)
        a = (a << 1) | m(y, 8);
    // Stops at n - 7: the module above it in column 8 is the fixed dark one and carries no format
    // bit. These 7 bits and the 8 of the next loop make 15.
    for (int y = n - 1; y >= n - 7; --y)
        b = (b << 1) | m(y, 8);
    for (int x = n - 8; x <= n - 1; ++x)
        b = (b << 1) | m(8, x);
    int melhor = -1, menor = 99;
    // Compares both copies with all 32 valid words and keeps the closest, so one intact copy is
    // enough even if the other is destroyed.
    for (int dados = 0; dados < 32; ++dados) {
        const int p = palavraDeFormato(dados);
        const int d = std::min(distancia(a, p), distancia(b, p));
        if (d < menor) {
            menor = d;
            melhor = dados;
        }
    }
    // Valid format words differ in at least 7 bits, so up to 3 wrong bits in a copy still point to
    // a single word; beyond that the choice would be a guess.
    if (menor > 3) return std::nullopt;
    // Upper two bits choose the level, lower three the mask: 13 is binary 01 101, so level L and
    // mask 5.
    return Formato{kNivelDosBits[size_t(melhor >> 3)], melhor & 7};
}

// The version the version-information blocks give (7 and up), or none when both are unreadable.
std::optional<int> lerVersao(const std::vector<bool>& g, int n) {
    // Bit 17 is read first. The two blocks are transposed copies of each other, which is why the
    // second index swaps row and column. The side must belong to version 7 or above, as the caller
    // makes sure; smaller symbols have no such blocks.
    int a = 0, b = 0;
    for (int i = 17; i >= 0; --i) {
        a = (a << 1) | (g[size_t((i / 3) * n + n - 11 + i % 3)] ? 1 : 0);
        b = (b << 1) | (g[size_t((n - 11 + i % 3) * n + i / 3)] ? 1 : 0);
    }
    int melhor = -1, menor = 99;
    for (int v = 7; v <= kVersoes; ++v) {
        const int p = palavraDeVersao(v);
        const int d = std::min(distancia(a, p), distancia(b, p));
        if (d < menor) {
            menor = d;
            melhor = v;
        }
    }
    // Valid version words differ in at least 8 bits, so 3 errors can still be assigned to one
    // version.
    if (menor > 3) return std::nullopt;
    return melhor;
}

} // namespace

// Decodes a sampled grid of n × n modules, row by row, true for dark, with no quiet zone and in
// upright orientation. `localizadores` is not set here, since a bare grid says nothing about
// places in a picture.
std::optional<CodigoLido> lerGrade(const std::vector<bool>& modulos, int n) {
    // Valid sides are 21, 25 and so on up to 177. The size test protects the unchecked indexing in
    // everything called from here.
    if (n < 21 || n > lado(kVersoes) || (n - 17) % 4 != 0 || int(modulos.size()) != n * n)
        return std::nullopt;
    const int versao = (n - 17) / 4;
    const std::optional<Formato> formato = lerFormato(modulos, n);
    if (!formato) return std::nullopt;
    const std::vector<bool> funcoes = mapaDeFuncoes(versao);

    // The codewords, read in the two-column zigzag from the bottom-right corner.
    const int nPalavras = modulosDeDados(versao) / 8;
    std::vector<uint8_t> palavras(static_cast<size_t>(nPalavras), 0);
    int bit = 0;
    bool subindo = true;
    for (int direita = n - 1; direita >= 1; direita -= 2) {
        // Column 6 is the timing column and belongs to no pair. Shifting by one makes the
        // remaining pairs 5–4, 3–2 and 1–0.
        if (direita == 6) direita = 5;
        for (int i = 0; i < n; ++i) {
            // The first pair is read upwards, the next downwards, and so on by turns. Within a row
            // the right module comes first.
            const int y = subindo ? n - 1 - i : i;
            for (int j = 0; j < 2; ++j) {
                const int x = direita - j;
                if (funcoes[size_t(y * n + x)]) continue;
                if (bit < nPalavras * 8) {
                    // The mask flipped modules when the symbol was made, so comparing with it
                    // flips them back. Function modules were skipped above; they are not masked.
                    const bool escuro = modulos[size_t(y * n + x)] != mascara(formato->mascara, y, x);
                    if (escuro) palavras[size_t(bit / 8)] |= uint8_t(0x80 >> (bit % 8));
                }
                ++bit;
            }
        }
        subindo = !subindo;
    }

    // The blocks: the short ones first, each long one with one more data codeword; data
    // codewords are interleaved across blocks, then the correction codewords.
    const int nivel = indiceDoNivel(formato->nivel);
    const int nBlocos = kBlocos[size_t(nivel)][size_t(versao)];
    const int nCorrecao = kCorrecaoPorBloco[size_t(nivel)][size_t(versao)];
    // For version 5 at level Q: 134 codewords in 4 blocks leave a remainder of 2, so two short
    // blocks of 33 and two long ones of 34. With 18 for correction they hold 15, 15, 16 and 16
    // data codewords. Without a remainder all blocks are short.
    const int curtos = nBlocos - nPalavras % nBlocos;
    const int tamCurto = nPalavras / nBlocos;
    std::vector<std::vector<uint8_t>> blocos(static_cast<size_t>(nBlocos));
    const auto dadosDo = [&](int k) { return tamCurto - nCorrecao + (k >= curtos ? 1 : 0); };
    int p = 0;
    // The last round, i = tamCurto - nCorrecao, takes a codeword for the long blocks only.
    // Skipping the short ones without advancing `p` is what keeps the order right.
    for (int i = 0; i <= tamCurto - nCorrecao; ++i)
        for (int k = 0; k < nBlocos; ++k)
            if (i < dadosDo(k)) blocos[size_t(k)].push_back(palavras[size_t(p++)]);
    for (int i = 0; i < nCorrecao; ++i)
        for (int k = 0; k < nBlocos; ++k)
            blocos[size_t(k)].push_back(palavras[size_t(p++)]);
    const int maxErros = (nCorrecao - protecao(versao, formato->nivel)) / 2;
    std::vector<uint8_t> dados;
    for (int k = 0; k < nBlocos; ++k) {
        std::vector<uint8_t>& b = blocos[size_t(k)];
        // One block beyond repair gives up the whole symbol: the segments run on across blocks, so
        // a gap would make what follows unreadable.
        if (!corrigir(b, nCorrecao, maxErros)) return std::nullopt;
        // Blocks are joined in order without their correction codewords, which restores the bit
        // stream as it was before interleaving.
        dados.insert(dados.end(), b.begin(), b.begin() + dadosDo(k));
    }
    const auto segmentos = lerSegmentos(dados, versao);
    if (!segmentos) return std::nullopt;
    CodigoLido r;
    r.texto = segmentos->first;
    r.bytes = segmentos->second;
    r.versao = versao;
    r.nivel = formato->nivel;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Finding codes in a picture.

namespace {

// Limit in pixels for both sides of the picture; lerCodigos scales larger ones down, which bounds
// the memory and time of the steps below.
constexpr int kLadoMaximo = 2048;

// The picture as dark (1) and light (0) pixels: each pixel against the mean of the square
// around it, and a pixel close to that mean (a flat patch, such as the inside of a large
// module) against the picture's global threshold.
class Binaria {
public:
    // Expects one byte per pixel, as lerCodigos provides with Format_Grayscale8.
    explicit Binaria(const QImage& cinza) : w(cinza.width()), h(cinza.height()), _p(size_t(w) * size_t(h)) {
        // Summed-area table with an extra row and column of zeros: the sum of any rectangle comes
        // from four entries, whatever its size, and windows at the border need no special case.
        std::vector<int64_t> soma(size_t(w + 1) * size_t(h + 1), 0);
        std::array<int, 256> histograma{};
        for (int y = 0; y < h; ++y) {
            const uchar* linha = cinza.constScanLine(y);
            int64_t acumulado = 0;
            for (int x = 0; x < w; ++x) {
                acumulado += linha[x];
                ++histograma[linha[x]];
                soma[size_t(y + 1) * size_t(w + 1) + size_t(x + 1)] =
                    soma[size_t(y) * size_t(w + 1) + size_t(x + 1)] + acumulado;
            }
        }
        const int global = otsu(histograma, int64_t(w) * h);
        // A 640 × 480 picture gives a radius of 30, a window 61 pixels wide. The minimum of 4
        // keeps small pictures from comparing a pixel with little more than itself.
        const int raio = std::max(4, std::min(w, h) / 16);
        for (int y = 0; y < h; ++y) {
            const uchar* linha = cinza.constScanLine(y);
            const int y0 = std::max(0, y - raio), y1 = std::min(h, y + raio + 1);
            for (int x = 0; x < w; ++x) {
                const int x0 = std::max(0, x - raio), x1 = std::min(w, x + raio + 1);
                const int64_t s = soma[size_t(y1) * size_t(w + 1) + size_t(x1)] -
                                  soma[size_t(y0) * size_t(w + 1) + size_t(x1)] -
                                  soma[size_t(y1) * size_t(w + 1) + size_t(x0)] +
                                  soma[size_t(y0) * size_t(w + 1) + size_t(x0)];
                const int64_t area = int64_t(x1 - x0) * (y1 - y0);
                // Compares the pixel with 85% and 115% of the local mean without dividing: with a
                // mean of 100, below 85 is dark and above 115 is light. In an all-black patch both
                // sides are 0, so neither test holds and the global threshold decides.
                const int64_t v = int64_t(linha[x]) * area * 100;
                bool escuro;
                if (v < s * 85)
                    escuro = true;
                else if (v > s * 115)
                    escuro = false;
                else
                    escuro = linha[x] < global;
                _p[size_t(y) * size_t(w) + size_t(x)] = escuro ? 1 : 0;
            }
        }
    }
    bool escuro(int x, int y) const {
        // Everything outside the picture counts as light, so a code that touches the edge is still
        // bounded, and callers may probe any coordinate.
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        return _p[size_t(y) * size_t(w) + size_t(x)] != 0;
    }
    // Declared before `_p` on purpose: members are initialised in order of declaration, and the
    // size of `_p` is computed from these two.
    const int w, h;

private:
    // Otsu's method: tries each grey level as the border and keeps the one that best separates the
    // two groups, measured by their sizes and the distance between their means.
    static int otsu(const std::array<int, 256>& hist, int64_t total) {
        double somaTotal = 0;
        for (int i = 0; i < 256; ++i)
            somaTotal += double(i) * hist[size_t(i)];
        double somaFundo = 0, melhor = -1;
        int64_t pesoFundo = 0;
        // Remains the answer when the picture has a single grey level, since there is then no
        // split with both groups filled.
        int limiar = 128;
        for (int t = 0; t < 256; ++t) {
            pesoFundo += hist[size_t(t)];
            if (pesoFundo == 0) continue;
            const int64_t pesoFrente = total - pesoFundo;
            if (pesoFrente == 0) break;
            somaFundo += double(t) * hist[size_t(t)];
            const double mf = somaFundo / double(pesoFundo);
            const double mq = (somaTotal - somaFundo) / double(pesoFrente);
            const double entre = double(pesoFundo) * double(pesoFrente) * (mf - mq) * (mf - mq);
            if (entre > melhor) {
                melhor = entre;
                // One above `t`, because the caller tests with "less than" and level `t` itself
                // belongs to the dark group.
                limiar = t + 1;
            }
        }
        return limiar;
    }
    std::vector<uint8_t> _p;
};

struct Localizador {
    // Centre and module size, in pixels of the possibly scaled-down picture. They are means over
    // all the hits merged so far.
    double x, y, modulo;
    // Number of merged hits. A real finder is crossed by many rows, so this ranks the candidates
    // in lerCodigos.
    int votos;
};

// Five runs in the ratio 1:1:3:1:1 (dark, light, dark, light, dark).
bool proporcaoDeLocalizador(const std::array<int, 5>& r) {
    const int total = std::accumulate(r.begin(), r.end(), 0);
    // Seven modules cannot be seen in fewer than seven pixels. With a total of 14 the module is 2
    // and the tolerance 1.2: the outer runs may be 1 to 3 pixels and the middle one 3 to 9.
    if (total < 7) return false;
    const double m = total / 7.0, tolerancia = m * 0.6;
    return std::abs(m - r[0]) < tolerancia && std::abs(m - r[1]) < tolerancia &&
           std::abs(3 * m - r[2]) < 3 * tolerancia && std::abs(m - r[3]) < tolerancia &&
           std::abs(m - r[4]) < tolerancia;
}

// Along the line through (cx, cy) with step (dx, dy): the five runs around the centre, and the
// centre of the middle run as an offset from (cx, cy) along the line; none when they do not
// make a finder's ratio.
std::optional<std::pair<double, int>> cruzar(const Binaria& b, int cx, int cy, int dx, int dy, int maximo) {
    if (!b.escuro(cx, cy)) return std::nullopt;
    std::array<int, 5> r{};
    // Backwards: the middle run's first half, the light ring, the outer dark ring.
    int i = 0;
    // `maximo` bounds every walk. The light runs need it most, as the outside of the picture reads
    // as light without end.
    while (b.escuro(cx - i * dx, cy - i * dy) && i <= maximo)
        ++i;
    const int inicioDoMeio = i;
    int c = 0;
    while (!b.escuro(cx - i * dx, cy - i * dy) && c <= maximo && i <= 3 * maximo) {
        ++i;
        ++c;
    }
    r[1] = c;
    c = 0;
    while (b.escuro(cx - i * dx, cy - i * dy) && c <= maximo && i <= 3 * maximo) {
        ++i;
        ++c;
    }
    r[0] = c;
    // Forwards.
    int j = 1;
    while (b.escuro(cx + j * dx, cy + j * dy) && j <= maximo)
        ++j;
    const int fimDoMeio = j;
    c = 0;
    while (!b.escuro(cx + j * dx, cy + j * dy) && c <= maximo && j <= 3 * maximo) {
        ++j;
        ++c;
    }
    r[3] = c;
    c = 0;
    while (b.escuro(cx + j * dx, cy + j * dy) && c <= maximo && j <= 3 * maximo) {
        ++j;
        ++c;
    }
    r[4] = c;
    // Both halves count from the centre, the backward one including the centre pixel and `j`
    // starting at 1, hence the minus one.
    r[2] = inicioDoMeio + fimDoMeio - 1;
    if (r[0] == 0 || r[1] == 0 || r[3] == 0 || r[4] == 0 || !proporcaoDeLocalizador(r)) return std::nullopt;
    // With 3 dark pixels behind the start and 1 ahead, inicioDoMeio is 4 and fimDoMeio is 2: the
    // middle run is 5 long and its centre lies at -1.
    const double centro = (fimDoMeio - inicioDoMeio) / 2.0;
    return std::pair{centro, std::accumulate(r.begin(), r.end(), 0)};
}

// Scans each row for the finder's ratio, confirms a hit down the column and again along the row
// through the corrected centre, then merges it with earlier hits on the same square. The result
// can still hold chance matches; sorting them out is left to the caller.
std::vector<Localizador> acharLocalizadores(const Binaria& b) {
    std::vector<Localizador> achados;
    // Nearby hits are merged through a grid of cells, so a noisy frame's many chance matches
    // cost little each; past this many confirmed hits the later rows are not searched, which
    // bounds the time a frame of noise takes.
    constexpr int kMaximoDeAcertos = 40'000;
    constexpr int kCelula = 16;
    std::unordered_map<int64_t, std::vector<int>> celulas;
    // Packs a cell's two coordinates into one key. The cast to uint32_t stops a negative column,
    // which occurs when looking left of cell 0, from overwriting the row's half.
    const auto chave = [](int cx, int cy) { return (int64_t(cy) << 32) ^ int64_t(uint32_t(cx)); };
    int acertos = 0;
    struct Corrida {
        int inicio, tamanho;
        bool escura;
    };
    std::vector<Corrida> corridas;
    for (int y = 0; y < b.h && acertos < kMaximoDeAcertos; ++y) {
        corridas.clear();
        for (int x = 0; x < b.w;) {
            const bool e = b.escuro(x, y);
            int f = x + 1;
            while (f < b.w && b.escuro(f, y) == e)
                ++f;
            corridas.push_back({x, f - x, e});
            x = f;
        }
        for (size_t i = 0; i + 4 < corridas.size(); ++i) {
            if (!corridas[i].escura) continue;
            const std::array<int, 5> r{corridas[i].tamanho, corridas[i + 1].tamanho, corridas[i + 2].tamanho,
                                       corridas[i + 3].tamanho, corridas[i + 4].tamanho};
            if (!proporcaoDeLocalizador(r)) continue;
            const int total = std::accumulate(r.begin(), r.end(), 0);
            const int cx = corridas[i + 2].inicio + corridas[i + 2].tamanho / 2;
            // The row's own total serves as the limit for the walk, since a finder is about as
            // tall as it is wide.
            const auto v = cruzar(b, cx, y, 0, 1, total);
            if (!v) continue;
            const int cy = int(std::lround(y + v->first));
            // Measured again at the corrected height: the first row may have cut the square near
            // its edge, and the column check has now given its middle.
            const auto hz = cruzar(b, cx, cy, 1, 0, total);
            if (!hz) continue;
            const double fx = cx + hz->first;
            const int totalV = v->second, totalH = hz->second;
            // Height and width may differ through slant or perspective, but not by more than a
            // factor of two.
            if (totalV * 2 < totalH || totalH * 2 < totalV) continue;
            ++acertos;
            // Each crossing spans 7 modules, so the two together span 14: 21 + 21 pixels give a
            // module of 3.
            const double modulo = (totalV + totalH) / 14.0;
            // Number of cells to look at on each side to cover the merging distance of 1.5
            // modules. A module of 20 pixels needs 30 / 16, rounded up to 2.
            const int alcance = int(std::ceil(modulo * 1.5 / kCelula));
            const int celX = int(fx) / kCelula, celY = cy / kCelula;
            int junto = -1;
            for (int dy = -alcance; dy <= alcance && junto < 0; ++dy)
                for (int dx = -alcance; dx <= alcance && junto < 0; ++dx) {
                    const auto it = celulas.find(chave(celX + dx, celY + dy));
                    if (it == celulas.end()) continue;
                    for (int k : it->second) {
                        const Localizador& l = achados[size_t(k)];
                        // Size is compared as well as place, so that a small chance pattern inside
                        // a large finder does not pull its mean away. The floor of 1 pixel keeps
                        // tiny modules from being split by rounding.
                        if (std::abs(l.x - fx) <= l.modulo * 1.5 && std::abs(l.y - cy) <= l.modulo * 1.5 &&
                            std::abs(l.modulo - modulo) <= std::max(1.0, l.modulo * 0.5)) {
                            junto = k;
                            break;
                        }
                    }
                }
            if (junto >= 0) {
                Localizador& l = achados[size_t(junto)];
                // Running mean weighted by earlier hits: x = 10 with 3 votes and a new 14 gives
                // 11. The vote is added last because all three lines use the old count.
                l.x = (l.x * l.votos + fx) / (l.votos + 1);
                l.y = (l.y * l.votos + cy) / (l.votos + 1);
                l.modulo = (l.modulo * l.votos + modulo) / (l.votos + 1);
                ++l.votos;
            } else {
                // The index is stored before the element is appended, while size() still equals
                // the place it will take.
                celulas[chave(celX, celY)].push_back(int(achados.size()));
                achados.push_back({fx, double(cy), modulo, 1});
            }
        }
    }
    return achados;
}

// A projective map from the symbol's module coordinates to the picture's pixels.
class Perspectiva {
public:
    // From four module points to their four places in the picture; none when degenerate.
    static std::optional<Perspectiva> de(const std::array<QPointF, 4>& modulo,
                                         const std::array<QPointF, 4>& imagem) {
        // h11 x + h12 y + h13 - u (h31 x + h32 y) = u, and the same for v.
        double a[8][9] = {};
        // Each pair of points gives two equations, so four pairs settle the eight unknowns; the
        // ninth coefficient is fixed at 1.
        for (int i = 0; i < 4; ++i) {
            const double x = modulo[size_t(i)].x(), y = modulo[size_t(i)].y();
            const double u = imagem[size_t(i)].x(), v = imagem[size_t(i)].y();
            double* l1 = a[2 * i];
            double* l2 = a[2 * i + 1];
            l1[0] = x, l1[1] = y, l1[2] = 1, l1[6] = -u * x, l1[7] = -u * y, l1[8] = u;
            l2[3] = x, l2[4] = y, l2[5] = 1, l2[6] = -v * x, l2[7] = -v * y, l2[8] = v;
        }
        for (int c = 0; c < 8; ++c) {
            // The largest value in the column is taken as pivot, for accuracy and because the
            // layout puts zeros on the diagonal. If even that one is almost zero the points do not
            // define a map, as when three of them lie on a line.
            int piv = c;
            for (int r = c + 1; r < 8; ++r)
                if (std::abs(a[r][c]) > std::abs(a[piv][c])) piv = r;
            if (std::abs(a[piv][c]) < 1e-12) return std::nullopt;
            if (piv != c)
                for (int k = 0; k < 9; ++k)
                    std::swap(a[c][k], a[piv][k]);
            // Clears the column above the pivot as well as below, so the matrix ends up diagonal
            // and each unknown is a single division, with no back substitution.
            for (int r = 0; r < 8; ++r) {
                if (r == c) continue;
                const double f = a[r][c] / a[c][c];
                for (int k = c; k < 9; ++k)
                    a[r][k] -= f * a[c][k];
            }
        }
        Perspectiva p;
        for (int i = 0; i < 8; ++i)
            p._h[size_t(i)] = a[i][8] / a[i][i];
        p._h[8] = 1;
        return p;
    }
    QPointF operator()(double x, double y) const {
        // The divisor is what lets far modules appear smaller. For a plain parallelogram _h[6] and
        // _h[7] are 0, the divisor is 1 and the map is affine.
        const double w = _h[6] * x + _h[7] * y + _h[8];
        return {(_h[0] * x + _h[1] * y + _h[2]) / w, (_h[3] * x + _h[4] * y + _h[5]) / w};
    }

private:
    std::array<double, 9> _h{};
};

double distancia(const QPointF& a, const QPointF& b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

bool escuroEm(const Binaria& b, const QPointF& p) {
    // Rounds down rather than towards zero: -0.3 becomes -1, outside the picture and light,
    // instead of falling on pixel 0.
    return b.escuro(int(std::floor(p.x())), int(std::floor(p.y())));
}

// The alignment square nearest `estimado`: the 5×5 module pattern (dark centre, light ring,
// dark ring) sampled along the code's axes `u` and `v` (one module each), searched within a
// few modules. None when no place matches well enough.
std::optional<QPointF> acharAlinhamento(const Binaria& b, const QPointF& estimado, const QPointF& u,
                                        const QPointF& v) {
    // In modules: 33 × 33 positions from -4 to 4 in quarter steps, each scored on 25 samples. The
    // step is exact in binary, so the loops do reach 4.0.
    constexpr double kRaio = 4.0, kPasso = 0.25;
    int melhor = -1;
    double soma[2] = {0, 0};
    int conta = 0;
    double distanciaMelhor = 1e9;
    for (double dy = -kRaio; dy <= kRaio; dy += kPasso)
        for (double dx = -kRaio; dx <= kRaio; dx += kPasso) {
            const QPointF c = estimado + u * dx + v * dy;
            int acertos = 0;
            for (int j = -2; j <= 2; ++j)
                for (int i = -2; i <= 2; ++i) {
                    // The larger of the two offsets tells the ring: 0 is the centre and 2 the
                    // outer ring, both dark; 1 is the light ring between them.
                    const bool esperado = std::max(std::abs(i), std::abs(j)) != 1;
                    if (escuroEm(b, c + u * i + v * j) == esperado) ++acertos;
                }
            const double d = std::hypot(dx, dy);
            // A higher score starts afresh, and so does an equal one clearly nearer the estimate.
            // Equal scores at a similar distance are averaged below, since several neighbouring
            // positions usually match and their mean lies nearer the true centre than the first
            // one found.
            if (acertos > melhor || (acertos == melhor && d < distanciaMelhor - 1.5)) {
                melhor = acertos;
                distanciaMelhor = d;
                soma[0] = c.x(), soma[1] = c.y();
                conta = 1;
            } else if (acertos == melhor && std::abs(d - distanciaMelhor) <= 1.5) {
                soma[0] += c.x(), soma[1] += c.y();
                ++conta;
            }
        }
    // At least 23 of the 25 samples must agree; otherwise the caller falls back on the
    // parallelogram.
    if (melhor < 23) return std::nullopt;
    return QPointF(soma[0] / conta, soma[1] / conta);
}

std::vector<bool> amostrar(const Binaria& b, const Perspectiva& p, int n, double moduloEmPixels) {
    std::vector<bool> g(size_t(n * n));
    // With modules of a few pixels, five points per module vote, so that one noisy pixel does
    // not flip a module.
    const bool votar = moduloEmPixels >= 3.0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Module coordinates count from the symbol's outer corner, so a module's centre lies
            // at a half.
            const double cx = x + 0.5, cy = y + 0.5;
            if (!votar) {
                g[size_t(y * n + x)] = escuroEm(b, p(cx, cy));
                continue;
            }
            int escuros = escuroEm(b, p(cx, cy)) ? 1 : 0;
            escuros += escuroEm(b, p(cx - 0.25, cy - 0.25)) ? 1 : 0;
            escuros += escuroEm(b, p(cx + 0.25, cy - 0.25)) ? 1 : 0;
            escuros += escuroEm(b, p(cx - 0.25, cy + 0.25)) ? 1 : 0;
            escuros += escuroEm(b, p(cx + 0.25, cy + 0.25)) ? 1 : 0;
            // Majority of five: the centre and four points a quarter module away from it, well
            // clear of the neighbouring modules.
            g[size_t(y * n + x)] = escuros >= 3;
        }
    return g;
}

// The grid of a code whose finder centres are `tl`, `tr` and `bl`, read as a symbol `n` a side.
std::optional<CodigoLido> lerComLado(const Binaria& b, const QPointF& tl, const QPointF& tr,
                                     const QPointF& bl, double modulo, int n,
                                     bool permitirTrocaDeVersao = true) {
    const int versao = (n - 17) / 4;
    const double entre = n - 7; // modules between finder centres
    // One module's step in pixels along the top and the left side. Finder centres lie at 3.5 and n
    // - 3.5, hence the n - 7 modules between them.
    const QPointF u = (tr - tl) / entre, v = (bl - tl) / entre;
    std::array<QPointF, 4> noModulo{QPointF(3.5, 3.5), QPointF(n - 3.5, 3.5), QPointF(3.5, n - 3.5), {}};
    std::array<QPointF, 4> naImagem{tl, tr, bl, {}};
    std::vector<std::array<QPointF, 2>> quartos;
    if (versao >= 2) {
        // The last alignment square is centred at n - 6.5, which is n - 10 modules from the
        // top-left finder's centre in both directions: 15 in version 2. Perspective shifts it, so
        // this is just where the search begins.
        const QPointF estimado = tl + (u + v) * (n - 10);
        if (const auto al = acharAlinhamento(b, estimado, u, v))
            quartos.push_back({QPointF(n - 6.5, n - 6.5), *al});
    }
    // Without an alignment square (version 1, or one not found), the fourth corner of the
    // parallelogram.
    quartos.push_back({QPointF(n - 3.5, n - 3.5), tr + bl - tl});
    // The measured corner is tried first because it captures perspective; the computed one follows
    // if that grid cannot be decoded.
    for (const auto& [m, i] : quartos) {
        noModulo[3] = m;
        naImagem[3] = i;
        const auto p = Perspectiva::de(noModulo, naImagem);
        if (!p) continue;
        const std::vector<bool> g = amostrar(b, *p, n, modulo);
        if (versao >= 7 && permitirTrocaDeVersao) {
            // The version blocks say what the finders' spacing only estimates.
            if (const auto lida = lerVersao(g, n); lida && *lida != versao)
                return lerComLado(b, tl, tr, bl, modulo, lado(*lida), false);
        }
        if (auto r = lerGrade(g, n)) return r;
    }
    return std::nullopt;
}

std::optional<CodigoLido> lerTrinca(const Binaria& b, const Localizador& a, const Localizador& c,
                                    const Localizador& d) {
    // `a` is at the right angle; the other two go to the top-right and bottom-left so that the
    // code reads clockwise from the top-left.
    QPointF tl(a.x, a.y), tr(c.x, c.y), bl(d.x, d.y);
    // Cross product of the two sides. With y growing downwards it is positive when the order is
    // already clockwise: (10, 0) and (0, 10) give 100. A negative value means the two corners are
    // exchanged.
    const QPointF e1 = tr - tl, e2 = bl - tl;
    if (e1.x() * e2.y() - e1.y() * e2.x() < 0) std::swap(tr, bl);
    // The finders' runs were measured along the picture's rows and columns: on a code turned by
    // an angle they cross the squares on a slant, longer by the cosine of the angle to the
    // nearest side.
    const auto inclinacao = [](const QPointF& e) {
        const double n = std::hypot(e.x(), e.y());
        return n > 0 ? std::max(std::abs(e.x()), std::abs(e.y())) / n : 1.0;
    };
    const double modulo =
        (a.modulo + c.modulo + d.modulo) / 3.0 * (inclinacao(tr - tl) + inclinacao(bl - tl)) / 2.0;
    // Centres are n - 7 modules apart, so 7 is added back: 54 pixels with a module of 3 give 18 +
    // 7 = 25, version 2.
    const double estimado = (distancia(tl, tr) + distancia(tl, bl)) / 2.0 / modulo + 7.0;
    // The two or three sizes nearest the estimate, nearest first.
    std::vector<int> lados;
    // Sides are 4 apart, so an estimate of 25 admits 21, 25 and 29. An estimate far outside 21 to
    // 177 leaves the list empty and the triple is dropped.
    for (int v = 1; v <= kVersoes; ++v)
        if (std::abs(lado(v) - estimado) <= 4.5) lados.push_back(lado(v));
    std::sort(lados.begin(), lados.end(),
              [&](int x, int y) { return std::abs(x - estimado) < std::abs(y - estimado); });
    // The first side that decodes is taken; a wrong one is expected to fail in the format, the
    // correction or the padding.
    for (int n : lados)
        if (auto r = lerComLado(b, tl, tr, bl, modulo, n)) {
            r->localizadores = {tl, tr, bl};
            return r;
        }
    return std::nullopt;
}

} // namespace

// Returns the codes found, in the order they were decoded, with finder centres in the caller's
// pixels. A null picture, or one smaller than the smallest symbol at one pixel per module, gives
// an empty list.
QList<CodigoLido> lerCodigos(const QImage& imagem) {
    if (imagem.isNull() || imagem.width() < 21 || imagem.height() < 21) return {};
    QImage cinza = imagem.convertToFormat(QImage::Format_Grayscale8);
    if (cinza.width() > kLadoMaximo || cinza.height() > kLadoMaximo)
        cinza = cinza.scaled(kLadoMaximo, kLadoMaximo, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const Binaria b(cinza);
    std::vector<Localizador> ls = acharLocalizadores(b);
    // The best-confirmed candidates only: a noisy frame holds many chance matches.
    std::sort(ls.begin(), ls.end(),
              [](const Localizador& x, const Localizador& y) { return x.votos > y.votos; });
    // Keeps the triples within 24 · 23 · 22 / 6 = 2024, as their number grows with the cube of the
    // candidates.
    if (ls.size() > 24) ls.resize(24);

    struct Trinca {
        int canto, a, b;
        double nota;
    };
    std::vector<Trinca> trincas;
    for (size_t i = 0; i < ls.size(); ++i)
        for (size_t j = i + 1; j < ls.size(); ++j)
            for (size_t k = j + 1; k < ls.size(); ++k) {
                const std::array<size_t, 3> t{i, j, k};
                const double m0 = ls[i].modulo, m1 = ls[j].modulo, m2 = ls[k].modulo;
                // The finders of one code have the same size, apart from the effect of
                // perspective.
                if (std::max({m0, m1, m2}) > 1.6 * std::min({m0, m1, m2})) continue;
                // Any of the three may be the corner at the right angle, so each takes that role
                // once, and one triple can produce more than one entry.
                for (int c = 0; c < 3; ++c) {
                    const Localizador& o = ls[t[size_t(c)]];
                    const Localizador& p = ls[t[size_t((c + 1) % 3)]];
                    const Localizador& q = ls[t[size_t((c + 2) % 3)]];
                    const QPointF e1(p.x - o.x, p.y - o.y), e2(q.x - o.x, q.y - o.y);
                    const double l1 = std::hypot(e1.x(), e1.y()), l2 = std::hypot(e2.x(), e2.y());
                    const double m = (m0 + m1 + m2) / 3.0;
                    // Finder centres are between 14 modules (side 21) and 170 modules (side 177)
                    // apart; the limits leave some room for an inexact module size.
                    if (l1 < 12 * m || l2 < 12 * m || l1 > 180 * m || l2 > 180 * m) continue;
                    const double razao = std::max(l1, l2) / std::min(l1, l2);
                    if (razao > 1.5) continue;
                    const double cosseno = (e1.x() * e2.x() + e1.y() * e2.y()) / (l1 * l2);
                    // Allows angles from about 66 to 114 degrees, so that codes seen at a slant
                    // are kept.
                    if (std::abs(cosseno) > 0.4) continue;
                    // Lower is better and 0 is a perfect right angle with equal sides. A cosine of
                    // 0.1 and a ratio of 1.2 score 0.3.
                    trincas.push_back({int(t[size_t(c)]), int(t[size_t((c + 1) % 3)]),
                                       int(t[size_t((c + 2) % 3)]), std::abs(cosseno) + (razao - 1.0)});
                }
            }
    std::sort(trincas.begin(), trincas.end(),
              [](const Trinca& x, const Trinca& y) { return x.nota < y.nota; });
    QList<CodigoLido> r;
    // Marks candidates already explained by a decoded code. A failed attempt marks nothing, so its
    // candidates remain free for other triples.
    std::vector<bool> usado(ls.size(), false);
    constexpr int kTentativas = 60;
    int tentativas = 0;
    for (const Trinca& t : trincas) {
        if (usado[size_t(t.canto)] || usado[size_t(t.a)] || usado[size_t(t.b)]) continue;
        // Counted after the test above, so triples skipped for used candidates do not spend any of
        // the 60 attempts.
        if (++tentativas > kTentativas) break;
        if (auto c = lerTrinca(b, ls[size_t(t.canto)], ls[size_t(t.a)], ls[size_t(t.b)])) {
            usado[size_t(t.canto)] = usado[size_t(t.a)] = usado[size_t(t.b)] = true;
            // Finder-like patterns among the code's own modules are no other code's corners.
            const auto& [tl, tr, bl] = c->localizadores;
            // The quadrilateral joins the finder centres, with the fourth corner completed as a
            // parallelogram; it does not reach the code's outer edge.
            const QPolygonF area{tl, tr, tr + bl - tl, bl};
            for (size_t i = 0; i < ls.size(); ++i)
                if (area.containsPoint(QPointF(ls[i].x, ls[i].y), Qt::OddEvenFill)) usado[i] = true;
            // Moved last, because `tl`, `tr` and `bl` above refer into this same object.
            r.append(std::move(*c));
        }
    }
    // Back in the caller's pixels when the picture was scaled down.
    if (cinza.size() != imagem.size()) {
        // Separate factors for each direction, since rounding to whole pixels can make them differ
        // slightly. A 4096 × 3072 picture was searched at 2048 × 1536, so both are 2.
        const double fx = double(imagem.width()) / cinza.width(),
                     fy = double(imagem.height()) / cinza.height();
        for (CodigoLido& c : r)
            for (QPointF& p : c.localizadores)
                p = QPointF(p.x() * fx, p.y() * fy);
    }
    return r;
}

} // namespace leitor_qr
