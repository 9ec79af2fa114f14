// The SHA-256 digest: the standard's test vectors, whole and in pieces, and a digest of
// several mebibytes equal to Qt's own.

#include "core/base/cifra.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Sha256, GivesTheStandardDigestsWholeAndInPieces) {
    const struct {
        QByteArray entrada;
        QString digest;
    } casos[] = {
        {"", u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"_s},
        {"abc", u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_s},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         u"248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"_s},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.entrada.toStdString());
        EXPECT_EQ(cifra::sha256Hex(caso.entrada), caso.digest);
        cifra::Sha256 emPedacos;
        for (qsizetype i = 0; i < caso.entrada.size(); i += 5)
            emPedacos.adicionar(caso.entrada.mid(i, 5));
        EXPECT_EQ(emPedacos.hex(), caso.digest);
    }
    // Past every internal block size, the same digest as Qt's.
    QByteArray grande(3 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < grande.size(); ++i)
        grande[i] = char((i * 131) % 251);
    EXPECT_EQ(cifra::sha256Hex(grande),
              QString::fromLatin1(QCryptographicHash::hash(grande, QCryptographicHash::Sha256).toHex()));
}
