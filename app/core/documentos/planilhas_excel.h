#pragma once

// Excel workbooks written and edited in memory: a new workbook of one sheet from rows of
// values, and cell edits on one sheet of an existing workbook that leave every other part
// (other sheets, shared strings, styles, charts) as it was. Pure functions; failures are
// json::ErroDeFormato with a sentence for the model, the ZIP reader's and the UTF-8
// decoder's own errors pass through as std::runtime_error.

#include "core/base/json.h"

#include <QByteArray>
#include <QString>
#include <optional>

class PacoteZip;

class PlanilhasExcel {
public:
    static constexpr int kMaisColunas = 16'384;
    static constexpr qint64 kMaiorArquivo = 20'971'520;

    // `linhas`: a list of rows, each a list of values (number, boolean, text, null).
    static QByteArray criar(const Json& linhas, const QString& aba);
    // `alteracoes`: a list of {"celula", "formula" | "valor"}; an empty `aba` is the first sheet.
    static QByteArray editar(const QByteArray& original, const Json& alteracoes, const QString& aba);

    // One cell element; `estilo` is the style attribute text kept from the cell it replaces.
    static QString celulaParaTeste(const QString& referencia, const Json* formula, const Json* valor,
                                   const QString& estilo = {});
    static QString _coluna(int numero);
    static QString _xml(const QString& texto);

private:
    static QString _nomeDaAba(const QString& nome);
    static QString _montarFolha(const Json& linhas);
    static QString _caminhoDaAba(PacoteZip& pacote, const QString& aba);
    static std::optional<QString> _atributo(const QString& atributos, const QString& nome);
    static QString _editarFolha(const QString& xml, const Json& alteracoes);
    static int _indiceDaColuna(const QString& referencia);
};
