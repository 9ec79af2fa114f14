#pragma once

// Durable resume of interrupted jobs. So far: the reconciliation of a task this device marked
// as interrupted with a completed answer that arrived from the account server, and the journal
// of a durable job, kept in its execution record: one entry per tool call (started, then
// concluded or failed), so a resumed turn holds the results it already had and never repeats an
// effect that was confirmed; the safe point and the note a resumed turn hands the model.

#include "core/registros/execucao_tarefa.h"
#include "core/registros/models.h"
#include "llm/transport_tipos.h"

#include <QHash>
#include <QList>
#include <QString>

namespace retomada_duravel {

// The error an answer gets when the application stopped while it was still streaming.
inline constexpr char16_t kErroInterrompida[] =
    u"execucao_interrompida: o aplicativo fechou antes da confirmação final";
// Whether a stored error is that one.
bool foiInterrompida(const QString& erro);

inline constexpr char16_t kSemComprovante[] = u"A conclusão remota chegou sem comprovante verificável do "
                                              u"mesmo handoff. Confira o destino antes de retomar.";

// When `local`'s task record is "interrompida" and `recebida` is a completed assistant
// answer with text: a valid proof of the same handoff in `recebida` turns the local record
// "transferida"; anything else keeps it interrupted with a blocked proof and blocks
// `recebida` ("handoff_sem_comprovante") with the local record. Otherwise nothing changes.
void reconciliarConclusaoRemota(Message& recebida, Message& local);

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
// What a resumed turn answers instead of running an effectful call again, by signature: the
// stored result of a confirmed call, or an order to inspect first for a call left uncertain.
QHash<QString, RespostaFerramenta> efeitosProtegidos(const ExecucaoDaTarefa& execucao);

// Where a resumed turn stands: the last uncertain action, else the last confirmed one.
QString descreverPontoSeguro(const ExecucaoDaTarefa& execucao);
// An assistant answer still "streaming" when the application starts again was cut off by
// the stop: it becomes "blocked" with kErroInterrompida at `agora`. Its record, when it has
// one, turns every call still running into "incerta" and offers a resume from its safe
// point (stage "interrompida"). Any other message is left as it is.
void prepararInterrupcao(Message& mensagem, qint64 agora);

// The internal note "[RETOMADA DURÁVEL INTERNA]" (goal, safe point, journal) as a private
// context block of kind "retomada_duravel".
QString notaDeRetomadaDuravel(const ExecucaoDaTarefa& execucao);

} // namespace retomada_duravel
