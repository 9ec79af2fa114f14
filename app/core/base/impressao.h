#pragma once

// A fingerprint of a sequence of values, for caches that must tell whether what they were
// made from changed without keeping it: two 64-bit hash chains, each value hashed with the
// chain so far as its seed (so order counts), started from this process's random seed.
// Sequences that differ give equal fingerprints only when both chains collide at once. The
// chains are Qt's hashes, not a cryptographic digest: fit for telling an edit from none,
// not for input crafted to collide.

#include <QStringView>
#include <QtGlobal>
#include <cstddef>

class Impressao {
public:
    Impressao();

    Impressao& juntar(quint64 valor);
    // Its length, then its characters.
    Impressao& juntar(QStringView texto);

    bool operator==(const Impressao&) const = default;

private:
    size_t _a;
    size_t _b;
};
