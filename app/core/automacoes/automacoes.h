#pragma once

// Scheduled automations of this device: prompts sent on a schedule to one conversation, each
// run handed to a worker task through the `iniciarExecucao` hook the boot installs. The list
// lives in memory and in "automations/automations.json" under Application Support (atomic
// writes, one after another); a 20-second timer dispatches what is due; the account sync
// merges the list with the account's and may ask for runs from another device.
//
// Concurrency: everything runs on the interface thread. A dispatch looks its automation up by
// id after every wait, so a sync that replaces the objects meanwhile never loses the run's
// task id; `_emDespacho` and `executando` keep an automation from being dispatched twice.

#include "core/base/fila_serial.h"
#include "core/base/json.h"
#include "core/registros/objetos_do_processo.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace relogio {
class Temporizador;
}

// Stored by name.
enum class FrequenciaAutomacao { umaVez, aCadaHora, diariamente, semanalmente };

namespace automacoes {

inline constexpr qint64 kIntervaloPadraoMinutos = 60;
inline constexpr qint64 kIntervaloMinimoMinutos = 15;
inline constexpr qint64 kIntervaloMaximoMinutos = 525'600; // 365 days
inline constexpr qint64 kVerificacaoMs = 20'000;

QString nomeDe(FrequenciaAutomacao frequencia);
std::optional<FrequenciaAutomacao> frequenciaDoNome(const QString& nome);
// Held to 15..525,600 minutes.
qint64 limitarIntervalo(qint64 minutos);
// The period of a schedule in milliseconds; 0 for `umaVez`.
qint64 periodoMs(FrequenciaAutomacao frequencia, qint64 intervaloMinutos);
// The first time `proxima` + k periods (k >= 1) that lies strictly after `desde`; `proxima`
// unchanged for a period of 0. Computed, never stepped: a due time near the epoch costs what
// a recent one does.
qint64 proximaDepois(qint64 proxima, qint64 periodo, qint64 desde);

} // namespace automacoes

struct Automacao {
    QString id;
    QString titulo;
    QString instrucao;
    QString perfil;
    QString sinapseId;
    qint64 intervaloMinutos = automacoes::kIntervaloPadraoMinutos;
    // In memory only: this automatic run is the first of one already due when the list was
    // loaded (the computer was off at its time).
    bool atrasadaAoLigar = false;
    QString provedorId;
    QString modelo;
    QString conversaId;
    FrequenciaAutomacao frequencia = FrequenciaAutomacao::umaVez;
    qint64 proximaExecucao = 0; // milliseconds since the epoch
    bool ativa = true;
    bool executando = false;
    std::optional<qint64> ultimaExecucao;
    // "", "iniciando", "rodando", "falhou ao iniciar", "interrompida", or the worker task's
    // final state ("terminou", "falhou", "parada").
    QString ultimoEstado;
    QString ultimaTarefaId;
    qint64 execucoes = 0;
    QString aparelhoId;
    qint64 revisao = 0;
    bool pendenteSync = true;
    qint64 executarAgoraEm = 0;
    qint64 executarAgoraConfirmadoEm = 0;
    // Kept on this device only ("aguardando_confirmacao", never sent nor taken from the
    // account): the record came from the account new to this device, or with another
    // instruction, profile or conversation, and runs only once the person confirmed it here.
    bool aguardandoConfirmacao = false;

    // Every stored key (not the in-memory flag); empty texts and an unset last run left out.
    Json toJson() const;
    // None (dropped) unless id, conversation and instruction are not blank, the frequency is
    // one of the four names and the next run time is a number above 0. A number key holding
    // another type throws json::ErroDeFormato. `recuperarInterrompida` (reading the file): a
    // run that was in progress comes back not running, "interrompida".
    static std::optional<Automacao> fromJson(const Json& objeto, bool recuperarInterrompida = true);
};

// Who runs the automations' work: the program's workers, named on the root's host at the boot,
// or a test's own.
class AgentesDasAutomacoes {
public:
    enum class Controle { permitir, iniciar, confirmar };

    virtual ~AgentesDasAutomacoes() = default;
    // Whether it may run now.
    virtual bool permiteExecutar(const Automacao& automacao) = 0;
    // Starts the automation's work and answers the id of the task it started.
    virtual QCoro::Task<QString> iniciarExecucao(Automacao automacao) = 0;
    // The person's answer before a run asked for from another device, and before the first run
    // of a record the account brought (see Automacao::aguardandoConfirmacao).
    virtual QCoro::Task<bool> confirmarPedidoRemoto(Automacao automacao) = 0;
    // Whether this one answers that control: the automations act on a control nobody answers as
    // they did before any was named (every automation may run, none starts, none is confirmed).
    virtual bool responde(Controle) const { return true; }
};

// What the automations work with: the local log their failures are written to, who runs their
// work (none before the boot named one) and the account sync of the automations.
class AnfitriaoDasAutomacoes : public virtual LogDoProcesso {
public:
    virtual AgentesDasAutomacoes* agentesDasAutomacoes() = 0;
    // Starts one account sync of the automations, not waited for; nothing while no sync is tied.
    virtual void sincronizarAutomacoes() = 0;
};

class Automacoes : public QObject {
    Q_OBJECT
public:
    // The program's automations are the root's, made on the root's host
    // (core/app_state/raiz/objetos_das_integracoes.cpp) and handed down; a test about the
    // automations alone may make its own.
    explicit Automacoes(AnfitriaoDasAutomacoes& anfitriao);
    ~Automacoes() override;

    // The state a waiting record shows.
    static inline const QString kAguardandoConfirmacao =
        QStringLiteral("aguardando confirmação neste aparelho");

    const QList<Automacao>& todas() const { return _lista; }
    std::optional<Automacao> porId(const QString& id) const;
    const QMap<QString, qint64>& apagadas() const { return _apagadas; }
    const QString& idAparelho() const { return _idAparelho; }
    void definirIdAparelho(const QString& id) { _idAparelho = id; }
    bool emDespacho(const QString& id) const { return _emDespacho.contains(id); }
    bool relogioLigado() const;

    // Reads the file (an unreadable one is copied aside; what was read before the fault
    // stays) and arms the 20-second due check. Runs nothing.
    QCoro::Task<> carregar();
    // Dispatches every active, idle automation whose time has come, one after another; one
    // that was due for several periods runs once. One waiting for confirmation asks the
    // person once per version (through the agents' `confirmarPedidoRemoto`) and stays until a yes. A
    // failure to record a failed start is rethrown after the others were dispatched.
    QCoro::Task<> verificarVencidas();
    // A manual run now; an unknown id does nothing, one waiting for confirmation asks first.
    QCoro::Task<> executarAgora(QString id);
    // The person confirmed the record here: it runs on schedule from now on, until the account
    // changes what it runs.
    QCoro::Task<> confirmarNesteAparelho(QString id);
    // A run asked for from another device: never while it runs, and only once the person
    // said yes through the agents' `confirmarPedidoRemoto`.
    QCoro::Task<> executarPedidoRemoto(QString id);

    // Fails with "Automação precisa de conversa e instrução." for a blank conversation or
    // instruction.
    QCoro::Task<Automacao> criar(QString conversaId, FrequenciaAutomacao frequencia, QString instrucao,
                                 QString modelo, QString perfil, qint64 primeiraExecucao, QString provedorId,
                                 QString titulo);
    struct OpcoesDaEdicao {
        std::optional<qint64> intervaloMinutos;
        std::optional<QString> modelo;
        std::optional<QString> perfil;
        std::optional<QString> provedorId;
        // The new version came from the account, not from the person here: it waits for their
        // confirmation on this device as a record the account brought does.
        bool aguardarConfirmacao = false;
    };
    // Fails with "Automação inválida ou sem instrução." or "Não é possível editar uma
    // automação em execução."; raises the revision.
    QCoro::Task<> atualizar(FrequenciaAutomacao frequencia, QString id, QString instrucao, qint64 proximaExecucao,
                            QString titulo, OpcoesDaEdicao opcoes);
    QCoro::Task<> atualizar(FrequenciaAutomacao frequencia, QString id, QString instrucao, qint64 proximaExecucao,
                            QString titulo);
    QCoro::Task<> definirAtiva(QString id, bool ativa);
    // Keeps a deletion marker with its revision until the account answers for that id.
    QCoro::Task<> excluir(QString id);
    // The end of the task a run started: its automation stops running with that state.
    QCoro::Task<> registrarConclusao(QString tarefaId, QString estado);
    // Turns the in-memory catch-up flag off; true when it was on (the companions report such
    // a run once).
    bool limparAtrasadaAoLigar(const QString& id);
    // The companions resumed an interrupted run.
    QCoro::Task<> registrarRetomada(QString id);
    QList<Automacao> daConversa(const QString& conversaId) const;
    QCoro::Task<> adicionarDaSinapse(Automacao automacao);
    QCoro::Task<> trocarConversaDaSinapse(QString conversaAntiga, QString conversaNova);

    // Every automation's record without "intervalo_minutos" and with "aparelho_id", then one
    // {"id", "revisao", "apagada": true, "aparelho_id"} per deletion marker.
    Json paraSincronia() const;
    // Merges the account's records for this device and answers the ids whose run-now request
    // is newer than its confirmation (now confirmed). A received record replaces the local
    // one only when its revision is not older; a local automation of a newer revision stays
    // and goes up again. The run state of an automation being dispatched stays local.
    QCoro::Task<QStringList> aplicarSincronia(Json recebidas, QString idAparelho);

    // Stops the due check and waits for the pending writes.
    QCoro::Task<> encerrar();

    QString _raiz() const;
    QString arquivoParaTeste() const;

Q_SIGNALS:
    void mudou();

private:
    Automacao* _achar(const QString& id);
    QCoro::Task<> _despachar(QString id, qint64 quando, bool manual);
    // Asks the person about a waiting record; `deNovo` asks even when this version was asked
    // about already. True once it is confirmed.
    QCoro::Task<bool> _perguntarSeAguarda(QString id, bool deNovo);
    AgentesDasAutomacoes* _confirmador();
    // Chains one write behind the earlier ones; the caller gets its own write's outcome.
    QCoro::Task<> _persistir();
    QCoro::Task<> _persistirAgora();
    // Notifies and, when asked, starts the account sync.
    void _avisar(bool sincronizar);

    AnfitriaoDasAutomacoes& _anfitriao;
    QList<Automacao> _lista;
    QMap<QString, qint64> _apagadas;
    QSet<QString> _emDespacho;
    QSet<QString> _vencidasAoCarregar;
    // The waiting versions (id, instruction, profile, conversation) already put to the person.
    QSet<QString> _perguntadas;
    // Task id to final state, for ends that came before their run learnt the id.
    QHash<QString, QString> _conclusoesSemDono;
    FilaSerial _gravacao;
    std::optional<QString> _estadoInvalido;
    std::unique_ptr<relogio::Temporizador> _relogio;
    QString _idAparelho;

    qint64 _proximaDepois(const Automacao& automacao, qint64 desde) const;
};
