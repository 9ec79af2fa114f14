// The project index and what reads it on every turn and keystroke:
// - the cold scan of a 50,000-file tree whose node_modules and build folders hold most of
//   the files (skipped without being entered), the peak memory after it, and the warm
//   rescan after one invalidated file; both run on the worker thread, and the held time of
//   the interface thread during a whole warm mapear is measured on its own;
// - encoding and writing an index of 5,000 entries;
// - symbol and import extraction on a 512 KiB minified script and on 10,000 short lines;
// - the relevance of a 5,000-file map with 80 imports per file to a request matching most
//   paths (the overview text included);
// - the quick search per keystroke, 1 to 3 words, with its 95th percentile.

#include "core/indice/busca_rapida_projeto.h"
#include "core/indice/inteligencia_projeto.h"

#include "core/app_state/servicos.h"

#include "medir_bloqueio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <sys/resource.h>

namespace ip = inteligencia_projeto;

namespace {

QString raiz;

void escrever(const QString& relativo, const QByteArray& bytes) {
    const QString caminho = raiz + u'/' + relativo;
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// 4,000 source files in 80 folders, 40,000 in node_modules and 6,000 in build.
void gerarArvore() {
    for (int i = 0; i < 4'000; ++i) {
        QByteArray t = "import 'package:app/m" + QByteArray::number(i % 97) + ".dart';\n";
        for (int l = 0; l < 30; ++l)
            t += "class C" + QByteArray::number(i) + "_" + QByteArray::number(l) + " {}\n";
        escrever(QStringLiteral("lib/d%1/f%2.dart").arg(i % 80).arg(i), t);
    }
    for (int i = 0; i < 40'000; ++i)
        escrever(QStringLiteral("node_modules/p%1/i%2.js").arg(i % 400).arg(i), "module.exports = 1;\n");
    for (int i = 0; i < 6'000; ++i)
        escrever(QStringLiteral("build/o%1/x%2.txt").arg(i % 60).arg(i), "x\n");
}

double maiorMemoriaMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void BM_VarreduraFria(benchmark::State& estado) {
    QTemporaryDir d;
    const QString indice = d.filePath(QStringLiteral("i.json"));
    int arquivos = 0;
    for (auto _ : estado) {
        QFile::remove(indice);
        const ip::Varredura v = ip::varrerParaTeste(raiz, {}, indice, 1);
        if (!v.mapa) estado.SkipWithError("scan failed");
        arquivos = v.mapa ? int(v.mapa->arquivos.size()) : 0;
    }
    estado.counters["arquivos"] = arquivos;
    estado.counters["memoria_maxima_mb"] = maiorMemoriaMb();
}
BENCHMARK(BM_VarreduraFria)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_VarreduraMornaDepoisDeInvalidar(benchmark::State& estado) {
    QTemporaryDir d;
    const QString indice = d.filePath(QStringLiteral("i.json"));
    ip::varrerParaTeste(raiz, {}, indice, 1);
    int lidos = 0;
    for (auto _ : estado) {
        const ip::Varredura v = ip::varrerParaTeste(raiz, {QStringLiteral("lib/d7/f7.dart")}, indice, 2);
        lidos = v.lidos;
    }
    estado.counters["lidos"] = lidos;
}
BENCHMARK(BM_VarreduraMornaDepoisDeInvalidar)->Unit(benchmark::kMillisecond)->Iterations(10);

// The interface thread's share of a warm mapear (cache check, hand-over, caching).
void BM_MapearMornoNaThreadDaInterface(benchmark::State& estado) {
    Projeto p;
    p.nome = QStringLiteral("p");
    p.caminho = raiz;
    InteligenciaProjeto& ip = servicos::inteligenciaProjeto();
    medirBloqueio(estado, [&] {
        ip.invalidar(p, QStringLiteral("lib/d7/f7.dart"));
        return ip.mapear(p);
    });
}
BENCHMARK(BM_MapearMornoNaThreadDaInterface)->Apply(comoBloqueio);

MapaDoProjeto mapaGrande(int importacoes) {
    MapaDoProjeto m;
    m.raiz = QStringLiteral("/p");
    for (int i = 0; i < 5'000; ++i) {
        ArquivoIndexado a;
        a.caminho = QStringLiteral("src/modulo%1/arquivo%2.ts").arg(i % 50).arg(i);
        a.linguagem = QStringLiteral("TypeScript");
        a.tamanho = 1'000;
        for (int s = 0; s < 20; ++s)
            a.simbolos << QStringLiteral("function f%1_%2 · linha %3").arg(i).arg(s).arg(s + 1);
        for (int k = 0; k < importacoes; ++k)
            a.importacoes << QStringLiteral("../modulo%1/dependencia%2").arg((i + k) % 50).arg((i * 31 + k) % 5'000);
        m.arquivos << a;
    }
    m.linguagens = {{QStringLiteral("TypeScript"), 5'000}};
    // As the scan leaves it.
    m.prepararBusca();
    return m;
}

void BM_GravarIndice(benchmark::State& estado) {
    const MapaDoProjeto m = mapaGrande(10);
    QTemporaryDir d;
    const QString indice = d.filePath(QStringLiteral("i.json"));
    for (auto _ : estado)
        ip::gravarIndiceParaTeste(m, indice, QStringLiteral(".tmp"));
    estado.counters["bytes"] = double(QFileInfo(indice).size());
}
BENCHMARK(BM_GravarIndice)->Unit(benchmark::kMillisecond);

void BM_SimbolosDeScriptMinificado(benchmark::State& estado) {
    QString t;
    while (t.size() < 524'288)
        t += QStringLiteral("var a%1=function(b){return b==1?c(b):(d=b)=>d};const e%1=(f)=>f;").arg(t.size());
    t.truncate(524'288);
    for (auto _ : estado) {
        benchmark::DoNotOptimize(ip::simbolosParaTeste(t, QStringLiteral("JavaScript")));
        benchmark::DoNotOptimize(ip::importacoesParaTeste(t, QStringLiteral("JavaScript")));
    }
}
BENCHMARK(BM_SimbolosDeScriptMinificado)->Unit(benchmark::kMillisecond);

void BM_SimbolosDeDezMilLinhasCurtas(benchmark::State& estado) {
    QString t;
    for (int i = 0; i < 10'000; ++i)
        t += i % 3 == 0 ? QStringLiteral("\n") : QStringLiteral("  x = y + %1;\n").arg(i);
    for (auto _ : estado) {
        benchmark::DoNotOptimize(ip::simbolosParaTeste(t, QStringLiteral("Dart")));
        benchmark::DoNotOptimize(ip::importacoesParaTeste(t, QStringLiteral("Dart")));
    }
}
BENCHMARK(BM_SimbolosDeDezMilLinhasCurtas)->Unit(benchmark::kMillisecond);

void BM_RelevanciaDeCincoMilArquivos(benchmark::State& estado) {
    const MapaDoProjeto m = mapaGrande(80);
    const QString pedido = QStringLiteral("ajuste src/modulo e os arquivos de modulo");
    for (auto _ : estado)
        benchmark::DoNotOptimize(m.contextoPara(pedido));
}
BENCHMARK(BM_RelevanciaDeCincoMilArquivos)->Unit(benchmark::kMillisecond);

// The first pass alone: terms that match no file, so no importer is looked for.
void BM_RelevanciaSemCandidatos(benchmark::State& estado) {
    const MapaDoProjeto m = mapaGrande(80);
    const QString pedido = QStringLiteral("ajuste xyzzy e os plugh de quux");
    for (auto _ : estado)
        benchmark::DoNotOptimize(m.relevantes(pedido));
}
BENCHMARK(BM_RelevanciaSemCandidatos)->Unit(benchmark::kMillisecond);

void BM_BuscaRapidaPorTecla(benchmark::State& estado) {
    const MapaDoProjeto m = mapaGrande(5);
    const BuscaRapidaProjeto busca;
    const QStringList consultas = {QStringLiteral("a"), QStringLiteral("arq"), QStringLiteral("arquivo12"),
                                   QStringLiteral("mod arq"), QStringLiteral("f12 modulo3 ts"),
                                   QStringLiteral("x y z")};
    std::vector<double> tempos;
    int i = 0;
    for (auto _ : estado) {
        const auto inicio = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(busca.buscar(m, consultas[i++ % consultas.size()]));
        tempos.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count());
    }
    std::sort(tempos.begin(), tempos.end());
    if (!tempos.empty()) estado.counters["p95_ms"] = tempos[std::size_t(double(tempos.size()) * 0.95)];
}
BENCHMARK(BM_BuscaRapidaPorTecla)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir casa;
    qputenv("HOME", casa.path().toUtf8());
    qputenv("XDG_DATA_HOME", (casa.path() + QStringLiteral("/.local/share")).toUtf8());
    QTemporaryDir projeto;
    raiz = QDir::cleanPath(projeto.path());
    gerarArvore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
