/*
 * Keeps one process-wide set of channel services, which `instalar` replaces whole and all readers
 * reach through the same reference.
 */
#include "ui/mensagens/servicos_dos_canais.h"

#include "core/base/assincrono.h"

namespace canais_mensagens {

namespace {
ServicosDosCanais& instalados() {
    static ServicosDosCanais s;
    return s;
}
} // namespace

void instalar(ServicosDosCanais servicos) {
    instalados() = std::move(servicos);
}

const ServicosDosCanais& servicos() {
    return instalados();
}

void recarregarSemEsperar() {
    // Tested first because calling an empty `std::function` throws.
    if (instalados().recarregarContas)
        assincrono::soltar(instalados().recarregarContas(), QStringLiteral("[mensagens] "));
}

} // namespace canais_mensagens
