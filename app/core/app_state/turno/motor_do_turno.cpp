/*
 * Builds the engine around a borrowed host, which must outlive it.
 */
#include "core/app_state/turno/motor_do_turno.h"

#include "core/app_state/turno/turno.h"

MotorDoTurno::MotorDoTurno(AnfitriaoDoMotor& anfitriao, QObject* pai) : QObject(pai), _anfitriao(anfitriao) {}

MotorDoTurno::~MotorDoTurno() = default;
