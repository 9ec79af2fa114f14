// Cost of translating interface texts (every screen build runs it for every text)
// and of indexing a table the size of the interface's.

#include "core/app_state/idioma_da_raiz.h"
#include "core/texto/idioma.h"
#include "core/texto/idioma_tabelas.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

void textoEmPortugues(benchmark::State& estado) {
    Idioma::aplicar(QStringLiteral("pt"));
    const QString fonte = QStringLiteral("Parte {atual} de {total}");
    for (auto _ : estado)
        benchmark::DoNotOptimize(Idioma::texto(fonte));
}
BENCHMARK(textoEmPortugues);

void textoTraduzido(benchmark::State& estado) {
    Idioma::aplicar(QStringLiteral("ja"));
    const QString fonte = QStringLiteral("Parte {atual} de {total}");
    for (auto _ : estado)
        benchmark::DoNotOptimize(Idioma::texto(fonte));
}
BENCHMARK(textoTraduzido);

// A text in no table costs the three look-ups.
void textoSemTraducao(benchmark::State& estado) {
    Idioma::aplicar(QStringLiteral("en"));
    const QString fonte = QStringLiteral("Um texto que nenhuma tabela tem, nem com espaço no fim ");
    for (auto _ : estado)
        benchmark::DoNotOptimize(Idioma::texto(fonte));
}
BENCHMARK(textoSemTraducao);

// Indexing a general table of the interface's size (about 6,400 texts) for one language.
void indexarTabela(benchmark::State& estado) {
    const auto linhas = size_t(estado.range(0));
    std::vector<std::u16string> fontes, traducoes;
    fontes.reserve(linhas);
    traducoes.reserve(linhas);
    for (size_t i = 0; i < linhas; ++i) {
        fontes.push_back(u"Texto da interface número " + QString::number(qulonglong(i)).toStdU16String());
        traducoes.push_back(u"Interface text number " + QString::number(qulonglong(i)).toStdU16String());
    }
    std::vector<idioma_tabelas::Entrada> tabela;
    for (size_t i = 0; i < linhas; ++i)
        tabela.push_back({fontes[i], traducoes[i], traducoes[i], traducoes[i]});
    for (auto _ : estado) {
        benchmark::DoNotOptimize(idioma_tabelas::indexar(tabela, idioma_tabelas::Lingua::en));
    }
    estado.SetItemsProcessed(int64_t(estado.iterations() * linhas));
}
BENCHMARK(indexarTabela)->Arg(6400);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // As the program does at start-up: the language choice is the root's.
    idioma_da_raiz::ligar();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
