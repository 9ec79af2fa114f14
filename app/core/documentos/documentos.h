#pragma once

// Documents on this computer and in the local library: which files the library accepts,
// their MIME types, storing a file that came from the account and extracting a document's
// text (plain text, PDF, Word, spreadsheets by sheet and presentations by slide).

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

class Documentos {
public:
    // Files above this many bytes are neither stored nor read.
    static constexpr qint64 tetoDeTamanho = 20'971'520;

    struct Leitura {
        QString texto;
        std::optional<QString> motivo;
        // No reason and a text that is not blank.
        bool ok() const { return !motivo && !texto.trimmed().isEmpty(); }
    };
    // A document's text as the model reads it: between an opening and a closing line
    // that name it, cut at kTextoParaOModelo characters.
    static constexpr qsizetype kTextoParaOModelo = 60'000;
    // Characters of text a Word, Excel or PowerPoint file may give (a few thousand pages): a
    // small package whose cells repeat one long shared string would otherwise give gigabytes.
    // Past it the reading fails with "o texto do documento passa do teto de caracteres".
    static constexpr qsizetype kMaiorTexto = 4'194'304;

    // The path's extension without the dot, lower-cased; for a file without one, its
    // lower-cased name when it is "dockerfile", "makefile" or "gitignore", else empty.
    static QString extensaoDe(const QString& caminho);
    // It has an extension and that is not an executable, installer, script or archive type.
    static bool permitidoNaBiblioteca(const QString& nome);
    static QString mimeDe(const QString& nome);
    // The kind of document as people call it: "PDF", "Word", "Excel", "PowerPoint", "CSV",
    // else the extension in upper case.
    static QString rotuloDe(const QString& nome);
    // "N B" below 1,024 bytes, whole "KB" below 1 MiB, else "MB" with one decimal and a
    // decimal comma.
    static QString tamanhoEscrito(qint64 bytes);
    // A raster picture: jpg, jpeg, png, webp or gif.
    static bool ehImagemRaster(const QString& nome);
    // Stores a file the account keeps as "nuvem/<id>.<ext>" in the library (rewritten only
    // when missing or of another size) and gives its path. Throws json::ErroDeFormato
    // "arquivo da nuvem inválido" for an id that is not 32 lower-case hex digits, a name the
    // library refuses, or a size outside 1..20,971,520. Blocking file work.
    static QString guardarDaNuvem(const QByteArray& bytes, const QString& idDaNuvem, const QString& nome);
    // The text of a document: "o arquivo sumiu da pasta", "passa do teto de tamanho" or
    // "não consegui abrir o arquivo" as the reason when it cannot be read. Blocking work.
    static Leitura ler(const QString& caminho);
    // The same from bytes already read, the kind taken from `nome`: "formato que o app não
    // sabe ler" for a kind without text, "o arquivo parece danificado" for bytes that are not
    // what the name says, "o arquivo não tem texto dentro" for blank text, the PDF reader's
    // reasons, and the old Office kinds (doc, xls, ppt) refused with how to read them. Plain
    // text is UTF-8, or Latin-1 when it is not valid UTF-8. Never throws. Blocking work.
    static Leitura lerBytes(const QByteArray& bytes, const QString& nome);
    static QString paraOModelo(const QString& nome, const QString& texto);
};

namespace documentos {

// Documentos::lerBytes of one (bytes, name) pair: captures nothing, so a one-shot worker can
// run it with the bytes copied in and the reading copied out.
Documentos::Leitura lerDocumentoNoFundo(std::pair<QByteArray, QString> documento);

} // namespace documentos
