#pragma once

// Finding the snippet an edit replaces: line breaks of any style match each other, a
// leading byte-order mark of the snippet is ignored, and read-out line numbers are taken
// off when only that makes the snippet match. The replacement takes the text's line breaks.

#include <QList>
#include <QString>
#include <utility>

namespace trecho_de_edicao {

struct TrechoLocalizado {
    // Start and end (exclusive) of each match, in order, never overlapping.
    QList<std::pair<qsizetype, qsizetype>> ocorrencias;
    // The new snippet with the text's line breaks (and without read-out numbers when the
    // old one had to lose them).
    QString substituto;
    bool tirouNumeracao = false;
    // Why nothing matched; empty when something did.
    QString dica;

    qsizetype quantidade() const { return ocorrencias.size(); }
};

// Throws ErroDeEstado "O trecho a trocar não pode ser vazio." for an empty snippet.
TrechoLocalizado localizarTrechoDeEdicao(const QString& texto, const QString& antigo, const QString& novo);

// `texto` with the first match (or all of them) replaced by the located replacement.
QString aplicar(const QString& texto, const TrechoLocalizado& trecho, bool todas);

} // namespace trecho_de_edicao
