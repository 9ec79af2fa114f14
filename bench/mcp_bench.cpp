// The tools a turn offers are built from the MCP registry's cache for every turn and every
// tool call: 50 ready servers of 200 tools each must stay well under a millisecond.

#include "core/mcp/mcp.h"
#include "llm/transport_tipos.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSet>

namespace {

void BM_EspecsPara(benchmark::State& estado) {
    const int servidores = int(estado.range(0));
    const int ferramentas = int(estado.range(1));
    Mcp& mcp = Mcp::instance();
    mcp.reiniciarParaTeste();
    QSet<QString> slugs;
    for (int s = 0; s < servidores; ++s) {
        ServidorMcp servidor;
        servidor.nome = QStringLiteral("Servidor %1").arg(s);
        mcp.registrar(servidor);
        Json lista = Json::array();
        for (int f = 0; f < ferramentas; ++f)
            lista.push_back(Json{{"name", "ferramenta_" + std::to_string(f)},
                                 {"description", "Faz a coisa número " + std::to_string(f)},
                                 {"inputSchema",
                                  {{"type", "object"},
                                   {"properties", {{"q", {{"type", "string"}}}, {"n", {{"type", "integer"}}}}}}}});
        mcp.definirFerramentas(servidor.slug(), lista);
        slugs.insert(servidor.slug());
    }
    for (auto _ : estado)
        benchmark::DoNotOptimize(mcp.especsPara(slugs));
    estado.SetItemsProcessed(estado.iterations() * servidores * ferramentas);
    mcp.reiniciarParaTeste();
}
BENCHMARK(BM_EspecsPara)->Args({5, 20})->Args({50, 200})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
