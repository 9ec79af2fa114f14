#pragma once

// Keeps a text file's conventions when the AI writes it: its line-break style and its
// UTF-8 byte-order mark. Only computes; callers read and write, and hand in the reader
// and lister used to look at a project's configuration and files.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace formato_texto {

inline const QString kLf = QStringLiteral("\n");
inline const QString kCrLf = QStringLiteral("\r\n");
inline const QString kCr = QStringLiteral("\r");

// Strict UTF-8 decoding that keeps a leading byte-order mark as one U+FEFF.
// Malformed UTF-8 throws json::ErroDeFormato.
QString decodificarTextoComBom(const QByteArray& bytes);

// Every CRLF and every lone CR becomes LF.
QString normalizarQuebras(const QString& texto);

// The most frequent line break of `texto` (ties: the one met first), or `padrao`.
QString quebraDominante(const QString& texto, const QString& padrao = kLf);

// `texto` with line breaks and byte-order mark made to match `original`; without an
// original the text keeps its own mark and takes `padrao`.
QString formatarTexto(const QString& texto, const std::optional<QString>& original = std::nullopt,
                      const QString& padrao = kLf);

// Gives a file's text, or none when it is missing, unreadable, too large or binary.
using Leitor = std::function<QCoro::Task<std::optional<QString>>(const QString& caminho)>;
// Gives the paths of the candidate files in a folder.
using Listador = std::function<QCoro::Task<QStringList>(const QString& pasta)>;

// The line break for a new file at `alvo` inside `raiz`: from .gitattributes, then
// .editorconfig, then the dominant break of nearby files; "\n" when nothing tells.
// `windows` picks the path style used to split, compare and relate paths.
QCoro::Task<QString> padraoDeQuebraDoProjeto(QString alvo, Leitor leitor, QString raiz, Listador listador,
                                             bool windows = false);

// Whether a .gitattributes/.editorconfig path pattern matches a "/"-separated relative path.
bool casaParaTeste(const QString& padrao, const QString& relativo);

} // namespace formato_texto
