// The root's file preview server, made here on the root's host (objetos_da_raiz.h), so the
// documents' wing does not reach into another wing for the permission doors.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/documentos/servidor_previa.h"

#include <memory>

namespace {
std::unique_ptr<ServidorPrevia>& servidorAtual() {
    static std::unique_ptr<ServidorPrevia> s;
    return s;
}
} // namespace

// Made on first use and kept until a test's reset makes a new one. Transitional: the wings
// that still ask for it by name reach it here until each is handed the root's.
ServidorPrevia& ServidorPrevia::instance() {
    auto& s = servidorAtual();
    if (!s) s = std::make_unique<ServidorPrevia>(objetosDaRaiz());
    return *s;
}

void ServidorPrevia::reiniciarParaTeste() {
    servidorAtual() = std::make_unique<ServidorPrevia>(objetosDaRaiz());
}
