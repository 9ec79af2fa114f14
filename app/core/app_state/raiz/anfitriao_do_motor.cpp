// What MotorDoTurno reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/turno/motor_do_turno.h"

namespace {

class AnfitriaoDoMotorDaRaiz final : public AnfitriaoDoMotor {
public:
    explicit AnfitriaoDoMotorDaRaiz(AppState& raiz) : _raiz(raiz) {}

private:
    [[maybe_unused]] AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDoMotor> criarAnfitriaoDoMotor(AppState& raiz) {
    return std::make_unique<AnfitriaoDoMotorDaRaiz>(raiz);
}
