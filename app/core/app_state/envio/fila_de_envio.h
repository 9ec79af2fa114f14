#pragma once

// Sending a prompt: the local and shared prompt queues as one object, their stop records and the drain.
//
// The service owns the queue state (EstadoFilasPrompts) and is the host the shared queues of
// core/fila_prompts run under; everything else it reads or changes of the central state goes
// through AnfitriaoDoEnvio.
//
// Concurrency: everything runs on the interface thread. One drain runs at a time (`drenando`
// is set before any wait); steps that wait compare the queue generation after each wait, so
// work of an earlier owner never writes into the queues of the current one.

#include "core/fila_prompts/anfitriao_das_filas.h"
#include "core/fila_prompts/app_fila.h"
#include "core/portas/contexto_da_conta_api.h"
#include "core/registros/leitura_da_conversa_aberta.h"
#include "core/registros/models.h"
#include "core/registros/models_provedor.h"
#include "core/registros/vida_do_processo.h"
#include "core/tarefas/missao_longa.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AnfitriaoDoChatCompartilhado;
class ChatCompartilhado;

// Why chatting is not possible now: the banner's title and text and the label of the
// button that resolves it (none when nothing does). Already translated.
struct MotivoIndisponivel {
    QString titulo;
    QString texto;
    std::optional<QString> acao;
    bool operator==(const MotivoIndisponivel&) const = default;
};

// What FilaDeEnvio needs of its neighbours; the central state implements it. The part the
// shared queues need too is VizinhosDasFilas.
class AnfitriaoDoEnvio : public VizinhosDasFilas, public EdicaoDaConversaAberta, public VidaDoProcesso {
public:
    ~AnfitriaoDoEnvio() override = default;

    // ---- Providers and account
    // Some provider profile exists.
    virtual bool temProvedores() const = 0;
    // The conversation's own provider, or the one it falls back to, exists.
    virtual bool temProvedorPara(const Conversation& conversa) const = 0;
    virtual bool carregandoConta() const = 0;
    // The local owner of a conversation's owner field, and whether a conversation with owner
    // field `conta` belongs to the owner `dono`.
    virtual QString normalizarDono(const QString& conta) const = 0;
    virtual bool pertenceAoDono(const QString& conta, const QString& dono) const = 0;

    // ---- The open conversation (each does nothing unless that conversation is the open one)
    // `mensagem` goes last in the open conversation's messages, leaving its old place.
    virtual void acrescentarMensagemAberta(const Message& mensagem) = 0;
    virtual void removerMensagemAberta(const QString& conversaId, const QString& mensagemId) = 0;
    virtual void substituirMensagensAbertas(const QString& conversaId, QList<Message> mensagens) = 0;

    // ---- The conversation list
    // Opens a new conversation with the preferences' defaults.
    virtual QCoro::Task<Conversation> novaConversa() = 0;
    virtual QCoro::Task<> recarregarLista() = 0;
    virtual QCoro::Task<> tituloProvisorio(Conversation conversa, QString texto) = 0;

    // ---- Remote projects
    // A new SSH session for the conversation's remote project is being opened.
    virtual bool reconectando(const QString& conversaId) const = 0;
    // The automatic reconnection waits to try the conversation's project again.
    virtual bool religadorEsperando(const QString& conversaId) const = 0;

    // ---- Conversation settings
    // None when the prompt may go on past the web research settings.
    virtual std::optional<ResultadoEnvio> bloqueioDePesquisa(const Conversation& conversa,
                                                             const QString& texto) const = 0;
    // Stores the blocked prompt and its block notice; no turn starts.
    virtual QCoro::Task<> registrarBloqueioDePesquisa(Conversation conversa, QString texto,
                                                      QList<ContentPart> anexos,
                                                      ResultadoEnvio resultado) = 0;
    // True when an agent's notice conversation answered the words elsewhere.
    virtual QCoro::Task<bool> entregarAoAgenteDaVps(Conversation conversa, QString texto,
                                                    QList<ContentPart> anexos, QString mensagemId) = 0;
    virtual QSet<QString> mcpsCravadosDe(const Conversation& conversa) const = 0;
    // {"mcps", "web", "thinking"} of the conversation, as a shared room holds them.
    virtual Json ajustesDaConversa(const Conversation& conversa) const = 0;
    // The id of the account's cloud provider; "" without one.
    virtual QString provedorDaNuvem() const = 0;
    // A shared room's settings taken over by its mirror (ListaDeConversas::ajustarConversaCompartilhada).
    virtual QCoro::Task<> ajustarConversaCompartilhada(QString id, std::optional<QStringList> mcps,
                                                       std::optional<QString> modelo,
                                                       std::optional<QString> thinking,
                                                       std::optional<QString> web) = 0;
    virtual PoliticaTarefasLongas politicaTarefasLongas() const = 0;

    // ---- Plan mode
    virtual bool modoPlanoEm(const QString& conversaId) const = 0;
    // The owner key when the conversation belongs to it (and it is `esperada`, when given);
    // else throws ErroDeEstado.
    virtual QString conferirContaDoPlano(const Conversation& conversa,
                                         const std::optional<QString>& esperada) const = 0;

    // ---- Turns
    // A live turn, or a local queue that is not stopped.
    virtual bool algoAndando() const = 0;
    // Stops the conversation's answer; its long mission goes on.
    virtual void pararResposta(const QString& conversaId) = 0;
    // Waits (at most about 10 s) for the conversation's answer to end; whether it is free.
    virtual QCoro::Task<bool> esperarRespostaEncerrar(QString conversaId) = 0;
    // Runs `operacao` without waiting for it, kept among the work a test or the shutdown waits for.
    virtual void acompanharFinalizacao(std::function<QCoro::Task<>()> operacao) = 0;
    // The turns' timers and the resumptions waiting for them stop (the local owner changed).
    virtual void cancelarEsperasDosTurnos() = 0;

    // ---- Account sync
    virtual QString idRemotoDaMensagem(const Conversation& conversa, const Message& mensagem) const = 0;
    virtual void definirErroDeSincronia(QString erro) = 0;

    // ---- Shared chats
    // The shared chats' engine: the rooms some conversations are, and the turns it runs here.
    virtual ChatCompartilhado& chatCompartilhado() = 0;
};

class FilaDeEnvio : public QObject, private AnfitriaoDasFilas {
    Q_OBJECT
public:
    // `geracaoDasFilas` is where the queue generation starts: past that of a service this one
    // replaces, so no step of the old one's queues ever takes the new one's for its own.
    explicit FilaDeEnvio(AnfitriaoDoEnvio& anfitriao, qint64 geracaoDasFilas = 0, QObject* pai = nullptr);
    ~FilaDeEnvio() override;

    // Makes this service the host of the prompt queues of core/fila_prompts until it goes; the
    // central state calls it once, after creating it.
    void ligar();
    // Undoes ligar(): the host this one replaced comes back, and the shared chats' turns no
    // longer run here. Done as the service goes, and by the root when it is retired.
    void desligar();
    // What a "prompt_queue.updated" event of the account does to the conversation's shared prompt queue.
    QCoro::Task<> filaMudouPeloEvento(QString conversaId);

    // Test-only: the conversation's local queue (none when empty) and stop record, as given;
    // a prompt put at the end of the queue.
    void definirFilaParaTeste(const QString& conversaId, QList<Message> fila);
    void colocarNaFilaParaTeste(const QString& conversaId, const Message& mensagem);
    void definirParadaParaTeste(const QString& conversaId, std::optional<ParadaDaFila> parada);
    // Test-only: any other change to the queue state (a shared queue, opened items, samples).
    void mudarEstadoParaTeste(const std::function<void(EstadoFilasPrompts&)>& mudar);

    // -- the queue state.
    const EstadoFilasPrompts& estado() const { return _estado; }
    // Raised whenever the queues are forgotten (owner change, shutdown).
    qint64 geracaoDasFilas() const { return _estado.geracao; }
    // The conversation runs through a shared queue.
    bool vinculada(const QString& conversaId) const { return _estado.vinculadas.contains(conversaId); }
    bool drenando() const { return _drenando; }
    // The end of the last drain started; none before the first.
    const SinalDeFim* drenagem() const { return _drenagem.get(); }

    // -- envio/drenagem.cpp: the drain.
    // Starts the drain unless it runs or the program is closing.
    void agendarFila() override;
    // One drain: passes over every conversation with a queue until a pass starts nothing.
    QCoro::Task<> drenar();
    // Just after the newest of `mensagens`, and never before now.
    static qint64 instanteDepoisDe(const QList<Message>& mensagens);
    // Just after a message created at `maisNova`, and never before now.
    static qint64 instanteDepoisDe(qint64 maisNova);
    // A prompt whose turn could not start goes back, "queued", to the head of its queue.
    QCoro::Task<> reenfileirarAguardandoVaga(Conversation conversa, Message mensagem);

    // -- envio/fila_local.cpp: the local queue's operations.
    // The conversation's queue (empty for none); fila() is the open conversation's.
    QList<Message> filaDe(const QString& conversaId) const { return _estado.filaDe(conversaId); }
    QList<Message> fila() const;
    // The most prompts a conversation's local queue may hold.
    int filaMaxima() const { return 15; }
    // 1-based place of the message in its conversation's queue; 0 when not queued.
    int posicaoNaFila(const Message& mensagem) const;
    // The stop record of a non-empty queue; none otherwise.
    std::optional<ParadaDaFila> filaParadaDe(const QString& conversaId) const {
        return _estado.paradaDe(conversaId);
    }
    // A non-empty queue without a stop record.
    bool temFilaAndando(const QString& conversaId) const { return _estado.andando(conversaId); }
    // The conversations with a queue that is moving, in the order they got their queue.
    QList<QString> conversasComFilaAndando() const;
    // Stops a non-empty queue that has no stop record yet; a failure stops it only when the
    // conversation stops its queue on errors, and the interruption of an answer stopped to
    // run a chosen prompt next does not stop it.
    void pausarFila(const QString& conversaId, MotivoDaParada motivo, const QString& detalhe);
    // The conversation's turn ended, however it ended: an answer stopped to run a chosen
    // prompt next no longer keeps a later stop from pausing the queue.
    // A copy a prompt left owed is written now unless a queued prompt's turn will write it.
    void turnoEncerrado(const QString& conversaId);
    // A failed end of a turn: the queue stops ("falhou"), and the shared item that turn ran
    // pauses its queue when it finishes, when the turn began under the current generation.
    void pararFilaPorFalha(const QString& conversaId, const QString& detalhe, qint64 geracaoDoTurno);
    // An opened conversation's stored queued prompts become its local queue, paused
    // ("reaberta"); nothing when a queue is in memory or the chat is shared.
    void restaurarFila(const QString& conversaId);
    void retomarFilaEm(const QString& conversaId);
    // Switches the queue off ("desativada"), replacing any other stop record.
    void desativarFilaEm(const QString& conversaId);
    // The conversation's queue leaves memory (its stored rows stay); what it held.
    QList<Message> tirarFilaDe(const QString& conversaId);
    void limparParadaDe(const QString& conversaId);
    QCoro::Task<> reordenarFila(Conversation conversa);
    // Stores the queue's order: each queued message dated after every other message of
    // the conversation and after the one before it.
    QCoro::Task<> persistirOrdemDaFila(QString conversaId) override;
    // The queue operations of the queue panel; false when the message is not queued.
    QCoro::Task<bool> removerDaFilaEm(QString conversaId, QString mensagemId);
    QCoro::Task<bool> moverMensagemDaFilaParaBaixo(QString conversaId, QString mensagemId);
    QCoro::Task<bool> editarMensagemNaFila(QString conversaId, QString mensagemId, QString texto);
    // Runs the message next, stopping the running answer; false when it did not end in time.
    QCoro::Task<bool> redirecionarMensagemDaFila(QString conversaId, QString mensagemId);
    // Moves the message into a new conversation with the source's settings and starts its
    // turn there; the new conversation's id.
    QCoro::Task<std::optional<QString>> abrirMensagemDaFilaEmNovoChat(QString conversaId, QString mensagemId);
    // On a change of the local owner: every queue and stop record leaves memory (the
    // stored queued rows stay).
    void limparFilasDaMemoria();
    // At shutdown: the shared queues are disposed and forgotten; the local ones stay.
    void esquecerFilasCompartilhadas();

    // -- envio/envio.cpp: sending a prompt.
    // Into the open conversation, creating one when none is open. With `enfileirar` the
    // prompt is queued even when the conversation is free; with `aguardarConclusao` a
    // direct send ends with its turn. Plan-mode refusals are thrown as ErroDeEstado.
    QCoro::Task<ResultadoEnvio> enviar(QString texto, QList<ContentPart> anexos = {}, bool enfileirar = false,
                                       bool aguardarConclusao = true);
    // What a send checks every prompt against (a scheduled report asked in the chat, a search
    // the conversation blocks) uses patterns compiled on their first use, a few ms of the first
    // send's key press: checked here once with a plain prompt, at a quiet moment before it.
    static void prepararOPrimeiroEnvio();
    // Into the conversation with that id (an unknown id is `vazio`); never waits for the
    // turn it starts, except through send for the open conversation.
    QCoro::Task<ResultadoEnvio> enviarEm(QString conversaId, QString texto, QList<ContentPart> anexos = {},
                                         bool enfileirar = false, bool aguardarConclusao = true);
    std::optional<MotivoIndisponivel> porQueNaoDaParaConversar() const;
    // The delivery hook of the tool that sends a message to another conversation. `chat` is a
    // conversation's id or a piece of its title, among the calling conversation's owner's.
    // With an empty `mensagem` nothing is sent: the answer is "candidatas:" and a JSON list of
    // the conversations it could go to ({"id", "titulo"}, at most kCandidatasDoRecado, never
    // the calling one), so the person is asked with the real title; else a sentence for the
    // model. With a message: "ok:" + the title of the one conversation `chat` names, which
    // received it, else a sentence for the model.
    static constexpr qsizetype kCandidatasDoRecado = 6;
    QCoro::Task<QString> entregarEmOutroChat(QString chat, QString mensagem, QString origem);
    // Whether a send into the conversation would go ahead (provider, account, remote folder,
    // plan mode, research block); none when it would, else why not.
    std::optional<QString> envioRecusadoEm(const Conversation& conversa, const QString& texto) const;

    // -- envio/relatorio_chat.cpp: MCP reports through the chat.
    // A report request for an MCP server of the conversation, answered in the chat as a
    // plain exchange with no model turn; false (nothing written) for any other text.
    QCoro::Task<bool> relatorioPeloChat(Conversation conversa, QString texto);

    // -- envio/conversa_compartilhada.cpp: shared chats.
    bool ehCompartilhada(const std::optional<QString>& conversaId) const override;

    // -- envio/tarefas_do_envio.cpp: the mission slot and the local Markdown copy.
    // The conversation's Markdown copy in the home folder's "chats"; background ones have none.
    // Written now, and it settles a copy a prompt left owed.
    QCoro::Task<> arquivarLocalmente(Conversation conversa);
    // The copy a prompt sent or queued asks for: its turn writes the copy as it ends, with
    // the prompt and the answer, so one copy is written per answer. Owed until then; a copy
    // still owed once the conversation has no turn and no moving queue (a refused or failed
    // turn, one that never started, a stopped queue) is written then.
    void arquivarDepoisDoTurno(const Conversation& conversa);

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    // The host of the queues of core/fila_prompts.
    EstadoFilasPrompts& estadoDasFilas() override { return _estado; }
    VizinhosDasFilas& vizinhosDasFilas() override { return _anfitriao; }
    void filasMudaram() override { Q_EMIT mudou(); }
    QCoro::Task<bool> aguardarMudancaDasFilas(qint64 ms) override;

    // Whether the conversation is the open one.
    bool _aberta(const QString& conversaId) const { return _anfitriao.estaAberta(conversaId); }

    // -- envio/drenagem.cpp: the drain.
    // One visit of the drain to a conversation; true when it started a turn.
    QCoro::Task<bool> _servirConversa(QString conversaId);

    // -- envio/envio.cpp: sending a prompt.
    // Steps of a send after its conversation is known; `daAberta` from send (the open
    // conversation's row and list), else from enviarEm.
    QCoro::Task<ResultadoEnvio> _enviarNaConversa(Conversation conversa, QString texto,
                                                  QList<ContentPart> anexos, bool enfileirar,
                                                  bool aguardarConclusao, bool daAberta);
    // Stores the prompt as a "queued" user message at the end of the conversation's
    // local queue and starts the drain; `filaCheia` stores nothing.
    QCoro::Task<ResultadoEnvio> _enfileirar(Conversation conversa, QString texto, QList<ContentPart> anexos);

    // -- envio/relatorio_chat.cpp: MCP reports through the chat.
    QCoro::Task<> _espelharRelatorioNoChat(Conversation conversa, QList<Message> mensagens,
                                           ContextoDaContaApi::Captura captura, qint64 geracao);

    // -- envio/conversa_compartilhada.cpp: shared chats.
    QCoro::Task<ResultadoEnvio> _enviarCompartilhada(Conversation conversa, QString texto,
                                                     QList<ContentPart> anexos);

    // -- envio/tarefas_do_envio.cpp: the mission slot.
    // A code-mode foreground conversation waits while the mission policy allows no new cycle.
    bool _deveAguardarVagaDaMissao(const Conversation& conversa) const;

    // Writes the conversation's copy if it is owed and no turn of it runs or is queued to run
    // (that turn's end writes it). Never throws.
    QCoro::Task<> _arquivarSeDevida(QString conversaId);
    // The prompt's turn, then the copy if that turn wrote none (it never started).
    QCoro::Task<> _gerarEArquivar(Conversation conversa, Message pedido);

    // -- envio/conversa_compartilhada.cpp: this service runs the shared chats' turns.
    void _ligarChatCompartilhado();
    void _desligarChatCompartilhado();

    AnfitriaoDoEnvio& _anfitriao;
    std::unique_ptr<AnfitriaoDoChatCompartilhado> _doChatCompartilhado;
    EstadoFilasPrompts _estado;
    // The conversations whose copy a prompt left owed.
    QSet<QString> _copiasDevidas;
    bool _drenando = false;
    std::shared_ptr<SinalDeFim> _drenagem;
    bool _relayPendente = false;
    bool _ligada = false;
    AnfitriaoDasFilas* _anfitriaoAnterior = nullptr;
};
