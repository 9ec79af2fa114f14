#pragma once

// Jupyter notebooks read as text for a model: each cell with its kind and source.

#include <QString>
#include <QStringList>

struct CelulaDeNotebook {
    QString tipo; // "code", "markdown", "raw"
    QString fonte;
};

class NotebookJupyter {
public:
    QList<CelulaDeNotebook> celulas;

    // Throws json::ErroDeFormato for text that is not JSON or another notebook version
    // than 4.
    static NotebookJupyter ler(const QString& texto);
    // "# Célula N (tipo)" followed by its source, cells separated by a blank line.
    QString renderizar() const;
};
