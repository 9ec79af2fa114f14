#pragma once

// What the tests give the task registry in place of the boot's workers: the answers a case
// names for each control, named on the root's host as the boot names the program's.

#include "core/tarefas/tarefas.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

namespace apoio {

// Each answer left empty is a control nobody answers: the registry then refuses a delegation
// (no executor), keeps no snapshot, and takes no guidance, pause, resume or stop of a worker.
class AgentesDeTeste final : public AgentesDasTarefas {
public:
    std::function<QCoro::Task<>(Tarefa)> aoExecutar;
    std::function<QCoro::Task<FotografiaDelegacao>(QString)> aoFotografar;
    std::function<QCoro::Task<bool>(Tarefa, QString)> aoOrientar;
    std::function<QCoro::Task<bool>(Tarefa)> aoPausar;
    std::function<QCoro::Task<bool>(Tarefa)> aoRetomar;
    std::function<QCoro::Task<bool>(Tarefa)> aoCancelar;

    QCoro::Task<> executar(Tarefa tarefa) override;
    QCoro::Task<FotografiaDelegacao> fotografar(QString conversaId) override;
    QCoro::Task<bool> orientar(Tarefa tarefa, QString texto) override;
    QCoro::Task<bool> pausar(Tarefa tarefa) override;
    QCoro::Task<bool> retomar(Tarefa tarefa) override;
    QCoro::Task<bool> cancelar(Tarefa tarefa) override;
    bool responde(Controle controle) const override;
};

// A host of the tests' own for a registry a case builds apart from the root's: the process
// objects of the moment, and the answers the case names (none: no conversation is visible, no
// server is known, nobody hears of an end, no worker control is installed).
class AnfitriaoDasTarefasDeTeste final : public AnfitriaoDasTarefas {
public:
    std::function<bool(const QString&)> visivel;
    std::function<QString(const QString&)> servidor;
    std::function<void(const Tarefa&)> aoTerminar;
    AgentesDasTarefas* trabalhadores = nullptr;

    Store& store() override;
    Permissoes& permissoes() override;
    LogLocal& log() override;
    Db& db() override;
    CheckpointsComandos& checkpoints() override;
    PerfisAgente& perfis() override;
    Terminais& terminais() override;
    RecursosTarefaLonga& recursosDasTarefas() override;
    MissoesLongas& missoesLongas() override;
    bool conversaVisivel(const QString& conversaId) override { return visivel && visivel(conversaId); }
    QString servidorDaConversa(const QString& conversaId) override {
        return servidor ? servidor(conversaId) : QString();
    }
    void tarefaTerminou(const Tarefa& tarefa) override {
        if (aoTerminar) aoTerminar(tarefa);
    }
    AgentesDasTarefas* agentes() override { return trabalhadores; }
};

// The ones named on the root's host now. When another is named there (the boot's workers, or
// none after the registry's remake) the next call names new, empty ones; those replaced are
// kept, since a worker's run may still be waiting on them.
AgentesDeTeste& agentesDeTeste();

} // namespace apoio
