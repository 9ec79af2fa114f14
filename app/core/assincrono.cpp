#include "core/assincrono.h"

#include "core/depuracao.h"

namespace assincrono {

namespace {
QCoro::Task<> vigiar(QCoro::Task<> tarefa, QString tag) {
    try {
        co_await std::move(tarefa);
    } catch (...) {
        depuracao::escrever(tag + depuracao::textoDoErro(std::current_exception()));
    }
}
} // namespace

void soltar(QCoro::Task<> tarefa, const QString& tag) {
    // QCoro tasks start eagerly; dropping the handle leaves the coroutine running.
    [[maybe_unused]] auto vigia = vigiar(std::move(tarefa), tag);
}

} // namespace assincrono
