#pragma once

// The registry of background tasks: commands run on this machine or on an SSH host, and
// delegated workers and parallel requests. It starts, follows, pauses, resumes, guides and
// stops them, watches their disk, memory, CPU and process limits, keeps them in
// "commands.json" and "agents.json" across restarts (recovering the commands still running),
// and answers who owns each.

#include "core/base/fila_serial.h"
#include "core/isolamento/isolamento_git.h"
#include "core/registros/models_lista.h"
#include "core/registros/objetos_do_processo.h"
#include "core/registros/perfil_tarefa_longa.h"
#include "llm/perfis_agente.h"

#include "core/base/json.h"
#include "core/registros/zona.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class CheckpointsComandos;
class ClienteSsh;
class Db;
class GrupoRuntimePosix;
class LogLocal;
class MissoesLongas;
class Permissoes;
class RecursosTarefaLonga;
class Store;
class Terminais;
struct AmostraRecursosTarefa;
class SinalDeFim;
namespace relogio {
class Temporizador;
}
namespace nucleo {
class Processo;
}

// One entry of a task's history.
struct EventoTarefa {
    QString tipo;
    QString rotulo;
    QString detalhe;
    qint64 quando = 0; // milliseconds since the epoch

    // "tipo", "rotulo", "detalhe" (only when not empty), "quando".
    Json toJson() const;
    static EventoTarefa fromJson(const Json& mapa);
};

// The SSH host a command task runs on: the account and server of the connection it was
// launched over (its pid means something there only).
struct DestinoSsh {
    QString host;
    QString usuario;
    int porta = 22;
    bool operator==(const DestinoSsh&) const = default;
};

// What a delegating conversation may use at the moment it delegates.
struct FotografiaDelegacao {
    // Its account (else the local account), trimmed and lower-cased.
    QString conta;
    QString projeto;
    // The tools offered to its provider and model, first seen first; empty in ZU mode or
    // without a configured provider.
    QStringList ferramentas;
};

// A worker's agent profile, frozen when the work was delegated.
struct PerfilAgenteSnapshot {
    QString id;
    QString nome;
    qint64 cor = 0xFF5B6CFF;
    QString descricao;
    ModeloPerfilAgente modoModelo = ModeloPerfilAgente::herdar;
    QString provedorId;
    QString modelo;
    // None: every tool; an empty list: none.
    std::optional<QStringList> ferramentasPermitidas;
    QString systemPrompt;
    bool injetarAgentsMd = true;

    static PerfilAgenteSnapshot doPerfil(const PerfilAgente& perfil);
    // Keys in field order; "ferramentas_permitidas" only when set.
    Json toJson() const;
    static PerfilAgenteSnapshot fromJson(const Json& mapa);
    bool permiteFerramenta(const QString& nome) const {
        return !ferramentasPermitidas || ferramentasPermitidas->contains(nome);
    }
};

class Tarefa {
public:
    QString id;
    QString conversaId;
    // The worker conversation of a delegated task; empty for a command task.
    QString conversaFilhaId;
    // Owner key of the account the task belongs to; empty when it has none.
    QString donoLocal;
    models::EstadoTarefa estado = models::EstadoTarefa::rodando;
    models::TipoTarefa tipo = models::TipoTarefa::comando;
    QString titulo;
    QString comando;
    // The output: for a command task a mirror of its "output.log", kept to its last
    // 60,000 characters (see escrever).
    QString saida;
    // A command task started inside a scope (a turn's checkpoint scope).
    bool comEscopo = false;
    std::optional<int> codigoDeSaida;
    // Started by an automation of a companion's routine.
    bool daRotinaDeSinapse = false;
    // A worker running in its own parallel work area.
    bool areaParalela = false;
    // That area, and the folder the worker works in (the area's folder while it has one).
    std::optional<AreaGitParalela> areaGit;
    QString pastaDeTrabalho;
    // Which registry entry this is: a reloaded list gives new entries for the same ids.
    quint64 instancia = 0;
    // The tools a worker inherited from its parent; none when it inherited no list.
    std::optional<QStringList> ferramentasHerdadas;
    // The worker reviews content from other people (a pull request's diff, the sides of a
    // conflict): it may only read files (plan mode's four reads), never write, run commands
    // or reach the network, until the person guides it again (see Tarefas::orientarRevisao).
    bool revisaoSoLeitura = false;
    // Oldest first; the newest 200 are kept.
    QList<EventoTarefa> eventos;

    // ---- Delegated workers
    // What the worker must stay within (the instruction when no scope was given).
    QString escopo;
    // The worker's model, known once its conversation is bound.
    QString modelo;
    // 0: no budget.
    qint64 orcamentoTokens = 0;
    std::optional<PerfilAgenteSnapshot> perfilAgente;
    // Capability key -> permission name at the moment of delegation.
    QMap<QString, QString> permissoesHerdadas;
    // Where the worker's work is kept apart from other work.
    QString alvoIsolamento;
    QString nivelIsolamento = QStringLiteral("monitorado");
    QString mecanismoIsolamento = QStringLiteral("monitor Lumora");
    qint64 inicio = 0;
    // Milliseconds since the epoch; none while running.
    std::optional<qint64> fim;

    // ---- Command tasks
    // When its last output arrived (ms since the epoch); none before the first.
    std::optional<qint64> ultimaSaida;
    std::optional<qint64> pid;
    // Who `pid` is on this computer: its start time (clock ticks since boot) and the mark its
    // tree carries. A stop signals that process and its tree only, never whatever holds the
    // pid later; without a start time it signals nothing by pid.
    std::optional<quint64> inicioDoPid;
    QString marcaDaArvore;
    std::optional<qint64> duracaoEstimadaSegundos;
    // Its end is confirmed by the turn that waits for it.
    bool protegerConclusao = false;
    bool execucaoBasicaDeRevisao = false;
    // The limits fixed when it was admitted (or on first use), and the nice a resume asked for.
    std::optional<LimitesTarefaLonga> limitesAdmitidos;
    std::optional<int> niceSolicitado;
    // It runs on an SSH host: that host (kept in the catalogue as "ssh").
    bool remota = false;
    std::optional<DestinoSsh> destinoSsh;
    // Its "output.log" and "exit.code".
    QString saidaArquivo;
    QString estadoArquivo;
    // A parallel task waiting for a free slot.
    bool aguardandoVaga = false;
    // "bloqueada" or "permissoes".
    QString politicaRede = QStringLiteral("permissoes");
    QString diagnosticoIsolamento;
    qint64 tokensUsados = 0;

    // Appends output: the buffer keeps "[... início cortado ...]\n" and its last 60,000
    // characters once it grows past them; non-empty text stamps `ultimaSaida`.
    void escrever(const QString& texto);
    // `fim` (or now while running) minus `inicio`, in milliseconds.
    qint64 duracaoMs() const;

    // The catalogue form, keys in a fixed order; the output only for a worker.
    Json toJson() const;
    // Throws json::ErroDeFormato on a value of the wrong kind (an "inicio" or "fim" that is no number).
    static Tarefa fromJson(const Json& mapa);

    // "id", "titulo", "estado", "segundos", "codigo_saida", "tipo", "modelo", "pid",
    // "escopo", "orcamento_tokens", "tokens_usados", "perfil_agente", "eventos",
    // "isolamento", "mecanismo_isolamento", "politica_rede" (the optional ones only when known).
    Json resumo() const;

    // A worker with a parallel area never pushes or opens pull requests; a reviewing worker
    // only reads; an inherited list limits it to those tools; then its agent profile decides.
    bool permiteFerramenta(const QString& nome) const;
};

// Named values of a delegation; an empty text or a budget of 0 or less means none.
struct OpcoesDoTrabalhador {
    // A parallel task's own work area: the worker waits in the parallel queue for a slot.
    std::optional<AreaGitParalela> areaParalela;
    QString escopo;
    QString modelo;
    qint64 orcamentoTokens = 0;
    QString perfil;
    QMap<QString, QString> permissoesHerdadas;
    QString provedorId;
};

// Named values of a command task.
struct OpcoesDoComando {
    // The working folder; none: the home folder.
    std::optional<QString> pasta;
    QString escopo;
    bool protegerConclusao = false;
    // Allowed only with protegerConclusao.
    bool execucaoBasicaDeRevisao = false;
    std::optional<qint64> duracaoEstimadaSegundos;
    // False for a person's start (a project panel's run): only a capability set to refuse
    // stops it. Hooks and the model always ask.
    bool porIA = true;
    // Runs on this SSH host, over a live connection to it (the conversation's terminal when it
    // points there); `pasta` is then a folder on that host.
    std::optional<DestinoSsh> ssh;
};

namespace tarefas {
// The title, " — " and the state: "rodando", "pausada", "concluída", "falhou",
// "falhou (saída N)" or "parada".
QString rotuloDaConsultaDeTarefa(const Tarefa& tarefa);
// Command tasks (every kind with `incluirAgentes`), running first, then paused, then the
// rest, each group in the given order; at most `limite` (held to 0..50).
QList<Tarefa> tarefasParaAcompanhar(const QList<Tarefa>& tarefas, bool incluirAgentes = false, int limite = 4);
// The marker that replaces the start of an output cut to its last 60,000 characters.
inline constexpr qsizetype kSaidaGuardada = 60'000;
QString cortarSaida(QString texto);
// What a task shows of its "output.log": the file's tail decoded (lenient UTF-8), cut to
// its last 60,000 characters behind the marker when longer. Only the tail is read, so a
// log of gigabytes costs what a small one does. None when the file cannot be read.
std::optional<QString> lerSaidaDoArquivo(const QString& caminho);
// Rewrites an ended task's "output.log" with every secret the redactor knows replaced by its
// mark (0600, in place of the old file), a block of lines at a time so a log of gigabytes is
// never held whole; a file without secrets is left untouched. Runs off the interface thread.
// False when the file could not be rewritten (it is then left as it was).
QCoro::Task<bool> redigirArquivoDeSaida(QString caminho);
// The same, synchronous (what the task above runs).
bool redigirArquivoDeSaidaAgora(const QString& caminho);
// The mark, beside a task's "output.log", that its redaction is owed: its tree still ran at
// the task's end.
QString arquivoDeRedacaoDevida(const QString& saidaArquivo);
} // namespace tarefas

// The delegated workers' runs, as the task registry drives them: it starts a worker's run in
// the background, asks what a delegating conversation may use, and hands guidance, pauses,
// resumes and stops to the run. Each control answers whether it acted.
class AgentesDasTarefas {
public:
    enum class Controle { executar, fotografar, orientar, pausar, retomar, cancelar };

    virtual ~AgentesDasTarefas() = default;
    virtual QCoro::Task<> executar(Tarefa tarefa) = 0;
    virtual QCoro::Task<FotografiaDelegacao> fotografar(QString conversaId) = 0;
    virtual QCoro::Task<bool> orientar(Tarefa tarefa, QString texto) = 0;
    virtual QCoro::Task<bool> pausar(Tarefa tarefa) = 0;
    virtual QCoro::Task<bool> retomar(Tarefa tarefa) = 0;
    virtual QCoro::Task<bool> cancelar(Tarefa tarefa) = 0;
    // Whether this one answers that control: a registry acts on a control nobody answers as
    // it did before any was installed (no executor, no snapshot, no guidance, and so on).
    virtual bool responde(Controle) const { return true; }
};

// What the task registry uses of the rest of the program: the preferences and the owner key,
// the conversations' database, the permission doors, the commands' checkpoints, the local
// log, the agent profiles, the terminals an SSH task runs over, the long tasks' resource
// samples and the long missions a protective pause stops; which conversations the account sees,
// the SSH server a conversation works on, who hears of a task's end and the workers' runs. The
// root answers it with its process objects as they are at each call (a test that replaces one
// is seen at once).
class AnfitriaoDasTarefas : public virtual StoreDoProcesso,
                            public virtual PermissoesDoProcesso,
                            public virtual LogDoProcesso {
public:
    virtual ~AnfitriaoDasTarefas() = default;
    virtual Db& db() = 0;
    virtual CheckpointsComandos& checkpoints() = 0;
    virtual PerfisAgente& perfis() = 0;
    virtual Terminais& terminais() = 0;
    virtual RecursosTarefaLonga& recursosDasTarefas() = 0;
    virtual MissoesLongas& missoesLongas() = 0;
    // Whether the current account sees this conversation (never asked for "").
    virtual bool conversaVisivel(const QString& conversaId) = 0;
    // The SSH server ("host:port") a conversation works on, "" when none is known (a remote
    // record from before tasks carried their server asks it). Tasks on one server count
    // against its limits together.
    virtual QString servidorDaConversa(const QString& conversaId) = 0;
    // A task ended (its end already recorded; a worker's or a command's own end only when it
    // is the current account's).
    virtual void tarefaTerminou(const Tarefa& tarefa) = 0;
    // The workers' runs; none until the program's boot installs them.
    virtual AgentesDasTarefas* agentes() = 0;
};

class Tarefas : public QObject {
    Q_OBJECT
public:
    // The program's registry is the root's, made on the root's host
    // (core/app_state/raiz/objetos_das_tarefas.cpp) and handed down; a test about the registry
    // alone may build its own on a host of its own.
    explicit Tarefas(AnfitriaoDasTarefas& anfitriao);

    // Newest first.
    const QList<Tarefa>& tudo() const { return _tarefas; }
    std::optional<Tarefa> porId(const QString& id) const;
    // The worker task whose child conversation has that id.
    std::optional<Tarefa> porConversaFilha(const QString& conversaId) const;

    // Adds an event to the worker task whose child conversation this is and notifies;
    // nothing when the conversation is no worker's.
    QCoro::Task<> registrarEventoDaConversaFilha(QString conversaId, QString tipo, QString rotulo,
                                                 QString detalhe = {});
    // The task is the current local account's: its owner is the account's key, or it has
    // none and its conversation is visible to the account. Every screen and every stop uses
    // this one rule.
    bool pertenceAContaAtual(const Tarefa& tarefa) const;
    // The same registry entry, not merely a task with the same id.
    static bool mesmaEntrada(const Tarefa& a, const Tarefa& b) {
        return a.id == b.id && a.instancia == b.instancia;
    }

    // False for ""; else the host's answer.
    bool conversaVisivel(const QString& conversaId) const;

    // Starts a durable command task on this computer in its own process group, after the
    // local terminal door's check of the command, and answers it ("t" + a UUID, the trimmed
    // title or else the command). Its output is collected and its end recorded.
    QCoro::Task<Tarefa> iniciar(Zona zona, QString comando, QString conversaId, QString titulo,
                                OpcoesDoComando opcoes = {});

    // Stops a running or paused task; a worker is cancelled through the host's workers when
    // they answer that, and stays as it was when they do not act. A command task's
    // process group is ended (an SSH task's only over a live connection to its host: without
    // one it keeps running and this answers false). True when a task was stopped.
    QCoro::Task<bool> parar(QString id);
    // Stops every running task of the current account (the shutdown).
    QCoro::Task<> pararTudo();

    // Hands the tasks of a guest (or of no owner, when `de` is empty) to the new owner
    // (the change is kept in the catalogue).
    void adotarTarefasConvidadas(const QString& de, const QString& para);

    // The tasks of one conversation, newest first; the current account's, newest first.
    QList<Tarefa> daConversa(const QString& conversaId) const;
    QList<Tarefa> daContaAtual() const;
    // Removes the current account's ended command tasks (kept in the catalogue); with a
    // conversation, only that conversation's.
    void limparTerminadas(const std::optional<QString>& conversaId = std::nullopt);

    // ---- The catalogue: "commands.json" and "agents.json" in the folder "tasks" of
    // Application Support, each {"versao": 1, "tarefas": [...]}.
    static QString pastaDasTarefas();
    // Queues a write of both files behind the previous one; writes asked for while one
    // runs are made once, by the next write. The caller sees the failure of its write.
    QCoro::Task<> persistir();
    // Boot: the command tasks (running ones are recovered from their files), then the workers.
    QCoro::Task<> carregarComandos();
    QCoro::Task<> carregarAgentes();

    // Waits for a protected command to end and proves its tree is gone, its monitors are
    // done and its end is written; throws CheckpointRuntimeIncompleto otherwise (after
    // stopping it). `conferir` throws when the caller's conditions no longer hold.
    QCoro::Task<Tarefa> aguardarEncerramentoProtegido(QString id, std::shared_ptr<SinalDeFim> cancelamento,
                                                      qint64 prazoMs, std::function<void(const Tarefa&)> conferir);

    // The limits of a task: its admitted ones, else fixed now (the current profile for the
    // current account's task, `recomendado` for another's).
    LimitesTarefaLonga limites(const QString& id);
    LimitesTarefaLonga calcularLimitesAtuais(const Tarefa& tarefa) const;
    // Throws the account-change error unless the task is the current account's.
    void exigirDono(const Tarefa& tarefa) const;
    // Liveness of a pid through "/proc".
    static bool pidVivo(std::optional<qint64> pid);
    // The task's own process on this computer is alive: its pid still names the process that
    // started at its stored start time.
    static bool processoDaTarefaVivo(const Tarefa& tarefa);
    // How a stop of a local task's tree ended: every process seen gone, or which still run.
    struct ParadaDaArvore {
        bool todosEncerrados = true;
        // "every process ended", or which are still running (by command line).
        QString frase;
    };
    // Ends a local task's process tree: TERM to every member (its group, its descendants and
    // every process that carries its mark, detached ones included), KILL to the survivors
    // after a grace, each signalled only while it is still the process seen, and answers
    // whether the whole tree was seen gone.
    static QCoro::Task<ParadaDaArvore> pararArvoreLocal(Tarefa tarefa);
    // How the last stop of a local command task ended; none before one.
    std::optional<ParadaDaArvore> ultimaParada(const QString& id) const;
    // Ends an SSH task's tree on its host: TERM to every descendant before its parent, while
    // `pid` is still that task's wrapper. Quiet on a time-out.
    static QCoro::Task<> pararArvoreRemota(std::shared_ptr<ClienteSsh> cliente, qint64 pid, QString id);
    // The resident memory in bytes of an SSH task's tree on its host; none when unknown.
    static QCoro::Task<std::optional<qint64>> memoriaRemotaAoRetomar(Tarefa tarefa, std::shared_ptr<ClienteSsh> cliente);
    // Waits (at most 60 s) until no tracked monitor operation of these tasks is left.
    QCoro::Task<> drenarMonitores(QStringList ids);

    // Records the end of a task and tells the host.
    void terminar(const QString& id, models::EstadoTarefa estado, std::optional<int> codigoDeSaida);
    // Tells the host of a task's end again (for a follower that missed it).
    void anunciarFim(const Tarefa& tarefa) { _anfitriao.tarefaTerminou(tarefa); }

    // After a freeze of the interface longer than 2 s, or while the machine's processor stays
    // above 90 %: when the current account has a running task on this computer, the profile
    // becomes `foco` with its stored notice, and each of those tasks is paused together with the
    // mission of its conversation when that conversation is visible. One run at a time (a
    // second request meanwhile does nothing); SSH tasks are never touched. A failing pause ends
    // the run and is passed on.
    QCoro::Task<> protegerPcPorTravamento();
    // Protection runs that did something.
    int protecoes() const { return _protecoes; }

    // ---- Resource profiles applied to running work
    // Brings the current account's running command tasks under the chosen profile: pauses each
    // one, then resumes them in the order paused while their machine (this computer, or the SSH
    // server of the conversation's terminal) has fewer running command tasks than the new
    // `processosLocais`; the mission of a task left paused is paused with "Tarefa pausada para
    // respeitar o perfil de recursos escolhido." when its conversation is visible. Answers how
    // many of the tasks it paused stay paused (0 at once while another application runs; the
    // number paused so far when the account changed). Throws "Perfil não aplicado a todas as
    // tarefas." when a task of the account could not be paused.
    QCoro::Task<int> aplicarPerfilAoTrabalhoAtual();
    // The current account's running or paused tasks whose admitted priority differs from the one
    // a resume asked for.
    int prioridadesParciaisDaConta() const;
    bool aplicandoPerfil() const { return _aplicandoPerfil; }

    // What an SSH task's host measured (its cores and memory), by task id.
    void definirHardwareDaTarefa(const QString& id, HardwareTarefaLonga hardware) {
        _hardwarePorTarefa.insert(id, hardware);
    }

    // Where a task about to start would run, as the admission sees it: for an SSH task its
    // server ("host:port") and, when the terminal is connected, how to measure the host.
    struct HostDaTarefa {
        QString servidor;
        std::function<QCoro::Task<HardwareTarefaLonga>()> hardware;
        std::function<QCoro::Task<std::optional<qint64>>(QString pasta)> espacoLivre;
        bool conectado() const { return bool(hardware) && bool(espacoLivre); }
    };
    // The pre-start check: completes, or throws ErroDeEstado with the translated refusal (a
    // profile being applied, the machine's task limit reached, free space below the reserve).
    QCoro::Task<> validarRecursosAntesDeIniciarParaTeste(QString pasta, bool remota, HostDaTarefa host);

    // The last measured CPU percent (of the whole machine) and memory bytes of a task's tree.
    std::optional<double> cpuDaTarefa(const QString& id) const { return _cpuDaTarefa.value(id); }
    std::optional<qint64> memoriaDaTarefa(const QString& id) const { return _memoriaDaTarefa.value(id); }

    // ---- Delegated workers

    using OpcoesDoTrabalhador = ::OpcoesDoTrabalhador;
    // Starts a worker in a child conversation of `conversaId` and answers its task; the
    // work runs in the background and a failure there concludes the task `falhou`.
    // Throws ErroDeEstado with the refusal texts (no executor, too many workers, unknown
    // profile, account changed) and whatever the snapshot hook throws.
    QCoro::Task<Tarefa> iniciarTrabalhador(QString conversaId, QString instrucao, QString titulo,
                                           OpcoesDoTrabalhador opcoes = {});
    // Binds the worker conversation; a worker of a parallel area must still run and be the
    // current account's.
    QCoro::Task<> vincularAgente(Tarefa tarefa, QString conversaFilhaId, QString modelo);
    // Records a worker's end. A person's stop or pause wins over a later, different end. A
    // failure's `causa` (the stored error of its answer, or the failure's text) is the detail of
    // its "falha" event, which the screens read in the person's words.
    QCoro::Task<> concluirAgente(Tarefa tarefa, models::EstadoTarefa estado, QString texto,
                                 std::optional<QString> modelo = std::nullopt, QString causa = {});
    // Token use a worker's turn reported: true when the worker reached its budget (a running
    // worker is then paused, with the event "orcamento" "used/budget").
    QCoro::Task<bool> registrarUsoAgente(QString conversaId, qint64 tokens);

    // ---- The parallel queue: the current account's parallel tasks waiting for a slot, in
    // creation order, first in first out.
    static constexpr int kFilaParalelaMaxima = 20;
    // 8, lowered to the `simultaneas` limit of this computer (kept within 1..8).
    int limiteParalelas() const;
    QList<Tarefa> filaParalelaDaConta() const;
    // Fewer running workers than the limit (the task itself not counted) and fewer than 4 of
    // them in the task's conversation.
    bool temVagaParalela(const Tarefa& tarefa) const;
    // Starts waiting tasks while the head has a slot; a head without one holds the rest back.
    QCoro::Task<> despacharParalelas();
    // A paused parallel task that never started waits again at its place; true when done.
    QCoro::Task<bool> enfileirarParalela(QString id);
    // A waiting task leaves the queue stopped; true when done.
    QCoro::Task<bool> cancelarParalelaNaFila(QString id);
    // Its 0-based place in the queue; none when it waits for its own conversation rather
    // than a slot, is not waiting, or another account holds slots.
    std::optional<int> posicaoEstimadaNaFilaParalela(const Tarefa& tarefa) const;

    // Where the worker's work is kept apart (set when it starts).
    void definirIsolamento(const QString& id, QString pasta, QString alvo, QString nivel, QString mecanismo);

    // Guidance for a worker of the current account: true when the worker took it (a worker
    // that had ended runs again; a stopped one takes none).
    QCoro::Task<bool> orientar(QString id, QString texto);
    // Guidance that hands the worker content from other people to review: delivered as
    // `orientar` does, and the worker then reads only (Tarefa::revisaoSoLeitura) until the
    // person's own guidance. A refusal leaves the worker as it was.
    QCoro::Task<bool> orientarRevisao(QString id, QString texto);
    // A running task of the current account pauses (a command's process tree is frozen);
    // true when it did.
    QCoro::Task<bool> pausar(QString id);
    // A paused task of the current account runs again (a command's tree thaws under the
    // current limits, when a slot on its machine is free); true when it did.
    QCoro::Task<bool> retomar(QString id);
    // A stopped worker of the current account that a restart cut short becomes paused, so
    // `retomar` can take it up (and back to stopped when that did not happen); true when it
    // changed. Only a worker moves between those two states, never another task.
    bool trocarParadaEPausada(const QString& id, bool pausar);

    // Test-only.
    void definirParaTeste(QList<Tarefa> tarefas);
    // Forgets the tasks and their monitors without touching their processes or files (a
    // restart of the program, as far as the service can tell).
    void esquecerParaTeste();
    // Ends at once every process tree of this computer's running or paused command tasks and
    // waits for it, stops every monitor and forgets the tasks: what the registry a test's remake
    // lets go of does, so no process of a case runs on into the next, and a check or a run still
    // resuming on it finds no task to end or to write.
    void encerrarJa();
    bool monitorando(const QString& id) const;
    // Tracked operations in flight for the task (monitor checks, the launcher's life).
    int acompanhamentos(const QString& id) const;

Q_SIGNALS:
    void mudou();
    // A tracked monitor operation ended (what draining waits on).
    void acompanhamentoTerminou();

private:
    // orientar and orientarRevisao; `revisao` leaves the worker reading only.
    QCoro::Task<bool> _orientar(QString id, QString texto, bool revisao);
    Tarefa* _porIdEditavel(const QString& id);
    const Tarefa* _registrada(const Tarefa& t) const;
    bool _monitorAtivo(const Tarefa& t) const;
    QCoro::Task<Tarefa> _iniciarAdmitido(Zona zona, QString comando, QString conversaId, QString titulo,
                                         OpcoesDoComando opcoes, QString dono);
    QCoro::Task<> _iniciarLocal(Tarefa tarefa, Zona zona);
    QCoro::Task<> _falhouAoIniciar(QString id, QString erro);
    QCoro::Task<> _anotarFalhaDoIniciador(QString id, int codigo, QString capturado);
    QCoro::Task<> _persistirAgora();
    // The two catalogue files' bytes ("commands.json", "agents.json") for the list as it is.
    std::pair<QByteArray, QByteArray> _bytesDoCatalogo() const;
    // Writes the catalogue now, not on the next turn of the event loop: awaited, so a task's end
    // state is on disk before the rest of its end (the wait for its tree, its output's
    // redaction) runs. A failure is only logged.
    QCoro::Task<> _gravarFimAgora();
    QCoro::Task<> _recuperar(QString id);
    void _monitorarLocal(const QString& id);
    void _pulsarLocal(const QString& id);
    QCoro::Task<> _verificarTarefaLocal(QString id);
    // The part of a check after the output: the end, the sample and the four limits in order.
    QCoro::Task<> _verificarRecursosLocal(Tarefa referencia);
    QCoro::Task<bool> _discoAbaixoDaReservaLocal(Tarefa tarefa);
    QCoro::Task<bool> _concluirLocalSeDisponivel(QString id);
    QCoro::Task<> _encerrou(QString id, int codigo);
    // An ended command's "output.log" loses its secrets before anyone reads it again: at
    // once when nothing of its tree lives, else once the tree is gone (owed in the task folder
    // meanwhile, so the next start finishes it). `releitura`: a redaction that waited shows
    // what the tree wrote meanwhile (only where the task's view is all in its log: not after a
    // stop, whose notes are the view's own).
    QCoro::Task<> _redigirSaidaDoFim(QString id, bool releitura);
    QCoro::Task<> _redigirQuandoAArvoreAcabar(Tarefa referencia, bool releitura);
    QCoro::Task<> _redigirSaidaAgora(QString id, bool releitura);
    std::optional<int> _codigoPersistido(const Tarefa& t) const;
    void _lerSaida(Tarefa& t);
    void _acompanhar(const QString& id, QCoro::Task<> operacao, bool vidaDoProcesso = false);
    void _limparMonitor(const QString& id);
    void _registrarFalhaMonitor(const QString& id, const QString& erro);
    QCoro::Task<bool> _controlarFocoComando(QString id, bool pausando);
    // The resident memory in bytes, the process count and the CPU percent of the local task's
    // tree ("ps", 5 seconds); none without a pid above 0 or when the listing fails.
    QCoro::Task<std::optional<qint64>> _medirMemoriaArvoreLocal(Tarefa tarefa);
    QCoro::Task<std::optional<int>> _medirProcessosArvoreLocal(Tarefa tarefa);
    QCoro::Task<std::optional<double>> _medirCpuArvoreLocal(Tarefa tarefa);
    // The monitor's resource sample of a running local command task (at most every 10 s), and
    // what it does under pressure, on battery or behind a full-screen application.
    QCoro::Task<> _medirRecursos(Tarefa tarefa);
    // The size of the task's output file in MiB; none when it cannot be read.
    static std::optional<double> _tamanhoSaidaMb(const Tarefa& tarefa);
    // The limits a command task's machine has under the chosen profile.
    LimitesTarefaLonga _limitesDaMaquina(const Tarefa& tarefa) const;
    // "local", or the SSH server of the task's conversation.
    QString _maquinaDe(const Tarefa& tarefa) const;
    static QCoro::Task<> _aguardarFimProcesso(std::shared_ptr<nucleo::Processo> processo);
    void _guardarPrioridadeEfetiva(Tarefa& t, const LimitesTarefaLonga& aplicados, std::optional<int> nice);
    QCoro::Task<> _falharEsperaProtegida(QString id, quint64 instancia, std::shared_ptr<nucleo::Processo> processo,
                                         std::shared_ptr<GrupoRuntimePosix> grupo);
    void _adicionarEvento(Tarefa& t, QString tipo, QString rotulo, QString detalhe = {});
    void _notificarConclusaoSeCanonica(const Tarefa& t);

    // ---- SSH tasks (tarefas_ssh.cpp)
    std::shared_ptr<ClienteSsh> _clienteDaTarefa(const Tarefa& t) const;
    QCoro::Task<> _iniciarRemota(Tarefa tarefa, Zona zona);
    QCoro::Task<bool> _suportaSystemdRemoto(std::shared_ptr<ClienteSsh> cliente, bool bloquearRede);
    void _monitorarRemota(const QString& id);
    void _pulsarRemota(const QString& id);
    QCoro::Task<> _verificarTarefaRemota(QString id);
    QCoro::Task<> _limitesRemotos(QString id, std::shared_ptr<ClienteSsh> cliente);
    // When each SSH task's last disk check and sample ran, and the consecutive samples
    // above the CPU limit.
    QHash<QString, qint64> _ultimoDiscoRemoto;
    QHash<QString, qint64> _ultimaAmostraRemota;
    QHash<QString, int> _excessosDeCpuRemotos;

    bool _protegendo = false;
    int _protecoes = 0;
    bool _aplicandoPerfil = false;
    // The resource checks' throttling (when each last measured), the consecutive CPU excesses and
    // the last measurements, by task id.
    QHash<QString, qint64> _ultimaMedicaoDisco;
    QHash<QString, qint64> _ultimaMedicaoMemoria;
    QHash<QString, qint64> _ultimaMedicaoCpu;
    QHash<QString, qint64> _ultimaContagemProcessos;
    QHash<QString, int> _excessosDeCpu;
    // A tree's last CPU reading: its CPU ticks and the real time, in ms of a steady clock.
    QHash<QString, std::pair<quint64, qint64>> _leiturasDeCpu;
    QHash<QString, std::optional<double>> _cpuDaTarefa;
    QHash<QString, std::optional<qint64>> _memoriaDaTarefa;
    QHash<QString, HardwareTarefaLonga> _hardwarePorTarefa;
    AnfitriaoDasTarefas& _anfitriao;
    QList<Tarefa> _tarefas;
    // The launcher processes of running local command tasks.
    QHash<QString, std::shared_ptr<nucleo::Processo>> _processos;
    // How each local task's last stop ended.
    QHash<QString, ParadaDaArvore> _paradas;
    // Ended tasks whose redaction waits for the rest of their tree, by instance.
    QHash<QString, quint64> _redacoesAdiadas;
    // The process groups of protected tasks, and the pending end of each one's launcher here or
    // of its wrapper on the host (completed once the wrapper is proven gone there).
    QHash<QString, std::shared_ptr<GrupoRuntimePosix>> _grupos;
    QHash<QString, std::shared_ptr<SinalDeFim>> _codigosProtegidos;
    QSet<QString> _conclusaoProtegida;
    // The 1-second monitor timers, checks in flight, exit codes the launcher reported.
    QHash<QString, std::shared_ptr<relogio::Temporizador>> _monitores;
    QSet<QString> _verificando;
    // Command tasks whose stop is under way: their end is the stop's, not the monitor's.
    QSet<QString> _sendoParadas;
    QHash<QString, int> _codigosRecebidos;
    QHash<QString, int> _acompanhamentosDaTarefa;
    QHash<QString, int> _acompanhamentosDoProcesso;
    QHash<QString, qint64> _ultimaFalhaMonitor;
    // What the output mirror last read of each "output.log" (size and change time).
    QHash<QString, QPair<qint64, qint64>> _saidaLida;
    int _pararTudoEmCurso = 0;
    bool _despachando = false;
    void _soltarDespacho();
    // The reset's own part: the trees stopped, the tasks and every record of them gone.
    // The host's workers when they answer that control; none otherwise.
    AgentesDasTarefas* _agentes(AgentesDasTarefas::Controle controle) const;
    // Runs the host's workers' run for the task without waiting; a failure concludes it `falhou`.
    void _executarNoFundo(const Tarefa& tarefa);
    // The command-checkpoint ticket of a task, by task id.
    QHash<QString, QString> _ticketsDeCheckpoint;
    // Admissions run one after another; so do catalogue writes.
    FilaSerial _admissao;
    struct RodadaDeGravacao;
    std::shared_ptr<RodadaDeGravacao> _proximaGravacao;
    std::shared_ptr<RodadaDeGravacao> _gravacaoEmCurso;
    bool _cadeiaDeGravacao = false;
    struct EscritaDoCatalogo;
    std::shared_ptr<EscritaDoCatalogo> _escritaDoCatalogo;
    std::optional<QString> _estadoInvalidoPendente;
    quint64 _proximaInstancia = 0;

    // One place's free space against the reserve: unknown is logged and accepted; below the
    // reserve is logged and refused.
    void _validarEspacoMedido(const QString& rotulo, std::optional<qint64> livres, qint64 reserva);

    // The four checks a running task's monitor makes, in this order, each at most once per
    // interval (30 s for disk and memory, 10 s for CPU and processes; a call inside it answers
    // false). The memory, CPU and process checks measure local trees only; an SSH task's disk is
    // measured through `espacoRemoto` when given.
    QCoro::Task<bool>
    _discoAbaixoDaReserva(Tarefa tarefa,
                          std::function<QCoro::Task<std::optional<qint64>>(QString)> espacoRemoto);
    QCoro::Task<bool> _memoriaAcimaDoTeto(Tarefa tarefa);
    QCoro::Task<bool> _cpuAcimaDoTeto(Tarefa tarefa);
    QCoro::Task<bool> _processosAcimaDoTeto(Tarefa tarefa);

    // Ends a running task for a resource reason: `falhou` with the message in its output, its
    // tree stopped, the log event written, the catalogue saved and the end announced. Nothing
    // when the task is no longer running.
    QCoro::Task<> _interromperPorRecurso(Tarefa tarefa, QString evento, QString mensagem);
    QCoro::Task<> _interromperPorFaltaDeDisco(Tarefa tarefa);
    QCoro::Task<> _interromperPorExcessoDeMemoria(Tarefa tarefa);
    QCoro::Task<> _interromperPorExcessoDeCpu(Tarefa tarefa);
    QCoro::Task<> _interromperPorExcessoDeProcessos(Tarefa tarefa);
};
