#pragma once

// Word and PowerPoint files written and edited in memory, and the Office Open XML package
// routines the spreadsheet editor shares: escaping, relationships and properties parts,
// packing, and the unique replacement of a text inside one paragraph. Every operation is a
// pure function; failures are json::ErroDeFormato with a sentence for the model, and the
// ZIP reader's or UTF-8 decoder's own errors pass through as std::runtime_error.

#include "core/base/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>

class PacoteZip;

// One element found by scanning a part's text: its opening tag, content and closing tag as
// positions in the text. A self-closing element has an empty content at the tag's end.
struct ElementoXml {
    qsizetype inicio = 0;
    qsizetype fimDaAbertura = 0;
    qsizetype inicioDoFecho = 0;
    qsizetype fim = 0;
    bool vazio = false;
};

class DocumentosOffice {
public:
    static constexpr qint64 kMaiorArquivo = 20'971'520;
    static constexpr int kMaisSlides = 200;
    static constexpr int kMaisTopicos = 30;

    // A new .docx: lines of `conteudo` become paragraphs ("# ", "## ", "### " headings,
    // "- " and "* " list items).
    static QByteArray criarWord(const QString& conteudo, const QString& titulo);
    // Each {"antigo", "novo"} replaced once, in order; then `acrescentar` appended at the end
    // of the body. Every other entry of the package is carried over unchanged.
    static QByteArray editarWord(const QByteArray& original, const Json& substituicoes, const QString& acrescentar);
    // A new .pptx of 1 to 200 slides, each {"titulo", "topicos" | "conteudo"}.
    static QByteArray criarPowerPoint(const Json& slides, const QString& titulo);
    // Each {"slide", "antigo", "novo"} replaced once within that slide's part.
    static QByteArray editarPowerPoint(const QByteArray& original, const Json& substituicoes);

    // Shared routines.
    // Control characters other than tab, LF and CR dropped; the five entities escaped.
    static QString _xml(const QString& texto);
    // The five predefined entities decoded, "&amp;" last.
    static QString desxml(const QString& texto);
    // The five entities and numeric character references decoded: the text a reader sees.
    static QString _textoDeXml(const QString& texto);
    static QString _relacoes(const QList<std::array<QString, 3>>& relacoes);
    static QByteArray zip(const QList<std::pair<QString, QString>>& partes);
    // The part as strict UTF-8; none when the package has no file entry of that name.
    static std::optional<QString> textoDaParte(PacoteZip& pacote, const QString& nome);
    // The elements named `tag` in xml[de, ate), in order; an opening tag is "<tag" followed
    // by white space, ">" or "/>", and its element ends at the next "</tag>".
    static QList<ElementoXml> _elementos(QStringView xml, QStringView tag, qsizetype de = 0, qsizetype ate = -1);
    static QString _substituirNosDeTexto(const QString& fragmento, const QString& tagTexto,
                                         const QString& antigo, const QString& novo);

private:
    static QString _propriedadesPrincipais(const QString& titulo);
    static QString _propriedadesDoAplicativo(const QString& aplicativo,
                                             std::optional<int> slides = std::nullopt);

    // Throws "O <tipo> está vazio ou passa de 20 MB." outside 1..20,971,520 bytes.
    static void _validarOriginal(const QByteArray& bytes, const QString& tipo);

    // Each (antigo, novo) in order, `antigo` found exactly once in the text of all the
    // paragraphs as the earlier replacements left them, replaced inside its paragraph. The
    // paragraphs are indexed once: a replacement searches their joined text, not the part.
    static QString _substituirUnicosEmParagrafos(const QString& xml,
                                                 const QList<std::pair<QString, QString>>& trocas,
                                                 const QString& tagParagrafo, const QString& tagTexto);
    static QString _blocosWord(const QString& texto);
    static QStringList _topicos(const Json& slide);
    static QString _caixaDeTexto(const QString& titulo);
    static QString _slide(const QString& titulo, const QStringList& topicos);
};
