#pragma once

// File references written by a model ("src/a.cpp:12", "file:///tmp/x", "C:\\x"): the
// path they name, for the chips and links of the message view.

#include <QString>
#include <optional>

namespace referencia_arquivo {

// The file path a reference names, without a ":line[:column]" suffix; none for web
// addresses, addresses with a host, empty texts and texts with control characters.
std::optional<QString> caminhoDaReferencia(const QString& referencia);

// The normalised absolute path a reference names inside the project at `raiz` (a relative
// path is taken from the root), when it is the root or lies inside it; none otherwise,
// and none for a root that is not an absolute POSIX path or a drive-letter reference.
std::optional<QString> referenciaDentroDoProjeto(const QString& referencia, const QString& raiz);

} // namespace referencia_arquivo
