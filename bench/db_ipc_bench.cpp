// The single-writer channel as a floating window uses it: the partial saves of a streaming
// answer one at a time, and bursts of 20 writes at once. The writer serves on this (main)
// thread, as in the main process; the reader runs on a thread of its own. Reported: the
// round trip of each write (p50, p99) and the main thread's CPU time spent serving.

#include "apoio/banco_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/registros/models.h"
#include "data/db.h"
#include "data/db_ipc.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace {

using Relogio = std::chrono::steady_clock;

double cpuDaThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A streaming answer's row as its partial save sends it: about 2 KB of text.
Json linhaDaResposta(int n) {
    Message m(QStringLiteral("resposta-%1").arg(n), QStringLiteral("c"), QStringLiteral("assistant"),
              {ContentPart::text(QString(2'000, QLatin1Char('a')))}, 1'000 + n, 1'000 + n);
    m.status = QStringLiteral("streaming");
    return m.toRow().toJson();
}

struct AmbienteDoCanal {
    QTemporaryDir pasta;
    std::unique_ptr<ServidorBancoIpc> servidor;
    QThread leitor;
    QObject* contextoDoLeitor = nullptr;

    AmbienteDoCanal() {
        apoio::reiniciarBanco({pasta.path()});
        QCoro::waitFor(servicos::db().upsertConversation(Conversation(
            QStringLiteral("c"), QStringLiteral("t"), QStringLiteral("p"), QStringLiteral("m"), 1, 1, {})));
        servidor = ServidorBancoIpc::iniciar(ServidorBancoIpc::executorDoBanco(apoio::bancoDoProcesso()));
        leitor.start();
        contextoDoLeitor = new QObject();
        contextoDoLeitor->moveToThread(&leitor);
    }
    ~AmbienteDoCanal() {
        QMetaObject::invokeMethod(
            contextoDoLeitor, [c = contextoDoLeitor] { delete c; }, Qt::BlockingQueuedConnection);
        leitor.quit();
        leitor.wait();
        servidor.reset();
        apoio::reiniciarBanco();
    }
};

// Made in main, so it goes before the application object does.
AmbienteDoCanal* unico = nullptr;

AmbienteDoCanal& ambiente() {
    return *unico;
}

// `n` writes started together on the reader's thread; the round trip of each, in ms.
QCoro::Task<> escrever(EndpointBancoIpc endpoint, int n, int base, std::vector<double>* tempos) {
    ClienteBancoIpc cliente(endpoint);
    std::vector<QCoro::Task<double>> emCurso;
    for (int i = 0; i < n; ++i) {
        auto uma = [](ClienteBancoIpc* c, Json linha) -> QCoro::Task<double> {
            const auto inicio = Relogio::now();
            Json dados = Json::object();
            dados["row"] = std::move(linha);
            co_await c->executar(QStringLiteral("upsert_message"), std::move(dados));
            co_return std::chrono::duration<double, std::milli>(Relogio::now() - inicio).count();
        };
        emCurso.push_back(uma(&cliente, linhaDaResposta(base + i)));
    }
    for (auto& t : emCurso)
        tempos->push_back(co_await std::move(t));
}

// Runs the writes on the reader's thread while this thread serves them; the CPU time this
// thread spent, in ms.
double rodar(int n, int base, std::vector<double>& tempos) {
    AmbienteDoCanal& a = ambiente();
    QEventLoop laco;
    const double antes = cpuDaThreadMs();
    QMetaObject::invokeMethod(a.contextoDoLeitor, [&] {
        auto tarefa = [](EndpointBancoIpc e, int n, int base, std::vector<double>* t,
                         QEventLoop* l) -> QCoro::Task<> {
            co_await escrever(e, n, base, t);
            QMetaObject::invokeMethod(l, &QEventLoop::quit, Qt::QueuedConnection);
        };
        tarefa(a.servidor->endpoint(), n, base, &tempos, &laco);
    });
    laco.exec();
    return cpuDaThreadMs() - antes;
}

void informar(benchmark::State& estado, std::vector<double> tempos, double cpuMs, int escritas) {
    std::sort(tempos.begin(), tempos.end());
    const auto quantil = [&](double q) {
        return tempos.empty() ? 0 : tempos[size_t(q * double(tempos.size() - 1))];
    };
    estado.counters["p50_ms"] = quantil(0.50);
    estado.counters["p99_ms"] = quantil(0.99);
    estado.counters["cpu_servindo_ms_por_escrita"] = escritas ? cpuMs / escritas : 0;
}

// The partial saves of a streaming answer, one after the other.
void BM_SalvamentoDoStreaming(benchmark::State& estado) {
    std::vector<double> tempos;
    double cpu = 0;
    int n = 0;
    for (auto _ : estado)
        cpu += rodar(1, n++ % 50, tempos);
    informar(estado, std::move(tempos), cpu, n);
}

void BM_Rajada20(benchmark::State& estado) {
    std::vector<double> tempos;
    double cpu = 0;
    int escritas = 0;
    for (auto _ : estado) {
        cpu += rodar(20, 100, tempos);
        escritas += 20;
    }
    informar(estado, std::move(tempos), cpu, escritas);
}

} // namespace

BENCHMARK(BM_SalvamentoDoStreaming)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rajada20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    AmbienteDoCanal a;
    unico = &a;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
