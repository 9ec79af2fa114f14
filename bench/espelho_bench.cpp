// The account mirror's pull pass through the central state object, against the stateful
// account stand-in on loopback: a first sign-in over every page of a large account
// (downloads six at a time, one transaction per conversation, the list reloaded after
// every batch) and one page carrying a thousand deletion records (each one rewrites the
// marker record). Besides the wall time, the longest stretch the event loop could not
// turn is reported: that is what the person feels as a frozen window.

#include "apoio/cofre_na_memoria.h"
#include "apoio/conta_simulada.h"
#include "core/app_state/app_state.h"
#include "data/db.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr qint64 kAgoraSeg = 1'700'000'000;

Json conversaDoServidor(int i, int mensagens) {
    Json lista = Json::array();
    for (int m = 0; m < mensagens; ++m)
        lista.push_back(
            {{"id", "m" + std::to_string(m)},
             {"role", m % 2 ? "assistant" : "user"},
             {"content", "Uma mensagem comum de conversa, com acentuação, número " + std::to_string(m)},
             {"created_at", kAgoraSeg - 10'000 + m}});
    return Json{{"id", "s" + std::to_string(i)},
                {"title", "Conversa " + std::to_string(i)},
                {"model", "zu-padrao"},
                {"created_at", kAgoraSeg - 20'000},
                {"updated_at", kAgoraSeg - i},
                {"revision", 1},
                {"client_id", ""},
                {"messages", lista}};
}

// A fresh database, settings store and central state pointed at the stand-in.
struct Bancada {
    std::unique_ptr<QTemporaryDir> pasta;

    void preparar(const apoio::ContaSimulada& conta) {
        QCoro::waitFor(Db::instance().fechar());
        pasta = std::make_unique<QTemporaryDir>();
        Db::redefinirParaTeste(Db::ConfiguracaoDeTeste{pasta->path(), 5000});
        QFile::remove(Store::caminhoDasPreferencias());
        Store::reiniciarParaTeste(std::make_unique<apoio::CofreNaMemoria>());
        QCoro::waitFor(Store::instancia().init());
        AppState& estado = AppState::instance();
        estado._reiniciarParaTeste();
        ProviderProfile p;
        p.id = QStringLiteral("zu");
        p.name = QStringLiteral("Lumora");
        p.baseUrl = conta.base();
        p.model = QStringLiteral("zu-padrao");
        p.zuSync = true;
        estado.provedores = {p};
        AppState::chavesDaSessao.insert(p.id, QStringLiteral("chave"));
    }
};

// Runs one pass with a 1 ms ticker beside it; the largest gap between ticks.
int passarMedindo(int paginas, double& paradaMaximaMs) {
    QElapsedTimer relogio;
    qint64 ultimo = 0;
    qint64 maior = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 agora = relogio.elapsed();
        maior = std::max(maior, agora - ultimo);
        ultimo = agora;
    });
    relogio.start();
    ticker.start();
    const int escritas = QCoro::waitFor(AppState::instance().sincronizar(paginas));
    ticker.stop();
    paradaMaximaMs = std::max(paradaMaximaMs, double(maior));
    return escritas;
}

void BM_PrimeiraEntradaNaConta(benchmark::State& estado) {
    const int conversas = int(estado.range(0));
    const int mensagens = int(estado.range(1));
    apoio::ContaSimulada conta;
    conta.agoraSeg = kAgoraSeg;
    for (int i = 0; i < conversas; ++i)
        conta.por(conversaDoServidor(i, mensagens));
    const int paginas = app_state::paginasParaSincronizarConta(conversas);
    Bancada bancada;
    double paradaMaximaMs = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        bancada.preparar(conta);
        estado.ResumeTiming();
        if (passarMedindo(paginas, paradaMaximaMs) != conversas) {
            estado.SkipWithError("conversas faltando");
            break;
        }
    }
    estado.counters["paginas"] = paginas;
    estado.counters["parada_max_ms"] = paradaMaximaMs;
    estado.SetItemsProcessed(estado.iterations() * conversas);
}
BENCHMARK(BM_PrimeiraEntradaNaConta)
    ->Args({500, 20})
    ->Args({5'000, 50})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_MilExclusoesNumaPagina(benchmark::State& estado) {
    apoio::ContaSimulada conta;
    conta.agoraSeg = kAgoraSeg;
    // Recent deletions: markers older than a year are dropped at the next write.
    const qint64 agora = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < 1'000; ++i) {
        conta.por(conversaDoServidor(i, 2));
        conta.apagar(QStringLiteral("s%1").arg(i), agora - i);
    }
    Bancada bancada;
    double paradaMaximaMs = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        bancada.preparar(conta);
        estado.ResumeTiming();
        passarMedindo(1, paradaMaximaMs);
        if (Store::instancia().conversasApagadas().size() < 1'000) {
            estado.SkipWithError("marcas faltando");
            break;
        }
    }
    estado.counters["parada_max_ms"] = paradaMaximaMs;
}
BENCHMARK(BM_MilExclusoesNumaPagina)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir casa;
    qputenv("HOME", casa.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QCoro::waitFor(Db::instance().fechar());
    Db::redefinirParaTeste();
    return 0;
}
