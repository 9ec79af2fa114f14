/*
 * Holds the catalogue's rules as functions without stored state: writing large counts briefly,
 * filtering, sorting, choosing one recommendation and grouping by family. Knowledge of how a model
 * fits the computer comes in through the `SeloDe` callback, which may be empty or give no verdict.
 * `recomendadoPara` reuses `ordenar`, so the single recommendation and the recommended order
 * agree, and `agruparPorFamilia` preserves whatever order it receives.
 */
#include "ui/ia_local/vitrine.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vitrine {

namespace {

// Whole values and those from 100 up are written without decimals: 3.0 gives "3", 250.7 gives
// "251" and 12.34 gives "12.3", or "12,3" with the comma.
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
    // Must round as `valorCurto` does, because `numeroCurto` uses it to foresee which number will
    // be shown.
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
        // Counts below the smallest unit, negative ones included, skip each unit and are written
        // in full at the end.
        if (double(n) < u.divisor) continue;
        // In Japanese, 99,999,999 is 9999.9999 of the smaller unit, which rounds to 10000; that
        // reaches the larger unit's divisor, so the result is "1億". The largest unit has nothing
        // above it and skips this promotion.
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
    // The divisor is 2^30 bytes, and the bands meet without overlap: exactly 3 GiB is `medio` and
    // exactly 8 GiB is `grande`.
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

bool passaNoFiltro(const ModeloParaBaixar& m, const FiltroDoCatalogo& filtro, const SeloDe& seloDe) {
    bool uso = true;
    switch (filtro.uso) {
    case UsoNoCatalogo::todos:
        break;
    case UsoNoCatalogo::cabem:
        // An absent callback or an absent verdict fails this test, so `cabem` lists only entries
        // known to run smoothly.
        uso = seloDe && seloDe(m) == Selo::liso;
        break;
    case UsoNoCatalogo::leves:
        uso = m.tags.contains(u"leve"_s);
        break;
    case UsoNoCatalogo::codigo:
        uso = m.tags.contains(u"codigo"_s);
        break;
    case UsoNoCatalogo::raciocinio:
        uso = m.tags.contains(u"raciocinio"_s);
        break;
    }
    return uso && passaNoTamanho(m.tamanho(), filtro.tamanho) &&
           (!filtro.familia || m.familia == *filtro.familia);
}

namespace {

int nota(const std::optional<Selo>& s) {
    // A lower number sorts first. An entry without a verdict gets 2, after the slow ones but ahead
    // of those known not to fit.
    if (!s) return 2;
    switch (*s) {
    case Selo::liso:
        return 0;
    case Selo::lento:
        return 1;
    case Selo::naoCabe:
        return 3;
    }
    return 2;
}

qint64 downloadsDe(const ModeloParaBaixar& m) {
    return m.downloads.value_or(0);
}

} // namespace

QList<ModeloParaBaixar> ordenar(const QList<ModeloParaBaixar>& modelos, OrdemDoCatalogo ordem,
                                const SeloDe& seloDe) {
    // Seals and parameter counts are worked out once per entry, not at every comparison.
    struct Item {
        // Points into `modelos`, which stays alive for the whole call; sorting moves these small
        // records and the models are copied once at the end.
        const ModeloParaBaixar* m;
        std::optional<Selo> selo;
        double parametros;
    };
    QList<Item> itens;
    itens.reserve(modelos.size());
    for (const ModeloParaBaixar& m : modelos)
        itens.append(
            {&m, seloDe ? seloDe(m) : std::nullopt,
             ordem == OrdemDoCatalogo::recomendados ? m.especificacao().parametrosEstimados() : 0.0});
    const auto porDownloads = [](const Item& a, const Item& b) {
        return downloadsDe(*a.m) > downloadsDe(*b.m);
    };
    // The sort is stable, so entries that tie on every criterion keep their incoming order.
    std::stable_sort(itens.begin(), itens.end(), [&](const Item& a, const Item& b) {
        switch (ordem) {
        case OrdemDoCatalogo::recomendados: {
            const int na = nota(a.selo), nb = nota(b.selo);
            if (na != nb) return na < nb;
            // Equal ranks mean equal seals here, so testing and reading `a.selo` speaks for both
            // entries.
            if (a.selo) {
                // Among smooth entries 14 billion parameters go before 7 billion; among slow or
                // oversized ones 7 billion goes first, being the lighter load.
                if (a.parametros != b.parametros)
                    return *a.selo == Selo::liso ? a.parametros > b.parametros : a.parametros < b.parametros;
                return porDownloads(a, b);
            }
            const bool ra = a.m->tags.contains(u"recomendado"_s), rb = b.m->tags.contains(u"recomendado"_s);
            if (ra != rb) return ra;
            return porDownloads(a, b);
        }
        case OrdemDoCatalogo::menores:
            if (a.m->tamanho() != b.m->tamanho()) return a.m->tamanho() < b.m->tamanho();
            return a.m->nome < b.m->nome;
        case OrdemDoCatalogo::maisBaixados:
            if (downloadsDe(*a.m) != downloadsDe(*b.m)) return porDownloads(a, b);
            return a.m->nome < b.m->nome;
        case OrdemDoCatalogo::maisNovos:
            // When just one entry has a date it wins. Past this line both have one or neither
            // does, so reading both dates below is valid, and two undated entries fall to
            // downloads.
            if (a.m->criadoEm.has_value() != b.m->criadoEm.has_value()) return a.m->criadoEm.has_value();
            if (a.m->criadoEm && *a.m->criadoEm != *b.m->criadoEm) return *a.m->criadoEm > *b.m->criadoEm;
            return porDownloads(a, b);
        }
        return false;
    });
    QList<ModeloParaBaixar> r;
    r.reserve(itens.size());
    for (const Item& i : itens)
        r.append(*i.m);
    return r;
}

std::optional<ModeloParaBaixar> recomendadoPara(const QList<ModeloParaBaixar>& modelos,
                                                const SeloDe& seloDe) {
    if (!seloDe) return std::nullopt;
    // Slow entries are considered only when no smooth one exists, and entries that do not fit are
    // never offered.
    for (const Selo alvo : {Selo::liso, Selo::lento}) {
        QList<ModeloParaBaixar> candidatos;
        for (const ModeloParaBaixar& m : modelos)
            if (seloDe(m) == alvo) candidatos.append(m);
        if (!candidatos.isEmpty()) return ordenar(candidatos, OrdemDoCatalogo::recomendados, seloDe).first();
    }
    return std::nullopt;
}

QList<std::pair<QString, QList<ModeloParaBaixar>>>
agruparPorFamilia(const QList<ModeloParaBaixar>& ordenados) {
    QList<std::pair<QString, QList<ModeloParaBaixar>>> grupos;
    QHash<QString, qsizetype> indice;
    for (const ModeloParaBaixar& m : ordenados) {
        auto it = indice.constFind(m.familia);
        if (it == indice.constEnd()) {
            // The map stores a position rather than a reference, since appending to `grupos` may
            // move its elements. The position is taken before the append, so it is the new group's
            // index. Families A, B, A give A with two models, then B with one.
            it = indice.insert(m.familia, grupos.size());
            grupos.append({m.familia, {}});
        }
        grupos[*it].second.append(m);
    }
    return grupos;
}

} // namespace vitrine
