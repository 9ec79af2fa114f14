#pragma once

// Steps of the end of a turn kept in their own functions.

#include "core/app_state/envio/sessao_de_conversa.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <memory>

namespace app_state {

// The coding metric of a turn with an execution record; a failed write is only logged.
QCoro::Task<> registrarMetricasDoTurno(Message mensagem, std::shared_ptr<SessaoDeConversa> sessao);

} // namespace app_state
