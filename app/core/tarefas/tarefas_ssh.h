#pragma once

// Command tasks on an SSH host: the texts the task service sends there (the launch script
// with its systemd or nohup start, the unit probe, the 3-second check, the resource sample,
// ending a process tree, the memory measured before a resume) and how their answers are
// read. Every path on the host is rebuilt from the task id, which must match
// ^[A-Za-z0-9_-]+$; no stored text is ever spliced into a shell line.

#include "core/registros/hardware_tarefa_longa.h"
#include "core/registros/perfil_tarefa_longa.h"
#include "core/tarefas/recursos_tarefa.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class ClienteSsh;

namespace isolamento_tarefa {
// The unit's task limit: the processes per task held to 1..256, times 16, held to 64..4096.
int limiteThreadsSystemd(int processosPorTarefa);
} // namespace isolamento_tarefa

namespace tarefas_ssh {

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
QString scriptPararArvore(qint64 pid, const QString& id);
// The wrapper's identity check, then "ps -axo pid=,ppid=,rss=".
QString scriptMemoriaAoRetomar(qint64 pid, const QString& id);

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

} // namespace tarefas_ssh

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
