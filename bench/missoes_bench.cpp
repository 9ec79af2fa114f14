// The missions file under rapid changes: 1,000 mutations asked for in a burst (a goal edit
// each, as the person typing or a chain of task ends would) must share writes instead of
// queueing 1,000 rewrites of the whole file, and the burst must end with everything written.
// Each of the 40 missions holds 360 milestones, the most a mission keeps. Also one write of
// that state alone, and the sanitised summary.

#include "casa_propria.h"
#include "core/tarefas/missao_longa.h"

#include "core/base/relogio.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <vector>

namespace {

constexpr qint64 kAgora = 1'700'000'000'000;

// The missions measured: a registry of the bench's own, over the program's file.
MissoesLongas& registro() {
    static MissoesLongas missoes;
    return missoes;
}

void preparar(int missoes) {
    QList<MissaoLonga> lista;
    for (int i = 0; i < missoes; ++i) {
        MissaoLonga m;
        m.id = QStringLiteral("ml-%1").arg(i);
        m.conversaId = QStringLiteral("c%1").arg(i);
        m.pedido = QStringLiteral("Migrar o banco e manter os testes verdes");
        m.estado = EstadoMissaoLonga::aguardandoTarefa;
        m.ciclo = 360;
        m.iniciadaEm = kAgora - 3'600'000;
        m.atualizadaEm = kAgora - i;
        for (int j = 0; j < 360; ++j)
            m.marcos << MarcoDaMissaoLonga{kAgora - 3'600'000 + j * 10'000, j + 1, j % 7 == 0};
        for (int j = 0; j < 20; ++j)
            m.falhas << FalhaDaMissao{kAgora, QStringLiteral("a conexão de rede caiu"), QStringLiteral("rede_indisponivel")};
        lista << m;
    }
    registro().definirParaTeste(lista);
}

void BM_MilMudancasSeguidas(benchmark::State& estado) {
    preparar(40);
    MissoesLongas& r = registro();
    qint64 escritas = 0;
    int rodada = 0;
    for (auto _ : estado) {
        const qint64 antes = r.gravacoesFeitas();
        std::vector<QCoro::Task<>> pendentes;
        pendentes.reserve(1'000);
        for (int i = 0; i < 1'000; ++i)
            pendentes.push_back(r.atualizarObjetivo(QStringLiteral("c%1").arg(i % 40),
                                                    QStringLiteral("meta %1 %2").arg(rodada).arg(i)));
        for (auto& t : pendentes)
            QCoro::waitFor(std::move(t));
        escritas += r.gravacoesFeitas() - antes;
        ++rodada;
    }
    estado.counters["escritas_por_rajada"] =
        benchmark::Counter(double(escritas) / double(estado.iterations()));
    estado.SetItemsProcessed(estado.iterations() * 1'000);
}
BENCHMARK(BM_MilMudancasSeguidas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UmaGravacao(benchmark::State& estado) {
    preparar(40);
    for (auto _ : estado)
        QCoro::waitFor(registro().persistirParaTeste());
}
BENCHMARK(BM_UmaGravacao)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResumoSanitizado(benchmark::State& estado) {
    preparar(40);
    for (auto _ : estado)
        benchmark::DoNotOptimize(registro().resumoSanitizado());
}
BENCHMARK(BM_ResumoSanitizado)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return rodarComCasaPropria(argc, argv, kAgora); }
