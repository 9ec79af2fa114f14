#pragma once

// The open conversation and its messages, with the one writer every change to them goes through; message
// actions and ratings.

#include <QObject>

// What ConversaAberta needs of its neighbours; the central state implements it.
class AnfitriaoDaConversaAberta {
public:
    virtual ~AnfitriaoDaConversaAberta() = default;
};

class ConversaAberta : public QObject {
    Q_OBJECT
public:
    explicit ConversaAberta(AnfitriaoDaConversaAberta& anfitriao, QObject* pai = nullptr);

    // Test-only: every field back to its initial value.
    void reiniciarParaTeste();

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    AnfitriaoDaConversaAberta& _anfitriao;
};
