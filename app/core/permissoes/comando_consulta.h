#pragma once

// Whether a shell command line only reads (searches, listings, prints, git history).
// Conservative: whatever cannot be parsed with certainty is not read-only. POSIX shells,
// PowerShell ("powershell -Command …") and the Windows command interpreter ("cmd /c …")
// are understood, since the same command texts come from all three.

#include <QString>
#include <QStringList>
#include <optional>

class ComandoDeConsulta {
public:
    static bool somenteLeitura(const QString& linha);
    // One segment of `separar` (program and arguments) that only reads.
    static bool segmentoSomenteLeitura(const QStringList& palavras);
    // One segment of a reading program given an option that runs another program or writes a
    // file (a pager, an output file, an external diff, a preprocessor), by any prefix the
    // program accepts.
    static bool opcaoQueRodaOuGrava(const QStringList& palavras);

    // The line split into segments of words at ";", "&", "|" and line ends; none when
    // it holds something the classifier refuses (expansions, redirections, groups,
    // unterminated quotes).
    // In command-interpreter mode single quotes and backslashes are ordinary characters.
    static std::optional<QList<QStringList>> separar(const QString& texto, bool modoCmd = false);
    // The trimmed text without one pair of matching outer quotes.
    static QString semAspasExternasParaTeste(const QString& texto);

private:
    static bool _gitConsulta(const QStringList& palavras);
};
