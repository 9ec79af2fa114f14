/*
 * Sorts sync and sending failures into sentences for the person and cancels stream subscriptions
 * quietly. Both text functions ask in the same order, vault, network, then session status, and the
 * first yes decides. The type tests rethrow the exception_ptr and catch the one type they look
 * for, so a null pointer gives the negative answer.
 */
#include "core/diagnostico/falha_de_sync.h"

#include "core/base/depuracao.h"
#include "core/diagnostico/falha_operacional.h"
#include "core/rede/transport_erro.h"
#include "core/texto/idioma.h"
#include "data/store_cofre.h"

namespace falha_de_sync {

bool falhaDeRede(std::exception_ptr falha) {
    const auto d = falha_operacional::descrever(falha);
    // An LlmException is judged by its own fields alone: a slow-answer text that comes with a
    // status, such as 504, is not a network failure here unless tipo is "rede".
    if (d.llm) return d.tipo == u"rede" || (!d.status && d.texto.startsWith(u"A resposta demorou demais"));
    return d.socket || d.tempoEsgotado;
}

// The pointer is not owned; the subscription must outlive the awaited cancel.
QCoro::Task<> cancelarEmSilencio(AssinaturaDeFluxo* assinatura) {
    if (!assinatura) co_return;
    try {
        co_await assinatura->cancelar();
    } catch (...) {
        depuracao::escrever(u"[tempo-real] conexão largada caiu: " +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

std::optional<int> statusHttp(std::exception_ptr falha) {
    try {
        if (falha) std::rethrow_exception(falha);
    } catch (const LlmException& e) {
        return e.status;
    } catch (...) {
    }
    return std::nullopt;
}

bool cofreNaoRespondeu(std::exception_ptr falha) {
    try {
        if (falha) std::rethrow_exception(falha);
    } catch (const CofreIndisponivel&) {
        return true;
    } catch (...) {
    }
    return false;
}

QString fraseDoCofreQueNaoRespondeu() {
    return idioma::t(
        u"O cofre de senhas do sistema não respondeu — nada foi enviado sem a chave. Desbloqueie o "
        u"cofre e tente de novo."_qs);
}

QString textoDaFalhaDeSync(std::exception_ptr falha) {
    if (cofreNaoRespondeu(falha)) return fraseDoCofreQueNaoRespondeu();
    if (falhaDeRede(falha))
        return idioma::t(u"Não consegui falar com o servidor agora. Vou tentar de novo sozinho."_qs);
    const auto status = statusHttp(falha);
    // An absent status compares unequal to both numbers and falls to the general sentence.
    if (status == 401 || status == 403)
        return idioma::t(u"Sua sessão expirou. Entre de novo na conta para sincronizar."_qs);
    return idioma::t(u"Não consegui terminar a sincronização agora. Vou tentar de novo sozinho."_qs);
}

QString textoDaFalhaDePreparo(std::exception_ptr falha) {
    if (cofreNaoRespondeu(falha)) return fraseDoCofreQueNaoRespondeu();
    if (falhaDeRede(falha))
        return idioma::t(
            u"A conexão falhou. Seu texto continua na caixa. Confira a internet e tente novamente."_qs);
    if (statusHttp(falha) == 401)
        return idioma::t(
            u"Sua sessão expirou. Seu texto continua na caixa. Entre novamente em Ajustes → Conta."_qs);
    return idioma::t(
        u"Não consegui preparar a mensagem. Seu texto continua na caixa. Revise os anexos antes de "
        u"tentar novamente."_qs);
}

} // namespace falha_de_sync
