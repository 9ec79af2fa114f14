#pragma once

// Numbers, money and dates in the conventions of the interface language, and numbers
// typed by a person read back in those conventions. Four languages are known; any other
// code formats as Portuguese. Without a code, the current interface language is used.

#include <QDateTime>
#include <QString>

#include <optional>

namespace formatos {

using Codigo = std::optional<QString>;

// Grouped digits and `casas` decimals (held to 0..20): 1.234.567,89 (pt), 1,234,567.89 (en).
QString formatarNumero(double numero, int casas = 0, const Codigo& codigoIdioma = std::nullopt);

// Amount in integer cents: "R$ 1.234,56" (pt), "R$1,234.56" (en), "-USD 5.00" (en).
QString formatarDinheiro(double centavos, const QString& moeda = QStringLiteral("BRL"),
                         const Codigo& codigoIdioma = std::nullopt);

// Date in the language's order with "/"; with the hour, " · HH:MM". Uses the time zone
// the date-time carries.
QString formatarData(const QDateTime& quando, bool incluirAno = true, bool incluirHora = false,
                     const Codigo& codigoIdioma = std::nullopt);

// Seconds since the epoch, in local time; `vazio` for values below 1.
QString formatarDataEpoch(qint64 segundos, bool incluirAno = true, bool incluirHora = false,
                          const QString& vazio = QStringLiteral("—"),
                          const Codigo& codigoIdioma = std::nullopt);

// A number typed in the language's conventions ("R$ 1.234,50" in pt is 1234.5); none
// when nothing readable is left.
std::optional<double> parsearNumeroLocalizado(const QString& texto,
                                              const Codigo& codigoIdioma = std::nullopt);

// A token count in binary units, the same in every language: 1536 -> "1.5k", 2048 -> "2k",
// 1000 -> "1000", 1048576 -> "1M".
QString tokensCompactos(qint64 n);

// The formatting language: the given code, else the current one; "pt" outside pt/en/es/ja.
QString codigoParaTeste(const Codigo& codigo = std::nullopt);
QChar separadorDecimalParaTeste(const QString& codigo);
QChar separadorMilharParaTeste(const QString& codigo);

} // namespace formatos
