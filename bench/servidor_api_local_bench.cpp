// What the local API server's relay adds to a streamed answer: the same event stream read
// straight from an engine stand-in on loopback, and read through the server (key, Host and
// route checks, the pool, the engine request, the chunked relay and the usage meter), so the
// difference per event is the relay's cost per token; the same at a generating engine's pace,
// where the goal is under 2 % more time than the engine alone. Also the relay of a 2 MiB answer.

#include "core/rede/servidor_http.h"
#include "ia_local/servidor_local/servidor_api_local.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// The engine stand-in: answers every request with `eventos` events of one token each, all at
// once, or one every `intervaloMs` as a generating engine does.
struct Motor {
    servidor_http::ServidorHttp http;
    int eventos = 0;
    int intervaloMs = 0;
    QByteArray grande;
    Motor() {
        http.rotaPadrao([this](const servidor_http::PedidoAoServidorHttp&,
                               servidor_http::RespostaDoServidorHttp* r) {
            r->iniciarEventos(200);
            if (!grande.isEmpty()) r->escrever(grande);
            const QByteArray evento = R"(data: {"choices":[{"delta":{"content":"tok"}}]})"
                                      "\n\n";
            if (intervaloMs == 0) {
                for (int i = 0; i < eventos; ++i)
                    r->escrever(evento);
                r->escrever("data: [DONE]\n\n");
                r->terminar();
                return;
            }
            auto* relogio = new QTimer(r);
            auto restantes = std::make_shared<int>(eventos);
            QPointer<servidor_http::RespostaDoServidorHttp> resposta = r;
            QObject::connect(relogio, &QTimer::timeout, r, [resposta, restantes, evento, relogio] {
                if (!resposta) return;
                if ((*restantes)-- > 0) return resposta->escrever(evento);
                relogio->stop();
                resposta->escrever("data: [DONE]\n\n");
                resposta->terminar();
            });
            relogio->start(intervaloMs);
        });
        http.ouvir(QHostAddress::LocalHost, 0);
    }
};

// One request on a raw connection, read until the server closes it.
qint64 pedir(quint16 porta, const QByteArray& pedido) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, porta);
    if (!s.waitForConnected(5'000)) return -1;
    s.write(pedido);
    qint64 lidos = 0;
    bool fim = false;
    QObject::connect(&s, &QTcpSocket::disconnected, [&] { fim = true; });
    while (!fim) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        lidos += s.readAll().size();
        if (s.state() == QAbstractSocket::UnconnectedState) break;
    }
    return lidos + s.readAll().size();
}

struct Servidor {
    Motor motor;
    std::shared_ptr<ModelosApiLocal> pool;
    std::unique_ptr<ServidorApiLocal> servidor;
    Servidor() {
        pool = std::make_shared<ModelosApiLocal>(
            [this](ModeloApiLocal) -> QCoro::Task<DestinoApiLocal> {
                DestinoApiLocal d;
                d.uri = QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(motor.http.porta()));
                d.chave = QStringLiteral("k");
                d.liberar = []() -> QCoro::Task<> { co_return; };
                co_return d;
            },
            QList<ModeloApiLocal>{ModeloApiLocal{QStringLiteral("m"), 1, 0, false, false}}, 10, 0);
        servidor = std::make_unique<ServidorApiLocal>([]() -> QCoro::Task<> { co_return; },
                                                      []() -> QCoro::Task<> { co_return; }, pool);
        QCoro::waitFor(servidor->ligar(ConfigServidorApi::criar({}, 0, false)));
    }
    quint16 porta() const { return quint16(QUrl(servidor->baseUrl()).port()); }
    QByteArray pedido() const {
        const QByteArray corpo = R"({"model":"m","stream":true})";
        return "POST /v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(porta()) +
               "\r\nAuthorization: Bearer " + servidor->chave().toLatin1() +
               "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(corpo.size()) +
               "\r\n\r\n" + corpo;
    }
};

void direto(benchmark::State& estado) {
    Motor motor;
    motor.eventos = int(estado.range(0));
    const QByteArray pedido = "POST /v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: "
                              "close\r\nContent-Length: 0\r\n\r\n";
    for (auto _ : estado)
        if (pedir(motor.http.porta(), pedido) <= 0) estado.SkipWithError("no answer");
    estado.counters["eventos"] = benchmark::Counter(double(estado.iterations()) * double(estado.range(0)),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(direto)->Arg(2'000)->Unit(benchmark::kMillisecond);

void retransmitido(benchmark::State& estado) {
    Servidor s;
    s.motor.eventos = int(estado.range(0));
    const QByteArray pedido = s.pedido();
    for (auto _ : estado)
        if (pedir(s.porta(), pedido) <= 0) estado.SkipWithError("no answer");
    estado.counters["eventos"] = benchmark::Counter(double(estado.iterations()) * double(estado.range(0)),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(retransmitido)->Arg(2'000)->Unit(benchmark::kMillisecond);

// A generating engine's pace (one token a millisecond): the relay's share of the time a
// caller waits, as the ratio of the two.
void diretoNoRitmo(benchmark::State& estado) {
    Motor motor;
    motor.eventos = 200;
    motor.intervaloMs = 1;
    const QByteArray pedido = "POST /v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: "
                              "close\r\nContent-Length: 0\r\n\r\n";
    for (auto _ : estado)
        if (pedir(motor.http.porta(), pedido) <= 0) estado.SkipWithError("no answer");
}
BENCHMARK(diretoNoRitmo)->Unit(benchmark::kMillisecond)->UseRealTime();

void retransmitidoNoRitmo(benchmark::State& estado) {
    Servidor s;
    s.motor.eventos = 200;
    s.motor.intervaloMs = 1;
    const QByteArray pedido = s.pedido();
    for (auto _ : estado)
        if (pedir(s.porta(), pedido) <= 0) estado.SkipWithError("no answer");
}
BENCHMARK(retransmitidoNoRitmo)->Unit(benchmark::kMillisecond)->UseRealTime();

void respostaDe2MiB(benchmark::State& estado) {
    Servidor s;
    s.motor.grande = "data: " + QByteArray(2 * 1024 * 1024, 'x') + "\n\n";
    const QByteArray pedido = s.pedido();
    for (auto _ : estado)
        if (pedir(s.porta(), pedido) < 2 * 1024 * 1024) estado.SkipWithError("short answer");
    estado.SetBytesProcessed(int64_t(estado.iterations()) * s.motor.grande.size());
}
BENCHMARK(respostaDe2MiB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
