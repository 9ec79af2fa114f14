#pragma once

// What follows an ended answer without making the turn wait: the title a model gives
// the conversation, the memories learnt from it, the mirror of the answer and its copy on
// the SSH server the conversation works on.

#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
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

// The archive's entry for an answer on the SSH server: a heading with the time and the
// title, the question (the last user message before the answer, none when there is none)
// and the answer with its model's label, their visible texts trimmed.
QString textoDoArquivoNoServidor(const QString& titulo, const QList<Message>& mensagens, const Message& resposta,
                                 const QString& rotuloDoModelo, const QDateTime& quando);

} // namespace app_state
