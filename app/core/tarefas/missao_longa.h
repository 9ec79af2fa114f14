#pragma once

// Long missions of Code conversations: a goal pursued over many turns, each turn one
// cycle. So far the registry keeps its missions in memory only and decides just what
// a turn asks of it: whether a cycle may start (mission slots of the long-task
// policy), starting and closing a cycle, stopping and pausing, and the durable tasks a
// mission waits for.

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class Message;

// What the settings say about long tasks and missions.
struct PoliticaTarefasLongas {
    // Missions are enabled only when long tasks are on.
    bool ativas = true;
    bool continuarAutomaticamente = true;
    qint64 duracaoMaximaMinutos = 0;
    qint64 simultaneas = 1;
    bool pausarNaPerdaDeConexao = true;
    qint64 orcamentoCentavos = 0;
};

enum class EstadoMissaoLonga {
    ativa,
    aguardandoTarefa,
    aguardandoRede,
    aguardandoSsh,
    aguardandoContinuacao,
    pausada,
    limiteAtingido,
    parada,
    concluida,
};

// The state's name as other devices read it ("ativa", "aguardandoTarefa", …).
const char* estadoMissaoNome(EstadoMissaoLonga estado);

// A durable task a mission waits for.
struct TarefaDaMissao {
    QString id;
    qint64 inicio = 0;
    // None while the task runs.
    std::optional<qint64> terminouEm;
    bool ok = false;
    QString resumo;

    TarefaDaMissao concluir(qint64 quando, QString texto, bool deuCerto) const;
};

// One milestone of a mission: when it was recorded (the mission's last update), its cycle, and
// whether a new checkpoint came with it.
struct MarcoDaMissaoLonga {
    qint64 quando = 0;
    qint64 ciclo = 0;
    bool checkpoint = false;
    bool operator==(const MarcoDaMissaoLonga&) const = default;
};

class MissaoLonga {
public:
    // Milestones kept, oldest dropped first.
    static constexpr qsizetype kMarcosMaximos = 360;

    QString id;
    QString conversaId;
    // The request the mission pursues.
    QString pedido;
    // What the mission does next, as the last cycle stated it.
    QString proximoPasso;
    EstadoMissaoLonga estado = EstadoMissaoLonga::ativa;
    qint64 iniciadaEm = 0;
    qint64 ciclo = 0;
    QString ultimaMensagemId;
    QString projetoId;
    QString executorId;
    // The model of its last cycle.
    QString modelo;
    QString motivo;
    // The durable tasks started by its turns, in the order they were linked.
    QList<TarefaDaMissao> tarefas;
    qint64 atualizadaEm = 0;
    // What its cycles cost so far, in hundredths of the currency unit.
    qint64 custoCentavos = 0;
    // The id of the last checkpoint (or safe point) to resume from; empty when none.
    QString ultimoCheckpoint;
    // Oldest first, at most kMarcosMaximos.
    QList<MarcoDaMissaoLonga> marcos;
    // The checkpoint and cycle of the last milestone (not stored: a mission built or loaded
    // starts from its own, so building one records nothing).
    QString checkpointDoUltimoMarco;
    qint64 cicloDoUltimoMarco = 0;

    // Appends a milestone when the cycle or the (non-empty) checkpoint changed since the last one.
    void _registrarMarco();

    // Running, or waiting for a task, the network, SSH or a continuation.
    bool emAndamento() const;
    // Milliseconds since it started: up to now while it runs or waits for a task, the network
    // or SSH, else up to its last update; never negative.
    qint64 duracao() const;
};

struct DecisaoDaMissao {
    MissaoLonga missao;
    bool continuar = false;
    qint64 esperaMs = 0;
};

class MissoesLongas : public QObject {
    Q_OBJECT
public:
    static MissoesLongas& instance();

    QCoro::Task<> carregar();
    const QList<MissaoLonga>& tudo() const { return _missoes; }
    // Missions on record.
    int totalRegistradas() const { return int(_missoes.size()); }
    std::optional<MissaoLonga> daConversa(const QString& conversaId) const;

    // True when missions are off, the conversation's mission is already in progress, or
    // fewer missions run than the policy allows (held to 1..32).
    bool podeIniciarCiclo(const QString& conversaId, const PoliticaTarefasLongas& politica) const;
    // None when long tasks are off or no slot is free. Throws ErroDeEstado (after
    // pausing the mission) when the conversation's project or executor changed.
    QCoro::Task<std::optional<MissaoLonga>>
    iniciarCiclo(qint64 agora, QString conversaId, QString rotuloDoExecutor, QString executorId,
                 QString modelo, QString pedido, QStringList criterios, PoliticaTarefasLongas politica,
                 QString projetoId, QString provedorId);
    QCoro::Task<std::optional<DecisaoDaMissao>> concluirCiclo(qint64 agora, QString conversaId,
                                                              std::optional<qint64> custoCentavos,
                                                              const Message& mensagem,
                                                              PoliticaTarefasLongas politica);
    QCoro::Task<> parar(QString conversaId, QString motivo);
    QCoro::Task<> pausar(QString conversaId, QString motivo);
    // Replaces the goal with `texto` (white space collapsed, at most 2,000 characters) when the
    // mission exists and the text is not blank and differs from the goal.
    QCoro::Task<> atualizarObjetivo(QString conversaId, QString texto);
    QCoro::Task<> registrarFalhaDeFinalizacao(qint64 agora, QString conversaId,
                                              std::optional<qint64> custoCentavos, const Message& mensagem,
                                              QString texto);
    // Links a durable task to the conversation's mission when that mission is in progress:
    // the mission then waits for it. A task already linked, or a blank id, changes nothing.
    QCoro::Task<> registrarTarefa(qint64 agora, QString conversaId, QString tarefaId);
    // Records the end of a linked task (its summary cut to 4,000 characters); a mission in
    // progress then waits until the result is checked, while one the person paused or
    // stopped (or that ended) keeps its state. False when no mission links that task or
    // another linked task is still running.
    QCoro::Task<bool> concluirTarefa(qint64 agora, QString conversaId, QString resumo, bool ok,
                                     QString tarefaId);
    QCoro::Task<> migrarProjetoLegado(QString projeto, QString conversaId, QString projetoId);

    // Test-only.
    void _definirParaTeste(QList<MissaoLonga> missoes);
    void reiniciarParaTeste();

Q_SIGNALS:
    void mudou();

private:
    MissoesLongas() = default;
    MissaoLonga* _daConversa(const QString& conversaId);
    void _mudarEstado(const QString& conversaId, EstadoMissaoLonga estado, const QString& motivo);

    QList<MissaoLonga> _missoes;
};
