#pragma once

// Conversations opened by a notice an agent sent: what kind of utterance the person wrote
// (it travels to the account server, which may route an action request to the agent), the
// paragraph that tells the model how to answer, and the record of what happened to the
// person's last utterance.

#include <QRegularExpression>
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

// The class of an utterance in a notice conversation.
enum class FalaNoAviso { casual, pergunta, acao };

namespace aviso_conversa {

// "casual", "pergunta" or "acao": what the account server receives as "classe".
QString nomeDaFala(FalaNoAviso fala);

// Casual talk, a question or a request for action, by fixed multilingual patterns.
FalaNoAviso classificarFalaNoAviso(const QString& texto);

// The classification's patterns, built once: an action verb or phrase standing as a word;
// a request phrased as a question ("pode …", "could you …"); a bare decision ("sim", "bora").
const QRegularExpression& pedidoDeAcaoParaTeste();
const QRegularExpression& pedidoEmPerguntaParaTeste();
const QRegularExpression& decisaoSoltaParaTeste();

// The system paragraph for a notice sent by `nome` ("o agente" when blank).
QString instrucaoDeAvisoDoAgente(const QString& nome, bool admin,
                                 const std::optional<EncaminhamentoDoAviso>& registro);

} // namespace aviso_conversa
