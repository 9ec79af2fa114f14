#pragma once

// How the conversation reads addresses and file references found in answers: the safe
// web address of a link, the line a reference points at, and the kind of a code span.

#include <QString>
#include <QUrl>
#include <optional>

namespace links_da_conversa {

enum class TipoReferenciaDaConversa { arquivo, banco, codigo, pasta };

// The trimmed text parsed as an address with scheme "http" or "https" and a host.
std::optional<QUrl> uriWebSeguraDaConversa(const QString& texto);
// A positive line number found in the visible text, else in the destination.
std::optional<int> linhaDaReferenciaDaConversa(const QString& destino, const QString& visivel);
// What a code span names.
TipoReferenciaDaConversa tipoReferenciaDaConversa(const QString& texto);

} // namespace links_da_conversa
