#pragma once

// Delegated workers: the hidden child conversation a delegation runs in, following it to its
// end, and the hooks that let the tasks service, the team coordinator and the automations
// start workers without knowing the central state; the end of a task (missions, teams, the
// desktop notice), the long-task policy and the companion fence a background worker runs in.
//
// Concurrency: everything runs on the interface thread. One follower runs per worker
// conversation: its id is put in `trabalhadoresAcompanhados` before any wait and taken out
// when the follower ends, also on failure; a second follower of the same worker returns at once.

#include "core/automacoes/automacoes.h"
#include "core/fila_prompts/app_fila.h"
#include "core/registros/leitura_da_conversa_aberta.h"
#include "core/registros/leitura_dos_provedores.h"
#include "core/registros/models.h"
#include "core/registros/models_provedor.h"
#include "core/registros/vida_do_processo.h"
#include "core/registros/zona.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Projeto;
class SinapsesEstado;
class Tarefa;
class SinalDeFim;
struct FotografiaDelegacao;
namespace relogio {
class Temporizador;
}

// What TrabalhadoresDaConversa needs of its neighbours; the central state implements it.
class AnfitriaoDosTrabalhadores : public LeituraDosProvedores,
                                  public LeituraDaConversaAberta,
                                  public LeituraDosTurnos,
                                  public VidaDoProcesso {
public:
    virtual ~AnfitriaoDosTrabalhadores() = default;

    // ---- Providers and settings
    virtual QSet<QString> mcpsCravadosDe(const Conversation& conversa) const = 0;
    // The names of the tools offered to `modelo` in the conversation, in offer order.
    virtual QStringList nomesDasFerramentasPara(const ProviderProfile& perfil, const QString& modelo,
                                                const Conversation& conversa) const = 0;

    // ---- Turns
    // The turn of `pedido` inside `zona`, waited for.
    virtual QCoro::Task<> gerar(Conversation conversa, Message pedido, Zona zona) = 0;
    // Stops the conversation's answer and its long mission.
    virtual void pararConversa(const QString& conversaId) = 0;
    // Waits (at most about 10 s) for the conversation's answer to end.
    virtual QCoro::Task<bool> esperarRespostaEncerrar(QString conversaId) = 0;

    // ---- Sending and the queues
    virtual bool temFilaAndando(const QString& conversaId) const = 0;
    virtual void limparParadaDe(const QString& conversaId) = 0;
    // The conversation's local queue leaves memory; what it held.
    virtual QList<Message> tirarFilaDe(const QString& conversaId) = 0;
    virtual QCoro::Task<ResultadoEnvio> enviarEm(QString conversaId, QString texto) = 0;
    virtual void agendarFila() = 0;

    // ---- The companions (their routines run as workers, inside their fence)
    virtual SinapsesEstado& sinapses() = 0;

    // ---- The task registry
    // The workers' side the task registry drives from now on (named when the boot installs the
    // task hooks).
    virtual void instalarAgentesDasTarefas(AgentesDasTarefas& agentes) = 0;
    // The automations' side of the workers, named for the automations the same way.
    virtual void instalarAgentesDasAutomacoes(AgentesDasAutomacoes& agentes) = 0;
};

namespace app_state {

// The title and body of the desktop notice for an ended task.
struct AvisoDeTarefa {
    QString titulo;
    QString texto;
};
AvisoDeTarefa avisoDoFimDaTarefa(const QString& tituloDaTarefa, bool terminou, const QString& nomeDoEstado,
                                 const QString& saida, const QString& comando);
// False in the foreground, for a task a companion's routine reports itself, and for a command
// task of a scope that did not end "terminou" with exit code 0.
bool deveAvisarFimDaTarefa(const Tarefa& tarefa, bool emPrimeiroPlano, bool daRotinaDeSinapse);

} // namespace app_state

class TrabalhadoresDaConversa : public QObject {
    Q_OBJECT
public:
    explicit TrabalhadoresDaConversa(AnfitriaoDosTrabalhadores& anfitriao, QObject* pai = nullptr);
    ~TrabalhadoresDaConversa() override;

    // Test-only: a worker marked as followed.
    void acompanharParaTeste(const QString& conversaId) { _trabalhadoresAcompanhados.insert(conversaId); }

    // Whether automations may run: set by the boot once the open conversation was restored.
    bool automacoesPodemRodar() const { return _automacoesPodemRodar; }
    void definirAutomacoesPodemRodar(bool podem) { _automacoesPodemRodar = podem; }

    // The worker conversations a follower follows now.
    const QSet<QString>& trabalhadoresAcompanhados() const { return _trabalhadoresAcompanhados; }
    bool acompanhando(const QString& conversaId) const {
        return _trabalhadoresAcompanhados.contains(conversaId);
    }
    // At shutdown: the pulses stop.
    void pararPulsos();

    // -- trabalhadores_da_conversa.cpp: workers, the task hooks, the task end, the long-task policy.
    // The task-end hook: the team's fronts follow the task, and a desktop notice tells of it.
    void aoTerminarTarefa(const Tarefa& tarefa);
    // Runs a background worker's work inside the fence of the companion that owns the
    // task's conversation; a worker with a parallel area runs in that area's scope instead.
    // Throws ErroDeEstado when the companion is missing or paused.
    QCoro::Task<> naCercaDaSinapse(Tarefa tarefa, Zona zona, std::function<QCoro::Task<>(Zona)> acao);
    // Hands the task registry the workers' side of its controls (through the host), installs
    // the automations' start and run-permission hooks, then loads the teams.
    QCoro::Task<> instalarGanchosDeTarefas();
    // The worker conversation's messages, oldest first; empty unless it is the task's own.
    QCoro::Task<QList<Message>> mensagensDoTrabalhador(Tarefa tarefa);
    // A parallel task of the conversation: a worker in a new git work area of the
    // conversation's local project, waiting in the parallel queue. Creations run one after
    // another. Throws FalhaGitParalelo "conta" (the account changed), "projeto_local" (no
    // usable local git project, or an empty instruction or title) or "fila_cheia" (20 tasks
    // of this account wait already), the permission refusal, or the work area's failures.
    QCoro::Task<Tarefa> iniciarTarefaParalela(QString conversaId, QString instrucao, QString titulo,
                                              std::function<QCoro::Task<>()> revalidarGit);
    QCoro::Task<Tarefa> iniciarTarefaParalela(QString conversaId, QString instrucao, QString titulo);
    // What a new parallel task needs, checked before anything is asked or made (the creation
    // checks it first too): the same failures as `iniciarTarefaParalela` for the conversation,
    // its project and the queue, and the origin's ("alteracoes_pendentes" for uncommitted or
    // untracked changes, "operacao_pendente", "raiz_do_repositorio", "branch_base").
    QCoro::Task<> conferirTarefaParalela(QString conversaId, QString instrucao, QString titulo);

    // An automation run as a worker: answers the task's id.
    QCoro::Task<QString> iniciarAutomacao(Automacao automacao);
    PoliticaTarefasLongas politicaTarefasLongas() const;

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    // What the delegating conversation may use now; throws ErroDeEstado when it is gone.
    QCoro::Task<FotografiaDelegacao> _fotografarDelegacao(QString conversaId);
    // The delegating conversation: the open one, else the stored one; throws when it is gone.
    QCoro::Task<Conversation> _conversaQueDelegou(QString conversaId);
    // Creates the worker conversation with its first message, binds it and follows it to
    // its end; `zona` is the fence the worker runs in.
    QCoro::Task<> _executarTrabalhador(Tarefa tarefa, Zona zona = {});
    // Runs the first turn when `gerar`, waits until the worker conversation is idle and
    // concludes the task from its last answer; one follower per worker.
    QCoro::Task<> _acompanharTrabalhador(Tarefa tarefa, Conversation trabalhador, bool gerar, Zona zona = {});
    // The worker side of a person's controls; each answers whether it acted. Guidance and
    // resuming send a prompt into the worker conversation and follow it again.
    QCoro::Task<bool> _orientarTrabalhador(Tarefa tarefa, QString texto);
    QCoro::Task<bool> _pausarTrabalhador(Tarefa tarefa);
    QCoro::Task<bool> _retomarTrabalhador(Tarefa tarefa);
    QCoro::Task<bool> _cancelarTrabalhador(Tarefa tarefa);

    // The registry's side of the workers: each control is the worker side above.
    class AgentesDaConversa final : public AgentesDasTarefas {
    public:
        explicit AgentesDaConversa(TrabalhadoresDaConversa& trabalhadores) : _trabalhadores(trabalhadores) {}
        QCoro::Task<> executar(Tarefa tarefa) override;
        QCoro::Task<FotografiaDelegacao> fotografar(QString conversaId) override;
        QCoro::Task<bool> orientar(Tarefa tarefa, QString texto) override;
        QCoro::Task<bool> pausar(Tarefa tarefa) override;
        QCoro::Task<bool> retomar(Tarefa tarefa) override;
        QCoro::Task<bool> cancelar(Tarefa tarefa) override;

    private:
        TrabalhadoresDaConversa& _trabalhadores;
    };

    // The automations' side: whether one may run now, its start, and the person's answer to a
    // run another device asked for.
    class AgentesDasAutomacoesDaConversa final : public AgentesDasAutomacoes {
    public:
        explicit AgentesDasAutomacoesDaConversa(TrabalhadoresDaConversa& trabalhadores)
            : _trabalhadores(trabalhadores) {}
        bool permiteExecutar(const Automacao& automacao) override;
        QCoro::Task<QString> iniciarExecucao(Automacao automacao) override;
        QCoro::Task<bool> confirmarPedidoRemoto(Automacao automacao) override;

    private:
        TrabalhadoresDaConversa& _trabalhadores;
    };

    AnfitriaoDosTrabalhadores& _anfitriao;
    AgentesDaConversa _agentes{*this};
    AgentesDasAutomacoesDaConversa _agentesDasAutomacoes{*this};
    QSet<QString> _trabalhadoresAcompanhados;
    QSet<QString> _fimDeTarefaDaMissaoEmCurso;
    QSet<QString> _missoesContinuando;
    QSet<QString> _esperasDeProcessoVigiadas;
    bool _automacoesPodemRodar = false;
    // The creation of a parallel task in progress: the next one waits for it.
    std::shared_ptr<SinalDeFim> _criacaoParalela;
    // The conversation's project a parallel task would start on, after the checks of
    // `conferirTarefaParalela` (`dono`: the owner key the creation started with).
    QCoro::Task<Projeto> _projetoDaParalela(QString conversaId, QString instrucao, QString titulo,
                                            QString dono);
    QCoro::Task<Tarefa> _criarTarefaParalela(QString conversaId, QString instrucao, QString titulo,
                                             std::function<QCoro::Task<>()> revalidarGit);
};
