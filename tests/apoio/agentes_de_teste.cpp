#include "apoio/agentes_de_teste.h"

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/diagnostico/log_local.h"
#include "core/terminal/terminal.h"
#include "data/db.h"
#include "data/store.h"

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

Store& AnfitriaoDasTarefasDeTeste::store() {
    return servicos::store();
}
Permissoes& AnfitriaoDasTarefasDeTeste::permissoes() {
    return servicos::permissoes();
}
LogLocal& AnfitriaoDasTarefasDeTeste::log() {
    return servicos::log();
}
Db& AnfitriaoDasTarefasDeTeste::db() {
    return servicos::db();
}
CheckpointsComandos& AnfitriaoDasTarefasDeTeste::checkpoints() {
    return servicos::checkpointsComandos();
}
PerfisAgente& AnfitriaoDasTarefasDeTeste::perfis() {
    return servicos::perfisAgente();
}
Terminais& AnfitriaoDasTarefasDeTeste::terminais() {
    return servicos::terminais();
}
RecursosTarefaLonga& AnfitriaoDasTarefasDeTeste::recursosDasTarefas() {
    return servicos::recursosDasTarefas();
}
MissoesLongas& AnfitriaoDasTarefasDeTeste::missoesLongas() {
    return servicos::missoesLongas();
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
