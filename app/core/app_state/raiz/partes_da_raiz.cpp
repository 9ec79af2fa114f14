#include "core/app_state/raiz/partes_da_raiz.h"

#include <unordered_map>

namespace {

// Never freed: a holder that outlives static destruction still leaves it on its way out.
std::unordered_map<std::type_index, ParteDaRaiz*>& partes() {
    static auto* lista = new std::unordered_map<std::type_index, ParteDaRaiz*>;
    return *lista;
}

} // namespace

ParteDaRaiz::ParteDaRaiz(std::optional<std::type_index> tipo) : _tipo(tipo) {
    if (_tipo) partes()[*_tipo] = this;
}

ParteDaRaiz::~ParteDaRaiz() {
    if (_tipo) partes().erase(*_tipo);
}

void refazerPartesDaRaiz() {
    for (auto& [tipo, parte] : partes())
        parte->refazer();
}

void refazerParteDaRaiz(std::type_index tipo) {
    if (const auto it = partes().find(tipo); it != partes().end()) it->second->refazer();
}
