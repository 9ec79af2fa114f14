#pragma once

// The turn engine: the conversations' live sessions, the running turn and its stream, context, tools and what
// follows an answer.

#include <QObject>
#include <QString>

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
    // The live answer of the conversation changed (its text, tools or status while it streams). Coalesced to
    // about one per 60 ms and not relayed to the root's mudou(): only what shows the live answer follows it.
    void respostaVivaMudou(QString conversaId);

private:
    AnfitriaoDoMotor& _anfitriao;
};
