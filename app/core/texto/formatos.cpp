#include "core/texto/formatos.h"

#include "core/texto/idioma.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace formatos {

namespace {

bool virgulaDecimal(const QString& codigo) {
    return codigo == QLatin1String("pt") || codigo == QLatin1String("es");
}

QString doisDigitos(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A single thousands separator followed by anything but exactly three digits cannot be
// grouping ("1.5", "2.75" in pt): the person meant a decimal point.
bool separadorUnicoEhDecimal(const QString& limpo, QChar milhar, QChar decimal) {
    if (limpo.contains(decimal) || limpo.count(milhar) != 1) return false;
    const QString depois = limpo.mid(limpo.indexOf(milhar) + 1);
    static const QRegularExpression tresDigitos(QStringLiteral("^[0-9]{3}$"));
    return !tresDigitos.match(depois).hasMatch();
}

} // namespace

QString codigoParaTeste(const Codigo& codigo) {
    const QString c = codigo.value_or(Idioma::codigo());
    if (c == QLatin1String("pt") || c == QLatin1String("en") || c == QLatin1String("es") ||
        c == QLatin1String("ja"))
        return c;
    return QStringLiteral("pt");
}

QChar separadorDecimalParaTeste(const QString& codigo) {
    return virgulaDecimal(codigo) ? QLatin1Char(',') : QLatin1Char('.');
}

QChar separadorMilharParaTeste(const QString& codigo) {
    return virgulaDecimal(codigo) ? QLatin1Char('.') : QLatin1Char(',');
}

QString formatarNumero(double numero, int casas, const Codigo& codigoIdioma) {
    const QString codigo = codigoParaTeste(codigoIdioma);
    // The sign is decided before rounding: -0.4 with no decimals shows "-0".
    const bool negativo = numero < 0;
    casas = std::clamp(casas, 0, 20);
    const QString fixo = QString::number(std::abs(numero), 'f', casas);
    const qsizetype ponto = fixo.indexOf(QLatin1Char('.'));
    const QString inteiros = ponto < 0 ? fixo : fixo.left(ponto);
    const QString decimais = ponto < 0 ? QString(casas, QLatin1Char('0')) : fixo.mid(ponto + 1);

    QString agrupado;
    agrupado.reserve(inteiros.size() + inteiros.size() / 3);
    for (qsizetype i = 0; i < inteiros.size(); ++i) {
        if (i > 0 && (inteiros.size() - i) % 3 == 0) agrupado += separadorMilharParaTeste(codigo);
        agrupado += inteiros[i];
    }
    QString saida = negativo ? QStringLiteral("-") + agrupado : agrupado;
    if (casas >= 1) saida += separadorDecimalParaTeste(codigo) + decimais;
    return saida;
}

QString formatarDinheiro(double centavos, const QString& moeda, const Codigo& codigoIdioma) {
    const QString codigo = codigoParaTeste(codigoIdioma);
    QString textoMoeda = moeda.trimmed().toUpper();
    if (textoMoeda.isEmpty()) textoMoeda = QStringLiteral("BRL");
    if (textoMoeda == QLatin1String("BRL")) textoMoeda = QStringLiteral("R$");
    const QString valor = formatarNumero(std::abs(centavos) / 100.0, 2, codigo);
    const bool espaco = virgulaDecimal(codigo) || textoMoeda.size() > 2;
    return (centavos < 0 ? QStringLiteral("-") : QString()) + textoMoeda +
           (espaco ? QStringLiteral(" ") : QString()) + valor;
}

QString formatarData(const QDateTime& quando, bool incluirAno, bool incluirHora, const Codigo& codigoIdioma) {
    if (!quando.isValid()) return {};
    const QString codigo = codigoParaTeste(codigoIdioma);
    const QDate d = quando.date();
    const QString dia = doisDigitos(d.day());
    const QString mes = doisDigitos(d.month());
    const QString ano = QString::number(d.year());
    QStringList partes;
    if (codigo == QLatin1String("en")) {
        partes = {mes, dia};
        if (incluirAno) partes << ano;
    } else if (codigo == QLatin1String("ja")) {
        partes = {mes, dia};
        if (incluirAno) partes.prepend(ano);
    } else {
        partes = {dia, mes};
        if (incluirAno) partes << ano;
    }
    QString data = partes.join(QLatin1Char('/'));
    if (incluirHora) {
        const QTime t = quando.time();
        data += QStringLiteral(" · ") + doisDigitos(t.hour()) + QLatin1Char(':') + doisDigitos(t.minute());
    }
    return data;
}

QString formatarDataEpoch(qint64 segundos, bool incluirAno, bool incluirHora, const QString& vazio,
                          const Codigo& codigoIdioma) {
    if (segundos < 1) return vazio;
    // Seconds too large for milliseconds give no date rather than an overflowed one.
    if (segundos > std::numeric_limits<qint64>::max() / 1000) return vazio;
    const QDateTime quando = QDateTime::fromMSecsSinceEpoch(segundos * 1000, Qt::LocalTime);
    if (!quando.isValid()) return vazio;
    return formatarData(quando, incluirAno, incluirHora, codigoIdioma);
}

std::optional<double> parsearNumeroLocalizado(const QString& texto, const Codigo& codigoIdioma) {
    const QString codigo = codigoParaTeste(codigoIdioma);
    QString limpo;
    for (const QChar c : texto.trimmed()) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',') ||
            c == QLatin1Char('.') || c == QLatin1Char('-'))
            limpo += c;
    }
    if (limpo.isEmpty()) return std::nullopt;

    const QChar milhar = separadorMilharParaTeste(codigo);
    const QChar decimal = separadorDecimalParaTeste(codigo);
    if (separadorUnicoEhDecimal(limpo, milhar, decimal)) {
        limpo.replace(milhar, QLatin1Char('.'));
    } else {
        limpo.remove(milhar);
        limpo.replace(decimal, QLatin1Char('.'));
    }

    static const QRegularExpression numero(QStringLiteral("^-?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!numero.match(limpo).hasMatch()) return std::nullopt;
    bool ok = false;
    const double valor = limpo.toDouble(&ok);
    if (!ok) return std::nullopt;
    return valor;
}

QString tokensCompactos(qint64 n) {
    auto escrever = [](double v, QChar sufixo) -> QString {
        // Whole values lose their decimal; others keep exactly one (so 1048575 is "1024.0k").
        const QString texto = v == std::floor(v) ? QString::number(qint64(v)) : QString::number(v, 'f', 1);
        return texto + sufixo;
    };
    if (n >= 1'048'576) return escrever(double(n) / 1'048'576.0, u'M');
    if (n >= 1024) return escrever(double(n) / 1024.0, u'k');
    return QString::number(n);
}

} // namespace formatos
