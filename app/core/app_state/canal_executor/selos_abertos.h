#pragma once

// The sealed requests of the executor channel this device has opened: one small file per
// ciphertext digest, in a folder only this user enters ("<home>/.lumora/executor-seals"), so
// the account server that relays them cannot deliver one of them again, under another task
// id, for another conversation or after a restart. The first opening is noted with an
// exclusive create: two deliveries of one seal, in this process or another, never both
// count as the first.
//
// Concurrency: no state of its own; any thread (the channel calls it on a kernel worker).

#include <QString>

// What is kept of one opened seal (times in seconds since the epoch, on this device's clock).
struct SeloAberto {
    QString pareamento;
    // The task id of the delivery that opened it, and the local id of its conversation.
    QString tarefa;
    QString conversa;
    qint64 abertoEm = 0;
    // End of the request's validity here; 0 when it has none.
    qint64 validoAte = 0;
    // The note stays until then (at least as long as the pairing whose secret opens it).
    qint64 guardarAte = 0;
};

class SelosAbertos {
public:
    // The folder: "<home>/.lumora/executor-seals" unless given.
    SelosAbertos();
    explicit SelosAbertos(QString pasta) : _pasta(std::move(pasta)) {}

    const QString& pasta() const { return _pasta; }

    struct Anotacao {
        SeloAberto selo;
        // True when this call noted the seal; false when it was noted before (then `selo` is
        // the earlier note, with every field empty when that note cannot be read).
        bool primeira = false;
    };
    // Notes `novo` as the first opening of `digest` (64 lower-case hex digits), in a file of
    // mode 0600, or answers the note kept. Throws std::runtime_error for a malformed digest or
    // when the folder or the note cannot be made.
    Anotacao anotar(const QString& digest, const SeloAberto& novo) const;
    // Removes the notes whose keeping ended by `agora`; an unreadable note stays (it may be
    // one still being written, and forgetting it would let its seal in again). Answers how
    // many went. Never throws.
    int removerVencidos(qint64 agora) const;

private:
    QString _pasta;
};
