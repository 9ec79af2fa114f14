#pragma once

// The tool loop: one chat turn against a transport. It sends the history, runs the
// tool calls the model asks for one by one through the turn's executor, appends calls
// and results and asks again, until the model answers without calls or a ceiling is
// met; it keeps every round inside the cycle's time budget, refuses calls that keep
// failing, recovers once from a truncated answer, pushes a model that only announced
// an action, consults the turn's completion audit and ends with one "done" carrying
// the summed usage and the loop's counters.

#include "llm/transport.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace transport {

// What the turn gives one run of the loop.
struct EntradaDoLaco {
    QString apiKey;
    // Completion audit (code mode only): the pending items left by all the results so far.
    std::function<QStringList(const QList<RespostaFerramenta>&)> auditar;
    // Time left to the long mission this turn belongs to; none outside a mission.
    std::optional<qint64> orcamentoDaMissaoMs;
    // The task must act and no tool result exists for it yet.
    bool exigeAcao = false;
    // Runs one call; applies permissions, approval, checkpoints and the turn's stop itself.
    ChatOptions::ExecutarFerramenta executar;
    QList<FerramentaSpec> ferramentas;
    qint64 duracaoDoCicloMs = 0; // not above zero: 480 s
    int maxVoltas = 0;           // most tool rounds executed
    int maxSemProgresso = 0;     // most executed rounds in a row without progress; 0 or less: no check
    QList<OutMessage> historico;
    QString model;
    ChatOptions options;
    ProviderProfile profile;
    // When given, the history and system text of every request go through them.
    std::function<QList<OutMessage>(const QList<OutMessage>&)> redigirHistorico;
    std::function<QString(const QString&)> redigirSistema;
    std::optional<QString> system;
    std::optional<double> temperature;
    std::shared_ptr<LlmTransport> transport;
};

// The events of the whole turn. Nothing runs until the stream is first advanced. It
// ends after one "done", or after a forwarded "error", or throws (LlmException, or
// CheckpointRuntimeIncompleto from the executor). Dropping it aborts the request in
// flight; a call already handed to the executor is not interrupted.
QCoro::AsyncGenerator<LlmEvent> chatComFerramentas(EntradaDoLaco entrada);

// Tool name + ":" + the arguments as JSON.
QString assinaturaDoPedido(const PedidoFerramenta& pedido);
// What a successful result changed: the call, the length of its diff (else output) and
// a hash of that text (ends only, when it is long).
QString assinaturaDoProgresso(const PedidoFerramenta& pedido, const RespostaFerramenta& resposta);
// Calls that count as the same approach: for command tools, the program started
// (through whatever wrappers), else the request signature.
QString abordagemDoPedido(const PedidoFerramenta& pedido);
// The call touches the project's temporary folder ".lumora/tmp".
bool usaArtefatoTemporarioParaTeste(const PedidoFerramenta& pedido);

// The given history followed by one private note listing the last 48 results and
// what to do next: a final report without tools (`auditoriaFinal`), or carry on.
QList<OutMessage> historicoDeRecuperacaoParaTeste(
    const QList<OutMessage>& historico, const QList<RespostaFerramenta>& resultados, int numero,
    bool auditoriaFinal = false, const QString& motivo = QStringLiteral("atingiu o teto seguro"));

struct Compactacao {
    qint64 caracteres = 0; // characters saved
    QList<OutMessage> historico;
    int resultados = 0; // results compacted
};
// Shortens old tool results (before the person's last message) to 4,096 characters,
// the longest first, until they hold at most 49,152 characters.
Compactacao compactarResultadosAntigosDeFerramentasParaTeste(const QList<OutMessage>& historico);
// A long text kept as a header, its beginning and its end: 4,096 characters in all.
QString compactarResultadoAntigoParaTeste(const QString& texto);

// Adds one request's usage to the sum; "lumora_context_tokens" holds the latest
// request's context size instead of a total.
std::optional<Json> somarUsoParaTeste(const std::optional<Json>& soma, const std::optional<Json>& uso);

// The answer is only a provider's "history truncated" marker.
bool marcadorDeTruncamentoParaTeste(const QString& texto);
// The answer only announced what the model was going to do.
bool anunciaAcaoParaTeste(const QString& texto);

} // namespace transport
