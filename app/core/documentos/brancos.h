// White space as the document readers count it: Unicode spaces and the byte-order mark,
// which extracted text often carries in the middle of a line.
#pragma once

#include <QString>
#include <QStringList>

namespace brancos {

inline bool ehBranco(QChar c) {
    return c.isSpace() || c == QChar(0xFEFF);
}

inline QString semBrancoNoFim(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && ehBranco(s[n - 1]))
        --n;
    return s.left(n);
}

inline QString aparado(const QString& s) {
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && ehBranco(s[a]))
        ++a;
    while (b > a && ehBranco(s[b - 1]))
        --b;
    return s.mid(a, b - a);
}

// Lines split at LF lose their trailing white space, leading blank lines go, runs of blank
// lines shrink to one and the whole is trimmed. Callers make their line ends LF first.
inline QString linhasEnxutas(const QString& texto) {
    QStringList linhas;
    for (const QString& bruta : texto.split(u'\n')) {
        const QString linha = semBrancoNoFim(bruta);
        if (linha.isEmpty() && (linhas.isEmpty() || linhas.back().isEmpty())) continue;
        linhas.append(linha);
    }
    return aparado(linhas.join(u'\n'));
}

} // namespace brancos
