#include "plataforma/camera.h"

#include "plataforma/modulo_opcional.h"

using namespace Qt::StringLiterals;

namespace camera {

bool temCamera() {
    using Consulta = bool (*)();
    static const auto consulta =
        reinterpret_cast<Consulta>(modulo_opcional::resolver(u"Midia"_s, "lumora_tem_camera"));
    return consulta && consulta();
}

bool abrirCamera(QWidget* pai, AoTerminar aoTerminar) {
    using Abrir = void (*)(QWidget*, AoTerminar*);
    static const auto abrir =
        reinterpret_cast<Abrir>(modulo_opcional::resolver(u"Midia"_s, "lumora_abrir_camera"));
    if (!abrir) return false;
    abrir(pai, &aoTerminar);
    return true;
}

} // namespace camera
