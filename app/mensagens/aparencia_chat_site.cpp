/*
 * Builds a complete appearance by laying the stored values, when there are any, over a fixed set
 * of defaults.
 */
#include "mensagens/aparencia_chat_site.h"

namespace aparencia_chat_site {

Json aparenciaPadraoDoSite(const std::optional<Json>& guardada) {
    Json r = {{"lancador", "bolha"}, {"janela", "flutuante"}, {"tema", "auto"}, {"fonte", "herdar"},
              {"borda_x", 20},       {"borda_y", 20},         {"cantos", 16},   {"fundo", "#FFFFFF"},
              {"texto", "#172033"},  {"texto_lancador", ""}};
    // A stored null also replaces its default. For example {"cantos": 8, "extra": 1} gives cantos
    // 8, adds extra and leaves the other nine defaults.
    if (guardada && guardada->is_object())
        for (auto it = guardada->begin(); it != guardada->end(); ++it)
            r[it.key()] = it.value();
    return r;
}

} // namespace aparencia_chat_site
