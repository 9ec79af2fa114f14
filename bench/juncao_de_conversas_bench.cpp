// Twin merges join two histories of a conversation; a long chat has thousands of
// messages, and the pure rules (normalising, keying, renaming, sorting) run on the
// interface thread. The marker record is rewritten whole at every write.

#include "core/espelho/juncao_de_conversas.h"
#include "sync/ausentes_no_servidor.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

QList<Message> historico(const QString& conversa, int n) {
    QList<Message> r;
    r.reserve(n);
    for (int i = 0; i < n; ++i)
        r.append(
            Message(conversa + u'-' + QString::number(i), conversa, i % 2 ? u"assistant"_s : u"user"_s,
                    {ContentPart::text(u"Mensagem número %1 com um texto comum de conversa."_s.arg(i / 2))},
                    i * 1000, i * 1000));
    return r;
}

void juntarHistoricos(benchmark::State& estado) {
    const int n = int(estado.range(0));
    const QList<Message> fica = historico(u"F"_s, n);
    const QList<Message> sai = historico(u"S"_s, n);
    for (auto _ : estado)
        benchmark::DoNotOptimize(juncao_de_conversas::juntarHistoricos(u"F"_s, sai, fica));
}
BENCHMARK(juntarHistoricos)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The markers at their cap, one new entry pushing out the oldest.
void manterMaisNovas(benchmark::State& estado) {
    MapaDeInteiros mapa;
    for (int i = 0; i < 10'000; ++i)
        mapa.insert(u"r:%1"_s.arg(i), 1'700'000'000 + i);
    mapa.insert(u"c:nova"_s, 1'800'000'000);
    for (auto _ : estado)
        benchmark::DoNotOptimize(ausentes_no_servidor::manterMaisNovas(mapa, 10'000));
}
BENCHMARK(manterMaisNovas)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
