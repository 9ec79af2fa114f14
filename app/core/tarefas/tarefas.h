#pragma once

// The registry of background tasks (commands and delegated workers). So far it holds
// what the central state object and the list's status marks read: the tasks, the
// visibility test of conversations the state object installs, stopping a task, and
// starting and concluding delegated workers (kept in memory only).

#include "core/projetos/isolamento_git.h"
#include "core/registros/models_lista.h"
#include "llm/perfis_agente.h"

#include "core/base/json.h"
#include "core/permissoes/zona.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QProcess;

// One entry of a task's history.
struct EventoTarefa {
    QString tipo;
    QString rotulo;
    QString detalhe;
    qint64 quando = 0; // milliseconds since the epoch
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
    QString nivelIsolamento;
    QString mecanismoIsolamento;
    qint64 inicio = 0;
    // Milliseconds since the epoch; none while running.
    std::optional<qint64> fim;

    // ---- Command tasks
    // When its last output arrived (ms since the epoch); none before the first.
    std::optional<qint64> ultimaSaida;
    std::optional<qint64> pid;
    std::optional<qint64> duracaoEstimadaSegundos;
    // Its end is confirmed by the turn that waits for it.
    bool protegerConclusao = false;
    bool execucaoBasicaDeRevisao = false;

    // "id", "titulo", "estado", "segundos", "codigo_saida", "tipo", "modelo", "pid",
    // "escopo", "orcamento_tokens", "tokens_usados", "perfil_agente", "eventos",
    // "isolamento", "mecanismo_isolamento", "politica_rede" (the optional ones only when known).
    Json resumo() const;

    // A worker with a parallel area never pushes or opens pull requests; an inherited
    // list limits it to those tools; then its agent profile decides.
    bool permiteFerramenta(const QString& nome) const;
};

// Named values of a delegation; an empty text or a budget of 0 or less means none.
struct OpcoesDoTrabalhador {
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
};

namespace tarefas {
// The title, " — " and the state: "rodando", "pausada", "concluída", "falhou",
// "falhou (saída N)" or "parada".
QString rotuloDaConsultaDeTarefa(const Tarefa& tarefa);
// The command tasks among them (of every kind with `incluirAgentes`): the running ones
// first, then the paused ones, then the others, each group in the given order, cut to
// `limite` held to 0..50.
QList<Tarefa> tarefasParaAcompanhar(const QList<Tarefa>& lista, int limite = 4, bool incluirAgentes = false);
} // namespace tarefas

class Tarefas : public QObject {
    Q_OBJECT
public:
    static Tarefas& instance();

    // Newest first.
    const QList<Tarefa>& tudo() const { return _tarefas; }
    std::optional<Tarefa> porId(const QString& id) const;
    // The worker task whose child conversation has that id.
    std::optional<Tarefa> porConversaFilha(const QString& conversaId) const;

    // Adds an event to the worker task whose child conversation this is and notifies;
    // nothing when the conversation is no worker's.
    QCoro::Task<> registrarEventoDaConversaFilha(QString conversaId, QString tipo, QString rotulo,
                                                 QString detalhe = {});
    // The task is the current local account's.
    bool pertenceAContaAtual(const Tarefa& tarefa) const;
    // The current account's tasks, newest first.
    QList<Tarefa> daContaAtual() const;
    // The same registry entry, not merely a task with the same id.
    static bool mesmaEntrada(const Tarefa& a, const Tarefa& b) {
        return a.id == b.id && a.instancia == b.instancia;
    }

    // False for ""; else the installed test, false without one.
    bool conversaVisivel(const QString& conversaId) const;
    void definirVisibilidade(std::function<bool(const QString&)> teste) { _visivel = std::move(teste); }

    // Starts a durable command task on this computer in its own process group, after the
    // local terminal door's check of the command, and answers it ("t" + a UUID, the trimmed
    // title or else the command). Its output is collected and its end recorded.
    QCoro::Task<Tarefa> iniciar(Zona zona, QString comando, QString conversaId, QString titulo,
                                OpcoesDoComando opcoes = {});

    // Stops a running or paused task; a worker is cancelled through `cancelarAgente` when
    // that is installed, and stays as it was when the hook does not act. A command task's
    // process group is ended. True when a task was stopped.
    QCoro::Task<bool> parar(QString id);
    // Stops every running task of the current account (the shutdown).
    QCoro::Task<> pararTudo();

    // Hands the tasks of a guest (or of no owner, when `de` is empty) to the new owner.
    void adotarTarefasConvidadas(const QString& de, const QString& para);

    // Called when a task ends (set by the boot of the central state object).
    void definirAoTerminar(std::function<void(const Tarefa&)> aoTerminar) {
        _aoTerminar = std::move(aoTerminar);
    }
    // Records the end of a task and tells the callback.
    void terminar(const QString& id, models::EstadoTarefa estado, std::optional<int> codigoDeSaida);
    // The task-end hook, when one is installed.
    const std::function<void(const Tarefa&)>& aoTerminar() const { return _aoTerminar; }

    // After a freeze of the interface: pauses the running long missions (once at a time);
    // never fails towards the caller.
    QCoro::Task<> protegerPcPorTravamento();
    int protecoes() const { return _protecoes; }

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
    // Records a worker's end. A person's stop or pause wins over a later, different end.
    QCoro::Task<> concluirAgente(Tarefa tarefa, models::EstadoTarefa estado, QString texto,
                                 std::optional<QString> modelo = std::nullopt);
    // Where the worker's work is kept apart (set when it starts).
    void definirIsolamento(const QString& id, QString pasta, QString alvo, QString nivel, QString mecanismo);

    // Guidance for a worker of the current account: true when the worker took it (a worker
    // that had ended runs again; a stopped one takes none).
    QCoro::Task<bool> orientar(QString id, QString texto);
    // A running worker of the current account pauses; true when it did. Command tasks
    // cannot be paused yet.
    QCoro::Task<bool> pausar(QString id);
    // A paused worker of the current account runs again; true when it did.
    QCoro::Task<bool> retomar(QString id);

    // Installed by the central state object's boot; absent until then. The control hooks
    // answer whether they acted.
    std::function<QCoro::Task<>(Tarefa)> executarAgente;
    std::function<QCoro::Task<FotografiaDelegacao>(QString)> fotografarDelegacao;
    std::function<QCoro::Task<bool>(Tarefa, QString)> orientarAgente;
    std::function<QCoro::Task<bool>(Tarefa)> pausarAgente;
    std::function<QCoro::Task<bool>(Tarefa)> retomarAgente;
    std::function<QCoro::Task<bool>(Tarefa)> cancelarAgente;

    // Test-only.
    void _definirParaTeste(QList<Tarefa> tarefas);
    void reiniciarParaTeste();

Q_SIGNALS:
    void mudou();

private:
    Tarefa* _porIdEditavel(const QString& id);
    bool _protegendo = false;
    int _protecoes = 0;
    Tarefas() = default;
    QList<Tarefa> _tarefas;
    // The processes of running command tasks.
    QHash<QString, std::shared_ptr<QProcess>> _processos;
    std::function<bool(const QString&)> _visivel;
    std::function<void(const Tarefa&)> _aoTerminar;
    quint64 _proximaInstancia = 0;
};
