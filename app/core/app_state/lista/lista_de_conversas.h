#pragma once

// The conversation list: its page, counts, groups, folders and filters; renaming, deleting and sharing
// conversations.

#include <QObject>

// What ListaDeConversas needs of its neighbours; the central state implements it.
class AnfitriaoDaLista {
public:
    virtual ~AnfitriaoDaLista() = default;
};

class ListaDeConversas : public QObject {
    Q_OBJECT
public:
    explicit ListaDeConversas(AnfitriaoDaLista& anfitriao, QObject* pai = nullptr);

    // Test-only: every field back to its initial value.
    void reiniciarParaTeste();

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    AnfitriaoDaLista& _anfitriao;
};
