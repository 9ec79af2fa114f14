#pragma once

// Parallel requests of a paired web panel, run at most once: the dispatcher of one request
// (parse, admission, the person's confirmation, the operation) and the once-only runner
// that keeps a sealed receipt of each writing request's answer, so that a repeated delivery
// replays the stored answer instead of acting twice.
//
// Concurrency: on the interface thread. Callers of one request identity in this process run
// one after another (`_filas`); another process holding the identity's lock file makes a
// call fail at once with "executor_task_in_progress".

#include "core/base/json.h"
#include "core/permissoes/pedido_paralelo.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

class SinalDeFim;

namespace paralelas_execucao_unica {

// Largest answer kept, in UTF-8 bytes of compact JSON.
constexpr qsizetype kMaximoDaResposta = 1'000'000;

// The answer unchanged up to the limit; above it {"ok": false, "error":
// "executor_result_too_large"} plus "operation" when the answer's is text.
Json limitarRespostaParalela(const Json& resposta);

// SHA-256 (lower-case hex) of the compact JSON array [dono, aparelho, pareamento, pedido].
QString chaveDoRecibo(const QString& dono, const QString& aparelho, const QString& pareamento,
                      const QString& pedidoId);

} // namespace paralelas_execucao_unica

class ExecucaoUnicaParalela {
public:
    // The receipts folder: "<home>/.lumora/executor-receipts" unless given.
    ExecucaoUnicaParalela();
    explicit ExecucaoUnicaParalela(QString pasta) : _pasta(std::move(pasta)) {}

    const QString& pasta() const { return _pasta; }

    using Conferir = std::function<void()>;
    using Operacao = std::function<QCoro::Task<Json>()>;

    // Runs `operacao` once for this identity and payload digest and answers its (bounded)
    // answer; a later call with the same identity and digest answers the stored one. The
    // receipt (0600, in a 0700 folder) keeps `validoAte`, the request's validity in seconds
    // since the epoch (0: none known).
    // Throws json::ErroDeFormato "invalid_executor_task" (an empty identity text or digest,
    // nothing touched), "executor_task_in_progress" (another process holds the lock) or
    // "previous_execution_uncertain" (a receipt left "started", or for another digest);
    // `conferir`'s and the operation's failures pass through (a "started" receipt stays).
    QCoro::Task<Json> executar(Operacao operacao, QString aparelho, Conferir conferir, QString dono,
                               QString digest, QString pareamento, QString chaveDoCanal, QString pedidoId,
                               qint64 validoAte = 0) const;
    // At start: removes the receipts (and their lock files) whose request's validity ended by
    // `agora` (seconds since the epoch); one whose lock another process holds, or that keeps
    // no validity, stays. Answers how many went. Never throws.
    int removerVencidos(qint64 agora) const;

private:
    QCoro::Task<Json> _travado(Operacao operacao, Conferir conferir, QString chave, QString digest,
                               QString chaveDoCanal, qint64 validoAte) const;

    QString _pasta;
    // Queue key -> the completion of the latest caller of that key.
    static QHash<QString, std::shared_ptr<SinalDeFim>> _filas;
};

// One parallel request: its steps, in order, each followed by `conferir`.
class DespachanteParalelasExecutor {
public:
    // Throws when the account, the device or the conversation are no longer those the
    // request was accepted for.
    std::function<void()> conferir;
    // The executor channel checked again (before every writing operation but the abort).
    std::function<QCoro::Task<>()> validarCanal;
    // The permissions the operation needs; throws when refused.
    std::function<QCoro::Task<>(PedidoParalelo)> autorizarLeitura;
    // The person's answer for a writing operation.
    std::function<QCoro::Task<bool>(PedidoParalelo)> confirmar;
    std::function<QCoro::Task<Json>(PedidoParalelo)> executar;

    // The operation's answer with "operation" set; json::ErroDeFormato
    // "local_confirmation_required" when the person declined.
    QCoro::Task<Json> atender(Json pedido) const;
};
