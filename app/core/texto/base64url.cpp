#include "core/texto/base64url.h"

#include <QRegularExpression>

namespace base64url {

QString escrever(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> ler(const QString& texto) {
    static const QRegularExpression forma(QStringLiteral("^[A-Za-z0-9_-]+={0,2}$"));
    if (!forma.match(texto).hasMatch()) return std::nullopt;
    QByteArray b = texto.toLatin1();
    while (b.endsWith('='))
        b.chop(1);
    // A length of 1 mod 4 is never base64; padding beyond what the length needs is refused,
    // missing padding is added.
    const qsizetype resto = b.size() % 4;
    if (resto == 1) return std::nullopt;
    const qsizetype iguais = texto.size() - b.size();
    if (iguais > (4 - resto) % 4) return std::nullopt;
    while (b.size() % 4 != 0)
        b.append('=');
    auto r = QByteArray::fromBase64Encoding(b, QByteArray::Base64UrlEncoding |
                                                   QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return *r;
}

} // namespace base64url
