#pragma once

// Resuming a conversation's interrupted task from its last safe point, over the central
// state: the next turn of the conversation takes the stored execution record of the answer
// (the turn then hands the model the durable resume note), or the person declines the offer.

#include <QCoro/QCoroTask>
#include <QString>

class AppState;

namespace retomada_da_tarefa {

// Starts the resumed turn of `mensagemId`'s task. True when it started (or, with
// `aguardarConclusao`, ran); false when refused, with the reason kept for the conversation in
// `MotorDoTurno::retomadasRecusadas()` ("transitoria" while another turn of it runs). Refused: a blank
// or unknown id, a message that is not an answer with an execution record, a finished record,
// or a record that offers no resumption unless the conversation's mission, paused, waiting for a
// continuation or at its limit, ended at that answer.
QCoro::Task<bool> retomarTarefa(AppState& estado, QString conversaId, QString mensagemId,
                                bool aguardarConclusao = true);
// The person declines the resumption `mensagemId` offers: its record no longer offers it and a
// resumption of it waiting for the conversation's next turn is dropped.
QCoro::Task<> cancelarRetomada(AppState& estado, QString conversaId, QString mensagemId);

} // namespace retomada_da_tarefa
