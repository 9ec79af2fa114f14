// The run of rich text of a streaming tail given its parts again, as each reveal step gives them:
// a paragraph, then a list whose last item goes on in a new format. The cost of one step with the
// layout it causes, for lists of 3 to 300 items: a step should cost the item that changed, not the
// items before it.

#include "ui/base/tema.h"
#include "ui/mensagem/texto_rico.h"

#include "janela_de_bench.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ListaQueCresceNoFim(benchmark::State& state) {
    const QString item = QStringLiteral("<li style=\"margin-top:0px; margin-bottom:2px;\">");
    QString lista = QStringLiteral("<ul style=\"margin-top:0px; margin-bottom:9px;\">");
    for (int i = 1; i < state.range(0); ++i)
        lista += item + QStringLiteral("item número %1, com algumas palavras de texto</li>").arg(i);
    const QString antes =
        QStringLiteral("<p style=\"margin-top:0px; margin-bottom:9px;\">Um parágrafo antes da "
                       "lista, com algumas palavras.</p>");
    // The last item grows, its last words in bold, and back: every step reads the list's part.
    const QStringList passos[] = {
        {antes, lista + item + QStringLiteral("o último item, que cres</li></ul>")},
        {antes, lista + item + QStringLiteral("o último item, que cresce <b>em negrito</b></li></ul>")},
    };
    QFont fonte = tema::atual().fonte(tema::Papel::corpo);
    fonte.setPixelSize(15);
    QWidget janela;
    auto* texto = new TextoRico(&janela);
    texto->setGeometry(0, 0, 600, 400);
    texto->definirPorPartes(passos[0], fonte, Qt::black);
    texto->heightForWidth(600);
    int i = 0;
    for (auto _ : state) {
        texto->definirPorPartes(passos[++i % 2], fonte, Qt::black);
        benchmark::DoNotOptimize(texto->heightForWidth(600));
    }
    state.counters["partes_lidas"] = texto->partesLidas();
}
BENCHMARK(BM_ListaQueCresceNoFim)->Arg(3)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return rodarBenchsDeJanela(argc, argv);
}
