// The links of an answer's tail normalised at every reveal step, ~70 code units more each time,
// read whole (/0) or on from the last reading (/1), with a tail of 2, 17 and 64 KB: whether a
// step costs what the new text costs or what the whole tail does.

#include "core/texto/links_no_texto.h"

#include <benchmark/benchmark.h>

namespace {

QString caudaDeModelo(qsizetype tamanho) {
    const QStringList blocos = {
        QStringLiteral("## Seção\n\n"),
        QStringLiteral("Um parágrafo com **negrito**, `código` e um [link](<https://exemplo.com/a b>), longo o "
                       "bastante para quebrar em duas ou três linhas na coluna da conversa.\n\n"),
        QStringLiteral("- primeiro item da lista\n- segundo item, com *ênfase* e https://exemplo.com/c\n\n"),
        QStringLiteral("```cpp\nint soma(int a, int b) {\n    return a + b;\n}\n```\n\n"),
        QStringLiteral("> Uma citação curta de alguém.\n\n"),
    };
    QString t;
    for (int i = 0; t.size() < tamanho; ++i)
        t += blocos.at(i % blocos.size());
    return t;
}

void BM_LinksDaCauda(benchmark::State& estado) {
    constexpr qsizetype passo = 70;
    constexpr int passos = 400;
    const qsizetype tamanho = estado.range(0);
    const bool guardar = estado.range(1) != 0;
    const QString texto = caudaDeModelo(tamanho + passo * passos);
    links_no_texto::LinksNormalizados guardado;
    int i = 0;
    for (auto _ : estado) {
        if (i == passos) {
            // Back to the first length: the reading kept is of a longer text.
            estado.PauseTiming();
            i = 0;
            guardado = {};
            if (guardar) links_no_texto::normalizarLinksMarkdown(texto.left(tamanho), true, guardado);
            estado.ResumeTiming();
        }
        const QString parte = texto.left(tamanho + passo * ++i);
        benchmark::DoNotOptimize(guardar ? links_no_texto::normalizarLinksMarkdown(parte, true, guardado)
                                         : links_no_texto::normalizarLinksMarkdown(parte, true));
    }
}
BENCHMARK(BM_LinksDaCauda)->ArgsProduct({{2'000, 17'000, 64'000}, {0, 1}})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
