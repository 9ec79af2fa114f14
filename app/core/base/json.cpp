#include "core/base/json.h"

#include <cmath>
#include <limits>

namespace json {

std::string compacto(const Json& valor) {
    return valor.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QString texto(const Json& valor) {
    return QString::fromStdString(compacto(valor));
}

QByteArray bytes(const Json& valor) {
    return QByteArray::fromStdString(compacto(valor));
}

Json ler(std::string_view texto) {
    try {
        return Json::parse(texto.begin(), texto.end());
    } catch (const Json::exception& e) {
        // parse_error, and out_of_range for numbers too large to hold.
        throw ErroDeFormato(e.what());
    }
}

Json ler(const QByteArray& texto) {
    return ler(std::string_view(texto.constData(), size_t(texto.size())));
}

Json ler(const QString& texto) {
    return ler(texto.toUtf8());
}

std::optional<Json> tentarLer(const QByteArray& texto) {
    Json j = Json::parse(texto.constBegin(), texto.constEnd(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

std::optional<Json> tentarLer(const QString& texto) {
    return tentarLer(texto.toUtf8());
}

QString qs(const Json& valor) {
    if (!valor.is_string()) return {};
    return QString::fromStdString(valor.get_ref<const std::string&>());
}

Json js(const QString& texto) {
    return Json(texto.toStdString());
}

std::string utf8(const QString& texto) {
    return texto.toStdString();
}

QString formaDeTexto(const Json& valor) {
    switch (valor.type()) {
    case Json::value_t::string:
        return QString::fromStdString(valor.get_ref<const std::string&>());
    case Json::value_t::null:
    case Json::value_t::discarded:
        return {};
    default:
        return texto(valor);
    }
}

const Json* campo(const Json& objeto, const char* chave) {
    if (!objeto.is_object()) return nullptr;
    auto it = objeto.find(chave);
    if (it == objeto.end() || it->is_null()) return nullptr;
    return &*it;
}

namespace {

// A number with its fraction dropped, when the result fits in 64 bits; none for anything
// else (converting a larger value would be undefined).
std::optional<qint64> inteiroQueCabe(const Json& valor) {
    // Checked before the signed kind: the library counts an unsigned number as an integer too.
    if (valor.is_number_unsigned()) {
        const quint64 u = valor.get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(u);
    }
    if (valor.is_number_integer()) return valor.get<qint64>();
    if (!valor.is_number_float()) return std::nullopt;
    const double d = std::trunc(valor.get<double>());
    // 2^63 is exact as a double; every double below it and at or above -2^63 converts.
    constexpr double limite = 9223372036854775808.0;
    if (!std::isfinite(d) || d >= limite || d < -limite) return std::nullopt;
    return qint64(d);
}

} // namespace

std::optional<qint64> inteiroTruncado(const Json& objeto, const char* chave) {
    const Json* v = campo(objeto, chave);
    if (!v) return std::nullopt;
    // A number beyond 64 bits throws too: it comes from outside and cannot be converted.
    if (v->is_number()) {
        if (const auto n = inteiroQueCabe(*v)) return n;
        throw ErroDeFormato(std::string("valor de ") + chave + " fora do intervalo");
    }
    throw ErroDeFormato(std::string("valor de ") + chave + " não é número");
}

} // namespace json
