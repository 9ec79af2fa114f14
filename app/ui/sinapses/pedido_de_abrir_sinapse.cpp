/*
 * Turns the wish to see a companion into ordered steps: find it, secure its conversation, open
 * that, then count one request.
 */
#include "ui/sinapses/pedido_de_abrir_sinapse.h"

#include "sinapses/sinapses_estado.h"

namespace sinapse_page {

void PedidoDeAbrirSinapse::pedir() {
    ++_valor;
    Q_EMIT mudou();
}

QCoro::Task<> abrirSinapse(SinapsesEstado& estado, QString sinapseId,
                           std::function<QCoro::Task<>(QString conversaId)> abrirConversa,
                           PedidoDeAbrirSinapse& pedido,
                           std::function<void(const QString& sinapseId)> mostrarPagina) {
    if (!estado.temConta()) co_return;
    if (!estado.carregado() || !estado.porId(sinapseId)) co_await estado.carregar();
    const std::optional<Zerudad> sinapse = estado.porId(sinapseId);
    if (!sinapse) co_return;
    const QString conversa = co_await estado.garantirConversa(*sinapse);
    if (abrirConversa) co_await abrirConversa(conversa);
    // Counted only after both waits: an exception in either leaves the count and the page as they
    // were.
    pedido.pedir();
    if (mostrarPagina) mostrarPagina(sinapse->id);
}

} // namespace sinapse_page
