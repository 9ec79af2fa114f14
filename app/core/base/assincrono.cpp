#include "core/base/assincrono.h"

#include "core/base/depuracao.h"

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

QCoro::Task<> executarPassos(std::vector<Passo> passos, QString tag) {
    std::exception_ptr primeira;
    for (auto& [nome, passo] : passos) {
        std::exception_ptr falha;
        try {
            co_await passo();
        } catch (...) {
            falha = std::current_exception();
        }
        if (!falha) continue;
        depuracao::escrever(tag + nome + u" falhou: " + depuracao::textoDoErro(falha));
        if (!primeira) primeira = falha;
    }
    if (primeira) std::rethrow_exception(primeira);
}

} // namespace assincrono
