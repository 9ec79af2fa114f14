#pragma once

// The content column of one message written again and again while its text grows (a streamed
// answer saved every quarter second). Each call gives exactly the column a fresh toRow gives
// for the parts; when the first part is a plain text part whose text only grew since the last
// call, the start of the column is taken from an earlier one and only the new text is escaped,
// into the memory of the one before the last when nothing else holds it any more.
//
// One object serves one message at a time, from one thread at a time.

#include "core/registros/models_partes.h"

#include <QList>
#include <QString>

class ConteudoCrescente {
public:
    // The content column of a message with these parts.
    QString codificar(const QList<ContentPart>& partes);

    // Forgets the columns it made (and the memory they hold).
    void esquecer();

    // How many calls took the start of an earlier column, and how many of those wrote into
    // its memory.
    int continuacoes() const { return _continuacoes; }
    int reaproveitamentos() const { return _reaproveitamentos; }

private:
    // A column made: `json`'s first `fimDoTexto` units are the opening of the column and of its
    // text part, then the escaped first `tamanhoDoTexto` units of `_texto`.
    struct Feito {
        QString json;
        qsizetype tamanhoDoTexto = -1;
        qsizetype fimDoTexto = 0;
        bool valido() const { return tamanhoDoTexto >= 0; }
    };

    Feito _ultimo;
    Feito _anterior;
    // The text of the last column's text part; the texts of both columns are starts of it.
    QString _texto;
    int _continuacoes = 0;
    int _reaproveitamentos = 0;
};
