#pragma once

// The turn engine: the conversations' live sessions, the running turn and its stream, context, tools and what
// follows an answer.

#include <QObject>

// What MotorDoTurno needs of its neighbours; the central state implements it.
class AnfitriaoDoMotor {
public:
    virtual ~AnfitriaoDoMotor() = default;
};

class MotorDoTurno : public QObject {
    Q_OBJECT
public:
    explicit MotorDoTurno(AnfitriaoDoMotor& anfitriao, QObject* pai = nullptr);

    // Test-only: every field back to its initial value.
    void reiniciarParaTeste();

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    AnfitriaoDoMotor& _anfitriao;
};
