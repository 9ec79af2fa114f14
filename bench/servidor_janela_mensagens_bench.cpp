// The messages window's link to the main process over loopback, with the real server and client:
// one command's round trip (POST, then the result poll), twelve windows' pulses in flight at
// once against one server (the server's connection cap) with the memory the process holds, and
// a whole 16 MiB attachment through the POST + poll cycle: 256 chunks of 64 KiB up and the same
// bytes down again as the window fetches a message's media.

#include "mensagens/janela/cliente_janela_mensagens.h"
#include "mensagens/janela/servidor_janela_mensagens.h"

#include "medidas_do_processo.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kPedaco = 65'536;
constexpr int kPedacos = 256;

// The main process's side: a server whose executor plays a relay that keeps the upload in
// memory and serves it back as media.
struct Principal {
    QByteArray recebido;
    QByteArray midia;
    std::unique_ptr<ServidorJanelaMensagens> servidor;

    explicit Principal(bool comMidia = false) {
        if (comMidia)
            midia = QByteArray(kPedaco * kPedacos, 'm');
        else
            recebido.reserve(kPedaco * kPedacos);
        servidor = QCoro::waitFor(ServidorJanelaMensagens::abrir(
            [] { return true; }, [] { return false; },
            [this](ComandoJanelaMensagens c, Json a) -> QCoro::Task<Json> { return executar(c, std::move(a)); }));
    }

    QCoro::Task<Json> executar(ComandoJanelaMensagens c, Json a) {
        if (c == ComandoJanelaMensagens::anexoParte) {
            recebido += QByteArray::fromBase64(QByteArray::fromStdString(a["bytesBase64"].get<std::string>()));
            co_return Json::object();
        }
        if (c == ComandoJanelaMensagens::obterMidia) {
            const qint64 inicio = a["inicio"].get<qint64>();
            const QByteArray pedaco = midia.mid(inicio, a["limite"].get<qint64>());
            co_return Json{{"total", midia.size()},
                           {"inicio", inicio},
                           {"sha256", "0"},
                           {"bytesBase64", pedaco.toBase64().toStdString()}};
        }
        co_return Json{{"ok", true}};
    }
};

QCoro::Task<bool> comando(ClienteJanelaMensagens& cliente, ComandoJanelaMensagens c, Json a) {
    const RespostaJanelaMensagens r = co_await cliente.executar(c, a);
    co_return r.estado() == EstadoRespostaJanelaMensagens::ok;
}

void idaEVolta(benchmark::State& estado) {
    Principal p;
    ClienteJanelaMensagens cliente(p.servidor->configuracao());
    for (auto _ : estado)
        if (!QCoro::waitFor(comando(cliente, ComandoJanelaMensagens::ler, Json{{"limite", 40}})))
            estado.SkipWithError("command failed");
}
BENCHMARK(idaEVolta)->Unit(benchmark::kMillisecond)->UseRealTime();

// Twelve windows' pulses in flight at once on one server: the time until all twelve are
// answered, and what the process holds with the twelve connections open.
void dozeConexoes(benchmark::State& estado) {
    Principal p;
    std::vector<std::unique_ptr<ClienteJanelaMensagens>> clientes;
    for (int i = 0; i < ServidorJanelaMensagens::pedidosMaximos; ++i)
        clientes.push_back(std::make_unique<ClienteJanelaMensagens>(p.servidor->configuracao()));
    const qint64 antes = memoriaKiB("VmRSS");
    zerarPico();
    auto rodada = [](std::vector<std::unique_ptr<ClienteJanelaMensagens>>& cs) -> QCoro::Task<int> {
        std::vector<QCoro::Task<bool>> pulsos;
        for (auto& c : cs)
            pulsos.push_back(c->pulso());
        int ok = 0;
        for (auto& t : pulsos)
            ok += (co_await std::move(t)) ? 1 : 0;
        co_return ok;
    };
    for (auto _ : estado)
        if (QCoro::waitFor(rodada(clientes)) != ServidorJanelaMensagens::pedidosMaximos)
            estado.SkipWithError("a pulse failed");
    estado.counters["pedidos/s"] = benchmark::Counter(double(estado.iterations()) * ServidorJanelaMensagens::pedidosMaximos,
                                                      benchmark::Counter::kIsRate);
    estado.counters["pico_KiB_acima"] = double(memoriaKiB("VmHWM") - antes);
}
BENCHMARK(dozeConexoes)->Unit(benchmark::kMillisecond)->UseRealTime();

QCoro::Task<bool> enviar16MiB(ClienteJanelaMensagens& cliente, const QByteArray& anexo) {
    for (int i = 0; i < kPedacos; ++i) {
        const Json a{{"uploadcap", "cap_1"},
                     {"indice", i},
                     {"bytesBase64", anexo.mid(qsizetype(i) * kPedaco, kPedaco).toBase64().toStdString()}};
        if (!co_await comando(cliente, ComandoJanelaMensagens::anexoParte, a)) co_return false;
    }
    co_return true;
}

void anexoDe16MiB(benchmark::State& estado) {
    const QByteArray anexo(kPedaco * kPedacos, 'a');
    const qint64 antes = memoriaKiB("VmRSS");
    zerarPico();
    for (auto _ : estado) {
        Principal p;
        ClienteJanelaMensagens cliente(p.servidor->configuracao());
        if (!QCoro::waitFor(enviar16MiB(cliente, anexo)) || p.recebido != anexo)
            estado.SkipWithError("upload failed");
        estado.counters["retidos_KiB"] = double(p.servidor->bytesRetidos()) / 1024.0;
    }
    estado.SetBytesProcessed(int64_t(estado.iterations()) * anexo.size());
    estado.counters["pico_KiB_acima"] = double(memoriaKiB("VmHWM") - antes);
}
BENCHMARK(anexoDe16MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

QCoro::Task<qint64> baixar16MiB(ClienteJanelaMensagens& cliente) {
    qint64 recebidos = 0;
    while (recebidos < qint64(kPedaco) * kPedacos) {
        const RespostaJanelaMensagens r = co_await cliente.executar(
            ComandoJanelaMensagens::obterMidia, Json{{"mensagemId", "m1"}, {"inicio", recebidos}, {"limite", kPedaco}});
        if (r.estado() != EstadoRespostaJanelaMensagens::ok || !r.dados()) co_return -1;
        recebidos += QByteArray::fromBase64(QByteArray::fromStdString((*r.dados())["bytesBase64"].get<std::string>()))
                         .size();
    }
    co_return recebidos;
}

void midiaDe16MiB(benchmark::State& estado) {
    const qint64 antes = memoriaKiB("VmRSS");
    zerarPico();
    for (auto _ : estado) {
        Principal p(true);
        ClienteJanelaMensagens cliente(p.servidor->configuracao());
        if (QCoro::waitFor(baixar16MiB(cliente)) != p.midia.size()) estado.SkipWithError("download failed");
        estado.counters["retidos_KiB"] = double(p.servidor->bytesRetidos()) / 1024.0;
    }
    estado.SetBytesProcessed(int64_t(estado.iterations()) * kPedaco * kPedacos);
    estado.counters["pico_KiB_acima"] = double(memoriaKiB("VmHWM") - antes);
}
BENCHMARK(midiaDe16MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
