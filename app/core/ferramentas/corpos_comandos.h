#pragma once

// The command bodies: a shell command in the conversation's terminal or, when long, as a
// durable background task (waited for under a ceiling and a silence limit when the turn
// keeps a resume journal), background tasks listed, shown and stopped, and an answer
// typed into a command that waits for input.

#include "core/tarefas/tarefas.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class AnfitriaoDasFerramentas;
class Ferramentas;

namespace corpos_comandos {

void registrar(Ferramentas& executor);

} // namespace corpos_comandos

namespace ferramentas {

// Below one minute "N s", else "N min".
QString duracaoLegivelParaTeste(qint64 segundos);
// The ceiling of a durable command: 1,200 s without an estimate (or below 1), else twice
// the estimate held to 1,200..3,600 s.
qint64 tetoDoComandoParaTeste(std::optional<qint64> estimativaSegundos);
// Waits for a durable task through `aguardar`, checking once a second for the ceiling and
// the silence limit; a limit stops the task. None when it ended by itself, else the limit
// ("passou do limite de …" or "sem nenhuma saída por …").
QCoro::Task<std::optional<QString>> _aguardarComandoComLimites(Tarefas& tarefas, Tarefa tarefa,
                                                               std::function<QCoro::Task<>(Tarefa)> aguardar,
                                                               std::optional<qint64> estimativaSegundos);
// Links a started task to the conversation's mission, if one is in progress; a task that
// already ended before the link has its end recorded and passed to the task-end hook.
QCoro::Task<> vincularTarefaDaMissaoParaTeste(AnfitriaoDasFerramentas& servicos, QString conversaId,
                                              Tarefa tarefa);

} // namespace ferramentas
