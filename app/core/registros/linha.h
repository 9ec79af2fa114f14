#pragma once

// One database row: column names with their values, in column order. A value is
// SQL NULL, an integer, a real or a text; booleans are stored as the integers 1
// and 0. The same rows cross between
// processes as JSON objects, so the JSON form keeps integers as integers and NULL
// as null.

#include "core/base/json.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <optional>
#include <utility>

class Linha {
public:
    using Coluna = std::pair<QString, QVariant>;

    Linha() = default;
    Linha(std::initializer_list<Coluna> colunas);

    // Sets a column, replacing its value in place or appending it at the end.
    // Values are normalised: no value or nullptr → NULL, every integer and bool →
    // qint64, float → double; bytes are read as UTF-8 text and anything else
    // becomes its text.
    void definir(const QString& coluna, const QVariant& valor);
    void definirNulo(const QString& coluna) { definir(coluna, QVariant()); }

    // The value of a column; an invalid QVariant (NULL) when missing.
    QVariant valor(QStringView coluna) const;
    bool contem(QStringView coluna) const { return indice(coluna) >= 0; }
    // True when the column is missing or holds NULL: the records treat both alike.
    bool nulo(QStringView coluna) const { return !valor(coluna).isValid(); }

    const QList<Coluna>& colunas() const { return _colunas; }
    qsizetype tamanho() const { return _colunas.size(); }
    QStringList nomes() const;

    // Typed reads used by the records. Missing and NULL give none; a value of
    // another type throws json::ErroDeFormato naming the column.
    std::optional<QString> texto(QStringView coluna) const;
    std::optional<qint64> inteiro(QStringView coluna) const;
    // A number with its fraction dropped.
    std::optional<qint64> inteiroTruncado(QStringView coluna) const;
    std::optional<double> real(QStringView coluna) const;
    // An integer column read as a flag: true only for exactly 1.
    bool booleano(QStringView coluna, bool seAusente) const;
    // The value as a JSON value (NULL → null), and its text form (json::formaDeTexto).
    Json valorJson(QStringView coluna) const;
    QString formaDeTexto(QStringView coluna) const;

    // JSON object of the row, keys in column order.
    Json toJson() const;
    // Reads a JSON object: null → NULL, integers stay integers, reals stay reals,
    // texts, and true/false as 1/0. Throws json::ErroDeFormato for anything that is
    // not an object or for a column holding an array or an object.
    static Linha fromJson(const Json& objeto);

    // Same columns in the same order with values of the same type and value.
    bool operator==(const Linha& outra) const;

private:
    qsizetype indice(QStringView coluna) const;
    static Json paraJson(const QVariant& valor);

    QList<Coluna> _colunas;
};
