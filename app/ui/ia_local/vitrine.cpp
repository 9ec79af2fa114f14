#include "ui/ia_local/vitrine.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vitrine {

namespace {

QString valorCurto(double valor, bool virgula) {
    QString s;
    if (valor >= 100 || valor == std::floor(valor))
        s = QString::number(std::llround(valor));
    else
        s = QString::number(valor, 'f', 1);
    if (virgula) s.replace(u'.', u',');
    return s;
}

// The divided value as it will be written: rounded to whole units from 100 up, else to one decimal.
double arredondado(double valor) {
    return valor >= 100 ? std::round(valor) : std::round(valor * 10) / 10;
}

} // namespace

QString numeroCurto(qint64 n, const QString& idioma) {
    struct Unidade {
        double divisor;
        QString sufixo;
    };
    QList<Unidade> unidades; // largest first
    if (idioma == u"ja") {
        unidades = {{1e8, u"億"_s}, {1e4, u"万"_s}};
    } else {
        const QString milhao = idioma == u"en" ? u"M"_s : idioma == u"es" ? u" M"_s : u" mi"_s;
        unidades = {{1e6, milhao}, {1e3, idioma == u"en" ? u"k"_s : u" mil"_s}};
    }
    const bool virgula = idioma != u"en" && idioma != u"ja";
    for (int i = 0; i < unidades.size(); ++i) {
        const Unidade& u = unidades[i];
        if (double(n) < u.divisor) continue;
        const double valor = double(n) / u.divisor;
        // 999,999 would read "1000 mil": the next unit up says it as a person would.
        if (i > 0 && arredondado(valor) * u.divisor >= unidades[i - 1].divisor)
            return valorCurto(arredondado(valor) * u.divisor / unidades[i - 1].divisor, virgula) +
                   unidades[i - 1].sufixo;
        return valorCurto(valor, virgula) + u.sufixo;
    }
    return QString::number(n);
}

bool passaNoTamanho(qint64 bytes, TamanhoNoCatalogo tamanho) {
    const double g = double(bytes) / 1'073'741'824.0;
    switch (tamanho) {
    case TamanhoNoCatalogo::qualquer:
        return true;
    case TamanhoNoCatalogo::pequeno:
        return g < 3;
    case TamanhoNoCatalogo::medio:
        return g >= 3 && g < 8;
    case TamanhoNoCatalogo::grande:
        return g >= 8;
    }
    return true;
}

} // namespace vitrine
