// How long the interface thread is held by large JSON: decoding or encoding a 5 MB
// account payload inline versus handing it to a worker, and the cost of the size estimate.

#include "core/base/json_fora.h"

#include "medir_bloqueio.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// About 5 MB: 100 conversations of 10 messages, each with a 5 KB base64-like image part.
Json cargaDaConta() {
    Json conversas = Json::array();
    const std::string imagem(5'000, 'Q');
    for (int c = 0; c < 100; ++c) {
        Json mensagens = Json::array();
        for (int m = 0; m < 10; ++m) {
            mensagens.push_back(
                {{"id", "m-" + std::to_string(c) + "-" + std::to_string(m)},
                 {"role", m % 2 ? "assistant" : "user"},
                 {"content",
                  {{{"type", "text"}, {"text", "Olá, tudo bem?"}}, {{"type", "image"}, {"data", imagem}}}},
                 {"created_at", 1'741'190'820'000LL + m}});
        }
        conversas.push_back(
            {{"id", "c-" + std::to_string(c)}, {"title", "Conversa"}, {"messages", mensagens}});
    }
    return {{"conversations", conversas}, {"cursor", "abc"}};
}

const Json& carga() {
    static const Json j = cargaDaConta();
    return j;
}

const QString& cargaTexto() {
    static const QString t = json::texto(carga());
    return t;
}

void BM_DecodificarInline(benchmark::State& estado) {
    for (auto _ : estado)
        benchmark::DoNotOptimize(json::ler(cargaTexto()));
    estado.SetBytesProcessed(estado.iterations() * cargaTexto().size() * 2);
}

void BM_DecodificarForaBloqueio(benchmark::State& estado) {
    medirBloqueio(estado, [] { return json_fora::jsonDecodeFora(cargaTexto()); });
}

void BM_DecodificarForaTotal(benchmark::State& estado) {
    for (auto _ : estado)
        benchmark::DoNotOptimize(QCoro::waitFor(json_fora::jsonDecodeFora(cargaTexto())));
}

void BM_CodificarInline(benchmark::State& estado) {
    for (auto _ : estado)
        benchmark::DoNotOptimize(json::texto(carga()));
}

// Includes the copy of the value the caller hands over.
void BM_CodificarForaBloqueio(benchmark::State& estado) {
    medirBloqueio(estado, [] { return json_fora::jsonEncodeFora(carga()); });
}

void BM_EstimarTamanho(benchmark::State& estado) {
    for (auto _ : estado)
        benchmark::DoNotOptimize(json_fora::estimarTamanhoJson(carga()));
}

} // namespace

BENCHMARK(BM_DecodificarInline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodificarForaBloqueio)->Apply(comoBloqueio);
BENCHMARK(BM_DecodificarForaTotal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodificarInline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodificarForaBloqueio)->Apply(comoBloqueio);
BENCHMARK(BM_EstimarTamanho)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
