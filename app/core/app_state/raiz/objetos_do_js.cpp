// The root's JavaScript worker, made here on first use, so no screen or wing keeps one of its own.

#include "core/app_state/servicos.h"
#include "core/js/motor_js.h"

#include <QCoreApplication>
#include <memory>

namespace {

std::unique_ptr<MotorJs>& motorUnico() {
    static std::unique_ptr<MotorJs> motor;
    return motor;
}

// The worker stops with the application object: a call still running when the process
// ends must not hand its answer to an application that is gone.
void pararComOApp() {
    motorUnico().reset();
}

} // namespace

MotorJs& servicos::motorJs() {
    auto& motor = motorUnico();
    if (!motor) {
        motor = std::make_unique<MotorJs>();
        qAddPostRoutine(pararComOApp);
    }
    return *motor;
}
