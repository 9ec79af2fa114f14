/*
 * Measures how long the thread that creates it was kept away from its event loop. A timer calls
 * bater, which takes the time since the previous tick, subtracts the run-queue wait and the
 * timer's period, and keeps the largest result with its activity tag. Reading the maximum also
 * weighs the stretch still open since the last tick.
 */
#include "apoio/vigia_da_interface.h"

#include "core/base/atividade.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace apoio {

namespace {

constexpr int kPeriodoMs = 2;

qint64 agoraNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// The nanoseconds this thread has waited on a run queue, the second field of its schedstat;
// 0 when the system does not keep it.
qint64 esperaNaFila(int fd) {
    if (fd < 0) return 0;
    char texto[128] = {};
    // Reading at offset 0 fetches fresh figures each time without a seek; the byte held back keeps
    // the text terminated.
    const ssize_t n = ::pread(fd, texto, sizeof texto - 1, 0);
    if (n <= 0) return 0;
    char* fim = nullptr;
    std::strtoll(texto, &fim, 10);
    return fim ? std::strtoll(fim, nullptr, 10) : 0;
}

} // namespace

VigiaDaInterface::VigiaDaInterface() : _tick(new QTimer(this)) {
    // The path resolves to the thread that opens it, so the object must be constructed on the
    // thread to be measured.
    _schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    _ultimoNs = agoraNs();
    _esperaNs = esperaNaFila(_schedstat);
    _tick->setTimerType(Qt::PreciseTimer);
    connect(_tick, &QTimer::timeout, this, [this] { bater(); });
    _tick->start(kPeriodoMs);
}

VigiaDaInterface::~VigiaDaInterface() {
    if (_schedstat >= 0) ::close(_schedstat);
}

qint64 VigiaDaInterface::maiorRetencaoMs() const {
    const qint64 pendente =
        (agoraNs() - _ultimoNs) - (esperaNaFila(_schedstat) - _esperaNs) - qint64(kPeriodoMs) * 1'000'000;
    return std::max(_maiorNs, pendente) / 1'000'000;
}

void VigiaDaInterface::bater() {
    const qint64 agora = agoraNs();
    const qint64 espera = esperaNaFila(_schedstat);
    // With 150 ms between ticks, 40 of them spent queued for a processor, the hold is 150 - 40 - 2
    // = 108 ms.
    const qint64 retencao = (agora - _ultimoNs) - (espera - _esperaNs) - qint64(kPeriodoMs) * 1'000'000;
    _ultimoNs = agora;
    _esperaNs = espera;
    if (retencao > _maiorNs) {
        _maiorNs = retencao;
        _etapa = atividade::etapa();
    }
}

QString VigiaDaInterface::resumo() const {
    return QString::number(maiorRetencaoMs()) + QStringLiteral(" ms (etapa: ") + _etapa + u')';
}

} // namespace apoio
