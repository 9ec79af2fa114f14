#pragma once

// File references written by a model ("src/a.cpp:12", "file:///tmp/x", "C:\\x"): the
// path they name, for the chips and links of the message view.

#include <QString>
#include <optional>

namespace referencia_arquivo {

// The file path a reference names, without a ":line[:column]" suffix; none for web
// addresses, addresses with a host, empty texts and texts with control characters.
std::optional<QString> caminhoDaReferencia(const QString& referencia);

} // namespace referencia_arquivo
