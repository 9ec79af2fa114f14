#pragma once

// The journal of a durable job, kept in its execution record: one entry per tool call
// (started, then concluded or failed), so a resumed turn holds the results it already
// had and never repeats an effect that was confirmed. So far the journal entries and
// what a turn reads of them; resumption notes and safe points are still missing.

#include "core/execucao_tarefa.h"
#include "llm/transport_tipos.h"

#include <QHash>
#include <QList>
#include <QString>

namespace retomada_duravel {

// The tool name and its arguments: two calls with the same signature do the same.
QString assinaturaDuravel(const PedidoFerramenta& pedido);
// A new entry "em_andamento" for the call.
void iniciarNoDiario(ExecucaoDaTarefa& execucao, const PedidoFerramenta& pedido, qint64 agora,
                     const QString& rotulo);
// Closes the call's entry ("concluida" or "falhou") with its result.
void concluirNoDiario(ExecucaoDaTarefa& execucao, const PedidoFerramenta& pedido, const RespostaFerramenta& r,
                      qint64 agora);
// The results of the concluded entries, oldest first.
QList<RespostaFerramenta> resultadosDoDiario(const ExecucaoDaTarefa& execucao);
// The successful results of effectful tools, by signature.
QHash<QString, RespostaFerramenta> efeitosProtegidos(const ExecucaoDaTarefa& execucao);

} // namespace retomada_duravel
