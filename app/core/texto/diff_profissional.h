#pragma once

// The line diff of two texts: hunks with three lines of context, lines moved from one
// place to another, and the text form the answer shows. Line breaks belong to the lines,
// so a change of line-break style is a change.

#include <QList>
#include <QString>
#include <optional>

enum class TipoLinhaDoDiff { contexto, adicionada, removida, movidaDe, movidaPara };

struct LinhaDoDiff {
    TipoLinhaDoDiff tipo = TipoLinhaDoDiff::contexto;
    QString texto;
    std::optional<int> numeroAntigo;
    std::optional<int> numeroNovo;
};

struct HunkDoDiff {
    int id = 0;
    int inicioAntigo = 0;
    int inicioNovo = 0;
    QList<QString> linhasAntigas;
    QList<QString> linhasNovas;
    QList<LinhaDoDiff> linhas;

    // "@@ -a,b +c,d @@".
    QString cabecalho() const;
};

struct DiffProfissional {
    QList<HunkDoDiff> hunks;
    int adicionadas = 0;
    int removidas = 0;
    int movidas = 0;

    static DiffProfissional criar(const QString& antes, const QString& depois);
    // A text cut into lines that keep their breaks: joined with nothing between, they give
    // the text back byte for byte.
    static QList<QString> linhas(const QString& texto);
    // `atual` (the text this diff was made to) with `hunk` undone: its new lines put back to
    // its old ones. Refuses a hunk that no longer sits where the diff saw it, or whose lines
    // changed since, rather than undo it somewhere else.
    static QString reverter(const QString& atual, const HunkDoDiff& hunk);
    // Headers and marked lines (" ", "+", "-", "↔-", "↔+"), at most 600 of them and a note
    // of the rest; empty without hunks.
    QString serializar() const;
};
