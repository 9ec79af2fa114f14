// The completion audit runs at the end of every tool round over all the turn's
// outcomes; the repair test walks forward from each failure. 2,000 outcomes with 30%
// failures: edits, commands and reads on a handful of paths, unrepaired failures
// included (they walk to the end of the list).

#include "core/turno/conclusao_tarefa.h"

#include <benchmark/benchmark.h>

namespace {

QList<DesfechoDeFerramenta> desfechos(int n) {
    static const QString ferramentas[] = {QStringLiteral("editar_arquivo"), QStringLiteral("rodar_comando"),
                                          QStringLiteral("ler_arquivo"), QStringLiteral("buscar_arquivos"),
                                          QStringLiteral("escrever_arquivo")};
    QList<DesfechoDeFerramenta> lista;
    for (int i = 0; i < n; ++i) {
        const QString& f = ferramentas[i % 5];
        const QString detalhe = f == u"rodar_comando"
                                    ? (i % 4 ? QStringLiteral("make test") : QStringLiteral("ls src"))
                                    : QStringLiteral("src/arquivo%1.c").arg(i % 37);
        lista.append({f, (i * 7) % 10 >= 3, detalhe, QStringLiteral("saída")});
    }
    return lista;
}

void BM_Auditar(benchmark::State& estado) {
    const auto lista = desfechos(int(estado.range(0)));
    for (auto _ : estado)
        benchmark::DoNotOptimize(ConclusaoDeterministica::auditarParaTeste(lista, true, true));
}

// A pasted 10 KB prompt: prose with questions, a log and an order at the end; every
// sentence goes through the order, permission and analysis patterns.
void BM_ClassificarPedido(benchmark::State& estado) {
    QString pedido;
    while (pedido.size() < 10'000)
        pedido += QStringLiteral("O que você acha desta função? Analise o log: erro em src/a.c linha 42; "
                                 "você pode rodar os testes depois. ");
    pedido += QStringLiteral("Corrija o bug e crie um teste.");
    for (auto _ : estado) {
        benchmark::DoNotOptimize(ConclusaoDeterministica::iniciar(1, false, true, pedido));
        benchmark::DoNotOptimize(ConclusaoDeterministica::ehConsulta(pedido));
    }
}

} // namespace

BENCHMARK(BM_Auditar)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassificarPedido)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
