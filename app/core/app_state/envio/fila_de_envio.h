#pragma once

// Sending a prompt: the local and shared prompt queues as one object, their stop records and the drain.

#include <QObject>

// What FilaDeEnvio needs of its neighbours; the central state implements it.
class AnfitriaoDoEnvio {
public:
    virtual ~AnfitriaoDoEnvio() = default;
};

class FilaDeEnvio : public QObject {
    Q_OBJECT
public:
    explicit FilaDeEnvio(AnfitriaoDoEnvio& anfitriao, QObject* pai = nullptr);

    // Test-only: every field back to its initial value.
    void reiniciarParaTeste();

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    AnfitriaoDoEnvio& _anfitriao;
};
