#include "data/eventos_do_banco.h"

#include <atomic>

namespace eventos_do_banco {

namespace {
// Constant-initialized: set by another library object's initializer, in any order.
std::atomic<Escritor> escritorAtual{nullptr};
} // namespace

void definirEscritor(Escritor escritor) {
    escritorAtual.store(escritor, std::memory_order_release);
}

void registrar(const QString& evento, const QString& nivel, const Json& dados) {
    if (const Escritor escritor = escritorAtual.load(std::memory_order_acquire))
        escritor(evento, nivel, dados);
}

} // namespace eventos_do_banco
