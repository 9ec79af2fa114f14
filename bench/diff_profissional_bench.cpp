// The line diff of a checkpoint review on 100,000-line files: a few scattered edits, every
// line changed, and CRLF breaks. Each run also rebuilds the after text from the before text
// and the hunks (every hunk accepted) and fails when a byte differs; the peak memory the
// diff added is reported beside the time.

#include "core/checkpoints/revisao_do_checkpoint.h"
#include "core/texto/diff_profissional.h"
#include "medidas_do_processo.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kLinhas = 100'000;

QString texto(int linhas, const QString& quebra, int mudarCada, const QString& marca) {
    QString t;
    t.reserve(linhas * 24);
    for (int i = 0; i < linhas; ++i) {
        const bool muda = mudarCada > 0 && i % mudarCada == 0;
        t += (muda ? marca : QStringLiteral("linha ")) + QString::number(i) + quebra;
    }
    return t;
}

// Before and after: `mudarCada` 0 changes nothing, 1 changes every line.
void medir(benchmark::State& estado, const QString& quebra, int mudarCada) {
    const QString antes = texto(kLinhas, quebra, 0, {});
    const QString depois = texto(kLinhas, quebra, mudarCada, QStringLiteral("LINHA "));
    const QByteArray antesBytes = antes.toUtf8();
    const QByteArray esperado = depois.toUtf8();
    double picoMiB = 0;
    qint64 hunks = 0;
    for (auto _ : estado) {
        zerarPico();
        const qint64 base = memoriaKiB("VmRSS");
        const DiffProfissional d = DiffProfissional::criar(antes, depois);
        picoMiB = std::max(picoMiB, double(memoriaKiB("VmHWM") - base) / 1024.0);
        hunks = d.hunks.size();
        estado.PauseTiming();
        QStringList chaves;
        for (const HunkDoDiff& h : d.hunks)
            chaves << RevisaoDoCheckpoint::chaveDoTrecho(h);
        const QByteArray refeito = RevisaoDoCheckpoint::reconstruirAceitos(antesBytes, d, chaves);
        if (refeito != esperado) {
            estado.SkipWithError("the hunks did not rebuild the after text byte for byte");
            break;
        }
        estado.ResumeTiming();
    }
    estado.counters["pico_MiB"] = picoMiB;
    estado.counters["hunks"] = double(hunks);
}

void BM_EdicoesEspalhadas(benchmark::State& estado) {
    medir(estado, QStringLiteral("\n"), 997);
}
void BM_TodasAsLinhas(benchmark::State& estado) {
    medir(estado, QStringLiteral("\n"), 1);
}
void BM_EdicoesEspalhadasCrlf(benchmark::State& estado) {
    medir(estado, QStringLiteral("\r\n"), 997);
}

} // namespace

BENCHMARK(BM_EdicoesEspalhadas)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TodasAsLinhas)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EdicoesEspalhadasCrlf)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
