#pragma once

// What the agent teams' coordinator asks of the rest of the program: a worker task started for
// a front of a plan, with the front's instruction.

#include "core/tarefas/tarefas.h"
#include "equipe/equipes_agentes.h"

#include <QCoro/QCoroTask>
#include <QString>

class AnfitriaoDoCoordenador {
public:
    virtual ~AnfitriaoDoCoordenador() = default;

    // Starts the worker and answers its task; a refusal is thrown.
    virtual QCoro::Task<Tarefa> iniciarTrabalhadorDaFrente(PlanoEquipeAgentes plano, FrenteAgente frente,
                                                           QString instrucao) = 0;
};
