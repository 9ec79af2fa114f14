#include "core/espelho/vida_do_espelho.h"

#include "core/espelho/espelho.h"

#include <QHash>

namespace {

struct Vida {
    int usos = 0;
    bool aposentado = false;
};

// Everything here runs on the interface thread. A mirror has an entry only while some
// coroutine of it runs.
QHash<const EspelhoDaConta*, Vida>& vidas() {
    static QHash<const EspelhoDaConta*, Vida> v;
    return v;
}

} // namespace

namespace vida_do_espelho {

Uso::Uso(EspelhoDaConta* espelho) : _espelho(espelho) {
    ++vidas()[espelho].usos;
}

Uso::~Uso() {
    auto it = vidas().find(_espelho);
    if (it == vidas().end() || --it->usos > 0) return;
    const bool liberar = it->aposentado;
    vidas().erase(it);
    if (liberar) delete _espelho;
}

void aposentar(std::unique_ptr<EspelhoDaConta> espelho) {
    if (!espelho) return;
    auto it = vidas().find(espelho.get());
    if (it == vidas().end()) return; // nothing runs: freed here
    it->aposentado = true;
    // A retry armed by the retired mirror never fires.
    espelho->esquecerNovaSync();
    (void)espelho.release();
}

bool aposentado(const EspelhoDaConta* espelho) {
    const auto it = vidas().constFind(espelho);
    return it != vidas().cend() && it->aposentado;
}

bool emUso(const EspelhoDaConta* espelho) {
    return vidas().contains(espelho);
}

} // namespace vida_do_espelho
