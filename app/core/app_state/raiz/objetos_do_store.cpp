// The root's settings store, which every host's StoreDoProcesso answers and the screens reach
// through servicos.h. It lives until static destruction, as the process's one always did.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>
#include <utility>

namespace {

std::unique_ptr<Store>& atual() {
    static std::unique_ptr<Store> store;
    return store;
}

} // namespace

// Made on first use, with the system's keychain as its vault.
Store& storeDaRaiz() {
    std::unique_ptr<Store>& store = atual();
    if (!store) store = std::make_unique<Store>(std::make_unique<CofreKeychain>());
    return *store;
}

void refazerStoreDaRaiz(std::unique_ptr<CofreSeguro> cofre) {
    // A write still under way (flushed on a worker) resumes into the store that asked for it:
    // it ends before that store goes.
    QElapsedTimer espera;
    espera.start();
    while (Preferencias::gravacoesEmCurso() > 0 && espera.elapsed() < 5'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    atual() = std::make_unique<Store>(std::move(cofre));
}

Store& ObjetosDaRaiz::store() {
    return storeDaRaiz();
}
