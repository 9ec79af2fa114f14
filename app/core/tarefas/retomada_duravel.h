#pragma once

// Durable resume of interrupted jobs: the journal of a durable job, kept in its execution
// record (one entry per tool call: started, then concluded or failed; uncertain when the
// application stopped in the middle), so a resumed turn holds the results it already had and
// never repeats an effect that was confirmed; the safe point and the note a resumed turn hands
// the model; the preparation of answers a stop left streaming; the copy a resumed turn
// continues and the brake of repeated resumes; the reconciliation with a conclusion that
// arrived from the account server. Stateless routines over values; saving is the caller's.

#include "core/portas/transport_tipos.h"
#include "core/registros/execucao_tarefa.h"
#include "core/registros/models.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace retomada_duravel {

// The error an answer gets when the application stopped while it was still streaming.
inline constexpr char16_t kErroInterrompida[] =
    u"execucao_interrompida: o aplicativo fechou antes da confirmação final";
// Whether a stored error is that one.
bool foiInterrompida(const QString& erro);

inline constexpr char16_t kSemComprovante[] = u"A conclusão remota chegou sem comprovante verificável do "
                                              u"mesmo handoff. Confira o destino antes de retomar.";
inline constexpr char16_t kAcaoNaoRepetida[] =
    u"AÇÃO NÃO REPETIDA: esta chamada estava em execução quando o app foi interrompido e o resultado é "
    u"incerto. Inspecione o estado atual com uma ferramenta de leitura ou teste antes de continuar.";

// When `local`'s task record is "interrompida" and `recebida` is a completed assistant
// answer with text: a valid proof of the same handoff in `recebida` turns the local record
// "transferida"; anything else keeps it interrupted with a blocked proof and blocks
// `recebida` ("handoff_sem_comprovante") with the local record. Otherwise nothing changes.
void reconciliarConclusaoRemota(Message& recebida, Message& local);

// SHA-256 (64 lower-case hexadecimal characters) of the tool name, ":" and the arguments as
// compact JSON with every object's keys sorted: the same call in any key order signs alike.
QString assinaturaDuravel(const PedidoFerramenta& pedido);
// Appends a new "iniciada" entry for the call (label trimmed, else the tool name) and
// answers it. `temEfeito`: whether the call is an effect (the tools catalogue answers it,
// ferramentas::chamadaTemEfeito); only effects are protected from running again.
RegistroDoDiario iniciarNoDiario(ExecucaoDaTarefa& execucao, const PedidoFerramenta& pedido, qint64 agora,
                                 const QString& rotulo, bool temEfeito);
// Closes the last open entry of the call (by id or signature) with its result; without one,
// a closed entry is appended (marked with `temEfeito`), so a result is never lost. Output,
// detail and diff are cut.
void concluirNoDiario(ExecucaoDaTarefa& execucao, const PedidoFerramenta& pedido, const RespostaFerramenta& r,
                      qint64 agora, bool temEfeito);
// The results of the finished entries, oldest first.
QList<RespostaFerramenta> resultadosDoDiario(const std::optional<ExecucaoDaTarefa>& execucao);
// What a turn answers instead of running an effectful call again, by signature: the stored
// result of a confirmed call, or an order to inspect first for a call left uncertain.
// A confirmed file written or edited protects only until another effect is confirmed after
// it: writing back a file that changed runs for real. A confirmed command stays protected:
// after an interruption only the person runs it again.
QHash<QString, RespostaFerramenta> efeitosProtegidos(const std::optional<ExecucaoDaTarefa>& execucao);
// Keeps a confirmed effect in a turn's protected map. A result of this turn that depends on
// the project as it is (a command, a file written or edited) protects only until another
// effect is confirmed after it: running the tests again after a fix runs for real. A command
// from the journal the turn resumed (its id among `idsAnteriores`) keeps protecting.
void protegerEfeito(QHash<QString, RespostaFerramenta>& protegidos, const QString& assinatura,
                    const RespostaFerramenta& resultado, const QSet<QString>& idsAnteriores = {});
// Whether a tool's confirmed result only holds while the project stays as it was.
bool dependeDoEstado(const QString& ferramenta);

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

// The record a resumed turn continues: stage "recuperando", the journal and checkpoint kept,
// the count of resumes one higher and the signatures of where the old record stood.
ExecucaoDaTarefa copiarParaRetomada(const ExecucaoDaTarefa& execucao, qint64 agora, const QString& mensagemId);
// SHA-256 over the sorted signatures of the confirmed calls; "" without one.
QString assinaturaDoProgresso(const ExecucaoDaTarefa& execucao);
// SHA-256 over the sorted families of the pending texts; "" without one.
QString assinaturaDoBloqueio(const QStringList& pendencias);
// The family a pending text belongs to (exposed for tests).
QString familiaDaPendencia(const QString& pendencia);

enum class MotivoFreioRetomada { bloqueioRepetido, tentativasEsgotadas };
// Only a record that continues a resume can be braked: the same block without new confirmed
// calls, else three resumes in the chain.
std::optional<MotivoFreioRetomada> motivoParaFrearRetomada(const ExecucaoDaTarefa& execucao);

} // namespace retomada_duravel
