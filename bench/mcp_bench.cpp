// The tools a turn offers are built from the MCP registry's cache for every turn and every
// tool call: 50 ready servers of 200 tools each must stay well under a millisecond.

#include "apoio/mcp_de_teste.h"
#include "core/mcp/mcp.h"
#include "core/portas/transport_tipos.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSet>

namespace {

void BM_EspecsPara(benchmark::State& estado) {
    const int servidores = int(estado.range(0));
    const int ferramentas = int(estado.range(1));
    apoio::reiniciarMcpDeTeste();
    Mcp& mcp = apoio::mcpDeTeste().mcp;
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
    apoio::reiniciarMcpDeTeste();
}
BENCHMARK(BM_EspecsPara)->Args({5, 20})->Args({50, 200})->Unit(benchmark::kMicrosecond);

// The signature of a tool list: `range(0)`
// tools whose schemas have `range(1)` properties, each with a description and a nested enum.
void BM_AssinaturaDeEsquemasGrandes(benchmark::State& estado) {
    const int ferramentas = int(estado.range(0));
    const int propriedades = int(estado.range(1));
    QList<FerramentaMcp> lista;
    qint64 bytes = 0;
    for (int f = 0; f < ferramentas; ++f) {
        Json props = Json::object();
        for (int p = 0; p < propriedades; ++p)
            props["campo_" + std::to_string(p)] =
                Json{{"type", "string"},
                     {"description", "Um campo de entrada com uma descrição de tamanho realista, número " +
                                         std::to_string(p) + " — com acentuação."},
                     {"enum", Json::array({"primeiro", "segundo", "terceiro", "quarto"})}};
        FerramentaMcp ferramenta;
        ferramenta.slugDoServidor = QStringLiteral("bancada");
        ferramenta.nome = QStringLiteral("ferramenta_%1").arg(f);
        ferramenta.descricao = QStringLiteral("Faz a coisa número %1").arg(f);
        Json esquema{{"type", "object"}, {"properties", std::move(props)}};
        bytes += qint64(esquema.dump().size());
        ferramenta.inputSchema = EsquemaCompartilhado(std::move(esquema));
        lista << ferramenta;
    }
    // `range(2)`: 0 builds the signature, 1 compares the list with a re-read copy (schemas
    // equal in value, held apart) the way a re-read does.
    QList<FerramentaMcp> relida = lista;
    for (FerramentaMcp& f : relida)
        f.inputSchema = EsquemaCompartilhado(Json(f.inputSchema.json()));
    const bool comparar = estado.range(2) == 1;
    for (auto _ : estado) {
        if (comparar)
            benchmark::DoNotOptimize(Mcp::mesmaAssinaturaParaTeste(lista, relida));
        else
            benchmark::DoNotOptimize(Mcp::assinaturaParaTeste(lista));
    }
    estado.SetBytesProcessed(estado.iterations() * bytes);
    estado.counters["esquemas_KiB"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_AssinaturaDeEsquemasGrandes)
    ->Args({20, 10, 0})
    ->Args({200, 10, 0})
    ->Args({200, 100, 0})
    ->Args({2000, 100, 0})
    ->Args({200, 100, 1})
    ->Args({2000, 100, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
