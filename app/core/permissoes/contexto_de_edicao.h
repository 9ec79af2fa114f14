#pragma once

// The edit session of an answer: the tool runs of a turn happen inside it, so a stop
// (or the closing of the turn's tools) refuses every run still waiting and every result
// that arrives afterwards. It travels in the work's zone; outside one, nothing is checked.

#include "core/registros/zona.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <type_traits>

class SinalDeFim;

class ContextoDeEdicao {
public:
    // `cancelamento` completes when the edit session ends; `checagem` throws when the
    // work may no longer touch the answer. A run sets it in its zone, checks before and
    // after its action, and waits for earlier runs through `aguardar`.
    ContextoDeEdicao(std::shared_ptr<SinalDeFim> cancelamento, std::function<void()> checagem);

    // The zone's edit check, when the zone has an edit context.
    static void conferir(const Zona& zona);

    // Waits for `pendente` inside the zone's edit context: checks before and after, and
    // throws EdicaoEncerrada as soon as the context's cancellation fires. Outside an edit
    // context it only waits.
    // The caller awaits it at once, so both may be its own locals.
    static QCoro::Task<> aguardar(const Zona& zona, const std::shared_ptr<SinalDeFim>& pendente);

    // Runs `acao` inside a new edit context (it hides an outer one): the check before and
    // after the action, and every wait inside it ends at the cancellation.
    template <typename T>
    static QCoro::Task<T> executar(Zona zona, std::function<QCoro::Task<T>(Zona)> acao,
                                   std::shared_ptr<SinalDeFim> cancelamento, std::function<void()> checagem) {
        const auto contexto =
            std::make_shared<const ContextoDeEdicao>(std::move(cancelamento), std::move(checagem));
        zona.edicao = contexto;
        contexto->checar();
        if constexpr (std::is_void_v<T>) {
            co_await acao(std::move(zona));
            contexto->checar();
        } else {
            T resultado = co_await acao(std::move(zona));
            contexto->checar();
            co_return resultado;
        }
    }

    // The zone's cancellation: completes when the owning turn is cancelled; none outside
    // an edit context.
    static std::shared_ptr<SinalDeFim> cancelamento(const Zona& zona);

    void checar() const;

private:
    std::shared_ptr<SinalDeFim> _cancelamento;
    std::function<void()> _checagem;
};
