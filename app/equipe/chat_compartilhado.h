#pragma once

// The engine of AI chats shared with a team: which room stands behind a local conversation
// (the owner's origin chat, linked to the room it was shared as, or a room's mirror
// conversation "sala_" + room id on every other desktop), the room's messages merged into it as
// the team server returns them, a prompt sent into the room, and what this desktop tells a room
// (the person is typing, the highest message seen).
//
// A prompt sent from this desktop waits for its turn in the room's one queue and is answered
// here, as an ordinary local turn whose progress and end go to the room; the open room is
// followed live (a held GET of the room), and the room's queue, presence and read marks are
// kept as its live state. The links, the cuts of origin chats and the per-account facts (rooms
// private again, ends still pending, guest or owner) survive restarts in five preferences.
// Every piece of room work captures the account, its local generation and the room's epoch, and
// writes nothing once one of them changed.
//
// An answer's media reach the room as its attachments or safe web addresses only
// (equipe/miniaturas_compartilhadas), and other people's attachments are stored in
// "equipe-anexos". The team inbox is watched too: an owner's room whose sharing ended has its
// whole history recovered before the chat is private again, a room private here that is shared
// again is checked and followed again, and a guest's mirror whose room left the inbox is checked
// against the room (only a 403/404 takes it away).
//
// The answer's pulses and end go through the team client of the signed-in account, re-checked
// before each request against the account, the room binding and the team key the answer began
// with.

#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/conversas/conversa_entre_pessoas.h"
#include "core/registros/models.h"
#include "core/registros/objetos_do_processo.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// What the engine needs of the send path: running a room's request as a local turn. Its
// watchers' failures go to the process's log.
class AnfitriaoDoChatCompartilhado : public virtual LogDoProcesso {
public:
    virtual ~AnfitriaoDoChatCompartilhado() = default;
    // Runs `pedido` as this desktop's turn in the conversation; answers the answer it wrote
    // (the last assistant message created at or after the request), or none.
    virtual QCoro::Task<std::optional<Message>> gerarPedidoCompartilhado(Conversation conversa,
                                                                         Message pedido) = 0;
    // The answer being written by the conversation's running turn, or none.
    virtual std::optional<Message> respostaVivaDe(const QString& conversaId) const = 0;
    // The open conversation shows its stored messages again, when it is `conversaId`.
    virtual QCoro::Task<> recarregarConversaExterna(QString conversaId) = 0;
    // The id of the conversation open on screen, or none.
    virtual std::optional<QString> conversaAbertaId() const = 0;
    // The engine deleted the stored conversation `conversaId`: the list drops it, and the
    // screen leaves it when it was the open one.
    virtual QCoro::Task<> conversaApagada(QString conversaId) = 0;
    // A room's settings taken over by its mirror conversation; each none leaves that setting.
    virtual QCoro::Task<> ajustarConversaCompartilhada(QString conversaId, std::optional<QStringList> mcps,
                                                       std::optional<QString> modelo,
                                                       std::optional<QString> thinking,
                                                       std::optional<QString> web) = 0;
    // What the owner publishes of a conversation: its settings as this desktop runs it.
    struct AjustesDoDono {
        bool codigo = false;
        // {"mcps": the sorted MCP server ids, "web": the web mode, "thinking": the reasoning}.
        Json ajustes = Json::object();
        // The id of the account's cloud provider ("" without one).
        QString provedorDaNuvem;
    };
    virtual AjustesDoDono ajustesDoDono(const Conversation& conversa) const = 0;
    // The signed-in account's own download of one of its private media (a generated video's
    // cover), with `cliente`; none when it cannot be had.
    virtual QCoro::Task<std::optional<QByteArray>> baixarMidiaPrivada(QString rota,
                                                                      QNetworkAccessManager* cliente) = 0;
    // The ids of the conversations the list holds now.
    virtual QSet<QString> conversasListadas() const = 0;
};

class CaixaDaEquipe;
class Db;
class QNetworkAccessManager;
class Store;

class ChatCompartilhado : public QObject {
    Q_OBJECT
public:
    // The application's engine is the root's (`servicos::chatCompartilhado()`), following the
    // root's inbox; the store, the database and the inbox are taken when used (a test opens new
    // ones under the engine).
    ChatCompartilhado(std::function<Db&()> db, std::function<Store&()> store,
                      std::function<CaixaDaEquipe&()> caixa);

    // Stops for good, as the engine of a process that ends: the presence expiry, the inbox, the
    // live room and the inbox's watchers are followed no more, every piece of room work under
    // way goes stale (writes nothing more) and the send path is let go. What it holds stays.
    void desligar();

    // The send path that runs this desktop's turns; none until it registers.
    void ligar(AnfitriaoDoChatCompartilhado* anfitriao) { _anfitriao = anfitriao; }
    AnfitriaoDoChatCompartilhado* anfitriao() const { return _anfitriao; }
    // The team inbox the engine follows (the screens of a shared chat act through it).
    CaixaDaEquipe& caixa() const { return _caixa(); }

    // Starts the engine once per process: restores the links and the per-account facts from the
    // preferences. Later calls do nothing.
    QCoro::Task<> ligarMotor();
    bool ligado() const { return _ligado; }
    // From here on the inbox of the moment is heard (each change runs `_aoMudarCaixa`), no longer
    // the one heard before; the start does this once the links are back.
    void seguirCaixa();

    // The room behind a local conversation, or none. A mirror "sala_" + room is shared while
    // its end is still pending, or while the room is not private again and the team inbox does
    // not say its sharing is off. Any other conversation is shared as the inbox's shared room
    // whose origin it is, else as the room it was linked to, unless that room is private again.
    std::optional<QString> salaDe(const QString& conversaId) const;

    // Links a chat that was just shared as `sala`: a new epoch of the room (earlier work about
    // it is dropped), the room no longer private nor ending, the link saved, and the chat
    // followed live at once when it is the open one.
    void registrarOrigem(const QString& conversaId, const QString& sala);

    // The local conversation to open for a room: the origin chat when this desktop holds it,
    // else the mirror "sala_" + room id, created when missing (owned by `dono`, the local
    // owner of conversations; titled with the inbox row's name, else "Conversa compartilhada";
    // model: the room's "modelo", else the sync provider's model, else "Lumora"), then filled
    // with one full pull of the room, waited for at most 8 s (a slower pull goes on and the
    // live loop fills the rest). None when nobody is signed in, when the pull failed, or when
    // the account, its local generation or the room's epoch changed while it worked.
    QCoro::Task<std::optional<Conversation>> garantirConversa(QString sala, QString dono);
    // The local conversation of a room without creating one: a linked origin chat, the inbox
    // row's origin, else the mirror; none when `aindaValido` turns false on the way.
    QCoro::Task<std::optional<Conversation>> _conversaLocal(QString sala,
                                                            std::function<bool()> aindaValido = {});
    // Records from a room map whether the signed-in account is a guest of the room's
    // conversation ("sou_dono_conversa", else the owner "dono_conversa"/"criada_por"); true when
    // the record changed.
    bool _registrarPapel(const QString& sala, const Json& mapaDaSala);

    // Writes the links and the per-account facts to the five preferences, as they are now.
    // One write runs at a time; a save asked for meanwhile writes its snapshot (or a later
    // one) after it, so an older snapshot never lands after a newer one. Completes when a
    // write holding this snapshot or a later one is done.
    QCoro::Task<> _guardar();
    // Whether a write of those preferences is still on its way.
    bool guardando() const { return _gravando; }
    // Reads them back; a malformed value ends the restore with what was read before it.
    QCoro::Task<> _restaurarVinculos();

    // Per-account facts of the signed-in account (or of "" while nobody is): the rooms private
    // again, the rooms whose end is pending, and guest (true) or owner (false) per room.
    QSet<QString>& _privadas();
    QSet<QString>& _finsPendentes();
    QMap<QString, bool>& _convidadas();
    const QMap<QString, QString>& origens() const { return _origens; }
    const QMap<QString, qint64>& cortes() const { return _cortes; }
    qint64 _epocaDaSala(const QString& sala) const { return _epocaDeTodas + _epocas.value(sala, 0); }
    qint64 _novaEpocaDaSala(const QString& sala);

    // One full pull of the room ("desde" 0, up to 2000 messages) applied to its local
    // conversation. Throws on a failed request (after a 403/404 has ended the access); answers
    // whether a local message changed. Nothing is written once the account changed.
    QCoro::Task<bool> sincronizar(QString sala);

    // Applies a room answer: the room's live state (room, queue, presence with its local
    // expiry, read marks, seq) and, into its local conversation, the room's "mensagens" in the
    // server's order, with the room's name as a mirror's title. An answer whose "sala" says
    // the sharing is off makes the room private again: its conversation keeps every message as
    // an ordinary private chat. Reports the highest order seen when the conversation is the
    // open one. Answers whether a local message changed.
    QCoro::Task<bool> aplicar(QString sala, Json resposta);

    // The end of a sharing told by the owner's take-out answer (or by the inbox's room map):
    // a new epoch of the room, then the answer's room applied. Without a "sala" map the access
    // is gone. True when the local copy is final now.
    QCoro::Task<bool> confirmarFimDoCompartilhamento(QString sala, Json resposta);
    // The room answered 403/404: a new epoch, a guest's mirror deleted (an owner's mirror and
    // any origin chat are kept; a mirror open on screen stays until the next opening finds the
    // access gone), the room's links, live state and pending end dropped, the live loop ended.
    QCoro::Task<> _perdeuAcesso(QString sala);
    // A 403/404 of the live loop or a pull is asked once more (GET of the room, one message):
    // only a second 403/404 ends the access. True when it ended.
    QCoro::Task<bool> _confirmarPerdaDeAcesso(QString sala);

    // ---- What the team inbox tells (run on each of its changes once the engine started): the
    // role of each AI room, links of shared rooms, ends of the owner's rooms to recover, rooms
    // private here shared again, and a guest's mirrors whose rooms left the inbox (at most two
    // checked per change, the longest unchecked first, each at most once per 30 s). A link whose
    // room the loaded inbox does not list is dropped once it is 2 minutes old.
    void _aoMudarCaixa();
    // A guest's mirror whose room the inbox no longer lists: the room is asked (one message);
    // only a 403/404 ends the access. At most two checks (with the reopen checks) at once.
    QCoro::Task<> _verificarRevogacao(QString sala);
    // A room private here that the inbox lists as shared again: its whole history, when it says
    // so, makes the conversation shared and followed again. At most once per 20 s.
    QCoro::Task<> _confirmarReabertura(QString sala);
    // The whole history of an ended room, pulled and applied before its conversation is private
    // again; true when it is private and no longer pending. Without `agora`, at most once per
    // 20 s per room; never more than two at once; with `agora` while the same room's recovery
    // runs, its outcome once it ends. A room that answers 403/404 (confirmed) is no longer ours
    // to recover: its pending end is dropped with the access.
    QCoro::Task<bool> _recuperarFim(QString sala, bool agora = false);
    // Runs a named watcher after the current step, once per name, account and generation at a
    // time and at most 8 at once, only while the account and its generation hold. A failure is
    // written to the local log at most once a minute.
    void _acompanharTarefaDaCaixa(const QString& nome, std::function<QCoro::Task<>()> tarefa);
    int tarefasDaCaixaEmCurso() const { return int(_tarefasDaCaixa.size()); }

    // Sends a prompt stored in a shared conversation into its room (POST /sala/<id>/mensagens,
    // the local id as "cid"), records the room's ids in its author part ("sid", "fid") and pulls
    // the room once. A refused or failed post marks the prompt failed with the server's text, or
    // "Sem conexão com a conversa compartilhada. Tente de novo.", and the open conversation shows
    // it. `eu` is {"id", "nome"} of the sender. Nothing happens for a conversation that is not
    // shared.
    QCoro::Task<> levarAFila(QString conversaId, Message mensagem, Json eu);

    // Tells the room of a team-shared conversation that the person is typing: at most one
    // report every 3 s for all rooms; nothing for a conversation that is not shared. Never
    // waits, and a failed report is dropped (the next keystroke after the spacing sends again).
    void digitando(const std::optional<QString>& conversaId);
    // When the last typing report went out (0: none yet).
    qint64 ultimoDigitandoMs() const { return _ultimoDigitandoMs; }

    // The room's live state as the last room answer gave it: {"sala", "fila", "presenca",
    // "leituras", "seq"}; none before the first answer. Each presence entry carries
    // "ate_local_ms", the local time until which it counts (at most 6 s after it came).
    std::optional<Json> estadoDeSala(const QString& sala) const;
    // The unread divider of a shared conversation: the local id of the first message of others
    // the person had not read when the room was opened, and how many there were. Placed once
    // per live session, on the first whole history after the room began to be followed (its
    // "nao_lidas" counted back from the last message of others); none when nothing was unread.
    struct MarcadorDeNaoLidas {
        QString mensagemId;
        qint64 naoLidas = 0;
        bool operator==(const MarcadorDeNaoLidas&) const = default;
    };
    std::optional<MarcadorDeNaoLidas> marcadorDeNaoLidas(const QString& conversaId) const;
    // The room's presence entries that still count: "digitando" true and not yet expired.
    QList<Json> presencaViva(const QString& sala) const;
    // Wakes the listeners when the earliest live presence entry of any room runs out (one
    // timer, 1 to 6001 ms); no timer when none is left.
    void _agendarExpiracaoDaPresenca();
    bool expiracaoDaPresencaAgendada() const { return _expiracaoDaPresenca.ativo(); }
    // Tells the room the highest order seen, only for the open conversation and only when it
    // is above the last one told (POST /sala/<id>/vista {"ordem"}; never waits or retries).
    void _marcarVista(const QString& sala, const QString& conversaId, qint64 ordem);

    // The tick of `mensagem`, one of `eu`'s own in the room whose live state is `estado`:
    // failed → falhou; not accepted by the room yet (no "sid") → enviando; without a live
    // state or without an order → enviado; otherwise (also while it waits its turn) lida
    // when every other person of the room (not "ia") has seen its order, entregue when every
    // one has received or seen it, else enviado.
    static EstadoDoTique tiqueDe(const Message& mensagem, const std::optional<Json>& estado,
                                 const QString& eu);

    // The position last reported for a queue request this desktop waits on; 0 when unknown.
    int posicaoNaFila(const QString& fid) const { return _posicoesNaFila.value(fid, 0); }
    void definirPosicaoNaFilaParaTeste(const QString& fid, int posicao) {
        _posicoesNaFila.insert(fid, posicao);
        Q_EMIT mudou();
    }
    bool esperandoAVez(const QString& fid) const { return _esperandoAVez.contains(fid); }
    bool respondendo(const QString& respostaId) const { return _respondendo.contains(respostaId); }
    // Answers written here whose work is not over yet, the room's sync after the end included: a
    // test ends its case once none is left.
    int respostasEmCursoParaTeste() const { return _respostasEmCurso; }
    // An answer written here whose end the room never took: its local text stays as it is and
    // the room's copy (the last pulse) never replaces it.
    bool naoEntregue(const QString& respostaId) const { return _naoEntregues.contains(respostaId); }

    // Follows the room of the open conversation live (none, or a conversation that is not
    // shared, stops following). Starting a room's loop also resumes this account's own
    // requests of that room that still wait.
    void seguirAoVivo(const std::optional<QString>& conversaId);
    // A shared chat opened again by the person, even one that stayed the open conversation
    // meanwhile: a new live session, whose unread divider stands over what is unread now.
    void seguirDeNovo(const QString& conversaId);
    std::optional<QString> salaAoVivo() const { return _salaAoVivo; }

    // Waits for the turn of queue request `fid` (POST /fila/<fid>/vez, held by the server up to
    // 20 s) and answers it on this desktop when it comes. One waiter per request: a second
    // call for the same `fid` returns at once. Failures other than 403/404 are retried after
    // 2, 4, 6, 8 and 10 s, then every 15 s, while the same account stays signed in; "pausada"
    // asks again after 10 s.
    QCoro::Task<> _esperarAVez(QString conversaId, QString sala, Message mensagem, QString fid);
    // The room refused the turn of a request (gone, or no longer this person's to ask): its
    // prompt, while still waiting here, is marked failed with the room's reason (or "Este pedido
    // saiu da fila da conversa compartilhada."), so it neither waits for ever nor waits again.
    QCoro::Task<> _pedidoSemVez(QString conversaId, QString mensagemId, QString motivo);
    // Answers the request whose turn came: the local turn, a pulse every 700 ms when its text
    // changed (an empty keep-alive after 15 s without one), then the end (up to 6 attempts,
    // 2 + 3n s apart). An answer id already being answered or answered here is never answered
    // again, whatever a repeated turn answer says.
    QCoro::Task<> _responder(QString conversaId, QString sala, Message pedido, QString fid,
                             QString respostaId);
    // An answer's AI actions as a room may hold them: the first 40 action maps, each text without
    // the model's internal context and with its secrets redacted (a secret-named key's value too).
    static Json acoesPublicas(const Json& acoes);
    // The room form of an answer's own actions: their maps without their media (only the media
    // publisher may put a medium in a room), made public as above; an empty list without any.
    static Json acoesDaResposta(const QList<AcaoDaIa>& acoes);
    // The answer was not delivered to its room: it keeps its text, is marked failed with
    // "A resposta não chegou à conversa compartilhada." and is stored; the room's copy of it
    // is skipped from then on. False when it was not stored (the account changed meanwhile).
    QCoro::Task<bool> _marcarNaoEntregue(Message resposta, QString respostaId, std::function<bool()> atual);
    // Before a prompt of the conversation's owner: the conversation's settings ("modo",
    // "ajustes", and "modelo"/"onde" for the account's cloud or this desktop's local AI) sent to
    // the room (PATCH /sala/<id>) when their JSON text differs from the room's; the answer is
    // the room's map from then on. Nothing for a guest, nor without a room map; a failure is
    // dropped (the prompt goes anyway).
    QCoro::Task<> _levarAjustesDoDono(Conversation conversa, QString sala);
    // The settings `_levarAjustesDoDono` would send for `conversa` into a room whose map is
    // `mapaDaSala`, or none when the room already holds them or the person does not own it.
    static std::optional<Json> ajustesParaPublicar(const AnfitriaoDoChatCompartilhado::AjustesDoDono& ajustes,
                                                   const Conversation& conversa, const Json& mapaDaSala,
                                                   const QString& eu);
    // The attachments of a room message as local parts: each stored as "equipe-anexos/" + its
    // id (the SHA-256 of its bytes) + an extension of a plain, harmless kind; a file already
    // there is used when its bytes are still the attachment's, else it is fetched (https, or
    // clear http to this machine only; at most 4 MiB; within 30 s; only the bytes the id names)
    // and written whole. One that fails is left out and tried again by a later update. Empty
    // once `aindaValido` turns false.
    QCoro::Task<QList<ContentPart>> _anexosRecebidos(QString sala, Json mensagemDaSala,
                                                     std::function<bool()> aindaValido);
    // The AI actions of a room answer's "extra": its "acoes" cleaned for the room (at most 40
    // actions and 24 media in all, nothing tied to a sensitive or ephemeral medium, only safe
    // web addresses and this room's attachments); unreadable ones skipped.
    static QList<AcaoDaIa> _acoesDe(const Json& extra, const QString& sala);
    // The room message has attachments the local copy does not hold yet.
    static bool _faltamAnexos(const Message& local, const Json& mensagemDaSala);
    // This account's requests of the room that still wait: with a queue request they wait
    // again, without one they are posted again. Not awaited by its caller.
    QCoro::Task<> _retomarMeusPedidos(QString sala);

    // ---- One message's actions. The room is not part of their paths ("/mensagem/" + the
    // message's "sid"); each completes once the server answered and the room was pulled again,
    // so its effect shows. A message not in a room yet fails with "message_not_synced", an
    // action the room does not allow with "message_action_unavailable"; signed out, nothing is
    // sent. Nothing is written or pulled once the account changed.

    // The live state of the room behind a conversation, or none.
    std::optional<Json> estadoDe(const QString& conversaId) const;
    // The message actions the room allows ("fixar", "encaminhar", ...).
    QStringList recursosDe(const QString& conversaId) const;
    // A reaction (the server adds it, or takes it back when it was there).
    QCoro::Task<> reagir(Message mensagem, QString emoji);
    // Pins a message, or unpins a pinned one.
    QCoro::Task<> fixar(Message mensagem);
    // A copy into another room the person sees, under the client id `cid`.
    QCoro::Task<> encaminhar(Message mensagem, QString sala, QString cid);
    // Takes the message out of the room for everybody; "message_forbidden" unless podeApagar.
    QCoro::Task<> apagarParaTodos(Message mensagem);
    // One's own synced "user" message, or any synced one for the room's "dono" or "admin".
    bool podeApagar(const Message& mensagem) const;
    // The reply target of the message's conversation becomes this synced message.
    void responderAMensagem(const Message& mensagem);
    // The "sid" the signed-in account chose to reply to in the conversation; "" otherwise.
    QString respostaPendente(const QString& conversaId) const;
    void cancelarResposta(const QString& conversaId);
    // Withdraws a prompt still waiting in the room's queue (a queue entry already gone counts
    // as withdrawn) and removes the local message; false when the room refused or failed.
    QCoro::Task<bool> cancelarPedido(Message mensagem);

Q_SIGNALS:
    void mudou();

private:
    QCoro::Task<> _lacoAoVivo(QString sala, quint64 geracao);
    // The end of an answer, up to 6 attempts, 2 + 3n s after failed attempt n; true once the
    // room took it. A refusal that names the request as no longer this desktop's turn (403,
    // 404, 409) is not tried again. False also when `atual` turned false before an attempt.
    QCoro::Task<bool> _enviarFim(QString fid, Json corpo, std::function<bool()> atual);
    QString _chaveDaConta() const;
    // Leaves the room private again after an applied answer said its sharing is off.
    void _encerrarCompartilhamento(const QString& sala);

    std::function<Db&()> _db;
    std::function<Store&()> _store;
    std::function<CaixaDaEquipe&()> _caixa;
    AnfitriaoDoChatCompartilhado* _anfitriao = nullptr;
    QMap<QString, QSet<QString>> _finsPendentesPorConta;
    QMap<QString, QMap<QString, bool>> _convidadasPorConta;
    QHash<QString, qint64> _epocas;
    // Added to every room's epoch, those not seen yet among them: it grows when the engine stops.
    qint64 _epocaDeTodas = 0;
    QMap<QString, QSet<QString>> _privadasPorConta;
    QMap<QString, QString> _origens;
    QMap<QString, qint64> _cortes;
    QHash<QString, qint64> _vinculadasEm;
    QHash<QString, qint64> _vistasInformadas;
    relogio::Temporizador _expiracaoDaPresenca{this};
    bool _ligado = false;
    // The preference writes: one writer at a time, the latest snapshot waiting for it.
    bool _gravando = false;
    std::optional<QList<QPair<QString, QString>>> _gravacaoPendente;
    quint64 _gravacoesPedidas = 0;
    quint64 _gravadasAte = 0;
    qint64 _ultimoDigitandoMs = 0;
    QHash<QString, Json> _estados;
    // The reply target per conversation: {"conta", "sid"}.
    QHash<QString, QPair<QString, QString>> _respostasPendentes;
    QCoro::Task<> _agir(Message mensagem, QString sufixo, Json corpo, QByteArray metodo = "POST",
                        QString exigida = {});
    QHash<QString, int> _posicoesNaFila;
    QSet<QString> _esperandoAVez;
    // The prompts (by message id) on their way to their room's queue.
    QSet<QString> _levandoAFila;
    // The inbox's watchers and checks: keys in progress, each key's last attempt (ms).
    QSet<QString> _verificacoesEmCurso;
    QSet<QString> _finsEmRecuperacao;
    QHash<QString, qint64> _ultimasTentativas;
    QSet<QString> _tarefasDaCaixa;
    qint64 _ultimaFalhaDeTarefa = 0;
    QMetaObject::Connection _ouvinteDaCaixa;
    quint64 _geracaoDasTarefas = 0;
    qint64 _desdeAUltimaTentativa(const QString& chave) const;
    QString _chaveDeVerificacao(const char* tipo, const QString& sala) const;
    QCoro::Task<> _verificarAusentes(QStringList ausentes);
    QCoro::Task<> _rodarTarefaDaCaixa(QString chave, quint64 geracao, std::function<bool()> valida,
                                      std::function<QCoro::Task<>()> tarefa);
    QSet<QString> _respondendo;
    int _respostasEmCurso = 0;
    QSet<QString> _respondidas;
    QSet<QString> _naoEntregues;
    std::optional<QString> _salaAoVivo;
    quint64 _geracaoAoVivo = 0;

Q_SIGNALS:
    void gravacaoTerminou();
    // An end recovery finished (its key is free again).
    void recuperacaoTerminou();
};
