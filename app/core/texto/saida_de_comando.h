#pragma once

// What a finished command wrote, made readable: its bytes decoded, PowerShell's serialised
// error stream reduced to its messages; and the quoting of a word for a POSIX shell, which
// every remote command line built in the program uses.

#include <QByteArray>
#include <QString>

namespace saida_de_comando {

// Strict UTF-8; when the bytes are not valid UTF-8, every malformed sequence becomes U+FFFD.
QString decodificarSaidaDeComando(const QByteArray& bytes);
// The messages of the error records of a "#< CLIXML" stream, joined; the text itself when
// it holds no such stream or only blank records.
QString textoLegivelDoPowerShell(const QString& texto);

} // namespace saida_de_comando

namespace terminal {
// The text in single quotes for a POSIX shell; a quote inside is written '\''.
QString aspasDeShell(const QString& texto);
} // namespace terminal
