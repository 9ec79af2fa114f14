#pragma once

// Conversations opened by a notice an agent sent: the paragraph that tells the model how
// to answer one, and the record of what happened to the person's last utterance. The
// classification of utterances and their forwarding to the agent are still missing.

#include <QString>
#include <optional>

// What happened to the last utterance of an agent-notice conversation.
struct EncaminhamentoDoAviso {
    QString agente;
    bool encaminhado = false;
    bool pedidoDeAcao = false;
    bool semAplicador = false;
    QString estado;
};

namespace aviso_conversa {

// The system paragraph for a notice sent by `nome` ("o agente" when blank).
QString instrucaoDeAvisoDoAgente(const QString& nome, bool admin,
                                 const std::optional<EncaminhamentoDoAviso>& registro);

} // namespace aviso_conversa
