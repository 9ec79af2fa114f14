#include "core/conversas/conversa_entre_pessoas.h"

namespace conversa_entre_pessoas {

bool iniciaBloco(const ItemDaConversa& item, const std::optional<ItemDaConversa>& anterior) {
    if (!anterior) return true;
    if (anterior->autorId != item.autorId || anterior->minha != item.minha ||
        anterior->sistema != item.sistema)
        return true;
    if (anterior->criadaEm.date() != item.criadaEm.date()) return true;
    return anterior->criadaEm.msecsTo(item.criadaEm) > 5 * 60 * 1000;
}

} // namespace conversa_entre_pessoas
