#pragma once

// Small helpers of every test program: readable gtest failure messages for Qt text
// values, and JSON from a literal.

#include "core/base/json.h"

#include <QString>
#include <QStringList>
#include <ostream>
#include <string_view>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// So a QString can follow an assertion with <<.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}

inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[';
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", \"" : "\"") << l[i].toStdString() << '"';
    *os << ']';
}

inline Json lerJson(std::string_view texto) {
    return json::ler(texto);
}
