#pragma once

// Command tasks on an SSH host: the texts the task service sends there (the launch script
// with its systemd or nohup start, the unit probe, the 3-second check, the resource sample,
// ending a process tree, the memory measured before a resume, a protected task's group file
// and wrapper checks) and how their answers are read; the protected task's process group there. Every path on the host is rebuilt from the task id, which must match
// ^[A-Za-z0-9_-]+$; no stored text is ever spliced into a shell line.
//
// Not yet: the focus script's systemd unit path is not exercised against a real user systemd here
// (the test hosts have none).

#include "core/registros/hardware_tarefa_longa.h"
#include "core/registros/perfil_tarefa_longa.h"
#include "core/tarefas/controle_foco_tarefa.h"
#include "core/tarefas/recursos_tarefa.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ClienteSsh;
class GrupoRuntimePosix;
class SinalDeFim;
struct Tarefa;

namespace isolamento_tarefa {
// The unit's task limit: the processes per task held to 1..256, times 16, held to 64..4096.
int limiteThreadsSystemd(int processosPorTarefa);
} // namespace isolamento_tarefa

namespace tarefas_ssh {

// How long the launch script may take: 60 s (tests shorten it).
qint64& prazoDoLancamentoMs();
// The task ids the host may see: letters, digits, "_" and "-", at least one.
bool idValido(const QString& id);
// "$HOME/.lumora/tasks/" + id, "$HOME" left for the host's shell to expand.
QString pastaRemota(const QString& id);
// "lumora-task-" + id.
QString unidade(const QString& id);

// The probe of a transient user unit: "systemd-run --user --quiet --wait --collect
// --unit=<unit> --property=MemoryMax=64M --property=TasksMax=4 [--property=IPAddressDeny=any ]/bin/true".
QString comandoSondaSystemd(const QString& unidade, bool bloquearRede);
// The systemd start step of a task (runs "$dir/run.sh" in its unit and prints the unit's main
// pid, polled 20 times 0.1 s apart).
QString scriptIniciarSystemd(const QString& id, const LimitesTarefaLonga& limites, bool bloquearRede);
// The nohup start step (prints the wrapper's pid).
QString scriptIniciarNohup();
// The command line "run.sh" runs: "cd -- '<folder>' && " when a folder is given, then the
// command under nice with its output appended to "output.log".
QString linhaDoComando(const QString& id, const QString& pasta, int nice);
// The launch script: private files (umask 077), the command sent as base64 and decoded on the
// host into "command.sh", the launcher "run.sh", then `inicio` (one of the start steps).
QString scriptLancamento(const QString& id, const QString& comando, const QString& linhaDoComando,
                         const QString& inicio);

// The check: "RC:" and "exit.code" when it exists, then "\nOUT:" and the last 60,000 bytes of
// "output.log".
QString comandoVerificacao(const QString& id);
struct Verificacao {
    std::optional<int> codigo;
    // Empty: the output stays as it was.
    QString cauda;
};
Verificacao lerVerificacao(const QString& resposta);

// SIGTERM to every descendant of `pid`, then to `pid` itself, but only while `pid` is still
// the task's wrapper (its command line holds "/<id>/run.sh"): a reused pid is left alone.
// `continuar` (a frozen tree): every member is then sent SIGCONT, so the TERM is delivered.
QString scriptPararArvore(qint64 pid, const QString& id, bool continuar = false);
// After a launch that did not answer in time (no pid is known): the unit stopped (systemd), then
// every process whose command line ends with the task's "run.sh" (its wrapper) or holds the
// launch script's folder line, each with its descendants, TERM for 2 s and then KILL, until
// none is left (and the unit is no longer active): "FIM", or "VIVO" after 3 s. "exit 1\n" for
// an invalid id.
QString scriptPararLancamento(const QString& id, bool systemd);
// The wrapper's identity check, then "ps -axo pid=,ppid=,rss=".
QString scriptMemoriaAoRetomar(qint64 pid, const QString& id);

// Reads a protected task's group file in `pasta` (the task's folder, the host's home spelled
// out) and proves whose it is before answering it: nothing while the file is missing or
// empty; else its pid and that process's start time ("ps -o lstart=", C locale) on two lines,
// but only when that process is the one waiting at this task's start barrier (its command line
// names the task's release file) and a child of the task's wrapper `wrapper` (a grandchild
// through the perl fallback), itself the task's "run.sh". Anything else (a pid of another
// program, of another task, of no process, no wrapper known) answers "recusado".
QString scriptLerGrupo(const QString& pasta, const QString& id, std::optional<qint64> wrapper);
// Whether the wrapper `pid` has ended on the host: "stopped" once no process has it or it is a
// zombie, else "live".
QString comandoWrapperVivo(qint64 pid);
// The process group of a protected task on its host, over `cliente`: the group file and the
// release file in `pasta`, read through scriptLerGrupo with the wrapper `wrapper()` answers at
// the time. The group admitted, every control command first checks that its leader is absent
// or the process admitted (the same start time): a group id a later process took answers as an
// ended group and is never signalled. The release runs `conferir` first.
std::shared_ptr<GrupoRuntimePosix> grupoNoServidor(std::shared_ptr<ClienteSsh> cliente, QString pasta,
                                                   QString id, std::function<std::optional<qint64>()> wrapper,
                                                   std::function<void()> conferir);
// Asks comandoWrapperVivo every 40 ms for 2 s at most; true once it answers "stopped".
QCoro::Task<bool> esperarFimDoWrapper(std::shared_ptr<ClienteSsh> cliente, qint64 pid);
// Completes `fim` once esperarFimDoWrapper proved the wrapper gone, or else 5 s later (a
// protected wait gives it 2 s and fails without it).
QCoro::Task<> liberarAoFimDoWrapper(std::shared_ptr<ClienteSsh> cliente, qint64 pid,
                                    std::weak_ptr<SinalDeFim> fim);

// What one resource sample of the host said.
struct AmostraSsh {
    AmostraRecursosTarefa amostra;
    // The wrapper was alive in the process table: the tree's figures are known.
    bool wrapperVivo = false;
    std::optional<qint64> processos;
};
// Reads the sampling script's output; none unless it ends with "END" and starts with a
// "HOST cores cpu mem disk" line. A host value the script could not work out ("nan") stays
// unknown in the sample rather than failing it.
std::optional<AmostraSsh> lerAmostraSsh(const QString& saida, std::optional<qint64> pidWrapper);

// "host:port": tasks on one server count against its limits together.
QString servidor(const QString& host, int porta);
// Runs scriptPararArvore on the host (10 s); quiet on a time-out, other failures thrown.
QCoro::Task<> pararArvore(std::shared_ptr<ClienteSsh> cliente, qint64 pid, QString id, bool continuar);
// Runs scriptPararLancamento on the host (20 s); true only when it answered "FIM".
QCoro::Task<bool> pararLancamento(std::shared_ptr<ClienteSsh> cliente, QString id, bool systemd);
// "systemctl --user stop '<unit>'" on the host; nothing for an empty name.
QCoro::Task<> pararUnidade(std::shared_ptr<ClienteSsh> cliente, QString unidade);
// The focus-control script (controle_foco_tarefa) run by the host's /bin/sh: at most 256 bytes
// of output, exit status 0, then read as on this computer; not ok on any failure.
QCoro::Task<ResultadoControleFoco> executarControleFoco(std::shared_ptr<ClienteSsh> cliente, QString script);

} // namespace tarefas_ssh

namespace tarefas {
// Ends a task's processes where they run: on this computer its tree; on its host over
// `cliente` (nothing without one) its systemd unit (errors ignored), then its tree, a paused
// tree continued after the TERM so that it is delivered; a task without a pid (its launch went
// unanswered) through pararLancamento.
QCoro::Task<> pararProcessosDaTarefa(Tarefa tarefa, std::shared_ptr<ClienteSsh> cliente);
} // namespace tarefas

namespace recursos_tarefa_longa {
// The sampling script: "exit 1\n" for a wrapper id of 0 or less or an invalid task id; else
// the wrapper's identity check, the host's cores, CPU, memory and the folder's free disk,
// the process table and "END".
QString scriptRecursosSsh(const QString& pasta, qint64 pidWrapper, const QString& tarefaId);
} // namespace recursos_tarefa_longa

namespace hardware_tarefa_longa {
// The host's cores and memory over the connection (the same probe as this computer's, 6 s);
// the fallback when it fails.
QCoro::Task<HardwareTarefaLonga> detectarHardwareSshTarefaLonga(std::shared_ptr<ClienteSsh> cliente);
} // namespace hardware_tarefa_longa
