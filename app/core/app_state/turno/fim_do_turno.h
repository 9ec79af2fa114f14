#pragma once

// Steps of the end of a turn kept in their own functions.

#include "core/app_state/envio/sessao_de_conversa.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class Provedores;

namespace app_state {

// The coding metric of a turn with an execution record; a failed write is only logged.
QCoro::Task<> registrarMetricasDoTurno(Message mensagem, std::shared_ptr<SessaoDeConversa> sessao);

// The turn's coding evidence (counts, status, provider and model; no content) sent to the
// account server, only with the person's consent ("metricas_coding_sincronizadas") and a
// signed-in account whose profile has a key. Failures are only logged; nothing is retried.
QCoro::Task<> sincronizarEvidenciaCoding(Provedores& provedores, bool contaConectada, Message mensagem,
                                         QString modelo, ProviderProfile perfil, qint64 rodadas);
// The body of that request, its keys in the server's order.
Json _corpoDaEvidenciaCoding(const Message& mensagem, const QString& modelo, const ProviderProfile& perfil,
                             qint64 rodadas);

} // namespace app_state
