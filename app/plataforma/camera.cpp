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

QObject* abrirQuadros(QObject* dono, AoQuadro aoQuadro, AoFalhar aoFalhar) {
    using Abrir = QObject* (*)(QObject*, AoQuadro*, AoFalhar*);
    static const auto abrir =
        reinterpret_cast<Abrir>(modulo_opcional::resolver(u"Midia"_s, "lumora_abrir_quadros"));
    if (!abrir) return nullptr;
    return abrir(dono, &aoQuadro, &aoFalhar);
}

} // namespace camera
