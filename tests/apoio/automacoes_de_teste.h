#pragma once

// What the tests give the automations in place of the boot's workers: the answers a case names
// for each control, each left empty a control nobody answers (every automation may run, none
// starts, no run asked for from another device is confirmed).

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/automacoes/automacoes.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <utility>

namespace apoio {

class AgentesDasAutomacoesDeTeste final : public AgentesDasAutomacoes {
public:
    std::function<bool(const Automacao&)> aoPermitir;
    std::function<QCoro::Task<QString>(Automacao)> aoIniciar;
    std::function<QCoro::Task<bool>(Automacao)> aoConfirmar;

    bool permiteExecutar(const Automacao& automacao) override { return aoPermitir(automacao); }
    QCoro::Task<QString> iniciarExecucao(Automacao automacao) override { return aoIniciar(std::move(automacao)); }
    QCoro::Task<bool> confirmarPedidoRemoto(Automacao automacao) override {
        return aoConfirmar(std::move(automacao));
    }
    bool responde(Controle controle) const override {
        switch (controle) {
        case Controle::permitir:
            return bool(aoPermitir);
        case Controle::iniciar:
            return bool(aoIniciar);
        case Controle::confirmar:
            return bool(aoConfirmar);
        }
        return false;
    }
};

// The tests' agents named for the root's automations in place of the workers', with no answer
// set yet; one kept for the whole test program, as a run a case left waiting may still reach
// it. The automations' remake forgets it.
inline AgentesDasAutomacoesDeTeste& agentesDasAutomacoesNaRaiz() {
    static AgentesDasAutomacoesDeTeste agentes;
    agentes.aoPermitir = nullptr;
    agentes.aoIniciar = nullptr;
    agentes.aoConfirmar = nullptr;
    objetosDaRaiz().definirAgentesDasAutomacoes(&agentes);
    return agentes;
}

} // namespace apoio
