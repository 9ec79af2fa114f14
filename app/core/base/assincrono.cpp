#include "core/base/assincrono.h"

#include "core/base/depuracao.h"

#include <atomic>

namespace assincrono {

namespace {
std::atomic<int> soltas{0};

// Counts the task out however its frame ends, finished or destroyed while suspended.
struct Contagem {
    Contagem() { ++soltas; }
    ~Contagem() { --soltas; }
    Contagem(const Contagem&) = delete;
    Contagem& operator=(const Contagem&) = delete;
};

QCoro::Task<> vigiar(QCoro::Task<> tarefa, QString tag) {
    const Contagem contagem;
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

int soltasEmCurso() {
    return soltas.load();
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
