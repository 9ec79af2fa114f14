// The SSH task monitor's cost against a real sshd on loopback: one check (a channel opened
// for "exit.code" and the tail of "output.log") run back to back on one connection; the same
// checks while another exec on the same connection hangs for 2 s (one connection runs one
// exec at a time, so they wait for it); and while that hang sits on a second connection (a
// slow host), which leaves the first host's checks as they were.

#include "aplicacao_de_bench.h"
#include "apoio/sshd_local.h"
#include "core/tarefas/tarefas_ssh.h"
#include "core/terminal/terminal.h"
#include "data/store.h"
#include "core/app_state/servicos.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

struct Hosts {
    apoio::SshdLocal sshd;
    std::shared_ptr<Terminal> rapido;
    std::shared_ptr<Terminal> lento;
    QString erro;
};
std::unique_ptr<Hosts> hosts;

Hosts& hostsDoBench() {
    if (hosts) return *hosts;
    hosts = std::make_unique<Hosts>();
    Hosts& h = *hosts;
    if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable()) {
        h.erro = u"/usr/sbin/sshd is not installed (Debian package openssh-server)"_s;
        return h;
    }
    h.sshd.usarCasaPrivada();
    if (!h.sshd.iniciar()) {
        h.erro = u"sshd did not start; its log is "_s + h.sshd.registro();
        return h;
    }
    const Servidor servidor{u"127.0.0.1"_s, h.sshd.usuario(), h.sshd.porta(), h.sshd.chaveAutorizada()};
    h.rapido = servicos::terminais().de(u"bench-rapido"_s);
    h.lento = servicos::terminais().de(u"bench-lento"_s);
    esperar(h.rapido->conectar(servidor));
    esperar(h.lento->conectar(servidor));
    if (!h.rapido->conectado() || !h.lento->conectado()) h.erro = u"the loopback connections did not open"_s;
    // A task folder for the check to read.
    esperar(terminal::executarNoServidor(
        h.rapido->clienteSsh(),
        u"mkdir -p \"$HOME/.lumora/tasks/tbench\" && printf '0\\n' > "
        u"\"$HOME/.lumora/tasks/tbench/exit.code\" && head -c 60000 /dev/zero | tr "
        u"'\\0' x > \"$HOME/.lumora/tasks/tbench/output.log\""_s,
        20'000, 65'536));
    return h;
}

void umaVerificacao(benchmark::State& state, const std::shared_ptr<ClienteSsh>& cliente) {
    const terminal::SaidaRemota r = esperar(
        terminal::executarNoServidor(cliente, tarefas_ssh::comandoVerificacao(u"tbench"_s), 20'000, 65'536));
    if (!r.erro.isEmpty() || !r.saida.startsWith("RC:0")) state.SkipWithError("the check failed");
}

// One check after another on one connection: the latency of a channel open and its answer.
void BM_VerificacaoRemota(benchmark::State& state) {
    Hosts& h = hostsDoBench();
    if (!h.erro.isEmpty()) {
        state.SkipWithError(h.erro.toStdString().c_str());
        return;
    }
    for (auto _ : state)
        umaVerificacao(state, h.rapido->clienteSsh());
}

// Checks while an exec that takes 2 s runs on `ocupado` (the same connection, or another).
void verificarAoLadoDeUmaEspera(benchmark::State& state, bool mesmaConexao) {
    Hosts& h = hostsDoBench();
    if (!h.erro.isEmpty()) {
        state.SkipWithError(h.erro.toStdString().c_str());
        return;
    }
    const auto ocupado = mesmaConexao ? h.rapido->clienteSsh() : h.lento->clienteSsh();
    double pior = 0;
    for (auto _ : state) {
        auto espera = terminal::executarNoServidor(ocupado, u"sleep 2"_s, 20'000, 65'536);
        // Let the slow exec take its channel first.
        QElapsedTimer relogio;
        relogio.start();
        while (relogio.elapsed() < 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QElapsedTimer uma;
        uma.start();
        umaVerificacao(state, h.rapido->clienteSsh());
        pior = std::max(pior, double(uma.nsecsElapsed()) / 1e6);
        esperar(std::move(espera));
    }
    state.counters["check_ms_worst"] = pior;
}

void BM_VerificacaoComEsperaNaMesmaConexao(benchmark::State& state) {
    verificarAoLadoDeUmaEspera(state, true);
}
void BM_VerificacaoComOutroHostLento(benchmark::State& state) {
    verificarAoLadoDeUmaEspera(state, false);
}

BENCHMARK(BM_VerificacaoRemota)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(50);
BENCHMARK(BM_VerificacaoComEsperaNaMesmaConexao)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VerificacaoComOutroHostLento)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    AplicacaoDeBench app(argc, argv);
    QTemporaryDir casa;
    qputenv("HOME", casa.path().toUtf8());
    qputenv("XDG_DATA_HOME", (casa.path() + u"/.local/share"_s).toUtf8());
    esperar(servicos::store().init());
    esperar(servicos::store().setContaLocal(u"eu"_s));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    esperar(servicos::terminais().fecharTodos());
    hosts.reset();
    return 0;
}
