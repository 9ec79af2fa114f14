// A companion's mission logbook on a real file: the appends run one after another through one
// chain, the oldest rounds past twelve fold into a summary cut to its last 2,000 code points.
// BM_AnexarNoDiario/R: one append to a logbook that already holds R rounds (restored before
// each append, outside the time): the file read and parsed, the round added, at twelve the
// oldest folded into the summary, the file replaced. /11 and /12 differ by the fold.
//   resumo_cp        code points of the summary after the run (never above 2,000)
// BM_LerDiario/R: one read of the logbook after R rounds were written (what the companion's
// panel asks at each of its rebuilds), the file read and parsed.
//   bytes            size of the logbook file
// BM_AnexosAoMesmoTempo/K: K appends started together, before any ends, to one logbook; the
// time is for all K to end.
//   em_ordem         runs whose logbook ends with the rounds in the order they were asked
//                    for (1.0)
//   rodadas          rounds kept (min(K, 12) expected)
//   s_por_anexo      the wall time over K

#include "sinapses/diario.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kConta = u"conta"_s;

// The logbooks measured, one for the whole program as the process has.
DiarioDeBordo& diarioDaMedida() {
    static DiarioDeBordo d;
    return d;
}

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

EntradaDoDiario rodada(int i) {
    EntradaDoDiario e;
    e.id = u"tarefa-"_s + QString::number(i);
    e.quando = u"2026-01-01T08:00:00.%1"_s.arg(i, 6, 10, QLatin1Char('0'));
    // Beyond the 600 code points an entry keeps: the cut is part of the work.
    e.resumo = u"Organizei a caixa de entrada e respondi os pedidos pendentes. "_s.repeated(12);
    e.proximo = u"Revisar as respostas de amanhã."_s;
    e.objetivo = u"Cuidar dos e-mails"_s;
    return e;
}

void BM_AnexarNoDiario(benchmark::State& state) {
    const int antes = int(state.range(0));
    const QString sinapse = u"anexar-"_s + QString::number(antes);
    const QString arquivo = DiarioDeBordo::caminho(kConta, sinapse);
    QFile::remove(arquivo);
    for (int i = 0; i < antes; ++i)
        esperar(diarioDaMedida().anexar(kConta, sinapse, rodada(i)));
    QFile f(arquivo);
    const QByteArray base = antes > 0 && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    f.close();
    int n = antes;
    for (auto _ : state) {
        state.PauseTiming();
        if (base.isEmpty()) {
            QFile::remove(arquivo);
        } else {
            QFile g(arquivo);
            if (!g.open(QIODevice::WriteOnly | QIODevice::Truncate)) state.SkipWithError("restore");
            g.write(base);
        }
        state.ResumeTiming();
        esperar(diarioDaMedida().anexar(kConta, sinapse, rodada(n++)));
    }
    const CadernoDaSinapse c = esperar(diarioDaMedida().ler(kConta, sinapse));
    state.counters["resumo_cp"] = double(c.resumo.toUcs4().size());
}
BENCHMARK(BM_AnexarNoDiario)->Arg(0)->Arg(11)->Arg(12)->Unit(benchmark::kMicrosecond);

void BM_LerDiario(benchmark::State& state) {
    const int rodadas = int(state.range(0));
    const QString sinapse = u"ler-"_s + QString::number(rodadas);
    QFile::remove(DiarioDeBordo::caminho(kConta, sinapse));
    for (int i = 0; i < rodadas; ++i)
        esperar(diarioDaMedida().anexar(kConta, sinapse, rodada(i)));
    for (auto _ : state) {
        CadernoDaSinapse c = esperar(diarioDaMedida().ler(kConta, sinapse));
        benchmark::DoNotOptimize(c);
    }
    state.counters["bytes"] = double(QFileInfo(DiarioDeBordo::caminho(kConta, sinapse)).size());
}
BENCHMARK(BM_LerDiario)->Arg(3)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_AnexosAoMesmoTempo(benchmark::State& state) {
    const int k = int(state.range(0));
    int rodadas = 0, emOrdem = 0, vezes = 0, proxima = 0;
    QElapsedTimer parede;
    qint64 ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString sinapse = u"juntos-"_s + QString::number(vezes);
        QFile::remove(DiarioDeBordo::caminho(kConta, sinapse));
        std::vector<QCoro::Task<>> tarefas;
        tarefas.reserve(size_t(k));
        const int primeira = proxima;
        state.ResumeTiming();
        parede.restart();
        for (int i = 0; i < k; ++i)
            tarefas.push_back(diarioDaMedida().anexar(kConta, sinapse, rodada(proxima++)));
        for (QCoro::Task<>& t : tarefas)
            esperar(std::move(t));
        ns += parede.nsecsElapsed();
        state.PauseTiming();
        const CadernoDaSinapse c = esperar(diarioDaMedida().ler(kConta, sinapse));
        rodadas = int(c.entradas.size());
        bool ordem = true;
        for (int i = 0; i < c.entradas.size(); ++i)
            ordem = ordem && c.entradas[i].id == rodada(primeira + k - int(c.entradas.size()) + i).id;
        emOrdem += ordem;
        ++vezes;
        state.ResumeTiming();
    }
    state.counters["em_ordem"] = double(emOrdem) / double(vezes);
    state.counters["rodadas"] = double(rodadas);
    state.counters["s_por_anexo"] = double(ns) / 1e9 / double(vezes) / double(k);
}
BENCHMARK(BM_AnexosAoMesmoTempo)->Arg(4)->Arg(40)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir casa;
    qputenv("XDG_DATA_HOME", casa.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
