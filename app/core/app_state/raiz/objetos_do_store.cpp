// The root's settings store, which every host's StoreDoProcesso answers and the screens reach
// through servicos.h.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "data/store.h"

#include <utility>

Store& storeDaRaiz() {
    return Store::instance();
}

void refazerStoreDaRaiz(std::unique_ptr<CofreSeguro> cofre) {
    Store::reiniciarParaTeste(std::move(cofre));
}

Store& ObjetosDaRaiz::store() {
    return storeDaRaiz();
}
