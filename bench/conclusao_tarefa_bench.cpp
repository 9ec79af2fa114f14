// The completion audit runs at the end of every tool round over all the turn's
// outcomes; the repair test walks forward from each failure. 2,000 outcomes with 30%
// failures: edits, commands and reads on a handful of paths, unrepaired failures
// included (they walk to the end of the list).

#include "core/conclusao_tarefa.h"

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
        benchmark::DoNotOptimize(ConclusaoDeterministica::_auditar(lista, true, true));
}

} // namespace

BENCHMARK(BM_Auditar)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
