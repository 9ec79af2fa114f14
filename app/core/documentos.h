#pragma once

// Documents on this computer.

#include <QString>

class Documentos {
public:
    // The path's extension without the dot, lower-cased; for a file without one, its
    // lower-cased name when it is "dockerfile", "makefile" or "gitignore", else empty.
    static QString extensaoDe(const QString& caminho);
};
