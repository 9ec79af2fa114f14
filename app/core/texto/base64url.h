#pragma once

// base64url text (the URL-safe alphabet, "=" left off when written): the form the queue keys,
// the executor channel's sealed boxes and the other signed formats carry bytes in.

#include <QByteArray>
#include <QString>
#include <optional>

namespace base64url {

// The bytes in base64url without "="; "" for no bytes.
QString escrever(const QByteArray& bytes);
// Reads base64url with or without its padding; nothing for any other text, for padding
// beyond what the length needs, and for a length no base64 has.
std::optional<QByteArray> ler(const QString& texto);

} // namespace base64url
