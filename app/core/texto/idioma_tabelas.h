#pragma once

// The translation tables behind Idioma. Each row is a Portuguese source text and its
// translations; an empty translation means the language has none for that text.

#include <QHash>
#include <QStringView>
#include <span>
#include <string_view>
#include <vector>

namespace idioma_tabelas {

struct Entrada {
    std::u16string_view pt;
    std::u16string_view en;
    std::u16string_view es;
    std::u16string_view ja;
};

enum class Lingua { en, es, ja };

// In the order they are consulted. The general table is `geral` followed by every table an
// area of the interface registers (one file per area under core/texto/tabelas/, so areas
// never edit one shared array); an earlier row wins over a later one with the same source.
std::span<const Entrada> geral();
std::vector<std::span<const Entrada>> tabelasDasAreas();
std::span<const Entrada> guiaAprender();
// Apart from those: the labels the project memory writes into its files (see its table).
std::span<const Entrada> rotulosDosArquivosDaMemoria();

// Registers an area's rows at load time: `const Registro registro(tabela);` in its file.
struct Registro {
    explicit Registro(std::span<const Entrada> tabela);
};

// Source text to translation for one language, pointing into the rows (no copies). Rows
// already in `mapa` stay.
using Mapa = QHash<QStringView, QStringView>;
Mapa indexar(std::span<const Entrada> tabela, Lingua lingua);
void acrescentar(Mapa& mapa, std::span<const Entrada> tabela, Lingua lingua);

} // namespace idioma_tabelas
