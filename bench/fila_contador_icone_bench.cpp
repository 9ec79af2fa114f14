// The badge queue under a burst: 1,000 requests while one apply is pending must cost
// little per request and lead to exactly one more apply, with the newest count.

#include "core/avisos/fila_contador_icone.h"
#include "core/base/espera_com_prazo.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <vector>

// Times only the loop that issues the burst of requests: the queue is built, the gate released and
// the tasks drained while the clock is paused. The first request's apply is held at a gate, so the
// burst arrives while it is pending.
static void BM_RajadaDuranteAplicacao(benchmark::State& estado) {
    const int rajada = int(estado.range(0));
    long aplicacoes = 0, ultima = -1;
    for (auto _ : estado) {
        estado.PauseTiming();
        espera_com_prazo::Gatilho solta;
        bool segurar = true;
        long feitas = 0;
        FilaContadorIcone fila([&](int n, QString) -> QCoro::Task<> {
            if (segurar) co_await espera_com_prazo::proximo(solta);
            ++feitas;
            ultima = n;
        });
        auto primeira = fila.atualizar(0, QStringLiteral("pt"));
        std::vector<QCoro::Task<>> pedidos;
        // Reserved while the clock is paused, so vector growth is not charged to the requests.
        pedidos.reserve(size_t(rajada));
        estado.ResumeTiming();
        for (int n = 1; n <= rajada; ++n)
            pedidos.push_back(fila.atualizar(n, QStringLiteral("pt")));
        estado.PauseTiming();
        // Cleared before the signal: an apply starting afterwards must not wait on a gate that
        // fires only once per iteration.
        segurar = false;
        Q_EMIT solta.disparou();
        QCoro::waitFor(std::move(primeira));
        for (auto& t : pedidos)
            QCoro::waitFor(std::move(t));
        aplicacoes += feitas;
        estado.ResumeTiming();
    }
    estado.SetItemsProcessed(estado.iterations() * rajada);
    // The held apply counts too, so one further apply per burst reads as 2.
    estado.counters["aplicacoes_por_rajada"] = double(aplicacoes) / double(estado.iterations());
    estado.counters["ultima_contagem"] = double(ultima);
}
BENCHMARK(BM_RajadaDuranteAplicacao)->Arg(1'000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
