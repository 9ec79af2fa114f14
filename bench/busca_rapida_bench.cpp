// The project panel's quick search over a large index: 50,000 files of 10 symbols each, scored
// on every keystroke (a short word, a path-like word, a symbol word and one that matches
// nothing, plus one letter and a word every file's symbols hold). Each run checks it still
// answers at most 40 hits; the target is under one frame (16 ms) per keystroke. The dialog
// scores on a worker over what `preparar` made once when the first word was typed, so that
// step is measured on its own. `BM_TeclaNoDialogo` types into the dialog itself and reads the
// longest hold of the interface thread a keystroke causes (the rows it builds) and, as the
// iteration's time, how long until every hit of the new text is shown.

#include "core/indice/busca_rapida_projeto.h"
#include "ui/base/tema.h"
#include "ui/projeto/dialogo_de_busca_rapida.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include <algorithm>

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

const MapaDoProjeto& mapa() {
    static const MapaDoProjeto m = mapaGrande();
    return m;
}

void buscar(benchmark::State& estado, const char* consulta) {
    static const std::shared_ptr<const PreparoDaBuscaRapida> preparo = BuscaRapidaProjeto::preparar(mapa());
    const QString q = QString::fromUtf8(consulta);
    for (auto _ : estado) {
        const QList<ItemBuscaRapida> r = BuscaRapidaProjeto().buscar(mapa(), *preparo, q);
        if (r.size() > BuscaRapidaProjeto::kMaximoDeItens) estado.SkipWithError("more than 40 hits");
        benchmark::DoNotOptimize(r);
    }
}

void preparar(benchmark::State& estado) {
    for (auto _ : estado)
        benchmark::DoNotOptimize(BuscaRapidaProjeto::preparar(mapa()));
}

void BM_TeclaNoDialogo(benchmark::State& estado) {
    DialogoDeBuscaRapida dialogo(mapa());
    dialogo.show();
    // Its first paint and the preparing of the map are not a keystroke's.
    dialogo.campo()->setText(QStringLiteral("x"));
    while (dialogo.buscando())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Two texts in turn, each ranking another set of files first.
    const QString textos[] = {QStringLiteral("arq"), QStringLiteral("servico4999item3")};
    int vez = 0;
    std::vector<qint64> holds;
    for (auto _ : estado) {
        QElapsedTimer tecla;
        tecla.start();
        dialogo.campo()->setText(textos[vez++ % 2]);
        qint64 maiorNs = tecla.nsecsElapsed();
        while (dialogo.buscando()) {
            QElapsedTimer passo;
            passo.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            maiorNs = std::max(maiorNs, passo.nsecsElapsed());
        }
        holds.push_back(maiorNs);
    }
    std::sort(holds.begin(), holds.end());
    estado.counters["retencao_mediana_ms"] = double(holds[holds.size() / 2]) / 1e6;
    estado.counters["retencao_p90_ms"] = double(holds[holds.size() * 9 / 10]) / 1e6;
    estado.counters["maior_retencao_ms"] = double(holds.back()) / 1e6;
}

} // namespace

BENCHMARK_CAPTURE(buscar, vazia, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buscar, palavra_curta, "arq")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buscar, caminho, "modulo4/sub2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buscar, simbolo, "servico4999item3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buscar, nada, "zzzqqq")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buscar, uma_letra, "a")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buscar, simbolo_comum, "item")->Unit(benchmark::kMillisecond);
BENCHMARK(preparar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeclaNoDialogo)->Unit(benchmark::kMillisecond)->Iterations(100);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tema::aplicar(tema::Modo::claro, 1.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
