#pragma once

// Plan mode and the life of a written plan.

#include <QObject>

// What PlanoDaConversa needs of its neighbours; the central state implements it.
class AnfitriaoDoPlano {
public:
    virtual ~AnfitriaoDoPlano() = default;
};

class PlanoDaConversa : public QObject {
    Q_OBJECT
public:
    explicit PlanoDaConversa(AnfitriaoDoPlano& anfitriao, QObject* pai = nullptr);

    // Test-only: every field back to its initial value.
    void reiniciarParaTeste();

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    AnfitriaoDoPlano& _anfitriao;
};
