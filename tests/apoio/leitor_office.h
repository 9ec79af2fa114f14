#pragma once

// LibreOffice as the reader of the Word, Excel and PowerPoint files the tests write or edit:
// `soffice --headless --convert-to` opens the package (through the process runner, with a
// profile of its own and a limit of time) and saves it as flat OpenDocument XML, whose text,
// cells and slides are read back here. A file LibreOffice cannot load gives no output.
//
// scripts/test installs LibreOffice and sets LUMORA_EXIGIR_LIBREOFFICE: there a missing
// soffice fails the test. Elsewhere it is named once and the checks that need it are left out.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace apoio {

struct LidoNoOffice {
    // Empty when LibreOffice opened the file; otherwise what went wrong.
    QString falha;
    bool abriu() const { return falha.isEmpty(); }

    // Word: the text of every paragraph and heading of the body, in order.
    QStringList paragrafos;

    // Excel: the sheets in order, each row's cells as LibreOffice shows them (empty rows
    // and cells between filled ones kept, those after the last filled one left out).
    struct Aba {
        QString nome;
        QList<QStringList> linhas;
        // The cell at a 1-based row and column, "" outside the filled area.
        QString celula(int linha, int coluna) const;
    };
    QList<Aba> abas;
    const Aba* aba(const QString& nome) const;

    // PowerPoint: per slide, its text frames in order, each with its paragraphs.
    struct Slide {
        QList<QStringList> quadros;
        // The first frame's text: the slide's title as this program writes slides.
        QString titulo() const { return quadros.isEmpty() ? QString() : quadros.first().join(u'\n'); }
    };
    QList<Slide> slides;
};

// Opens `pacote` (of type `extensao`: "docx", "xlsx" or "pptx") in LibreOffice. None when
// LibreOffice is missing here and not required (a failure is added when it is required).
std::optional<LidoNoOffice> lerNoOffice(const QByteArray& pacote, const QString& extensao);

// The flat OpenDocument parts themselves, read as lerNoOffice reads the converted file.
LidoNoOffice _lerOdfPlano(const QByteArray& xml);

} // namespace apoio
