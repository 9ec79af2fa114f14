// The project panel's quick search over a large index: 50,000 files of 10 symbols each, scored
// on every keystroke (a short word, a path-like word, a symbol word and one that matches
// nothing). Each run checks it still answers at most 40 hits; the target is under one frame
// (16 ms) per keystroke.

#include "core/projetos/busca_rapida_projeto.h"

#include <benchmark/benchmark.h>

namespace {

MapaDoProjeto mapaGrande() {
    MapaDoProjeto mapa;
    mapa.raiz = QStringLiteral("/p");
    mapa.arquivos.reserve(50'000);
    for (int i = 0; i < 50'000; ++i) {
        ArquivoIndexado a;
        a.caminho = QStringLiteral("src/modulo%1/sub%2/arquivo_%3.dart").arg(i % 97).arg(i % 13).arg(i);
        a.linguagem = QStringLiteral("Dart");
        for (int s = 0; s < 10; ++s)
            a.simbolos << QStringLiteral("class Servico%1Item%2 · linha %3").arg(i).arg(s).arg(s * 10 + 1);
        mapa.arquivos.append(a);
    }
    std::sort(mapa.arquivos.begin(), mapa.arquivos.end(),
              [](const ArquivoIndexado& a, const ArquivoIndexado& b) { return a.caminho < b.caminho; });
    mapa.prepararBusca();
    return mapa;
}

void buscar(benchmark::State& estado, const char* consulta) {
    static const MapaDoProjeto mapa = mapaGrande();
    const QString q = QString::fromUtf8(consulta);
    for (auto _ : estado) {
        const QList<ItemBuscaRapida> r = BuscaRapidaProjeto().buscar(mapa, q);
        if (r.size() > BuscaRapidaProjeto::kMaximoDeItens) estado.SkipWithError("more than 40 hits");
        benchmark::DoNotOptimize(r);
    }
}

} // namespace

BENCHMARK_CAPTURE(buscar, vazia, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buscar, palavra_curta, "arq")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buscar, caminho, "modulo4/sub2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buscar, simbolo, "servico4999item3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buscar, nada, "zzzqqq")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
