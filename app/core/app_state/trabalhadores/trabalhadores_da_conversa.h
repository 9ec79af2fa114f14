#pragma once

// Delegated workers, automations run as workers, external executors and what happens when a task ends.

#include <QObject>

// What TrabalhadoresDaConversa needs of its neighbours; the central state implements it.
class AnfitriaoDosTrabalhadores {
public:
    virtual ~AnfitriaoDosTrabalhadores() = default;
};

class TrabalhadoresDaConversa : public QObject {
    Q_OBJECT
public:
    explicit TrabalhadoresDaConversa(AnfitriaoDosTrabalhadores& anfitriao, QObject* pai = nullptr);

    // Test-only: every field back to its initial value.
    void reiniciarParaTeste();

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    AnfitriaoDosTrabalhadores& _anfitriao;
};
