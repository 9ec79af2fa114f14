#include "core/base/memoria_livre.h"

#include <QThreadPool>

#include <atomic>
#include <malloc.h>

namespace memoria_livre {
namespace {

std::atomic<bool> passeAgendado{false};
std::atomic<int> feitos{0};

} // namespace

void fixarLimiarDoMapeamento() {
    // A fixed limit also turns the moving one off.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
}

void devolver() {
    if (passeAgendado.exchange(true)) return;
    QThreadPool::globalInstance()->start([] {
        // Cleared first: an ask made during the pass may find pages this pass already went by.
        passeAgendado = false;
        malloc_trim(0);
        ++feitos;
    });
}

int passesFeitos() {
    return feitos;
}

} // namespace memoria_livre
