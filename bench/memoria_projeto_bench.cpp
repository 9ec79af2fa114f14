// The project memory's review diff of a 1 MiB "AGENTS.md": scattered edits (one line in
// every 500 changed), the same file with CRLF breaks and no final newline (the carriage
// return and end-of-file placeholders on every line), and a proposal that appends a stage
// entry to the managed block. Each run checks the diff's shape so a wrong fast answer
// cannot pass.

#include "core/memoria_projeto/memoria_projeto.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kAlvo = 1'000'000;

// About 1 MB of lines; `mudarCada` > 0 rewrites one line in that many.
QString documento(const QString& quebra, int mudarCada, bool finalSemQuebra) {
    QString t;
    t.reserve(kAlvo + 1024);
    for (int i = 0; t.size() < kAlvo; ++i) {
        const bool muda = mudarCada > 0 && i % mudarCada == 7;
        t += (muda ? QStringLiteral("- Regra revisada ") : QStringLiteral("- Regra do projeto número ")) +
             QString::number(i) + QStringLiteral(": manter os testes verdes antes de integrar.") + quebra;
    }
    if (finalSemQuebra) t.chop(quebra.size());
    return t;
}

void medir(benchmark::State& estado, const QString& quebra, bool finalSemQuebra) {
    const QString antes = documento(quebra, 0, finalSemQuebra);
    const QString depois = documento(quebra, 500, finalSemQuebra);
    qint64 linhas = 0;
    for (auto _ : estado) {
        const QString diff = PropostaMemoriaProjeto::diffParaTeste(antes, depois);
        linhas = diff.count(QLatin1Char('\n'));
        if (!diff.startsWith(QStringLiteral("--- a/AGENTS.md\n+++ b/AGENTS.md\n@@ -")) ||
            (quebra == QStringLiteral("\r\n") && !diff.contains(QStringLiteral("\r\n+- Regra revisada")))) {
            estado.SkipWithError("diff errado");
            break;
        }
        benchmark::DoNotOptimize(diff.data());
    }
    estado.counters["bytes"] = double(antes.toUtf8().size());
    estado.counters["linhas_do_diff"] = double(linhas);
}

void BM_DiffDaMemoria_EdicoesEsparsas(benchmark::State& estado) {
    medir(estado, QStringLiteral("\n"), false);
}
BENCHMARK(BM_DiffDaMemoria_EdicoesEsparsas)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_DiffDaMemoria_CrlfSemQuebraFinal(benchmark::State& estado) {
    medir(estado, QStringLiteral("\r\n"), true);
}
BENCHMARK(BM_DiffDaMemoria_CrlfSemQuebraFinal)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A stage entry appended to the managed block of a 1 MB file: the proposal's text and its diff.
void BM_PropostaDeEtapa(benchmark::State& estado) {
    const QString atual = documento(QStringLiteral("\n"), 0, false) +
                          QStringLiteral("\n<!-- lumora:memoria:inicio -->\n<!-- lumora:atualizado:2025-01-01T00:00:00.000 "
                                         "-->\ncorpo\n<!-- lumora:memoria:fim -->\n");
    const QString entrada = QStringLiteral("<!-- lumora:etapa:ab -->\nEstado atual — 2025-01-02\n\nObjetivo\n");
    for (auto _ : estado) {
        const QString novo =
            MemoriaProjeto::textoPropostoParaTeste(atual, entrada, QDateTime::currentDateTime());
        const QString diff = PropostaMemoriaProjeto::diffParaTeste(atual, novo);
        if (!novo.startsWith(atual.left(1000)) || !diff.contains(QStringLiteral("+Estado atual — 2025-01-02"))) {
            estado.SkipWithError("proposta errada");
            break;
        }
        benchmark::DoNotOptimize(diff.data());
    }
}
BENCHMARK(BM_PropostaDeEtapa)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
