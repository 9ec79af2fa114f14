#pragma once

// The engine of AI chats shared with a team: which room stands behind a local conversation,
// the room's mirror conversation on this desktop (filled with the room's messages as the team
// server returns them), a prompt sent into the room, and what this desktop tells a room (the
// person is typing).
//
// Not yet: no access state or inbox; a room is known by its mirror conversation only (no origin
// chats, no live long poll: pulled when opened and after each send); a sent prompt does not wait
// for its turn and no answer is produced on this desktop; no room settings, attachments,
// reactions, pins, unread marker, presence beyond typing, end of sharing or loss of access; room
// epochs are not kept; the credential is read each time; an answer's media are neither published
// to a room nor cleaned for it.

#include "core/base/json.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class ChatCompartilhado : public QObject {
    Q_OBJECT
public:
    static ChatCompartilhado& instance();
    void reiniciarParaTeste();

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

Q_SIGNALS:
    void mudou();

private:
    ChatCompartilhado() = default;
    qint64 _ultimoDigitandoMs = 0;
};
