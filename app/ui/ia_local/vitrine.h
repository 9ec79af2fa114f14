#pragma once

// Small pure rules the local AI screens share: shortened counts for the catalogue and the size
// classes of the catalogue's size filter (a model's family and initials are ia_local/logos').

#include "ia_local/cabimento.h"
#include "ia_local/catalogo.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <utility>

namespace vitrine {

// 12,345 → "12,3 mil" (pt), "12.3k" (en), "1.2万" (ja). A count that would round up to a
// thousand of its unit is written in the next unit (999,999 → "1 mi", never "1000 mil").
QString numeroCurto(qint64 n, const QString& idioma);

enum class UsoNoCatalogo { todos, cabem, leves, codigo, raciocinio };
enum class TamanhoNoCatalogo { qualquer, pequeno, medio, grande };
// Below 3 GiB small, from 3 to below 8 GiB medium, from 8 GiB large.
bool passaNoTamanho(qint64 bytes, TamanhoNoCatalogo tamanho);

enum class OrdemDoCatalogo { recomendados, menores, maisBaixados, maisNovos };

// What the catalogue tab lists: a use, a size band, one family or all, and an order.
struct FiltroDoCatalogo {
    UsoNoCatalogo uso = UsoNoCatalogo::todos;
    TamanhoNoCatalogo tamanho = TamanhoNoCatalogo::qualquer;
    std::optional<QString> familia;
    OrdemDoCatalogo ordem = OrdemDoCatalogo::recomendados;
    bool operator==(const FiltroDoCatalogo&) const = default;
};

// An entry's fit seal on this computer, or none without a verdict.
using SeloDe = std::function<std::optional<Selo>(const ModeloParaBaixar&)>;

// The use, the size band and the family all pass (the order is not a test).
bool passaNoFiltro(const ModeloParaBaixar& m, const FiltroDoCatalogo& filtro, const SeloDe& seloDe);
// A sorted copy. `recomendados`: smooth first (more parameters first), then slow and too big
// (fewer first), those without a seal by the "recomendado" tag; ties by downloads. `menores`
// and `maisBaixados` tie by name; `maisNovos` puts undated entries last.
QList<ModeloParaBaixar> ordenar(const QList<ModeloParaBaixar>& modelos, OrdemDoCatalogo ordem,
                                const SeloDe& seloDe);
// Among the smooth entries (else the slow ones) the first of the recommended order; none without.
std::optional<ModeloParaBaixar> recomendadoPara(const QList<ModeloParaBaixar>& modelos, const SeloDe& seloDe);
// Groups by family id in the order of each family's first entry; the empty id is a group too.
QList<std::pair<QString, QList<ModeloParaBaixar>>>
agruparPorFamilia(const QList<ModeloParaBaixar>& ordenados);

} // namespace vitrine
