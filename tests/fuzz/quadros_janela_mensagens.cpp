// A request frame as a messages window's server reads it off the wire: the strict decoder, then
// the request's own checks. Whatever the decoder accepts, written back in the canonical form,
// reads back as the same value (both ends must agree on exactly what travelled).
#include "alvo_fuzz.h"
#include "mensagens/janela/janela_mensagens_protocolo.h"

#include <exception>

LUMORA_INICIO_FUZZ

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    namespace p = janela_mensagens_protocolo;
    Json quadro;
    try {
        quadro = p::decodificarQuadroJanelaMensagens(alvo_fuzz::bytes(dados, tamanho));
    } catch (const std::exception&) {
        return 0;
    }
    // The canonical writer takes every value the decoder gave (depth, numbers, text).
    const QByteArray canonico = p::bytesCanonicos(quadro);
    // (Key order aside: the decoded object keeps the wire's order.)
    if (p::bytesCanonicos(p::decodificarQuadroJanelaMensagens(canonico, p::maiorResposta)) != canonico)
        __builtin_trap();
    try {
        const PedidoJanelaMensagens pedido = PedidoJanelaMensagens::deJson(quadro);
        // An accepted request written again is accepted again, as the same request.
        if (PedidoJanelaMensagens::deJson(pedido.paraJson()).paraJson() != pedido.paraJson()) __builtin_trap();
    } catch (const std::exception&) {
    }
    return 0;
}
