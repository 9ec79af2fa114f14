#pragma once

// What follows an ended answer without making the turn wait: the title a model gives
// the conversation, the memories learnt from it and the mirror of the answer.

#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>

namespace app_state {

using ListarMensagens = std::function<QCoro::Task<QList<Message>>(QString conversaId)>;
using Titulador = std::function<QCoro::Task<QString>(QString pedido, QString resposta)>;

// Picks the exchange to title (the first request, the last answer) and asks `titular`;
// empty, without asking, when the conversation has fewer than two messages with text.
QCoro::Task<QString> gerarTituloDaConversaIsolada(ListarMensagens listar, QString conversaId,
                                                  Titulador titular);

} // namespace app_state
