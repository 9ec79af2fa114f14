// Cost of one keystroke's suggestions in the composer over a large project map (20,000
// files of 10 symbols each): the first call builds the map's candidates, later calls only
// score them; and the cost of that one-time build.

#include "core/projetos/atalhos_compositor.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

MapaDoProjeto mapaGrande() {
    MapaDoProjeto mapa;
    mapa.raiz = u"/projeto"_s;
    for (int i = 0; i < 20'000; ++i) {
        ArquivoIndexado a;
        a.caminho = u"src/modulo%1/sub%2/arquivo_%3.cpp"_s.arg(i / 400).arg(i / 40 % 10).arg(i);
        for (int s = 0; s < 10; ++s)
            a.simbolos << u"function funcao%1_%2 · linha %3"_s.arg(i).arg(s).arg(s * 10 + 1);
        mapa.arquivos << a;
    }
    return mapa;
}

// Per keystroke, with the candidates already built (the composer keeps its map).
void teclaNoMapa(benchmark::State& estado) {
    const MapaDoProjeto mapa = mapaGrande();
    const QStringList digitados = {u"@"_s, u"@arq"_s, u"@funcao123_4"_s, u"@mdl7sb3"_s};
    const QString texto = u"veja "_s + digitados[estado.range(0)];
    AtalhosDoCompositor::sugerir({}, int(texto.size()), {}, &mapa, texto);
    for (auto _ : estado)
        benchmark::DoNotOptimize(AtalhosDoCompositor::sugerir({}, int(texto.size()), {}, &mapa, texto));
}
BENCHMARK(teclaNoMapa)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The first suggestion after a new map: builds its 200,000-odd candidates.
void primeiraTecla(benchmark::State& estado) {
    const MapaDoProjeto modelo = mapaGrande();
    const QString texto = u"@arq"_s;
    for (auto _ : estado) {
        estado.PauseTiming();
        MapaDoProjeto mapa = modelo;
        mapa._candidatos.reset();
        estado.ResumeTiming();
        benchmark::DoNotOptimize(AtalhosDoCompositor::sugerir({}, int(texto.size()), {}, &mapa, texto));
    }
}
BENCHMARK(primeiraTecla)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
