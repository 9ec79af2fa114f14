#pragma once

// Provider profiles, their keys and model lists, capabilities, the reserve engine and the names of models
// people read.

#include <QObject>

// What Provedores needs of its neighbours; the central state implements it.
class AnfitriaoDosProvedores {
public:
    virtual ~AnfitriaoDosProvedores() = default;
};

class Provedores : public QObject {
    Q_OBJECT
public:
    explicit Provedores(AnfitriaoDosProvedores& anfitriao, QObject* pai = nullptr);

    // Test-only: every field back to its initial value.
    void reiniciarParaTeste();

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    AnfitriaoDosProvedores& _anfitriao;
};
