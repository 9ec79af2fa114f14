// White space as the document readers count it: Unicode spaces and the byte-order mark,
// which extracted text often carries in the middle of a line.
#pragma once

#include <QString>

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

} // namespace brancos
