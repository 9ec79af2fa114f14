#include "ui/sinapses/pedido_de_abrir_sinapse.h"

namespace sinapse_page {

PedidoDeAbrirSinapse& PedidoDeAbrirSinapse::instance() {
    static PedidoDeAbrirSinapse unica;
    return unica;
}

void PedidoDeAbrirSinapse::pedir() {
    ++_valor;
    Q_EMIT mudou();
}

} // namespace sinapse_page
