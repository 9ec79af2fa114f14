#pragma once

// The rules for a file named by its path relative to a project folder: what such a path
// may look like, and which paths name sensitive files (credentials, keys, the person's
// login and package-registry settings, local databases). One rule for everything that
// hands project files to someone else: composer mentions and reference reads
// (BuscaDeMencoes::caminhoPublicavel asks it), the executor channel's review and the
// checkpoints.

#include <QString>

class ArquivosDoExecutor {
public:
    ArquivosDoExecutor() = delete;

    // The trimmed path with "\" turned into "/", empty segments dropped; the empty text for a
    // blank path (the project folder itself). Throws json::ErroDeFormato
    // "invalid_relative_path" for more than 1,024 characters, a NUL, a leading "/" or "\",
    // a drive letter and colon, or a "." / ".." segment or one of 256 characters or more.
    static QString normalizarRelativo(const QString& caminho);
    // Whether the (normalised) path names a sensitive file or folder: any of its segments
    // does. The empty path is not sensitive. Refusals as normalizarRelativo.
    static bool sensivel(const QString& caminho);
    // One path segment, compared in lower case.
    static bool segmentoSensivel(const QString& segmento);
};
