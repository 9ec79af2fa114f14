#pragma once

// Resuming an interrupted task and the long missions that go on without the person: a resumption started,
// refused or declined, the brake on repeated resumes, the automatic continuation after a cycle or a durable
// task's end, its waits for the network or the SSH host, the watch on the tasks a waiting mission depends on,
// and the recovery of missions at start.
//
// The service owns the resumptions waiting for their turn and the refusals kept for the screens, and the
// marks of the work that must not run twice (one continuation per mission and cycle, one task-end handling
// and one process watch per conversation). A resumed turn itself is the turn engine's: it is asked for
// through AnfitriaoDasMissoes, as is everything else the service reads or changes outside the missions'
// and tasks' own registries.
//
// Concurrency: everything runs on the interface thread. The marks are tested and set before any wait;
// every wait of the mission's own work ends early when the service is retired or destroyed
// (`esperasDaMissaoEncerradas`), and the mission is checked again after each wait.

#include "core/registros/execucao_tarefa.h"
#include "core/registros/leitura_da_conversa_aberta.h"
#include "core/registros/leitura_dos_provedores.h"
#include "core/registros/models.h"
#include "core/registros/models_provedor.h"
#include "core/registros/vida_do_processo.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// What MissoesDoTurno needs of its neighbours; the central state implements it.
class AnfitriaoDasMissoes : public LeituraDosProvedores,
                            public LeituraDaConversaAberta,
                            public EdicaoDaConversaAberta,
                            public LeituraDosTurnos,
                            public LeituraDoProvedorDaConversa,
                            public VidaDoProcesso {
public:
    virtual ~AnfitriaoDasMissoes() = default;

    // ---- The turn engine
    // A turn of the conversation streams now.
    virtual bool conversaGerando(const QString& conversaId) const = 0;
    // The turn that answers `origem` again in the conversation; it takes the resumption waiting for it.
    virtual QCoro::Task<> responderDeNovo(Conversation conversa, Message origem) = 0;

    // ---- Settings, providers and the queue
    virtual bool modoCodigoDe(const std::optional<Conversation>& conversa) const = 0;
    // The conversation's queue is no longer held by a stop.
    virtual void limparParadaDe(const QString& conversaId) = 0;

    // ---- Workers and long tasks
    virtual PoliticaTarefasLongas politicaTarefasLongas() const = 0;
    // Connects the conversation's SSH project again (forced); whether it is connected.
    virtual QCoro::Task<bool> reconectarProjetoSsh(QString conversaId, QString nomeDoProjeto) = 0;
};

class MissoesDoTurno : public QObject {
    Q_OBJECT
public:
    explicit MissoesDoTurno(AnfitriaoDasMissoes& anfitriao, QObject* pai = nullptr);
    ~MissoesDoTurno() override;

    struct RetomadaPendente {
        ExecucaoDaTarefa execucao;
        QString mensagemId;
    };
    struct RetomadaRecusada {
        QString motivo;
        bool transitoria = false;
    };

    // Ends every wait of the missions' own work now, inside this call (their coroutines end at
    // once without touching anything else), so none outlives the service: done when it goes
    // away, and by the root when it is retired.
    void encerrarEsperasDaMissao();
    // Test-only: a resumption waiting for the conversation's next turn.
    void definirRetomadaPendenteParaTeste(const QString& conversaId, RetomadaPendente retomada) {
        _retomadasPendentes.insert(conversaId, std::move(retomada));
    }
    // Test-only: the conversation's refused resumption is forgotten.
    void esquecerRecusaDeRetomadaParaTeste(const QString& conversaId) {
        _retomadasRecusadas.remove(conversaId);
    }

    // -- the state.
    const QHash<QString, RetomadaPendente>& retomadasPendentes() const { return _retomadasPendentes; }
    const QHash<QString, RetomadaRecusada>& retomadasRecusadas() const { return _retomadasRecusadas; }
    // The task resumption of a conversation: refused (with its reason), waiting for the turn, taken by the
    // turn (none when none waits), forgotten.
    void recusarRetomada(const QString& conversaId, RetomadaRecusada recusa) {
        _retomadasRecusadas.insert(conversaId, std::move(recusa));
    }
    void agendarRetomada(const QString& conversaId, RetomadaPendente retomada) {
        _retomadasRecusadas.remove(conversaId);
        _retomadasPendentes.insert(conversaId, std::move(retomada));
    }
    std::optional<RetomadaPendente> tirarRetomadaPendente(const QString& conversaId) {
        if (!_retomadasPendentes.contains(conversaId)) return std::nullopt;
        return _retomadasPendentes.take(conversaId);
    }
    // Drops the waiting resumption when it still aims at `mensagemId`.
    void desistirDaRetomada(const QString& conversaId, const QString& mensagemId);
    void esquecerRetomadasPendentes() { _retomadasPendentes.clear(); }

    // -- turno/retomada_da_tarefa.cpp: resuming an interrupted task from its last safe point.
    // Starts the resumed turn of `mensagemId`'s task on a copy of its execution record (the old record is
    // "transferida"). True when a new turn runs it; false when refused, with the reason kept in
    // `retomadasRecusadas()` ("transitoria" when a later try may succeed). With an expected mission and
    // cycle, only while the conversation's mission is still that one at that cycle and answer.
    QCoro::Task<bool> retomarTarefa(QString conversaId, QString mensagemId, bool aguardarConclusao = true,
                                    std::optional<qint64> cicloEsperado = std::nullopt,
                                    std::optional<QString> missaoEsperadaId = std::nullopt);
    // The person declines the resumption `mensagemId` offers; false when it offered none.
    QCoro::Task<bool> cancelarRetomada(QString conversaId, QString mensagemId);
    std::optional<RetomadaRecusada> recusaDaRetomada(const QString& conversaId) const;
    // The brake of repeated resumes, on the record in memory (the caller saves it).
    static void frearRetomadaRepetida(ExecucaoDaTarefa& execucao);
    // The record of the answer `mensagemId` can no longer be resumed: the isolated area kept for
    // it loses its resumption mark, so the clean-up of old areas weighs it by what it holds
    // (in the background; a failure is only a line).
    static void soltarAreaDaRetomada(const QString& mensagemId);
    // Watches, every 15 s, the durable tasks a waiting mission depends on: a task silent for 3 minutes
    // (or gone) ends the wait, pauses the mission and is stopped. One watch per conversation.
    QCoro::Task<> vigiarEsperaDeProcesso(QString conversaId, QString missaoId);
    // The end of a Code turn: the command tasks this answer started that still run or are paused are stopped
    // (errors ignored), except those linked to the conversation's mission, which it waits for. Answers the
    // ids it stopped.
    QCoro::Task<QStringList> soltarProcessosDoTurno(QString conversaId, QString escopo);
    // Conversations whose process wait is watched.
    const QSet<QString>& esperasVigiadas() const { return _esperasVigiadas; }

    // -- turno/missao_automatica.cpp: continuing a mission on its own, task ends, recovery at start.
    // One continuation per mission id and cycle: waits the delay, re-checks the budgets, waits for the
    // network or SSH (back-off 8, 15, 30, then 60 s), waits for the current turn, then resumes.
    QCoro::Task<> continuarMissaoAutomaticamente(QString conversaId, QString mensagemId, qint64 atrasoMs,
                                                 qint64 ciclo, QString missaoId);
    // How many of those waits are suspended now.
    int esperasDaMissaoEmCurso() const { return _esperasDaMissaoEmCurso; }
    // A TCP connection within 4 s to the mission's provider (else the account server, else a public
    // address).
    QCoro::Task<bool> redeDaMissaoDisponivelParaTeste(MissaoLonga missao);
    QCoro::Task<bool> sshDaMissaoDisponivelParaTeste(MissaoLonga missao);
    // The end of a command task linked to a mission: recorded, then the mission's next cycle.
    QCoro::Task<> aoTerminarTarefaDaMissao(Tarefa tarefa);
    // At start: the missions that were in progress are paused, left waiting or continued.
    QCoro::Task<> recuperarMissoesLongas();
    // (identity, label) of where the conversation's mission runs.
    std::pair<QString, QString> executorDaMissao(const QString& conversaId,
                                                 const Conversation& conversa) const;
    // The stable identity of the conversation's project ("legado:" + its name when no project has it).
    QString projetoIdDaConversa(const Conversation& conversa) const;
    // Test-only: the probe destination used when no provider names one.
    static void definirDestinoPublicoParaTeste(std::optional<std::pair<QString, int>> destino);
    // The back-off delays of the infrastructure waits, in ms.
    static qint64 esperaDaTentativa(int tentativa);

Q_SIGNALS:
    // A resumption was refused, declined or started, or a task's record changed.
    void mudou();
    // The service is retired or destroyed: the mission's waits end (see encerrarEsperasDaMissao).
    void esperasDaMissaoEncerradas();

private:
    AnfitriaoDasMissoes& _anfitriao;

    QHash<QString, RetomadaPendente> _retomadasPendentes;
    QHash<QString, RetomadaRecusada> _retomadasRecusadas;
    QSet<QString> _esperasVigiadas;
    // Keys mission id + "#" + cycle of the continuations running.
    QSet<QString> _continuacoesEmCurso;
    // Conversations whose task-end handling runs.
    QSet<QString> _fimDeTarefaEmCurso;
    // Counts the ends of the mission's waits: a wait that sees it move was ended early.
    quint64 _geracaoDasEsperas = 0;
    int _esperasDaMissaoEmCurso = 0;
    QCoro::Task<> _continuarMissaoAutomaticamenteUmaVez(QString conversaId, QString mensagemId,
                                                        qint64 atrasoMs, qint64 ciclo, QString missaoId);

    // Always false; keeps the translated reason for the conversation.
    bool _recusarRetomada(const QString& conversaId, const QString& motivo, bool transitoria = false);

    // A record still in a working stage that no session runs becomes "interrompida".
    QCoro::Task<> _encerrarEtapaViva(QString conversaId, QString mensagemId);

    // The command tasks a finished turn left running in its scope (and, with `incluirMissao`, the
    // mission's open tasks, concluded as not ok first).
    QCoro::Task<QStringList> _soltarProcessosEsquecidos(QString conversaId, QString escopo,
                                                        bool incluirMissao);

    bool _missaoAutomaticaAindaEAMesma(const QString& conversaId, const QString& mensagemId, qint64 ciclo,
                                       const QString& missaoId) const;

    // A wait of the mission's own work (back-off, polling, the silence watch): false when the service was
    // retired or is going away before it ran out, and the caller ends at once without touching anything else.
    QCoro::Task<bool> _esperarNaMissao(qint64 ms);

    bool _vinculoDaMissaoContinuaIgual(const MissaoLonga& missao, const Conversation& conversa) const;
};
