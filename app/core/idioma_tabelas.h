#pragma once

// The translation tables behind Idioma. Each row is a Portuguese source text and its
// translations; an empty translation means the language has none for that text.

#include <QHash>
#include <QStringView>
#include <span>
#include <string_view>

namespace idioma_tabelas {

struct Entrada {
    std::u16string_view pt;
    std::u16string_view en;
    std::u16string_view es;
    std::u16string_view ja;
};

enum class Lingua { en, es, ja };

// In the order they are consulted.
std::span<const Entrada> geral();
std::span<const Entrada> memoriaDoProjeto();
std::span<const Entrada> guiaAprender();

// Source text to translation for one language, pointing into the rows (no copies).
using Mapa = QHash<QStringView, QStringView>;
Mapa indexar(std::span<const Entrada> tabela, Lingua lingua);

} // namespace idioma_tabelas
