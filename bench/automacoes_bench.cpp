// The automations' heavy moments: merging an account reply of 1,000 records into 1,000 local
// ones (the merge and the file write it ends with), the list sent to the account, and the
// next due time of an automation whose due time lies near the epoch (computed, so as cheap
// as a recent one).

#include "casa_propria.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/automacoes/automacoes.h"

#include "core/base/relogio.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

constexpr qint64 kAgora = 1'700'000'000'000;

Json registro(int i, qint64 revisao) {
    return Json{{"id", "auto-" + std::to_string(i)},
                {"titulo", "Resumo " + std::to_string(i)},
                {"instrucao", "Resuma o que mudou no projeto desde ontem."},
                {"conversa_id", "c" + std::to_string(i % 40)},
                {"frequencia", "diariamente"},
                {"proxima_execucao", kAgora + i * 60'000LL},
                {"aparelho_id", "ap-1"},
                {"revisao", revisao},
                {"executar_agora_em", 0},
                {"executar_agora_confirmado_em", 0}};
}

Json resposta(int n, qint64 revisao) {
    Json lista = Json::array();
    for (int i = 0; i < n; ++i)
        lista.push_back(registro(i, revisao));
    return lista;
}

void BM_AplicarSincronia(benchmark::State& estado) {
    const int n = int(estado.range(0));
    partes_da_raiz::refazerAutomacoes();
    Automacoes& a = servicos::automacoes();
    QCoro::waitFor(a.aplicarSincronia(resposta(n, 0), QStringLiteral("ap-1")));
    qint64 revisao = 1;
    for (auto _ : estado) {
        estado.PauseTiming();
        Json recebidas = resposta(n, revisao++);
        estado.ResumeTiming();
        benchmark::DoNotOptimize(QCoro::waitFor(a.aplicarSincronia(std::move(recebidas), QStringLiteral("ap-1"))));
    }
    estado.SetItemsProcessed(estado.iterations() * n);
    partes_da_raiz::refazerAutomacoes();
}
BENCHMARK(BM_AplicarSincronia)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParaSincronia(benchmark::State& estado) {
    partes_da_raiz::refazerAutomacoes();
    Automacoes& a = servicos::automacoes();
    QCoro::waitFor(a.aplicarSincronia(resposta(int(estado.range(0)), 0), QStringLiteral("ap-1")));
    for (auto _ : estado)
        benchmark::DoNotOptimize(a.paraSincronia());
    partes_da_raiz::refazerAutomacoes();
}
BENCHMARK(BM_ParaSincronia)->Arg(1000)->Unit(benchmark::kMillisecond);

// From a due time of 1 ms after the epoch: with a 15-minute period, some 1.9 million periods.
void BM_ProximaDepoisAntiga(benchmark::State& estado) {
    const qint64 periodo = automacoes::periodoMs(FrequenciaAutomacao::aCadaHora, 15);
    qint64 desde = kAgora;
    for (auto _ : estado)
        benchmark::DoNotOptimize(automacoes::proximaDepois(1, periodo, desde++));
}
BENCHMARK(BM_ProximaDepoisAntiga)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv) { return rodarComCasaPropria(argc, argv, kAgora); }
