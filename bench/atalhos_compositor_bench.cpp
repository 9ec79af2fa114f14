// Cost of one keystroke's suggestions in the composer over a large project map (20,000
// files of 10 symbols each): the first call builds the map's candidates, later calls only
// score them; the cost of that one-time build and the memory it holds; and the per-keystroke
// spread (p50, p95, max) while words are typed letter by letter.

#include "core/indice/atalhos_compositor.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <vector>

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

// VmRSS of /proc/self/status in KiB.
qint64 residenteKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith("VmRSS:")) return linha.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The memory the map's candidates and their index hold (the map itself excluded); first, so
// no memory freed by another benchmark is taken again.
void memoriaDosCandidatos(benchmark::State& estado) {
    const MapaDoProjeto modelo = mapaGrande();
    for (auto _ : estado) {
        MapaDoProjeto mapa = modelo;
        mapa.candidatos.reset();
        const qint64 antes = residenteKiB();
        BuscaDeMencoes::prepararCandidatos(mapa);
        estado.counters["MiB"] = double(residenteKiB() - antes) / 1024.0;
    }
}
BENCHMARK(memoriaDosCandidatos)->Unit(benchmark::kMillisecond)->Iterations(1);

// Per keystroke, with the candidates already built (the composer keeps its map).
void teclaNoMapa(benchmark::State& estado) {
    const MapaDoProjeto mapa = mapaGrande();
    // The last: one symbol's whole name, which only that symbol holds whole while thousands
    // hold its letters in order.
    const QStringList digitados = {u"@"_s, u"@arq"_s, u"@funcao123_4"_s, u"@mdl7sb3"_s, u"@funcao777_3"_s};
    const QString texto = u"veja "_s + digitados[estado.range(0)];
    AtalhosDoCompositor::sugerir({}, int(texto.size()), {}, &mapa, texto);
    for (auto _ : estado)
        benchmark::DoNotOptimize(AtalhosDoCompositor::sugerir({}, int(texto.size()), {}, &mapa, texto));
}
BENCHMARK(teclaNoMapa)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The first suggestion after a new map: builds its 200,000-odd candidates and their index
// (the project index does this on its worker thread when it makes the map).
void primeiraTecla(benchmark::State& estado) {
    const MapaDoProjeto modelo = mapaGrande();
    const QString texto = u"@arq"_s;
    for (auto _ : estado) {
        estado.PauseTiming();
        MapaDoProjeto mapa = modelo;
        mapa.candidatos.reset();
        estado.ResumeTiming();
        benchmark::DoNotOptimize(AtalhosDoCompositor::sugerir({}, int(texto.size()), {}, &mapa, texto));
    }
}
BENCHMARK(primeiraTecla)->Unit(benchmark::kMillisecond);

// The index of a map made again after one file's symbols changed, from the previous map's
// (what the project index does on its worker thread when a saved file comes back).
void umArquivoMudou(benchmark::State& estado) {
    const MapaDoProjeto anterior = mapaGrande();
    BuscaDeMencoes::prepararCandidatos(anterior);
    MapaDoProjeto modelo = anterior;
    modelo.candidatos.reset();
    modelo.arquivos[12'345].simbolos << u"function acrescentada · linha 99"_s;
    for (auto _ : estado) {
        estado.PauseTiming();
        MapaDoProjeto novo = modelo;
        novo.candidatos.reset();
        estado.ResumeTiming();
        if (!BuscaDeMencoes::prepararAPartirDe(anterior, novo)) estado.SkipWithError("rebuilt");
        estado.PauseTiming();
        // What the new map's index adds to the previous one's, both alive as they are while the
        // project index swaps them.
        const qint64 antes = residenteKiB();
        {
            MapaDoProjeto outro = modelo;
            outro.candidatos.reset();
            BuscaDeMencoes::prepararAPartirDe(anterior, outro);
            estado.counters["MiB_a_mais"] = double(residenteKiB() - antes) / 1024.0;
        }
        estado.ResumeTiming();
    }
}
BENCHMARK(umArquivoMudou)->Unit(benchmark::kMillisecond);

// The same map after `n` saves one after another, each changing one file's symbols: each index
// made from the previous map's, or built afresh when it says so. `ms` sums the time spent on the
// indexes only (not on making the maps).
MapaDoProjeto depoisDeMudancas(const MapaDoProjeto& inicial, int n, int* frescos = nullptr,
                               double* ms = nullptr) {
    MapaDoProjeto mapa = inicial;
    for (int k = 0; k < n; ++k) {
        MapaDoProjeto novo = mapa;
        novo.candidatos.reset();
        novo.arquivos[(k * 7'919) % novo.arquivos.size()].simbolos << u"function salva%1 · linha 1"_s.arg(k);
        const auto inicio = std::chrono::steady_clock::now();
        if (!BuscaDeMencoes::prepararAPartirDe(mapa, novo)) {
            BuscaDeMencoes::prepararCandidatos(novo);
            if (frescos) ++*frescos;
        }
        if (ms)
            *ms +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
        mapa = std::move(novo);
    }
    return mapa;
}

// The mean per save over 1,000 saves, the fresh builds included.
void milMudancasSeguidas(benchmark::State& estado) {
    MapaDoProjeto inicial = mapaGrande();
    BuscaDeMencoes::prepararCandidatos(inicial);
    int frescos = 0;
    double ms = 0;
    for (auto _ : estado)
        benchmark::DoNotOptimize(depoisDeMudancas(inicial, 1'000, &frescos, &ms));
    estado.counters["ms_por_arquivo"] = ms / (1'000.0 * double(estado.iterations()));
    estado.counters["construcoes_frescas"] = double(frescos) / double(estado.iterations());
}
BENCHMARK(milMudancasSeguidas)->Unit(benchmark::kMillisecond)->Iterations(1);

// Words a person types after "@": paths and symbols that exist, letters picked out of a
// path, a common extension, and what matches nothing.
const QStringList& palavras() {
    static const QStringList p = {u"arquivo_1234"_s, u"funcao777_3"_s,  u"src/modulo12/sub3"_s, u"mdl7sb3"_s,
                                  u"cpp"_s,          u"zzz"_s,          u"modulo49/sub9/arquivo_19999"_s,
                                  u"fn9_9"_s};
    return p;
}

void relatar(benchmark::State& estado, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    const auto em = [&ms](double q) { return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))]; };
    estado.counters["p50_ms"] = em(0.50);
    estado.counters["p95_ms"] = em(0.95);
    estado.counters["max_ms"] = ms.back();
    estado.counters["teclas"] = double(ms.size());
}

// Every keystroke of every word through the composer (the map's index).
void digitandoComIndice(benchmark::State& estado) {
    const MapaDoProjeto mapa = mapaGrande();
    BuscaDeMencoes::prepararCandidatos(mapa);
    std::vector<double> ms;
    for (auto _ : estado) {
        for (const QString& palavra : palavras())
            for (qsizetype n = 0; n <= palavra.size(); ++n) {
                const QString texto = u"veja @"_s + palavra.left(n);
                const auto inicio = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(AtalhosDoCompositor::sugerir({}, int(texto.size()), {}, &mapa, texto));
                ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio)
                                 .count());
            }
    }
    relatar(estado, std::move(ms));
}
BENCHMARK(digitandoComIndice)->Unit(benchmark::kMillisecond);

// The same keystrokes over a map saved 300 times since its index was built (the changed files'
// candidates in their own segment, the previous ones marked gone).
void digitandoDepoisDeMudancas(benchmark::State& estado) {
    MapaDoProjeto inicial = mapaGrande();
    BuscaDeMencoes::prepararCandidatos(inicial);
    int frescos = 0;
    const MapaDoProjeto mapa = depoisDeMudancas(inicial, 300, &frescos);
    if (frescos) estado.SkipWithError("built afresh");
    std::vector<double> ms;
    for (auto _ : estado) {
        for (const QString& palavra : palavras())
            for (qsizetype n = 0; n <= palavra.size(); ++n) {
                const QString texto = u"veja @"_s + palavra.left(n);
                const auto inicio = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(
                    AtalhosDoCompositor::sugerir({}, int(texto.size()), {}, &mapa, texto));
                ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio)
                        .count());
            }
    }
    relatar(estado, std::move(ms));
}
BENCHMARK(digitandoDepoisDeMudancas)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
