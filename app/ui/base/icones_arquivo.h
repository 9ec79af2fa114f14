#pragma once

// The look of a file type: the icon (a line icon of the interface by name) and the
// colour that file lists, chips and viewer tabs draw for a file or folder name.

#include <QColor>
#include <QString>
#include <optional>

namespace tema {
struct Cores;
}

struct TipoDeArquivoVisual {
    QString icone;
    std::optional<QColor> cor;

    // The type's colour, or the scheme's muted text colour when the type has none.
    QColor corNo(const tema::Cores& cores) const;
    bool operator==(const TipoDeArquivoVisual&) const = default;
};

namespace icones_arquivo {
// Whole names first ("dockerfile", "readme.md"…), then the extension after the last dot;
// anything else is a plain document. `pasta` marks a folder.
TipoDeArquivoVisual visualDoArquivo(const QString& nome, bool pasta = false);
} // namespace icones_arquivo
