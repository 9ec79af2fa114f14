#include "apoio/agentes_de_teste.h"

#include "core/app_state/raiz/objetos_da_raiz.h"

#include <memory>
#include <vector>

namespace apoio {

// Each answer is copied before it runs: a case may put another while this one waits.

QCoro::Task<> AgentesDeTeste::executar(Tarefa tarefa) {
    const auto resposta = aoExecutar;
    if (resposta) co_await resposta(std::move(tarefa));
}

QCoro::Task<FotografiaDelegacao> AgentesDeTeste::fotografar(QString conversaId) {
    const auto resposta = aoFotografar;
    if (!resposta) co_return FotografiaDelegacao{};
    co_return co_await resposta(std::move(conversaId));
}

QCoro::Task<bool> AgentesDeTeste::orientar(Tarefa tarefa, QString texto) {
    const auto resposta = aoOrientar;
    if (!resposta) co_return false;
    co_return co_await resposta(std::move(tarefa), std::move(texto));
}

QCoro::Task<bool> AgentesDeTeste::pausar(Tarefa tarefa) {
    const auto resposta = aoPausar;
    if (!resposta) co_return false;
    co_return co_await resposta(std::move(tarefa));
}

QCoro::Task<bool> AgentesDeTeste::retomar(Tarefa tarefa) {
    const auto resposta = aoRetomar;
    if (!resposta) co_return false;
    co_return co_await resposta(std::move(tarefa));
}

QCoro::Task<bool> AgentesDeTeste::cancelar(Tarefa tarefa) {
    const auto resposta = aoCancelar;
    if (!resposta) co_return false;
    co_return co_await resposta(std::move(tarefa));
}

bool AgentesDeTeste::responde(Controle controle) const {
    switch (controle) {
    case Controle::executar:
        return bool(aoExecutar);
    case Controle::fotografar:
        return bool(aoFotografar);
    case Controle::orientar:
        return bool(aoOrientar);
    case Controle::pausar:
        return bool(aoPausar);
    case Controle::retomar:
        return bool(aoRetomar);
    case Controle::cancelar:
        return bool(aoCancelar);
    }
    return false;
}

AgentesDeTeste& agentesDeTeste() {
    static std::vector<std::unique_ptr<AgentesDeTeste>> feitos;
    ObjetosDaRaiz& raiz = objetosDaRaiz();
    if (feitos.empty() || raiz.agentes() != feitos.back().get()) {
        feitos.push_back(std::make_unique<AgentesDeTeste>());
        raiz.definirAgentesDasTarefas(feitos.back().get());
    }
    return *feitos.back();
}

} // namespace apoio
