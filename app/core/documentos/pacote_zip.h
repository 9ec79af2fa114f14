#pragma once

// ZIP packages in memory (the Office Open XML containers): reading entries with their
// checksums verified and a ceiling on what they inflate to, and writing new packages with
// Deflate entries stamped with the current time.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class QRegularExpression;
struct zip;

class PacoteZip {
public:
    // What one entry, and all entries read from one package, may inflate to: a small file
    // that inflates to gigabytes is refused before it reaches memory.
    static constexpr quint64 kMaiorParte = 128ull * 1024 * 1024;
    static constexpr quint64 kMaiorTotal = 256ull * 1024 * 1024;

    // Throws std::runtime_error with the ZIP reader's message for bytes that are not an archive.
    explicit PacoteZip(const QByteArray& bytes);
    ~PacoteZip();
    PacoteZip(const PacoteZip&) = delete;
    PacoteZip& operator=(const PacoteZip&) = delete;

    // A file entry (never a folder) of exactly that name.
    bool tem(const QString& nome) const;
    // The entry's inflated bytes; throws std::runtime_error for a missing entry, a checksum
    // mismatch or an entry past the ceilings.
    QByteArray entrada(const QString& nome);
    // The file entries' names in archive order (folders left out).
    QStringList arquivos() const;
    // The file entries matching the pattern, ordered by the first number in their names.
    QStringList partes(const QRegularExpression& padrao) const;

    // A new archive of the named contents, in order: Deflate, the current time, UTF-8 names.
    static QByteArray escrever(const QList<std::pair<QString, QByteArray>>& entradas);
    // This archive rewritten: every file entry in order under its own name, `trocas` giving new
    // contents for some of them.
    QByteArray reescrito(const QList<std::pair<QString, QByteArray>>& trocas);

private:
    QByteArray _bytes;
    zip* _zip = nullptr;
    quint64 _lidos = 0;
};
