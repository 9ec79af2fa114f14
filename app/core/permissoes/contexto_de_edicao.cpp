/*
 * Ties waits and checks to the edit context carried in a zone; work without one passes unchecked.
 * A refusal comes from either a callback that throws or a cancellation that cuts a wait short. The
 * wait runs the callback on entry and again after waking, so work refused in the meantime does not
 * continue.
 */
#include "core/permissoes/contexto_de_edicao.h"

#include "core/base/erros.h"
#include "core/base/sinal_de_fim.h"

ContextoDeEdicao::ContextoDeEdicao(std::shared_ptr<SinalDeFim> cancelamento, std::function<void()> checagem)
    : _cancelamento(std::move(cancelamento)), _checagem(std::move(checagem)) {}

void ContextoDeEdicao::checar() const {
    if (_checagem) _checagem();
}

std::shared_ptr<SinalDeFim> ContextoDeEdicao::cancelamento(const Zona& zona) {
    return zona.edicao ? zona.edicao->_cancelamento : nullptr;
}

void ContextoDeEdicao::conferir(const Zona& zona) {
    if (zona.edicao) zona.edicao->checar();
}

QCoro::Task<> ContextoDeEdicao::aguardar(const Zona& zona, const std::shared_ptr<SinalDeFim>& esperado) {
    // Copies before the first suspension: the references are not used after it.
    const auto contexto = zona.edicao;
    const auto pendente = esperado;
    if (!contexto) {
        co_await pendente->aguardar();
        co_return;
    }
    contexto->checar();
    const auto cancelamento = contexto->_cancelamento;
    // Tested before the pending signal, so an ended session throws even when nothing is left to
    // wait for.
    if (cancelamento && cancelamento->completado()) throw EdicaoEncerrada();
    if (!pendente->completado()) {
        // Whichever ends first wakes the wait.
        auto qualquer = std::make_shared<SinalDeFim>();
        QObject::connect(pendente.get(), &SinalDeFim::completou, qualquer.get(),
                         [qualquer] { qualquer->completar(); });
        if (cancelamento)
            QObject::connect(cancelamento.get(), &SinalDeFim::completou, qualquer.get(),
                             [qualquer] { qualquer->completar(); });
        co_await qualquer->aguardar();
        // Woken with the pending signal still open, so the cancellation came first; if both have
        // completed, the callback below decides.
        if (!pendente->completado()) throw EdicaoEncerrada();
    }
    contexto->checar();
}
