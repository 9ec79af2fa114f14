#pragma once

// A turn's heavy work on a worker of the kernel (core/nucleo/trabalho), inside the zone's edit
// context: the turn's stop cancels it at once, and the zone's edit check runs on the calling
// thread before the work, with each progress it reports and once it ended, so a work that a
// stopped turn started never ends as a success. A failed check ends the work with that check's
// own error; a stop ends it with EdicaoEncerrada.

#include "core/base/erros.h"
#include "core/base/sinal_de_fim.h"
#include "core/nucleo/trabalho.h"
#include "core/permissoes/contexto_de_edicao.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <exception>
#include <memory>
#include <type_traits>

namespace trabalho_na_zona {

template <typename F>
auto executar(Zona zona, F trabalho, nucleo::OpcoesDoTrabalho opcoes = {})
    -> QCoro::Task<std::invoke_result_t<F&, nucleo::Andamento&>> {
    using T = std::invoke_result_t<F&, nucleo::Andamento&>;
    const std::shared_ptr<nucleo::Cancelamento> cancelamento =
        opcoes.cancelamento ? opcoes.cancelamento : std::make_shared<nucleo::Cancelamento>();
    opcoes.cancelamento = cancelamento;
    const auto recusa = std::make_shared<std::exception_ptr>();
    opcoes.aoProgresso = [zona, recusa, cancelamento,
                          doChamador = std::move(opcoes.aoProgresso)](const nucleo::Progresso& p) {
        if (*recusa) return;
        try {
            ContextoDeEdicao::conferir(zona);
        } catch (...) {
            *recusa = std::current_exception();
            cancelamento->cancelar();
            return;
        }
        if (doChamador) doChamador(p);
    };
    const std::shared_ptr<SinalDeFim> fim = ContextoDeEdicao::cancelamento(zona);
    if (fim && fim->completado()) throw EdicaoEncerrada();
    ContextoDeEdicao::conferir(zona);
    QObject guarda;
    if (fim)
        QObject::connect(fim.get(), &SinalDeFim::completou, &guarda,
                         [cancelamento] { cancelamento->cancelar(); });
    // The failure of the work, or why it was cancelled, in the zone's own words.
    const auto motivo = [&](std::exception_ptr erro) -> std::exception_ptr {
        if (*recusa) return *recusa;
        if (fim && fim->completado()) return std::make_exception_ptr(EdicaoEncerrada());
        return erro;
    };
    std::exception_ptr erro;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await nucleo::executar(std::move(trabalho), std::move(opcoes));
        } catch (...) {
            erro = std::current_exception();
        }
        if (erro) std::rethrow_exception(motivo(erro));
        ContextoDeEdicao::conferir(zona);
    } else {
        std::optional<T> resposta;
        try {
            resposta.emplace(co_await nucleo::executar(std::move(trabalho), std::move(opcoes)));
        } catch (...) {
            erro = std::current_exception();
        }
        if (erro) std::rethrow_exception(motivo(erro));
        ContextoDeEdicao::conferir(zona);
        co_return std::move(*resposta);
    }
}

} // namespace trabalho_na_zona
