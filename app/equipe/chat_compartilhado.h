#pragma once

// The engine of AI chats shared with a team: which room stands behind a local conversation,
// the room's mirror conversation on this desktop (filled with the room's messages as the team
// server returns them), a prompt sent into the room, and what this desktop tells a room (the
// person is typing).
//
// A prompt sent from this desktop waits for its turn in the room's one queue and is answered
// here, as an ordinary local turn whose progress and end go to the room; the open room is
// followed live (a held GET of the room), and the room's queue and read marks are kept as its
// live state.
//
// Not yet: a room is known by its mirror conversation only (no origin chats, no cut); no room
// settings (the owner's settings are not published), attachments, reactions, pins, unread
// marker, presence beyond typing, end of sharing or loss of access; room epochs are not kept; an
// answer's media are neither published to a room nor cleaned for it; the answer's pulses and end
// go through the team client of the signed-in account, re-checked before each request.

#include "core/base/json.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// The delivery tick of a person's own message in a shared chat.
enum class EstadoDoTique : quint8 { enviando, enviado, entregue, lida, falhou };

// What the engine needs of the send path: running a room's request as a local turn.
class AnfitriaoDoChatCompartilhado {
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
};

class ChatCompartilhado : public QObject {
    Q_OBJECT
public:
    static ChatCompartilhado& instance();
    void reiniciarParaTeste();

    // The send path that runs this desktop's turns; none until it registers.
    void ligar(AnfitriaoDoChatCompartilhado* anfitriao) { _anfitriao = anfitriao; }
    AnfitriaoDoChatCompartilhado* anfitriao() const { return _anfitriao; }

    // The room behind a local conversation: a room's mirror conversation is "sala_" and the
    // room's id; none for any other conversation.
    std::optional<QString> salaDe(const QString& conversaId) const;

    // The local conversation to open for a room: the mirror "sala_" + room id, created when
    // missing (owned by `dono`, the signed-in account's e-mail), then filled with one full pull
    // of the room. None when nobody is signed in, when the pull fails (an empty mirror would
    // pass for a room that says nothing) or when the account changed while it worked.
    QCoro::Task<std::optional<Conversation>> garantirConversa(QString sala, QString dono);

    // One full pull of the room ("desde" 0, up to 2000 messages) applied to its mirror.
    // Throws on a failed request; answers whether a local message changed. Nothing is
    // written once the account changed.
    QCoro::Task<bool> sincronizar(QString sala);

    // Merges a room answer's "mensagens" into the room's mirror, in the server's order, and
    // takes the room's name ("sala" "nome") as the mirror's title. Answers whether a local
    // message changed.
    QCoro::Task<bool> aplicar(QString sala, Json resposta);

    // Sends a prompt stored in a shared conversation into its room (POST /sala/<id>/mensagens,
    // the local id as "cid"), records the room's ids in its author part ("sid", "fid") and pulls
    // the room once. A refused or failed post marks the prompt failed with the server's text, or
    // "Sem conexão com a conversa compartilhada. Tente de novo.". `eu` is {"id", "nome"} of the
    // sender. Nothing happens for a conversation that is not shared.
    QCoro::Task<> levarAFila(QString conversaId, Message mensagem, Json eu);

    // Tells the room of a team-shared conversation that the person is typing: at most one
    // report every 3 s for all rooms; nothing for a conversation that is not shared. Never
    // waits, and a failed report is dropped (the next keystroke after the spacing sends again).
    void digitando(const std::optional<QString>& conversaId);
    // When the last typing report went out (0: none yet).
    qint64 ultimoDigitandoMs() const { return _ultimoDigitandoMs; }

    // The room's live state as the last room answer gave it: {"sala", "fila", "leituras",
    // "seq"}; none before the first answer.
    std::optional<Json> estadoDeSala(const QString& sala) const;
    // The tick of `mensagem`, one of `eu`'s own in the room whose live state is `estado`:
    // failed → falhou; not accepted by the room yet (no "sid") → enviando; still waiting in
    // the room's queue, without a live state or without an order → enviado; otherwise lida
    // when every other person of the room (not "ia") has seen its order, entregue when every
    // one has received or seen it, else enviado.
    static EstadoDoTique tiqueDe(const Message& mensagem, const std::optional<Json>& estado,
                                 const QString& eu);

    // The position last reported for a queue request this desktop waits on; 0 when unknown.
    int posicaoNaFila(const QString& fid) const { return _posicoesNaFila.value(fid, 0); }
    bool esperandoAVez(const QString& fid) const { return _esperandoAVez.contains(fid); }
    bool respondendo(const QString& respostaId) const { return _respondendo.contains(respostaId); }

    // Follows the room of the open conversation live (none, or a conversation that is not
    // shared, stops following). Starting a room's loop also resumes this account's own
    // requests of that room that still wait.
    void seguirAoVivo(const std::optional<QString>& conversaId);
    std::optional<QString> salaAoVivo() const { return _salaAoVivo; }

    // Waits for the turn of queue request `fid` (POST /fila/<fid>/vez, held by the server up to
    // 20 s) and answers it on this desktop when it comes. One waiter per request: a second
    // call for the same `fid` returns at once. Failures other than 403/404 are retried after
    // 2, 4, 6, 8 and 10 s, then every 15 s, while the same account stays signed in; "pausada"
    // asks again after 10 s.
    QCoro::Task<> _esperarAVez(QString conversaId, QString sala, Message mensagem, QString fid);
    // Answers the request whose turn came: the local turn, a pulse every 700 ms when its text
    // changed (an empty keep-alive after 15 s without one), then the end (up to 6 attempts,
    // 2 + 3n s apart). An answer id already being answered or answered here is never answered
    // again, whatever a repeated turn answer says.
    QCoro::Task<> _responder(QString conversaId, QString sala, Message pedido, QString fid,
                             QString respostaId);
    // This account's requests of the room that still wait: with a queue request they wait
    // again, without one they are posted again. Not awaited by its caller.
    QCoro::Task<> _retomarMeusPedidos(QString sala);

Q_SIGNALS:
    void mudou();

private:
    ChatCompartilhado() = default;
    QCoro::Task<> _lacoAoVivo(QString sala, quint64 geracao);
    QCoro::Task<> _enviarFim(QString fid, Json corpo, std::function<bool()> atual);

    AnfitriaoDoChatCompartilhado* _anfitriao = nullptr;
    qint64 _ultimoDigitandoMs = 0;
    QHash<QString, Json> _estados;
    QHash<QString, int> _posicoesNaFila;
    QSet<QString> _esperandoAVez;
    QSet<QString> _respondendo;
    QSet<QString> _respondidas;
    std::optional<QString> _salaAoVivo;
    quint64 _geracaoAoVivo = 0;
};
