// A model writing a big file streams its arguments in thousands of fragments; the
// transport asks for the write progress after every one. The whole stream must stay
// linear: 1 MB of "conteudo" in 5,000 fragments well under a few hundred ms.

#include "llm/openai_compat.h"
#include "llm/transport_chamadas.h"

#include <benchmark/benchmark.h>

namespace {

QStringList fragmentos(int totalBytes, int quantos) {
    QString args = QStringLiteral(R"({"caminho":"src/gerado/dados.txt","conteudo":")");
    const QString linha = QStringLiteral("uma linha de conteúdo gerado pelo modelo, com texto\\n");
    while (args.size() < totalBytes)
        args += linha;
    args += u"\"}";
    QStringList r;
    const qsizetype passo = (args.size() + quantos - 1) / quantos;
    for (qsizetype i = 0; i < args.size(); i += passo)
        r << args.mid(i, passo);
    return r;
}

void BM_ProgressoDeEscrita(benchmark::State& state) {
    const QStringList partes = fragmentos(1 << 20, 5000);
    for (auto _ : state) {
        MontadorDeChamadas m;
        m.pedaco(0, QStringLiteral("c"), QStringLiteral("escrever_arquivo"), std::nullopt);
        qint64 linhas = 0;
        for (const QString& p : partes) {
            m.pedaco(0, std::nullopt, std::nullopt, p);
            linhas = m.progresso(0)->linhas;
        }
        benchmark::DoNotOptimize(linhas);
        benchmark::DoNotOptimize(m.fechar());
    }
}
BENCHMARK(BM_ProgressoDeEscrita)->Unit(benchmark::kMillisecond);

// The same stream through the line reader of the OpenAI-compatible transport: JSON
// parse of each chunk, assembly and throttled progress.
void BM_LeitorDoFluxoEscrita(benchmark::State& state) {
    const QStringList partes = fragmentos(1 << 20, 5000);
    QStringList linhas;
    for (const QString& p : partes) {
        Json c = json::ler(std::string_view(
            R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"function":{}}]}}]})"));
        c["choices"][0]["delta"]["tool_calls"][0]["function"]["arguments"] = json::utf8(p);
        linhas << u"data: " + json::texto(c);
    }
    for (auto _ : state) {
        OpenAiCompat::LeitorDoFluxo leitor(false);
        leitor.linha(QStringLiteral(R"(data: {"choices":[{"delta":{"tool_calls":[{"index":0,"id":"w",)"
                                    R"("function":{"name":"escrever_arquivo"}}]}}]})"));
        qsizetype eventos = 0;
        for (const QString& l : linhas)
            eventos += leitor.linha(l).size();
        eventos += leitor.fechar().size();
        benchmark::DoNotOptimize(eventos);
    }
}
BENCHMARK(BM_LeitorDoFluxoEscrita)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
