#include "core/base/janela_secundaria.h"

namespace janela_secundaria {

namespace {
bool& bandeira() {
    static bool b = false;
    return b;
}
} // namespace

bool janelaSecundaria() {
    return bandeira();
}
void marcarJanelaSecundaria() {
    bandeira() = true;
}
void desmarcarParaTeste() {
    bandeira() = false;
}

} // namespace janela_secundaria
