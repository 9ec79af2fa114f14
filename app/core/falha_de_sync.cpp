#include "core/falha_de_sync.h"

#include "core/depuracao.h"
#include "core/falha_operacional.h"

namespace falha_de_sync {

bool falhaDeRede(std::exception_ptr falha) {
    const auto d = falha_operacional::descrever(falha);
    if (d.llm) return d.tipo == u"rede" || (!d.status && d.texto.startsWith(u"A resposta demorou demais"));
    return d.socket || d.tempoEsgotado;
}

QCoro::Task<> cancelarEmSilencio(AssinaturaDeFluxo* assinatura) {
    if (!assinatura) co_return;
    try {
        co_await assinatura->cancelar();
    } catch (...) {
        depuracao::escrever(u"[tempo-real] conexão largada caiu: " +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

} // namespace falha_de_sync
