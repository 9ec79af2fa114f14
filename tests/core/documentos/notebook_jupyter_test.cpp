/*
 * Checks notebook editing as text in, text out: a notebook is parsed, listed or changed by cell
 * number counted from 1, and serialised again. Most edits are verified by parsing the serialised
 * text anew, so the tests see what would reach the file and not the object's inner state. Refusals
 * are compared by their exact message through two small helpers, and a generated three-cell
 * notebook serves as the common input.
 */
#include "core/documentos/notebook_jupyter.h"

#include "apoio/impressao.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Turns a throw into a comparable string. When nothing is thrown the fixed text comes back, which
// matches no expected message, so a missing refusal fails the test. Only exceptions derived from
// std::exception are caught.
std::string falhaDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(sem falha)";
}

std::string formato(const QString& mensagem) {
    return "FormatException: " + mensagem.toStdString();
}

// A notebook of three cells written with `indentacao` (each "@" of the model), as a notebook
// editor writes it.
QString notebook(const QString& indentacao, int menor = 4, bool linhaFinal = true) {
    // Key order matters here: "metadata" comes before "cells" and the version numbers last, so a
    // serialiser that sorted its keys would be noticed.
    const QString modelo = uR"J({
@"metadata": {
@@"kernelspec": {
@@@"name": "python3",
@@@"language": "python"
@@}
@},
@"cells": [
@@{
@@@"cell_type": "markdown",
@@@"metadata": {},
@@@"source": ["# Título\n", "texto"],
@@@"id": "aaaaaaaa"
@@},
@@{
@@@"cell_type": "code",
@@@"execution_count": 3,
@@@"metadata": {"tags": []},
@@@"outputs": [
@@@@{"output_type": "stream", "name": "stdout", "text": ["1\n", "2\n", "3\n", "4\n", "5\n", "6\n", "7\n", "8\n", "9\n", "10\n"]},
@@@@{"output_type": "display_data", "data": {"image/png": "iVBOR", "text/plain": ["<Figure>"]}},
@@@@{"output_type": "execute_result", "data": {"text/html": "<b>x</b>"}},
@@@@{"output_type": "display_data", "data": {"application/json": {"a": 1}}},
@@@@{"output_type": "error", "ename": "ValueError", "evalue": "ruim"}
@@@],
@@@"source": "print(1)"
@@},
@@{
@@@"cell_type": "raw",
@@@"metadata": {},
@@@"source": []
@@}
@],
@"nbformat": 4,
@"nbformat_minor": %1
})J"_s;
    QString r = modelo.arg(menor);
    // Every "@" is replaced, so the cells' own text must not contain one. With two spaces of
    // indentation, "@@" becomes four.
    r.replace(u'@', indentacao);
    return linhaFinal ? r + u'\n' : r;
}

} // namespace

// A parse and serialise with no change gives back the file as a notebook editor writes it:
// its indentation, key order and final line feed (the layout of nested values is the
// editor's: one member per line).
TEST(NotebookJupyter, ANotebookComesBackAsItWasWritten) {
    for (const QString& indentacao : {u" "_s, u"  "_s, u"\t"_s}) {
        for (const bool final : {true, false}) {
            // The fixture's inline objects and lists are laid out as the serialiser does first.
            const QString primeira = NotebookJupyter::ler(notebook(indentacao, 4, final)).serializar();
            EXPECT_EQ(primeira.endsWith(u'\n'), final);
            // The comparison starts from the serialiser's own first result, because the model
            // writes some lists on one line and would not match itself.
            EXPECT_EQ(NotebookJupyter::ler(primeira).serializar(), primeira);
            // Proves the indentation was taken from the input at depths one and two, and that the
            // first key stayed first.
            EXPECT_TRUE(primeira.startsWith(u"{\n"_s + indentacao + u"\"metadata\": {\n"_s + indentacao + indentacao +
                                            u"\"kernelspec\""_s))
                << primeira.left(60).toStdString();
            // Python's json module writes the same text for the same indentation.
            const QString python = QStandardPaths::findExecutable(u"python3"_s);
            // The script receives the indentation as a number of spaces. A tab has size 1 and
            // would come out as one space, so it is skipped, as is a machine without Python.
            if (python.isEmpty() || indentacao == u"\t") continue;
            QProcess p;
            p.start(python, {u"-c"_s, u"import sys, json; d = json.load(sys.stdin); sys.stdout.write(json.dumps(d, "
                                      u"indent=%1, ensure_ascii=False))"_s.arg(indentacao.size())});
            p.waitForStarted();
            p.write(primeira.toUtf8());
            // json.load reads to the end of its input, so without closing the channel the process
            // would wait until the time limit.
            p.closeWriteChannel();
            p.waitForFinished(30'000);
            // json.dumps writes no final line feed, so one is added for the variants that have it.
            EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()) + (final ? u"\n"_s : QString()), primeira);
        }
    }
    // A file on one line shows no indentation to copy: one space is used, and no final line feed
    // is added.
    const QString umaLinha = uR"({"nbformat": 4, "cells": [], "metadata": {"a": [1, 2.5, "é"]}})"_s;
    EXPECT_EQ(NotebookJupyter::ler(umaLinha).serializar(),
              u"{\n \"nbformat\": 4,\n \"cells\": [],\n \"metadata\": {\n  \"a\": [\n   1,\n   2.5,\n   \"é\"\n  ]\n }\n}"_s);
}

TEST(NotebookJupyter, TheListingSummarisesOutputs) {
    const NotebookJupyter n = NotebookJupyter::ler(notebook(u" "_s));
    // The stream has ten lines: six are shown and the rest counted as "+4 linhas". An image is
    // listed with its plain text beside it, and an output of a kind without a summary of its own
    // falls back to its output type and data type.
    const QString esperado =
        u"[Notebook Jupyter com 3 célula(s), linguagem python. Esta é uma leitura por célula, não o JSON do "
        u"arquivo: para mudar, use editar_notebook com o número da célula.]\n"
        u"\n### Célula 1 [markdown]\n# Título\ntexto\n"
        u"\n### Célula 2 [code] (execução 3)\nprint(1)\n--- saídas (5) ---\n"
        u"[stdout] 1\n2\n3\n4\n5\n6\n… (+4 linhas)\n"
        u"[imagem image/png] <Figure>\n"
        u"[html]\n"
        u"[display_data: application/json]\n"
        u"[erro] ValueError: ruim\n"
        u"\n### Célula 3 [raw]\n(vazia)"_s;
    EXPECT_EQ(n.renderizar().toStdString(), esperado.toStdString());
    // A single line of 500 characters keeps 400 and an ellipsis; a cell that is not an object
    // is listed as corrupted and cannot be read, while the others stay usable.
    const QString longo = uR"({"nbformat": 4, "cells": [7, {"cell_type": "code", "source": "x", "outputs": [{"output_type": "stream", "text": "%1"}]}]})"_s
                              .arg(QString(500, u'a'));
    NotebookJupyter c = NotebookJupyter::ler(longo);
    EXPECT_TRUE(c.renderizar().contains(u"### Célula 1 [corrompida]\n"_s));
    // This output has no "name", so the label is its type, "stream", where the fixture's showed
    // "stdout".
    EXPECT_TRUE(c.renderizar().endsWith(u"[stream] "_s + QString(400, u'a') + u"…"_s)) << c.renderizar().right(30).toStdString();
    EXPECT_EQ(falhaDe([&] { c.fonteDe(1); }), formato(u"A célula 1 está corrompida."_s));
    EXPECT_EQ(falhaDe([&] { c.remover(1); }), formato(u"A célula 1 está corrompida."_s));
    // The corrupted cell still takes a number, so the good one after it remains cell 2.
    EXPECT_EQ(c.fonteDe(2), u"x"_s);
}

TEST(NotebookJupyter, CellsAreReplacedInsertedAndRemoved) {
    NotebookJupyter n = NotebookJupyter::ler(notebook(u" "_s));
    // Carriage returns are dropped, and the final line feed adds no empty third line. New code
    // makes the old results stale, so the outputs are emptied and the execution count becomes
    // null, with both keys kept.
    n.substituir(2, u"a = 1\r\nb = 2\n"_s);
    Json j = json::ler(n.serializar());
    // This refers into j, so it must be read before j is assigned again below.
    const Json& codigo = j.at("cells")[1];
    EXPECT_EQ(codigo.at("source"), Json::array({"a = 1\n", "b = 2\n"}));
    EXPECT_TRUE(codigo.at("outputs").empty());
    EXPECT_TRUE(codigo.at("execution_count").is_null());
    // The type is accepted with blanks and mixed capitals but stored as "markdown". Leaving the
    // code type removes the two keys that only code cells carry.
    n.substituir(2, u"agora texto"_s, u"  MarkDown "_s);
    j = json::ler(n.serializar());
    EXPECT_FALSE(j.at("cells")[1].contains("outputs"));
    EXPECT_FALSE(j.at("cells")[1].contains("execution_count"));
    EXPECT_EQ(j.at("cells")[1].at("cell_type"), "markdown");
    EXPECT_EQ(j.at("cells")[1].at("source"), Json::array({"agora texto"}));

    // nbformat_minor 4 needs no identifiers.
    n.inserir(std::nullopt, u""_s);
    // Without a position the cell goes to the end, here as the fourth, and empty text is stored as
    // an empty list.
    EXPECT_EQ(n.quantidade(), 4);
    j = json::ler(n.serializar());
    EXPECT_FALSE(j.at("cells")[3].contains("id"));
    EXPECT_EQ(j.at("cells")[3].at("source"), Json::array());
    // Inserting allows one position past the last cell, so with four cells the message gives the
    // range 1 to 5. Replacing, below, needs an existing cell and names 4.
    EXPECT_EQ(falhaDe([&] { n.inserir(6, u"x"_s); }),
              formato(u"Célula 6 não existe: o notebook tem 5 (numeradas de 1 a 5)."_s));
    EXPECT_EQ(falhaDe([&] { n.inserir(0, u"x"_s); }),
              formato(u"Célula 0 não existe: o notebook tem 5 (numeradas de 1 a 5)."_s));
    EXPECT_EQ(falhaDe([&] { n.substituir(5, u"x"_s); }),
              formato(u"Célula 5 não existe: o notebook tem 4 (numeradas de 1 a 4)."_s));
    EXPECT_EQ(falhaDe([&] { n.inserir(1, u"x"_s, u"python"_s); }),
              formato(u"Tipo de célula inválido: python (use code ou markdown)."_s));
    // Removing returns the source of the removed cell. The count of 3 also shows that the refused
    // insertions left nothing behind.
    EXPECT_EQ(n.remover(2), u"agora texto"_s);
    EXPECT_EQ(n.quantidade(), 3);

    // Three cells, nbformat_minor 5: a fourth at position 4, a fifth refused naming 4.
    NotebookJupyter m = NotebookJupyter::ler(notebook(u" "_s, 5));
    EXPECT_EQ(falhaDe([&] { m.inserir(5, u"x"_s); }),
              formato(u"Célula 5 não existe: o notebook tem 4 (numeradas de 1 a 4)."_s));
    m.inserir(4, u"print(2)"_s, u"raw"_s);
    j = json::ler(m.serializar());
    const Json& nova = j.at("cells")[3];
    // From minor version 5 a new cell gets an identifier of eight lowercase hexadecimal digits.
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{8}$"_s).match(json::qs(nova.at("id"))).hasMatch());
    EXPECT_NE(nova.at("id"), j.at("cells")[0].at("id"));
    QStringList chaves;
    for (auto it = nova.begin(); it != nova.end(); ++it)
        chaves << QString::fromStdString(it.key());
    // A raw cell gets neither outputs nor an execution count, and the exact key list would reveal
    // either.
    EXPECT_EQ(chaves, (QStringList{u"cell_type"_s, u"id"_s, u"metadata"_s, u"source"_s}));

    NotebookJupyter vazio = NotebookJupyter::ler(uR"({"nbformat": 4, "cells": []})"_s);
    // An empty notebook has its own message, since a range from 1 to 0 would make no sense.
    EXPECT_EQ(falhaDe([&] { vazio.fonteDe(1); }), formato(u"O notebook não tem células."_s));
}

TEST(NotebookJupyter, FilesThatAreNotNotebooks) {
    struct Caso {
        QString texto;
        QString mensagem;
    };
    // The version has to be a number: the string "4" is refused although the message prints it
    // like the number. A version that is absent is reported as "desconhecido".
    const Caso casos[] = {
        {u"[1, 2]"_s, u"O notebook não é um objeto JSON."_s},
        {uR"({"nbformat": 3, "cells": []})"_s, u"Só edito notebooks nbformat 4 (este é 3)."_s},
        {uR"({"nbformat": "4", "cells": []})"_s, u"Só edito notebooks nbformat 4 (este é 4)."_s},
        {uR"({"cells": []})"_s, u"Só edito notebooks nbformat 4 (este é desconhecido)."_s},
        {uR"({"nbformat": 4})"_s, u"O notebook não tem a lista \"cells\"."_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(falhaDe([&] { NotebookJupyter::ler(c.texto); }), formato(c.mensagem)) << c.texto.toStdString();
    // Only the start of the message is compared; what follows the colon is left open.
    EXPECT_TRUE(falhaDe([] { NotebookJupyter::ler(u"{\"nbformat\": 4,"_s); })
                    .starts_with(formato(u"O notebook não é um JSON válido: "_s)));
    EXPECT_NO_THROW(NotebookJupyter::ler(uR"({"nbformat": 5, "cells": []})"_s));
    // A file nested deeper than any notebook is refused as invalid JSON instead of exhausting
    // the stack.
    const QString fundo = uR"({"nbformat": 4, "cells": [], "x": )"_s + QString(100'000, u'[') + QString(100'000, u']') + u"}"_s;
    EXPECT_TRUE(falhaDe([&] { NotebookJupyter::ler(fundo); }).starts_with(formato(u"O notebook não é um JSON válido: "_s)));
}

TEST(NotebookJupyter, SourcesAreSplitAndJoinedByLine) {
    // Each line keeps its line feed and the last has one only if the text did. Empty text gives an
    // empty list, not a list with one empty string.
    EXPECT_EQ(NotebookJupyter::dividirFonte(u"a\r\nb\n"_s), Json::array({"a\n", "b\n"}));
    EXPECT_EQ(NotebookJupyter::dividirFonte(u"só"_s), Json::array({"só"}));
    EXPECT_EQ(NotebookJupyter::dividirFonte(u""_s), Json::array());
    const Json lista = Json::array({"a\n", "b"});
    // The pieces are joined with nothing between them, as they already carry their line feeds. A
    // null pointer gives empty text.
    EXPECT_EQ(NotebookJupyter::juntarFonte(&lista), u"a\nb"_s);
    EXPECT_EQ(NotebookJupyter::juntarFonte(nullptr), QString());
}
