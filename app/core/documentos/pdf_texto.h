#pragma once

// The text of a PDF file read straight from its bytes, without a PDF library: objects are
// found in the raw text, their streams inflated, the fonts' ToUnicode maps read, and every
// content stream walked with a small tokenizer that guesses word and line breaks from the
// text positioning operators. Pure work on its input: safe on any thread.

#include <QByteArray>
#include <QString>
#include <optional>

struct ResultadoPdf {
    QString texto;
    // Null on success, else the reason as a Portuguese source text.
    std::optional<QString> erro;
    bool ok() const;
};

class PdfTexto {
public:
    // Inflated bytes of one stream, and of all streams of one file, above which the rest is
    // dropped: a small file that inflates to gigabytes never reaches memory.
    static constexpr qsizetype kMaiorFluxo = 64 * 1024 * 1024;
    static constexpr qsizetype kMaiorTotal = 256 * 1024 * 1024;
    // Characters of text one file may give, and character codes its fonts' maps may define
    // (a range in a map defines a code per entry): past either the reading fails with
    // "o documento passa do teto do que o app lê de uma vez" instead of running for hours.
    static constexpr qsizetype kMaiorTexto = 4'194'304;
    static constexpr qsizetype kMaisCodigos = 1'000'000;

    static ResultadoPdf extrair(const QByteArray& bytes);

    // Inflates zlib data, or raw deflate data when the zlib header is missing; none when both
    // fail or the output would pass `teto` bytes.
    static std::optional<QByteArray> inflar(const QByteArray& dados, qsizetype teto = kMaiorFluxo);
};
