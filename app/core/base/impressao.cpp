#include "core/base/impressao.h"

#include <QHashFunctions>

Impressao::Impressao()
    // The second chain starts from another seed, so the two hashes are independent.
    : _a(QHashSeed::globalSeed()), _b(~QHashSeed::globalSeed() ^ size_t(0x9e3779b97f4a7c15ULL)) {}

Impressao& Impressao::juntar(quint64 valor) {
    _a = qHash(valor, _a);
    _b = qHash(valor, _b);
    return *this;
}

Impressao& Impressao::juntar(QStringView texto) {
    juntar(quint64(texto.size()));
    _a = qHash(texto, _a);
    _b = qHash(texto, _b);
    return *this;
}
