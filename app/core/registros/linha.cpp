/*
 * Holds a database row as an ordered list of name and value pairs and converts it to and from
 * JSON. Every write passes through definir, which normalises the value first, so a stored value is
 * invalid (NULL), qint64, double or QString. The typed reads, the JSON conversion and the
 * comparison all rely on that small set of types. Lookups go through indice, a linear search by
 * name.
 */
#include "core/registros/linha.h"

#include <cmath>
#include <limits>

namespace {

// The typed reads test for exact type ids, so an Int left as it is would be rejected by inteiro;
// widening here prevents that.
QVariant normalizar(const QVariant& v) {
    if (!v.isValid()) return {};
    switch (v.typeId()) {
    case QMetaType::Nullptr:
        return {};
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
        return v;
    case QMetaType::Bool:
        return QVariant(qint64(v.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QVariant(v.toLongLong());
    case QMetaType::Float:
        return QVariant(v.toDouble());
    case QMetaType::QByteArray:
        return QVariant(QString::fromUtf8(v.toByteArray()));
    default:
        return QVariant(v.toString());
    }
}

// Being noreturn lets the typed reads end with this call on a path that has no value to return.
[[noreturn]] void tipoErrado(QStringView coluna, const char* esperado) {
    throw json::ErroDeFormato("coluna " + coluna.toString().toStdString() + " não é " + esperado);
}

} // namespace

// Goes through definir, so a name repeated in the list keeps its first position and takes the last
// value.
Linha::Linha(std::initializer_list<Coluna> colunas) {
    _colunas.reserve(qsizetype(colunas.size()));
    for (const auto& [nome, valor] : colunas)
        definir(nome, valor);
}

// Names match exactly, case included; -1 means the column is missing.
qsizetype Linha::indice(QStringView coluna) const {
    for (qsizetype i = 0; i < _colunas.size(); ++i)
        if (_colunas[i].first == coluna) return i;
    return -1;
}

// Setting NULL keeps the column in the row: contem stays true and nulo is true as well.
void Linha::definir(const QString& coluna, const QVariant& valor) {
    QVariant v = normalizar(valor);
    const qsizetype i = indice(coluna);
    if (i >= 0)
        _colunas[i].second = std::move(v);
    else
        _colunas.append({coluna, std::move(v)});
}

QVariant Linha::valor(QStringView coluna) const {
    const qsizetype i = indice(coluna);
    return i >= 0 ? _colunas[i].second : QVariant();
}

QStringList Linha::nomes() const {
    QStringList r;
    r.reserve(_colunas.size());
    for (const auto& c : _colunas)
        r << c.first;
    return r;
}

std::optional<QString> Linha::texto(QStringView coluna) const {
    const QVariant v = valor(coluna);
    if (!v.isValid()) return std::nullopt;
    if (v.typeId() != QMetaType::QString) tipoErrado(coluna, "texto");
    return v.toString();
}

// Accepts integers only: a stored 3.0 throws here, while inteiroTruncado reads it as 3.
std::optional<qint64> Linha::inteiro(QStringView coluna) const {
    const QVariant v = valor(coluna);
    if (!v.isValid()) return std::nullopt;
    if (v.typeId() != QMetaType::LongLong) tipoErrado(coluna, "inteiro");
    return v.toLongLong();
}

std::optional<qint64> Linha::inteiroTruncado(QStringView coluna) const {
    const QVariant v = valor(coluna);
    if (!v.isValid()) return std::nullopt;
    if (v.typeId() == QMetaType::LongLong) return v.toLongLong();
    if (v.typeId() == QMetaType::Double) {
        // Truncation goes toward zero, so 2.7 gives 2 and -2.7 gives -2. The upper bound below is
        // exclusive because 2^63 is an exact double but one more than the largest qint64; NaN
        // fails both comparisons, so the negated test catches it too.
        const double d = std::trunc(v.toDouble());
        // Out of range (or NaN) has no integer form.
        if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)) tipoErrado(coluna, "inteiro");
        return qint64(d);
    }
    tipoErrado(coluna, "número");
}

std::optional<double> Linha::real(QStringView coluna) const {
    const QVariant v = valor(coluna);
    if (!v.isValid()) return std::nullopt;
    if (v.typeId() == QMetaType::Double) return v.toDouble();
    // Integers beyond 2^53 in magnitude may be rounded by this conversion.
    if (v.typeId() == QMetaType::LongLong) return double(v.toLongLong());
    tipoErrado(coluna, "número");
}

// seAusente applies only to a missing or NULL column. A stored 0, 2 or -1 gives false whatever the
// default, and a text or real throws through inteiro.
bool Linha::booleano(QStringView coluna, bool seAusente) const {
    const std::optional<qint64> v = inteiro(coluna);
    return v ? *v == 1 : seAusente;
}

Json Linha::valorJson(QStringView coluna) const {
    return paraJson(valor(coluna));
}

Json Linha::paraJson(const QVariant& v) {
    if (!v.isValid()) return nullptr;
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Double:
        return v.toDouble();
    // After normalisation only text can reach this branch.
    default:
        return json::js(v.toString());
    }
}

QString Linha::formaDeTexto(QStringView coluna) const {
    return json::formaDeTexto(valorJson(coluna));
}

Json Linha::toJson() const {
    Json o = Json::object();
    for (const auto& [nome, v] : _colunas)
        o[json::utf8(nome)] = paraJson(v);
    return o;
}

Linha Linha::fromJson(const Json& objeto) {
    if (!objeto.is_object()) throw json::ErroDeFormato("linha não é um objeto JSON");
    Linha l;
    l._colunas.reserve(qsizetype(objeto.size()));
    for (auto it = objeto.begin(); it != objeto.end(); ++it) {
        const QString nome = QString::fromStdString(it.key());
        const Json& v = it.value();
        switch (v.type()) {
        case Json::value_t::null:
            l.definir(nome, QVariant());
            break;
        case Json::value_t::boolean:
            l.definir(nome, qint64(v.get<bool>() ? 1 : 0));
            break;
        case Json::value_t::number_integer:
            l.definir(nome, v.get<qint64>());
            break;
        case Json::value_t::number_unsigned: {
            // The JSON parser types non-negative whole numbers as unsigned, so a plain 5 arrives
            // here and is stored as qint64. Values above the qint64 maximum, such as
            // 9223372036854775808, become a double, at the cost of exactness, instead of wrapping
            // to a negative number.
            const auto u = v.get<quint64>();
            if (u > quint64(std::numeric_limits<qint64>::max()))
                l.definir(nome, double(u));
            else
                l.definir(nome, qint64(u));
            break;
        }
        case Json::value_t::number_float:
            l.definir(nome, v.get<double>());
            break;
        case Json::value_t::string:
            l.definir(nome, json::qs(v));
            break;
        // Arrays and objects abort the whole read; no partial row is returned.
        default:
            throw json::ErroDeFormato("coluna " + it.key() + " com valor que não cabe numa linha");
        }
    }
    return l;
}

bool Linha::operator==(const Linha& outra) const {
    if (_colunas.size() != outra._colunas.size()) return false;
    for (qsizetype i = 0; i < _colunas.size(); ++i) {
        const auto& [na, va] = _colunas[i];
        const auto& [nb, vb] = outra._colunas[i];
        if (na != nb || va.isValid() != vb.isValid()) return false;
        // Validity already matched above, so both sides are NULL here and count as equal.
        if (!va.isValid()) continue;
        // The type is compared first because QVariant treats the integer 1 and the real 1.0 as
        // equal, whereas rows must tell them apart.
        if (va.typeId() != vb.typeId() || va != vb) return false;
    }
    return true;
}
