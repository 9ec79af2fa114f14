// The local AI catalogue's pure work, recomputed on every rebuild of its screens: reading the
// document, and the suggestion of what to run, for the built-in 24 entries and for a catalogue
// of 1,000.

#include "ia_local/catalogo.h"
#include "ia_local/planejamento.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr qint64 GiB = 1'073'741'824;

// `n` entries shaped like the built-in ones (sizes, facts and tags vary).
QString documentoCom(int n) {
    Json modelos = Json::array();
    for (int i = 0; i < n; ++i) {
        const qint64 tamanho = (1 + i % 20) * GiB;
        modelos.push_back(Json{
            {"id", "modelo-" + std::to_string(i)},
            {"nome", "Modelo " + std::to_string(i)},
            {"repo", "org" + std::to_string(i % 40) + "/Modelo-" + std::to_string(i) + "-GGUF"},
            {"arquivos", Json::array({Json{{"nome", "Modelo-" + std::to_string(i) + "-Q4_K_M.gguf"},
                                           {"tamanho", tamanho},
                                           {"sha256", std::string(64, 'a')}}})},
            {"parametrosB", 1.5 * (1 + i % 20)},
            {"camadas", 24 + i % 40},
            {"kvBytesPorToken", 16384 * (1 + i % 8)},
            {"contextoMaximo", 32768 << (i % 4)},
            {"tags", i % 5 == 0 ? Json::array({"codigo"}) : i % 7 == 0 ? Json::array({"tools"}) : Json::array()},
            {"descricao", {{"pt", "Descrição"}, {"en", "Description"}}},
            {"criadoEm", "2026-05-01"}});
    }
    return json::texto(Json{{"formato", "lumora.ia-local.catalogo.v1"}, {"modelos", modelos}});
}

PerfilDoComputador pc() {
    PerfilDoComputador p;
    p.sistema = QStringLiteral("linux");
    p.ramTotal = 32 * GiB;
    p.ramLivre = 20 * GiB;
    p.avx2 = true;
    GpuDetectada g;
    g.nome = QStringLiteral("NVIDIA GeForce RTX 4070");
    g.fabricante = FabricanteGpu::nvidia;
    g.vram = 12 * GiB;
    p.gpus = {g};
    return p;
}

QList<ModeloParaBaixar> catalogoDe(int n) {
    return n == 24 ? catalogo::lerCatalogoCompleto(catalogo::textoDaReserva()).modelos
                   : catalogo::lerCatalogoCompleto(documentoCom(n)).modelos;
}

void BM_LerCatalogo(benchmark::State& estado) {
    const QString texto = estado.range(0) == 24 ? catalogo::textoDaReserva() : documentoCom(int(estado.range(0)));
    for (auto _ : estado)
        benchmark::DoNotOptimize(catalogo::lerCatalogoCompleto(texto));
}

// One suggestion for each of the four intents, as the page asks when it opens.
void BM_SugestoesDasQuatroIntencoes(benchmark::State& estado) {
    const QList<ModeloParaBaixar> modelos = catalogoDe(int(estado.range(0)));
    const PerfilDoComputador p = pc();
    for (auto _ : estado)
        for (IntencaoLocal i : {IntencaoLocal::programar, IntencaoLocal::papear, IntencaoLocal::agente,
                                IntencaoLocal::documentos})
            benchmark::DoNotOptimize(planejamento::sugerirUsoLocal(modelos, p, i, true));
}

// A verdict for every entry at the configured context, as every catalogue card shows one.
void BM_VereditosDeTodosOsCartoes(benchmark::State& estado) {
    const QList<ModeloParaBaixar> modelos = catalogoDe(int(estado.range(0)));
    const PerfilDoComputador p = pc();
    for (auto _ : estado)
        for (const ModeloParaBaixar& m : modelos)
            benchmark::DoNotOptimize(cabimento::avaliarCabimento(m.especificacao(), p, 8192));
}

BENCHMARK(BM_LerCatalogo)->Arg(24)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SugestoesDasQuatroIntencoes)->Arg(24)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VereditosDeTodosOsCartoes)->Arg(24)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
