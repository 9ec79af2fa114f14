#pragma once

// The engine of AI chats shared with a team: which room stands behind a local conversation,
// and what this desktop tells a room (the person is typing).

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
