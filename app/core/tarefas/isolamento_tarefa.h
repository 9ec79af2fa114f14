#pragma once

// How this computer fences a long command task in, as the long tasks page shows it. A local
// task runs under the task service's own monitor (its tree measured from the process listing,
// ended when it passes a limit); there is no native fence on this launcher, so the level is
// always `monitorado` and a mission that asks for a blocked network is refused at its start.
// The diagnostic proves the monitor can see this computer's processes.

#include <QCoro/QCoroTask>
#include <QString>

enum class NivelIsolamentoTarefa { forte, monitorado };

// `semRede`: the task must run without network; `conformePermissoes`: the network as the AI
// permissions allow.
enum class PoliticaRedeMissao { semRede, conformePermissoes };

struct DiagnosticoIsolamentoTarefa {
    NivelIsolamentoTarefa nivel = NivelIsolamentoTarefa::monitorado;
    QString mecanismo;
    // Portuguese; shown through the translation tables.
    QString explicacao;

    bool operator==(const DiagnosticoIsolamentoTarefa&) const = default;
};

namespace isolamento_tarefa {

// "monitor Lumora".
QString mecanismoDoMonitor();
// What the monitor does when it can watch the tree (Portuguese, untranslated).
QString explicacaoDoMonitor();
// What is said when the process listing cannot be read (Portuguese, untranslated).
QString explicacaoSemListagem();

// Reads this computer's process listing ("ps -axo pid=,ppid=") through the process runner, at
// most 5 s, and checks that it holds this program's own process. Answers `monitorado`, the
// monitor's name and `explicacaoDoMonitor` when it does, else `explicacaoSemListagem`. The
// policy does not change the level: the local launcher has no native network fence. Never
// fails.
QCoro::Task<DiagnosticoIsolamentoTarefa>
diagnosticarIsolamentoLocal(PoliticaRedeMissao rede = PoliticaRedeMissao::conformePermissoes);

// True when the "pid ppid" listing holds a line for `pid`.
bool listagemTemProcesso(const QString& listagem, qint64 pid);

} // namespace isolamento_tarefa
