/*
 * Holds one process-wide raw pointer to the installed ContaDeSync, null until installation and
 * never deleted here.
 */
#include "core/portas/conta_de_sync.h"

namespace app_state {

namespace {
ContaDeSync*& instalada() {
    static ContaDeSync* c = nullptr;
    return c;
}
} // namespace

ContaDeSync* contaDeSync() {
    return instalada();
}
void instalarContaDeSync(ContaDeSync* conta) {
    instalada() = conta;
}

} // namespace app_state
