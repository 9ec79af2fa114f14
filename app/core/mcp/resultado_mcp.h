#pragma once

// What an MCP server's answer becomes for a model: one text in which everything that is not
// plain text is a short bracketed line, and at most four base64 images; and the short JSON
// summary of a call's arguments that permission prompts and their history show. Pure
// functions, no input or output.

#include "core/base/json.h"
#include "core/portas/transport_tipos.h"

#include <QList>
#include <QString>

// What one MCP call gave back: its text and its images (base64 and MIME type in lower case).
struct ResultadoMcp {
    QString texto;
    QList<ImagemB64> imagens;
};

namespace mcp {

inline constexpr int kImagensPorResultado = 4;
// Base64 images longer than this are replaced by a note.
inline constexpr qsizetype kTetoDaImagemB64 = 5'242'880;

// Text items as they are, images kept while fewer than four are held, audio and other binary
// content as one-line notes with their decoded size, resources and links as bracketed lines.
ResultadoMcp conteudoMcpParaOModelo(const Json& conteudo);
// The decoded size of base64 text: "1023 bytes", "1 KB", "1.0 MB".
QString tamanhoDoBase64ParaTeste(qsizetype caracteres);
// What a person sees (and the permission history keeps) of a call's arguments: a member whose
// name marks a secret ("segredo", "secret", "token", "password", "api_key", …) or whose
// property in `esquema` (the tool's input schema) has "format": "password" reads
// kSegredoOculto, every other text passes through the secret redactor; then texts cut at 600
// characters, lists at 20 items, objects at 40 entries, 5 levels; the JSON at 5,000 characters.
inline constexpr char16_t kSegredoOculto[] = u"[segredo]";
// What a tool result adds to a turn, at most, as the command tools' outputs are held.
inline constexpr qsizetype kTetoDoTextoParaOModelo = 16'000;
// A text longer than kTetoDoTextoParaOModelo keeps its first three quarters of that and its
// last quarter around a note of how many characters of how many were left out; a shorter
// one as it is. No cut separates a surrogate pair.
QString recorteParaOModelo(const QString& texto);
QString resumirArgumentosMcp(const Json& argumentos, const Json& esquema = Json());

} // namespace mcp
