// The partial save of a streaming answer runs every 250 ms: Message::toRow of a long
// answer with many parts and actions must stay cheap once its parts are encoded.

#include "core/registros/models.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

Message respostaLonga(int partes, int acoes) {
    QList<ContentPart> lista;
    const QString paragrafo =
        u"Uma linha de resposta com acentuação, \"aspas\" e código `x = 1;`\n"_s.repeated(40);
    for (int i = 0; i < partes; ++i)
        lista.append(ContentPart::text(paragrafo));
    Message m(u"m"_s, u"c"_s, u"assistant"_s, std::move(lista), 1, 2);
    for (int i = 0; i < acoes; ++i) {
        AcaoDaIa::Campos c;
        c.id = u"call_%1"_s.arg(i);
        c.ferramenta = u"rodar_comando"_s;
        c.rotulo = u"Rodou o teste %1"_s.arg(i);
        c.saida = AcaoDaIa::cortar(u"saída do comando\n"_s.repeated(200));
        c.aposTexto = i * 100;
        MidiaDaAcao midia;
        midia.fonte = u"/tmp/captura-%1.png"_s.arg(i);
        c.midias = {midia};
        m.acoes.append(AcaoDaIa(std::move(c)));
    }
    m.sources = {WebSource{u"Título"_s, u"https://exemplo.com"_s, u"trecho"_s, {}, {}, {}}};
    return m;
}

// Steady state: every part and action already encoded, one new text part per save.
void salvarParcial(benchmark::State& estado) {
    Message m = respostaLonga(int(estado.range(0)), int(estado.range(1)));
    (void)m.toRow();
    for (auto _ : estado) {
        m.parts.last() = ContentPart::text(u"delta"_s);
        benchmark::DoNotOptimize(m.toRow());
    }
}
BENCHMARK(salvarParcial)->Args({50, 20})->Args({400, 200})->Unit(benchmark::kMicrosecond);

// First save of the same answer: every part and action encoded once.
void primeiroSave(benchmark::State& estado) {
    for (auto _ : estado) {
        estado.PauseTiming();
        Message m = respostaLonga(int(estado.range(0)), int(estado.range(1)));
        estado.ResumeTiming();
        benchmark::DoNotOptimize(m.toRow());
    }
}
BENCHMARK(primeiroSave)->Args({50, 20})->Args({400, 200})->Unit(benchmark::kMicrosecond);

void lerLinha(benchmark::State& estado) {
    const Linha linha = respostaLonga(int(estado.range(0)), int(estado.range(1))).toRow();
    for (auto _ : estado)
        benchmark::DoNotOptimize(Message::fromRow(linha));
}
BENCHMARK(lerLinha)->Args({50, 20})->Args({400, 200})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
