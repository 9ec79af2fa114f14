// The account events stream: latency from a server write to a delivered event,
// throughput under a burst of 10,000 one-line events, and one 1 MB line.

#include "core/rede/servidor_http.h"
#include "sync/zu_sync.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <benchmark/benchmark.h>

namespace {

// The route's lambda captures `this`, so a Palco must stay at one address while its server can
// answer. `aberta` is a QPointer and turns null once the response object is destroyed.
struct Palco {
    servidor_http::ServidorHttp servidor;
    QPointer<servidor_http::RespostaDoServidorHttp> aberta;
    std::function<void(servidor_http::RespostaDoServidorHttp*)> roteiro;

    Palco() {
        servidor.rota(
            "GET", QStringLiteral("/v1/zu/conversations/events"),
            [this](const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp* r) {
                r->iniciarEventos();
                aberta = r;
                // An empty script leaves the stream open, and the caller then writes through
                // `aberta` itself.
                if (roteiro) roteiro(r);
            });
        servidor.ouvir();
    }
    ZuSync cliente() const {
        return ZuSync(QStringLiteral("http://127.0.0.1:%1/v1").arg(servidor.porta()), {});
    }
};

// Turns this thread's event loop until `pronto` holds. It polls without sleeping, so a wake-up
// delay does not add to the measured latency; there is no time limit.
template <typename F> void girarAte(F&& pronto) {
    while (!pronto())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Opens one stream, reads it to its end and answers how many events arrived.
long ouvirAteOFim(const Palco& palco) {
    auto fluxo = palco.cliente().eventos(0);
    long recebidos = 0;
    bool fim = false;
    QObject::connect(fluxo.get(), &FluxoDeEventosZu::evento, [&](const ZuEvent&) { ++recebidos; });
    QObject::connect(fluxo.get(), &FluxoDeEventosZu::terminou, [&] { fim = true; });
    // A failure ends the wait too, and shows up to the caller as a count lower than expected.
    QObject::connect(fluxo.get(), &FluxoDeEventosZu::falhou, [&](std::exception_ptr) { fim = true; });
    // Started only after the signals are connected, so that no event goes uncounted.
    fluxo->ouvir();
    girarAte([&] { return fim; });
    return recebidos;
}

} // namespace

static void BM_LatenciaDeUmEvento(benchmark::State& estado) {
    Palco palco;
    auto fluxo = palco.cliente().eventos(0);
    long recebidos = 0;
    QObject::connect(fluxo.get(), &FluxoDeEventosZu::evento, [&](const ZuEvent&) { ++recebidos; });
    fluxo->ouvir();
    // `aberta` stays null until the request reaches the route, and the loop below dereferences it.
    girarAte([&] { return !palco.aberta.isNull(); });
    for (auto _ : estado) {
        // Read before the write, so the wait ends only on an event that arrives after it.
        const long antes = recebidos;
        palco.aberta->enviarEvento(R"({"id":"c1","revision":3})", "conversation.updated");
        girarAte([&] { return recebidos > antes; });
    }
}
BENCHMARK(BM_LatenciaDeUmEvento)->Unit(benchmark::kMicrosecond);

static void BM_RajadaDeDezMilEventos(benchmark::State& estado) {
    Palco palco;
    palco.roteiro = [](servidor_http::RespostaDoServidorHttp* r) {
        for (int i = 0; i < 10'000; ++i)
            r->enviarEvento(R"({"id":"c1","revision":)" + QByteArray::number(i) + '}');
        // Ending the response is what lets the listening side stop waiting.
        r->terminar();
    };
    // Each iteration opens a new stream, so the time includes the connection as well as the 10,000
    // events.
    for (auto _ : estado)
        if (ouvirAteOFim(palco) != 10'000) estado.SkipWithError("eventos perdidos");
    estado.SetItemsProcessed(estado.iterations() * 10'000);
}
BENCHMARK(BM_RajadaDeDezMilEventos)->Unit(benchmark::kMillisecond);

static void BM_LinhaDeUmMega(benchmark::State& estado) {
    Palco palco;
    // 1,048,576 letters plus 9 characters of JSON around them: 1,048,585 bytes.
    const QByteArray linha = R"({"id":")" + QByteArray(1 << 20, 'x') + R"("})";
    palco.roteiro = [&linha](servidor_http::RespostaDoServidorHttp* r) {
        r->enviarEvento(linha);
        r->terminar();
    };
    for (auto _ : estado)
        if (ouvirAteOFim(palco) != 1) estado.SkipWithError("a linha longa não chegou");
    estado.SetBytesProcessed(estado.iterations() * linha.size());
}
BENCHMARK(BM_LinhaDeUmMega)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The event loop turned by the benchmarks needs an application object, which BENCHMARK_MAIN
    // would not create.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
