#pragma once

// Long missions of Code conversations: a goal pursued over many turns, each turn one cycle.
// The registry holds one mission per conversation and the regression scenarios people's
// ratings made of them, and keeps both in "missions.json" (folder "long_tasks" of the
// application's support folder): loaded once at start, rewritten whole by one chain of writes
// in which requests made while a write runs join the next one. It decides what a turn asks of
// it: whether a cycle may start (the policy's mission slots), starting and closing a cycle,
// the budgets, the waits for durable tasks, the network or SSH, stopping and pausing.
// Interface thread only; every mutation writes, then notifies.

#include "core/base/json.h"
#include "core/diagnostico/falha_operacional.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class ExecucaoDaTarefa;
class Message;
class SinalDeFim;

// What a lost network or SSH host does to a mission.
enum class ComportamentoPerdaMissao { pausar, aguardar };

// What the settings say about long tasks and missions (read anew on every use).
struct PoliticaTarefasLongas {
    bool ativas = true;
    bool continuarAutomaticamente = true;
    qint64 duracaoMaximaMinutos = 480;
    // Always used held to 1..32.
    qint64 simultaneas = 1;
    ComportamentoPerdaMissao perdaRede = ComportamentoPerdaMissao::aguardar;
    ComportamentoPerdaMissao perdaSsh = ComportamentoPerdaMissao::aguardar;
    // 0 or less: no money budget.
    qint64 orcamentoCentavos = 0;

    qint64 duracaoMaximaMs() const { return duracaoMaximaMinutos * 60'000; }
};

enum class EstadoMissaoLonga {
    ativa,
    aguardandoTarefa,
    aguardandoRede,
    aguardandoSsh,
    aguardandoContinuacao,
    pausada,
    concluida,
    limiteAtingido,
    parada,
};

// A mission's `proximoPasso` as a person reads it, in the interface language (the stored text is
// Portuguese; the waits for tasks carry an id or a count).
QString proximoPassoLegivel(const QString& proximoPasso);

// The state's name as stored and as other devices read it ("ativa", "aguardandoTarefa", …).
const char* estadoMissaoNome(EstadoMissaoLonga estado);
// None for a name that matches no state.
std::optional<EstadoMissaoLonga> estadoMissaoPeloNome(const QString& nome);

// A durable task a mission waits for.
struct TarefaDaMissao {
    QString id;
    qint64 inicio = 0;
    // None while the task runs.
    std::optional<qint64> terminouEm;
    std::optional<bool> ok;
    QString resumo;

    TarefaDaMissao concluir(qint64 quando, QString texto, bool deuCerto) const;
    Json toJson() const;
    // Throws json::ErroDeFormato for a number field of another type.
    static TarefaDaMissao fromJson(const Json& objeto);
};

// One milestone of a mission: when it was recorded (the mission's last update), its cycle, and
// whether a new checkpoint came with it.
struct MarcoDaMissaoLonga {
    qint64 quando = 0;
    qint64 ciclo = 0;
    bool checkpoint = false;
    bool operator==(const MarcoDaMissaoLonga&) const = default;
    Json toJson() const;
};

// One failure recorded with a mission, classified.
struct FalhaDaMissao {
    qint64 em = 0;
    QString motivo;
    QString codigo = QStringLiteral("falha_nao_classificada");
    TipoFalhaOperacional tipo = TipoFalhaOperacional::desconhecida;
    AcaoRecuperacaoOperacional acao = AcaoRecuperacaoOperacional::encerrarFalha;
    Json toJson() const;
    static FalhaDaMissao fromJson(const Json& objeto);
};

class MissaoLonga {
public:
    // Milestones kept, oldest dropped first.
    static constexpr qsizetype kMarcosMaximos = 360;
    static constexpr qsizetype kFalhasMaximas = 20;

    QString id;
    QString conversaId;
    // The request the mission pursues.
    QString pedido;
    QString provedorId;
    // The model of its last cycle.
    QString modelo;
    qint64 iniciadaEm = 0;
    qint64 atualizadaEm = 0;
    EstadoMissaoLonga estado = EstadoMissaoLonga::ativa;
    qint64 ciclo = 0;
    // Acceptance criteria of the work.
    QStringList plano;
    QString ultimaMensagemId;
    // The id of the last checkpoint (or safe point) to resume from; empty when none.
    QString ultimoCheckpoint;
    // The reason of the current state or the next step (stored in Portuguese, shown translated).
    QString proximoPasso;
    // Readable name and identity of the executor it is bound to.
    QString executor;
    QString projetoId;
    QString executorId;
    // Taken from the policy at the last cycle start.
    std::optional<qint64> orcamentoMaximoCentavos;
    // What its cycles cost so far, in hundredths of the currency unit.
    qint64 custoCentavos = 0;
    QString assinaturaProgresso;
    qint64 repeticoesSemProgresso = 0;
    // Oldest first, at most kFalhasMaximas.
    QList<FalhaDaMissao> falhas;
    // The durable tasks started by its turns, in the order they were linked.
    QList<TarefaDaMissao> tarefas;
    // Oldest first, at most kMarcosMaximos.
    QList<MarcoDaMissaoLonga> marcos;
    // The checkpoint and cycle of the last milestone (not stored: a mission built or loaded
    // starts from its own, so building one records nothing).
    QString checkpointDoUltimoMarco;
    qint64 cicloDoUltimoMarco = 0;

    // Appends a milestone when the cycle or the (non-empty) checkpoint changed since the last one.
    void _registrarMarco();
    // Makes the last milestone's values its own (after building or loading it).
    void _marcarComoRegistrada();

    // Running, or waiting for a task, the network or SSH.
    bool emAndamento() const;
    // Milliseconds since it started: up to now while it is in progress, else up to its last
    // update; held to 0..2^62.
    qint64 duracao() const;
    // Not running a cycle, or running one while a linked task still runs.
    bool podeFecharComSeguranca() const;

    Json toJson() const;
    // Throws json::ErroDeFormato for a number field of another type.
    static MissaoLonga fromJson(const Json& objeto);
};

struct DecisaoDaMissao {
    MissaoLonga missao;
    bool continuar = false;
    qint64 esperaMs = 0;
};

enum class EstadoRevisaoRegressao { aguardando, aprovada, descartada, retirada };
const char* estadoRevisaoNome(EstadoRevisaoRegressao estado);

// A regression scenario made from a thumbs-down on a mission's answer, waiting for review.
struct CenarioRegressaoMissao {
    QString id;
    QString origemHash;
    QString motivo;
    QString cenario;
    QString estadoResposta;
    QString estadoMissao;
    qint64 ciclo = 0;
    bool temCheckpoint = false;
    QStringList codigosFalha;
    qint64 tarefasDuraveis = 0;
    qint64 criadoEm = 0;
    qint64 atualizadoEm = 0;
    EstadoRevisaoRegressao estado = EstadoRevisaoRegressao::aguardando;

    CenarioRegressaoMissao revisar(qint64 quando, EstadoRevisaoRegressao novo) const;
    Json toJson() const;
    // None for a blank id or origin hash.
    static std::optional<CenarioRegressaoMissao> fromJson(const Json& objeto);
};

// The program's one is the root's; a test of the missions alone makes its own (the file is the
// same).
class MissoesLongas : public QObject {
    Q_OBJECT
public:
    MissoesLongas() = default;

    // "missions.json" in the folder "long_tasks" of the support folder.
    static QString caminhoDoArquivo();

    // Replaces what is held by the file's content. An unreadable file is copied aside
    // ("missions.json.corrupt-<µs>") and replaced by the next write.
    QCoro::Task<> carregar();
    // Newest last update first.
    const QList<MissaoLonga>& tudo() const { return _missoes; }
    int totalRegistradas() const { return int(_missoes.size()); }
    int emAndamento() const;
    std::optional<MissaoLonga> daConversa(const QString& conversaId) const;
    // Newest update first.
    const QList<CenarioRegressaoMissao>& regressoes() const { return _regressoes; }
    QList<CenarioRegressaoMissao> aguardandoRevisao() const;

    // True when missions are off, the conversation's mission is already in progress, or
    // fewer missions are in progress than the policy allows (held to 1..32).
    bool podeIniciarCiclo(const QString& conversaId, const PoliticaTarefasLongas& politica) const;
    // None when long tasks are off or no slot is free. Throws ErroDeEstado (after pausing the
    // mission) when the conversation's project or executor changed.
    QCoro::Task<std::optional<MissaoLonga>>
    iniciarCiclo(qint64 agora, QString conversaId, QString rotuloDoExecutor, QString executorId,
                 QString modelo, QString pedido, QStringList criterios, PoliticaTarefasLongas politica,
                 QString projetoId, QString provedorId);
    QCoro::Task<std::optional<DecisaoDaMissao>> concluirCiclo(qint64 agora, QString conversaId,
                                                              std::optional<qint64> custoCentavos,
                                                              Message mensagem, PoliticaTarefasLongas politica);
    QCoro::Task<> registrarFalhaDeFinalizacao(qint64 agora, QString conversaId,
                                              std::optional<qint64> custoCentavos, Message mensagem,
                                              QString texto);
    // In every state: stopped with the reason.
    QCoro::Task<> parar(QString conversaId, QString motivo);
    // Only a mission in progress: paused with the reason.
    QCoro::Task<> pausar(QString conversaId, QString motivo);
    // Replaces the goal with `texto` (white space collapsed, cut to 2,000 characters) when the
    // mission exists and the text is not blank and differs from the goal.
    QCoro::Task<> atualizarObjetivo(QString conversaId, QString texto);
    QCoro::Task<> migrarProjetoLegado(QString projetoAntigo, QString conversaId, QString projetoNovo);
    // Links a durable task to the conversation's mission when that mission is in progress:
    // the mission then waits for it. A task already linked, or a blank id, changes nothing.
    QCoro::Task<> registrarTarefa(qint64 agora, QString conversaId, QString tarefaId);
    // Records the end of a linked task (its summary cut to 4,000 characters). False when no
    // mission links that task or another linked task is still running.
    QCoro::Task<bool> concluirTarefa(qint64 agora, QString conversaId, QString resumo, bool ok,
                                     QString tarefaId);
    // Before an automatic continuation goes on: the budgets again. None without a mission in
    // progress; `continuar` false when the mission was stopped here.
    QCoro::Task<std::optional<DecisaoDaMissao>> validarEsperaDeInfraestrutura(qint64 agora, QString conversaId,
                                                                              PoliticaTarefasLongas politica);
    // A mission in progress when the program started again, with its newest resumable answer.
    QCoro::Task<std::optional<DecisaoDaMissao>> prepararRetomadaAposReinicio(qint64 agora, QString conversaId,
                                                                             Message resposta,
                                                                             PoliticaTarefasLongas politica);

    // A rating of an answer ("up" or "down") with its normalised reason.
    QCoro::Task<> registrarFeedbackParaRegressao(qint64 agora, QString avaliacao, QString conversaId,
                                                 QString statusDaMensagem, QString mensagemId, QString motivo);
    QCoro::Task<bool> revisarRegressao(qint64 agora, bool aprovar, QString id);
    // What the coding diagnostics export carries of the missions: no goal, plan, ids or texts.
    Json resumoSanitizado() const;

    // The first `limite` code units followed by "…" when the text is longer.
    static QString cortar(const QString& texto, qsizetype limite);

    // Schedules a write of the whole state; the returned task carries its failure.
    QCoro::Task<> persistirParaTeste();
    // Ends once every write asked for so far (and any asked for while waiting) is made; never
    // throws (a failed write is logged by the chain).
    QCoro::Task<> aguardarGravacoes();

    // Test-only: what is held, replaced (no write).
    void definirParaTeste(QList<MissaoLonga> missoes);
    // Writes actually made since start (every request made while one ran joins the next).
    qint64 gravacoesFeitas() const { return _gravacoesFeitas; }

Q_SIGNALS:
    void mudou();

private:
    MissaoLonga* _daConversa(const QString& conversaId);
    void _ordenar();
    // Writes and notifies, in that order.
    QCoro::Task<> _gravarENotificar();
    QCoro::Task<> _registrarFalha(MissaoLonga* m, const QString& erro, qint64 agora,
                                  const FalhaOperacional& falha);
    QCoro::Task<> _persistirAgora();
    QCoro::Task<> _preservarEstadoInvalido();

    QList<MissaoLonga> _missoes;
    QList<CenarioRegressaoMissao> _regressoes;
    std::optional<QString> _invalidoPendente;

    struct Rodada;
    std::shared_ptr<Rodada> _proxima;
    // The round the chain is writing.
    std::shared_ptr<Rodada> _emCurso;
    bool _cadeiaRodando = false;
    qint64 _gravacoesFeitas = 0;

    static QStringList _planoSeguro(const QStringList& plano);
    static QString _assinaturaDoProgresso(const ExecucaoDaTarefa& execucao);
    static EstadoEfeitoOperacional _estadoDoEfeito(const ExecucaoDaTarefa& execucao);
    static QString _cenarioSanitizado(const QString& motivo);
    static QString _estadoRespostaSeguro(const QString& status);
};
