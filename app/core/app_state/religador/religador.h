#pragma once

// Remote projects: connecting them, the open conversation's reconnection and the automatic connections.

#include <QObject>

// What Religador needs of its neighbours; the central state implements it.
class AnfitriaoDoReligador {
public:
    virtual ~AnfitriaoDoReligador() = default;
};

class Religador : public QObject {
    Q_OBJECT
public:
    explicit Religador(AnfitriaoDoReligador& anfitriao, QObject* pai = nullptr);

    // Test-only: every field back to its initial value.
    void reiniciarParaTeste();

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    AnfitriaoDoReligador& _anfitriao;
};
