#pragma once

// The companions' state: the signed-in account's `Zerudad` list as the account server last
// gave it, the person's companion preferences and what ties the companions to this computer
// (their conversations, released folders, offsets sent, queued activity, missions closed
// here, merged older conversations). It loads from the "sinapses:<account>" cache, then from
// the server, every 120 s and on resume; an account change resets it.
//
// Not yet: `atualizarInstrucao` is the conversation guarantee's own refresh.

#include "core/base/json.h"
#include "core/registros/objetos_do_processo.h"
#include "sinapses/zerudad.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>

struct Automacao;
class Automacoes;
class Conversation;
class Db;
class DiarioDeBordo;
struct HumoresDasSinapses;
class Message;
class Notificacoes;
class Preferencias;
class Tarefa;
class Tarefas;

// What the companions' screens listen to: every change of the state.
class AvisosDasSinapses : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void mudou();
};

namespace sinapses_estado {

// The personality of the look's mascot in the catalogue (whatever the look's kind), or
// "Amigável, cuidadosa e prática." when the catalogue was not read or has none for it.
QString _personalidade(const AparenciaDaSinapse& aparencia);
// The system prompt of the companion's conversation: its name, the personality and its open
// goals in order (never translated: the model reads it). Load the catalogue first.
QString instrucaoDaSinapse(const Zerudad& sinapse, const AparenciaDaSinapse& aparencia);
// This computer's offset from UTC now, in whole minutes east of Greenwich.
int _fusoMinutos();
// The one text for a failed change of a companion: a revision conflict of the account
// server asks to refresh, anything else to try again.
QString mensagemDeErroDaSinapse(const std::exception_ptr& erro);

} // namespace sinapses_estado

// What merging a companion's older conversations reads and writes; a port left empty is not
// used (without the reads and the merge, nothing is merged).
struct PortasDosLegados {
    std::function<QCoro::Task<QStringList>()> idsDeOrigemSinapse;
    std::function<QCoro::Task<std::optional<Conversation>>(QString)> lerConversa;
    std::function<QCoro::Task<QList<Message>>(QString)> listarMensagens;
    // The kept conversation written with exactly these messages and the other one removed, in
    // one transaction.
    std::function<QCoro::Task<>(Conversation mantida, QString sai, QList<Message> mensagens)> juntar;
    std::function<QCoro::Task<>(QString antiga, QString nova)> trocarAutomacoes;
    // Answering, running an automation bound to it, or carrying a live long task.
    std::function<bool(QString conversaId)> ocupada;
    // Writes one message row (insert or replace).
    std::function<QCoro::Task<>(Message)> gravarMensagem;
    // Uploads a merged message's image and document parts not on the server yet as its
    // attachments to the account's conversation (by its remote id) and updates the parts.
    std::function<QCoro::Task<>(Conversation conversa, QString idRemoto, Message mensagem)> subirAnexos;
};

// The person's companion preferences; all but `seguirMouse` are the account's.
struct PreferenciasDasSinapses {
    // "app" or "desligado".
    QString modoMascote = QStringLiteral("app");
    bool mostrarNaLista = true;
    // Kept on this computer only.
    bool seguirMouse = true;
    QString mascoteEscolhida;
};

// What one call of `SinapsesEstado::preferencias` changes; what is not given stays.
struct MudancaDasPreferencias {
    std::optional<QString> mascoteEscolhida;
    std::optional<QString> modoMascote;
    std::optional<bool> mostrarNaLista;
    std::optional<bool> seguirMouse;
};

// What the companions' state asks of the rest of the program; the root answers it. Each answer
// is of this moment (the account, the store, the scheduler), never one kept from before.
class AnfitriaoDasSinapses : public virtual NotificacoesDoProcesso {
public:
    virtual ~AnfitriaoDasSinapses() = default;
    // The signed-in account's id; empty when nobody is signed in.
    virtual QString contaAtual() = 0;
    // Whether the application is in the foreground.
    virtual bool emPrimeiroPlano() = 0;
    // Whether requests reach the account server's companion routes; without them what would be
    // sent stays pending.
    virtual bool temServidor() = 0;
    // One request to the account server's companion routes (method, path after "/sinapses",
    // body).
    virtual QCoro::Task<Json> pedirAoServidor(QByteArray verbo, QString caminho, Json corpo) = 0;
    // The preferences store the "sinapses:<account>" cache lives in; none keeps no cache.
    virtual Preferencias* loja() = 0;
    // Calls the given function on every change of the central state (the account check).
    virtual void ouvirEstadoCentral(std::function<void()> aoMudar) = 0;
    // The owner key of conversations and the active provider's (id, model), for a new
    // companion conversation.
    virtual QString donoDasConversas() = 0;
    virtual std::pair<QString, QString> provedorAtivo() = 0;
    // This computer's UTC offset in minutes.
    virtual int fusoAtual() = 0;
    // This computer's scheduler: its device id names where a computer routine runs, the
    // routines run and end in it, and a deleted companion's automations leave it. None: no
    // device id, no routine mirrored or recovered here, nothing to delete.
    virtual Automacoes* agendador() = 0;
    // Deletes a local conversation when it exists (the central state's deletion, so an open
    // one closes too).
    virtual QCoro::Task<> apagarConversa(QString conversaId) = 0;
    // Opens the conversation again when it is the one open in the chat, so what was written
    // into it shows.
    virtual QCoro::Task<> reabrirSeAberta(QString conversaId) = 0;
    // An answer as the account sync compares two of them (spacing, case, length).
    virtual QString falaComparavel(const QString& texto) = 0;
    // What merging a companion's older conversations reads and writes.
    virtual const PortasDosLegados& portasDosLegados() = 0;
    // This computer's mission logbooks, one for the whole process.
    virtual DiarioDeBordo& diarioDeBordo() = 0;
    // The local database and the task registry, as the program has them at the call (a test may
    // remake the database between two).
    virtual Db& db() = 0;
    virtual Tarefas& tarefas() = 0;
};

class SinapsesEstado {
public:
    explicit SinapsesEstado(AnfitriaoDasSinapses& anfitriao);
    ~SinapsesEstado();
    SinapsesEstado(const SinapsesEstado&) = delete;
    SinapsesEstado& operator=(const SinapsesEstado&) = delete;

    // Every change of the state.
    AvisosDasSinapses& avisos() const { return *_avisos; }
    // The companions' mood engines read on this state and what they read of the rest of the
    // program (vigia_do_humor.h); they go with the state.
    HumoresDasSinapses& humores() const { return *_humores; }

    // ---- Lifecycle and load.
    // Once, after the main window's first frame: listens to the central state, loads every
    // 120 s and on resume, and runs the account check.
    void ligar();
    // Loads the signed-in account's state (cache first, then the server); calls while one
    // load for the same account runs share it. Never fails.
    QCoro::Task<> carregar();
    // Sends changes of one companion (keys of `Zerudad`, each replacing the whole field) with
    // its revision and the offset; a revision conflict is read again and sent once more when
    // the changes are only the name and the look, or a single key.
    QCoro::Task<> editar(QString sinapseId, Json mudancas);

    bool temConta() const { return !_conta().isEmpty(); }
    bool carregado() const { return _carregado; }
    bool buscado() const { return _buscado; }
    bool recuperando() const { return _recuperando; }
    bool relatoriosNoChat() const { return _relatoriosNoChat; }
    int _fuso() const;
    // The owner key of this computer's conversations.
    QString donoDasConversas() const { return _anfitriao->donoDasConversas(); }
    // The scheduler this computer runs the companions' routines in; none when the host has none.
    Automacoes* agendador() const { return _anfitriao->agendador(); }
    // The mission logbooks the routines read and append to.
    DiarioDeBordo& diarioDeBordo() const { return _anfitriao->diarioDeBordo(); }
    // The database the companion's conversations live in, the tasks a routine runs in and the
    // notices of a routine's end, asked for at each use.
    Db& db() const { return _anfitriao->db(); }
    Tarefas& tarefas() const { return _anfitriao->tarefas(); }
    Notificacoes& notificacoes() const { return _anfitriao->notificacoes(); }

    // ---- The list.
    const QList<Zerudad>& todas() const { return _lista; }
    std::optional<Zerudad> porId(const QString& sinapseId) const;
    // The companion a conversation belongs to: its linked conversation or its own id.
    std::optional<Zerudad> daConversa(const QString& conversaId) const;
    // The chosen companion, else the first, else none.
    std::optional<Zerudad> escolhida() const;
    static QString idDaConversa(const Zerudad& sinapse);
    // The local conversation linked to the companion; empty when none.
    QString conversaDe(const QString& sinapseId) const;
    QStringList pastasDe(const QString& sinapseId) const;
    // Set by the companion screens; kept with the cache.
    void definirPastas(const QString& sinapseId, QStringList pastas);
    // A companion's routine may run when an account is signed in, no recovery is under way,
    // a list was applied, and the companion that owns its conversation is here, not paused,
    // and (for a mission) still working on the goal.
    bool podeExecutarRotina(const Automacao& automacao) const;
    // True for a routine that is no mission; for "missao_<goal>", while the goal is there,
    // not done and not closed on this computer.
    bool missaoPodeExecutar(const QString& sinapseId, const QString& rotinaId) const;

    // ---- The companion's conversation.
    // Makes sure the companion's local conversation exists, is its own and is linked; the
    // local id. Calls for one companion while one runs share it.
    QCoro::Task<QString> garantirConversa(Zerudad sinapse);
    // The account's copy of a companion conversation was written here: links it.
    void conversaDaContaChegou(const QString& conversaId);
    // For each companion of the load: repairs its conversation when there is one and
    // registers it on the account when the account has none. Failures are only logged.
    QCoro::Task<> _conciliarConversas(QString conta);

    // ---- Reports of the account's cloud routines.
    // Pulls every companion's reports (nothing while the account writes them into the
    // conversations itself), writes each one with news once into the companion's conversation
    // as its answer, and confirms them all. Calls while one runs share it; a failure ends it.
    QCoro::Task<> puxarRelatorios();
    static QString idDoRelatorio(const QString& sinapseId, const QString& relatorioId);

    // ---- Missions.
    // The marker a goal's mission was closed with here ("concluida", "removida", "inativa"),
    // empty when it is open.
    QString marcadorDaMissao(const QString& sinapseId, const QString& objetivoId) const;
    // Done: the goal is closed (its mission switched off for good on this computer) and the
    // lists go to the account; not done: a closed goal shows open again while its mission
    // stays off.
    QCoro::Task<> marcar(QString sinapseId, QString objetivoId, bool feito);
    // The screens' removal of a goal.
    QCoro::Task<> remover(QString sinapseId, QString objetivoId);

    // ---- Activity.
    // Puts the activity first in the companion's list and queues it for the account, then
    // sends what is queued. Fails without an account; nothing for an unknown companion.
    QCoro::Task<> relatarAtividade(QString sinapseId, AtividadeDaSinapse atividade);
    const QMap<QString, QList<AtividadeDaSinapse>>& atividadePendente() const { return _pendentes; }
    // The running send of the queued activity, or a new one.
    QCoro::Task<> enviarAtividadeParaTeste();

    // The end of any task: a companion routine's run closes its mission round, queues its
    // activity and stops running in the scheduler; the activity goes out afterwards, never
    // waited for. Calls for one task id share one run.
    QCoro::Task<> finalizarTarefaDaRotina(Tarefa tarefa);
    QCoro::Task<> relatarConclusaoDaRotina(Tarefa tarefa);

    // ---- Changes of a companion (each fails without an account; a server failure passes on
    // unchanged and changes nothing here).
    // Adds the routine, or replaces the one with its id; it goes last in the list. Fails for
    // an unknown companion.
    QCoro::Task<> salvarRotina(QString sinapseId, RotinaDaSinapse rotina);
    // The list without that routine (sent even when none had that id).
    QCoro::Task<> removerRotina(QString sinapseId, QString rotinaId);
    // Asks the account to run a routine now, then reloads.
    QCoro::Task<> executarRotina(QString sinapseId, QString rotinaId);
    // Appends a goal "o<microseconds>" with the trimmed text.
    QCoro::Task<> adicionarObjetivo(QString sinapseId, QString texto);
    QCoro::Task<> pausar(QString sinapseId);
    QCoro::Task<> retomar(QString sinapseId);
    // Asks the account to restart the companion, then reloads.
    QCoro::Task<> reiniciar(QString sinapseId);
    // Deletes the companion on the account, then here: its automations, its queued activity,
    // folders, conversation link and offset, and its local conversation.
    QCoro::Task<> excluir(QString sinapseId);
    // A new companion on the account. For the account's first, the list is read first and an
    // existing companion is answered without a request. Fails with "A conta mudou. Abra
    // novamente." when the account changes, "Sem conexão com a sua conta. Tente novamente."
    // when the list could not be read.
    QCoro::Task<Zerudad> criar(QString nome, AparenciaDaSinapse aparencia, bool primeira);

    // Legacy companion conversations merged into the account's copy, with the revision
    // they were merged at ("legados_juntados", "legados_revisoes").
    bool legadoJaJuntado(const QString& conversaId, qint64 revisao) const;
    // An older conversation of the companion: one of this account's "sinapse-<account>-<id>-<n>",
    // or "sinapse-<id>" while the account names another conversation for it.
    bool _ehAntiga(const Zerudad& sinapse, const QString& conversaId) const;
    // Its older conversations here, the linked one first, then those of companion origin.
    QCoro::Task<QStringList> _legadosDe(Zerudad sinapse, QString conversa);
    // Merges them into `conversa` (called by the guarantee); a busy one waits for a later one.
    QCoro::Task<> _juntarLegados(Zerudad sinapse, QString conversa);
    void marcarLegadoJuntado(const QString& conversaId, qint64 revisao);
    // Sends the merged messages of the companion's conversation not synced yet to the account's
    // copy, 50 per request, uploads their attachments and marks each slice the account accepted;
    // a failure passes on and what was not accepted goes at the next load.
    QCoro::Task<> _importarLegado(Zerudad sinapse);
    static constexpr int kFatiaDaImportacao = 50;

    // ---- Preferences.
    const PreferenciasDasSinapses& preferenciasAtuais() const { return _preferencias; }
    // The account's preference changes the server has not accepted yet, and the revision the
    // next upload sends.
    const Json& preferenciasPendentes() const { return _preferenciasPendentes; }
    qint64 revisaoDasPreferencias() const { return _revisaoDasPreferencias; }
    // Changes the given preferences here; signed in, queues the account's ones ("lista",
    // "mascote", "escolhida") and starts their upload without waiting for it.
    void preferencias(const MudancaDasPreferencias& mudanca);
    // The running upload of the pending preferences, or a new one: PATCH "/preferencias" with
    // them and the revision, read again and sent once more after a revision conflict. A
    // failure is only logged; what was pending stays for the next upload.
    QCoro::Task<> _enviarPreferencias();
    // The account's preferences object: its revision, then its values with what is still
    // pending laid over them.
    void _aplicarPreferenciasDaConta(const Json& valor);

    QString _conta() const { return _anfitriao->contaAtual(); }
    static QString _chave(const QString& conta) { return QStringLiteral("sinapses:") + conta; }
    // The account check: another signed-in account resets the state and loads it.
    void _contaMudou();
    // The cache object of the loaded account, keys in table order.
    Json _paraCache() const;
    // One run later callers share (a send of the activity, a task's finalisation).
    struct EnvioEmCurso;

    // Test-only: a companion with its linked conversation and released folders, as if a
    // list had been applied.
    void registrarParaTeste(Zerudad sinapse, QString conversa = {}, QStringList pastas = {});
    // Test-only: the companion leaves the list (as a deletion elsewhere would), with a notice.
    void esquecerParaTeste(const QString& id);

private:
    void _notificar();
    void _limpar();
    // Reads every entry of `sinapses`; an unreadable one is skipped and logged, so one bad
    // entry never freezes the list. Sets the loaded flag.
    void _aplicar(const Json& objeto);
    void _lerCache(const QString& conta);
    void _guardar();
    void _substituir(const Zerudad& sinapse);
    // What this computer keeps for a companion the account deleted: its pending activity,
    // folders, conversation link and offset sent.
    void _esquecerLocal(const QString& sinapseId);
    // A companion deleted on another computer: its routines leave this computer's schedule,
    // its mood engine goes, and so does what `_esquecerLocal` forgets.
    QCoro::Task<> _esquecerApagada(QString sinapseId);
    QCoro::Task<> _carregar(QString conta);
    // False when the account changed: the load ends.
    QCoro::Task<bool> _passoDoServidor(QString conta);
    void _tentarDeNovoSemChave();
    QCoro::Task<QString> _garantir(Zerudad sinapse);
    QCoro::Task<> _encerrarObjetivo(QString sinapseId, QString objetivoId, bool remover);
    QCoro::Task<> _despacharAtividade();
    QCoro::Task<> _relatorios();
    // Puts the activity first in the companion's list and in its stored queue; false for an
    // unknown companion.
    bool _enfileirarAtividade(const QString& sinapseId, const AtividadeDaSinapse& atividade);
    QCoro::Task<> _finalizar(Tarefa tarefa);
    QCoro::Task<> _despacharPreferencias();
    // The companion with the closed missions' markers applied.
    Zerudad _aplicarEncerramentos(Zerudad sinapse) const;

    AnfitriaoDasSinapses* _anfitriao;
    std::unique_ptr<AvisosDasSinapses> _avisos;
    std::unique_ptr<QObject> _temporizador;
    // A load that found no key for the signed-in account (the sign-in names the account a moment
    // before it stores the key) tries again after `kNovaTentativaSemChaveMs`, not at the period.
    std::unique_ptr<QObject> _novaTentativaSemChave; // a relogio::Temporizador
    static constexpr qint64 kNovaTentativaSemChaveMs = 5'000;
    bool _ligado = false;
    QList<Zerudad> _lista;
    QString _contaCarregada;
    // The cache text last written and whose it was: a save that would write the same is left
    // out (a load asks for one at every step, most of them changing nothing).
    QString _cacheGravado;
    QString _contaDoCacheGravado;
    bool _carregado = false;
    bool _buscado = false;
    bool _recuperando = true;
    bool _relatoriosNoChat = false;
    QHash<QString, QString> _conversas;
    QHash<QString, int> _fusosEnviados;
    QHash<QString, QStringList> _pastas;
    QHash<QString, qint64> _legados;
    // Companion id -> goal id -> marker.
    QHash<QString, QHash<QString, QString>> _missoesEncerradas;
    // Companion id -> activity not yet accepted by the account, oldest first (at most 100).
    QMap<QString, QList<AtividadeDaSinapse>> _pendentes;
    std::shared_ptr<EnvioEmCurso> _envio;
    PreferenciasDasSinapses _preferencias;
    Json _preferenciasPendentes = Json::object();
    qint64 _revisaoDasPreferencias = 0;
    std::shared_ptr<EnvioEmCurso> _envioDePreferencias;
    QHash<QString, std::shared_ptr<EnvioEmCurso>> _finalizando;
    QHash<QString, std::shared_ptr<EnvioEmCurso>> _cargas;
    QHash<QString, std::shared_ptr<EnvioEmCurso>> _garantias;
    QHash<QString, std::shared_ptr<EnvioEmCurso>> _puxadas;
    // Last, so the engines go first, while the state they read is whole.
    std::unique_ptr<HumoresDasSinapses> _humores;
};
