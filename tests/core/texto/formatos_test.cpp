/*
 * Checks how numbers, money, dates and token counts are written for each interface language, and
 * how a typed number is read back. A language code picks the separators and the date order, and an
 * unknown code falls back to Portuguese. Most functions take the code as an argument, so the
 * tables need no interface language set first. The epoch test changes the time zone of the
 * process, which stays changed for the tests that run after it.
 */
#include "core/texto/formatos.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

using namespace formatos;

TEST(Formatos, LanguageAndSeparators) {
    for (const char* c : {"pt", "en", "es", "ja"})
        EXPECT_EQ(codigoParaTeste(QString::fromLatin1(c)), QLatin1String(c));
    // Codes match exactly, so upper case and a region suffix also end up as Portuguese.
    for (const char* c : {"fr", "EN", "", "pt_BR"})
        EXPECT_EQ(codigoParaTeste(QString::fromLatin1(c)), u"pt"_qs) << c;
    EXPECT_EQ(separadorDecimalParaTeste(u"es"_qs), u',');
    EXPECT_EQ(separadorMilharParaTeste(u"es"_qs), u'.');
    EXPECT_EQ(separadorDecimalParaTeste(u"ja"_qs), u'.');
    EXPECT_EQ(separadorMilharParaTeste(u"ja"_qs), u',');
}

TEST(Formatos, Numbers) {
    struct Caso {
        double numero;
        int casas;
        const char* codigo;
        QString esperado;
    };
    // The number of decimals is clamped: -3 acts as 0, which rounds 1234.6 to 1.235, and 25 is cut
    // to fewer. The sign follows the value before rounding, so -0.4 gives "-0", while negative
    // zero is not below zero and gives "0,0".
    const Caso casos[] = {
        {1234567.891, 2, "pt", u"1.234.567,89"_qs},
        {1234567.891, 2, "en", u"1,234,567.89"_qs},
        {1234567.891, 2, "es", u"1.234.567,89"_qs},
        {1234567.891, 2, "ja", u"1,234,567.89"_qs},
        {1234567.891, 2, "fr", u"1.234.567,89"_qs},
        {999, 0, "pt", u"999"_qs},
        {1000, 0, "pt", u"1.000"_qs},
        {100000, 0, "en", u"100,000"_qs},
        {0, 2, "pt", u"0,00"_qs},
        {1234.6, -3, "pt", u"1.235"_qs},
        {0.5, 25, "en", u"0.50000000000000000000"_qs},
        {-0.4, 0, "pt", u"-0"_qs},
        {-1234.5, 1, "en", u"-1,234.5"_qs},
        {-0.0, 1, "pt", u"0,0"_qs},
        {1e15, 0, "pt", u"1.000.000.000.000.000"_qs},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.esperado.toStdString());
        EXPECT_EQ(formatarNumero(c.numero, c.casas, QString::fromLatin1(c.codigo)), c.esperado);
    }
}

TEST(Formatos, Money) {
    struct Caso {
        // An amount in hundredths: 123456 is written as 1,234.56.
        double centavos;
        QString moeda;
        const char* codigo;
        QString esperado;
    };
    // The currency is trimmed, put in upper case and taken as BRL when blank. A symbol touches the
    // number in English and Japanese and is set apart in Portuguese and Spanish; a letter code
    // such as USD is set apart in all four. The minus goes before the currency.
    const Caso casos[] = {
        {123456, u"BRL"_qs, "pt", u"R$ 1.234,56"_qs},
        {123456, u"BRL"_qs, "en", u"R$1,234.56"_qs},
        {123456, u"BRL"_qs, "es", u"R$ 1.234,56"_qs},
        {123456, u"BRL"_qs, "ja", u"R$1,234.56"_qs},
        {123456, u"brl"_qs, "en", u"R$1,234.56"_qs},
        {123456, u"  "_qs, "pt", u"R$ 1.234,56"_qs},
        {-500, u"USD"_qs, "en", u"-USD 5.00"_qs},
        {123456, u"  usd  "_qs, "en", u"USD 1,234.56"_qs},
        {123456, u"  usd  "_qs, "ja", u"USD 1,234.56"_qs},
        {123456, u"  usd  "_qs, "pt", u"USD 1.234,56"_qs},
        {123456, u"€"_qs, "en", u"€1,234.56"_qs},
        {123456, u"€"_qs, "es", u"€ 1.234,56"_qs},
        {5, u"BRL"_qs, "pt", u"R$ 0,05"_qs},
        {-1, u"BRL"_qs, "pt", u"-R$ 0,01"_qs},
        {0, u"BRL"_qs, "en", u"R$0.00"_qs},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.esperado.toStdString());
        EXPECT_EQ(formatarDinheiro(c.centavos, c.moeda, QString::fromLatin1(c.codigo)), c.esperado);
    }
}

TEST(Formatos, Dates) {
    // The 59 seconds show that the minutes are cut, not rounded: the output stays at 14:07.
    const QDateTime quando(QDate(2025, 3, 5), QTime(14, 7, 59));
    struct Caso {
        bool ano, hora;
        const char* codigo;
        QString esperado;
    };
    const Caso casos[] = {
        {true, true, "pt", u"05/03/2025 · 14:07"_qs},
        {true, true, "en", u"03/05/2025 · 14:07"_qs},
        {true, true, "ja", u"2025/03/05 · 14:07"_qs},
        {true, true, "es", u"05/03/2025 · 14:07"_qs},
        {false, false, "ja", u"03/05"_qs},
        {false, false, "en", u"03/05"_qs},
        {false, false, "pt", u"05/03"_qs},
        {true, false, "pt", u"05/03/2025"_qs},
        {false, true, "en", u"03/05 · 14:07"_qs},
        {true, false, "xx", u"05/03/2025"_qs},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.esperado.toStdString());
        EXPECT_EQ(formatarData(quando, c.ano, c.hora, QString::fromLatin1(c.codigo)), c.esperado);
    }
    // The year with all its digits and no leading zeros; the zone the value carries.
    EXPECT_EQ(formatarData(QDateTime(QDate(987, 1, 2), QTime(0, 5)), true, true, u"ja"_qs),
              u"987/01/02 · 00:05"_qs);
    // A fixed offset of nine hours; the output keeps 23:30 as the value states it, without
    // converting to the local zone.
    const QDateTime emTokyo(QDate(2025, 3, 5), QTime(23, 30), QTimeZone(9 * 3600));
    EXPECT_EQ(formatarData(emTokyo, true, true, u"pt"_qs), u"05/03/2025 · 23:30"_qs);
}

TEST(Formatos, DatesFromEpochSecondsInLocalTime) {
    // This test program owns its process: fix the local zone at UTC-3.
    qputenv("TZ", "<-03>3");
    // Makes the C library read TZ again. In this POSIX form the number counts hours west of UTC,
    // so 3 means UTC-3.
    tzset();
    // 17:07 in UTC is 14:07 in the zone set above, the hour expected below.
    const qint64 segundos = QDateTime(QDate(2025, 3, 5), QTime(17, 7), QTimeZone::utc()).toSecsSinceEpoch();
    EXPECT_EQ(formatarDataEpoch(segundos, true, true, u"—"_qs, u"pt"_qs), u"05/03/2025 · 14:07"_qs);
    EXPECT_EQ(formatarDataEpoch(segundos, false, false, u"—"_qs, u"en"_qs), u"03/05"_qs);
    // One second after the epoch is still the evening before at UTC-3. It is also the smallest
    // value taken as a date, since 0 gives the fallback.
    EXPECT_EQ(formatarDataEpoch(1, true, true, u"—"_qs, u"pt"_qs), u"31/12/1969 · 21:00"_qs);

    EXPECT_EQ(formatarDataEpoch(0), u"—"_qs);
    EXPECT_EQ(formatarDataEpoch(-86400), u"—"_qs);
    EXPECT_EQ(formatarDataEpoch(0, true, false, u"nunca"_qs), u"nunca"_qs);
    // A count of seconds far beyond what a QDateTime can hold gives the fallback text instead of a
    // wrong date.
    EXPECT_EQ(formatarDataEpoch(std::numeric_limits<qint64>::max(), true, false, u"nunca"_qs), u"nunca"_qs);
}

TEST(Formatos, ReadingTypedNumbers) {
    struct Caso {
        QString texto;
        const char* codigo;
        std::optional<double> esperado;
    };
    // For "R$ 1.234,50" in Portuguese the currency and the grouping dot go and the comma becomes
    // the point, which leaves 1234.50. A lone dot followed by three digits is grouping, so "1.500"
    // is 1500, but "1.5" and "12.5000" are decimals. Repeated grouping marks are dropped whatever
    // the size of the groups, and a minus is accepted only once and before the digits.
    const Caso casos[] = {
        {u"R$ 1.234,50"_qs, "pt", 1234.5},
        {u"1,234.50"_qs, "en", 1234.5},
        {u"  1.234.567,8 "_qs, "es", 1234567.8},
        {u"¥1,234,567"_qs, "ja", 1234567},
        {u"-12,5"_qs, "pt", -12.5},
        {u"R$ -0,50"_qs, "pt", -0.5},
        {u",5"_qs, "pt", 0.5},
        {u"42"_qs, "en", 42},
        {u"1.500"_qs, "pt", 1500}, // three digits after a dot: grouping
        {u"1,500"_qs, "en", 1500},
        {u"1.2.3"_qs, "pt", 123},
        {u"1,2,3"_qs, "en", 123},
        // A lone separator that cannot be grouping is the decimal point the person meant.
        {u"1.5"_qs, "pt", 1.5},
        {u"2.75"_qs, "es", 2.75},
        {u"1,5"_qs, "en", 1.5},
        {u"12.5000"_qs, "pt", 12.5},
        // Nothing readable.
        {u"abc"_qs, "pt", std::nullopt},
        {QString(), "pt", std::nullopt},
        {u"-"_qs, "pt", std::nullopt},
        {u"."_qs, "en", std::nullopt},
        {u"1-2"_qs, "pt", std::nullopt},
        {u"--5"_qs, "pt", std::nullopt},
        {u"1,2,3"_qs, "pt", std::nullopt}, // "1.2.3" after turning commas into points
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QString(c.texto + u" (" + QLatin1String(c.codigo) + u")").toStdString());
        const auto lido = parsearNumeroLocalizado(c.texto, QString::fromLatin1(c.codigo));
        // Stops here on a mismatch, because the next line reads both optionals and the expected
        // one could be empty.
        ASSERT_EQ(lido.has_value(), c.esperado.has_value());
        if (lido) EXPECT_DOUBLE_EQ(*lido, *c.esperado);
    }
}

TEST(TokensCompactos, BinaryUnitsWithOneDecimalOnlyWhenNotWhole) {
    // The unit is chosen before rounding: 1'048'575 is below 1024 * 1024, so it stays in k, and
    // its 1023.999 rounds to "1024.0k". Likewise 12'595 / 1024 is 12.2998, shown as 12.3k.
    const struct {
        qint64 n;
        const char16_t* texto;
    } casos[] = {
        {0, u"0"},
        {1000, u"1000"},
        {1023, u"1023"},
        {1024, u"1k"},
        {1536, u"1.5k"},
        {2048, u"2k"},
        {12'595, u"12.3k"},
        {200'000, u"195.3k"},
        {1'048'575, u"1024.0k"}, // not whole, rounds up at one decimal
        {1'048'576, u"1M"},
        {2'621'440, u"2.5M"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(formatos::tokensCompactos(c.n), QString::fromUtf16(c.texto)) << c.n;
}
