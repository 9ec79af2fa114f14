// The phone bridge: frames sealed and opened per second (AES-GCM, base64url and JSON) for
// 200-byte and 8 KiB frames, and a whole chat from the phone's side to the computer's bridge
// and the engine stand-in and back over loopback TCP (first piece and end).

#include "apoio/cofre_na_memoria.h"
#include "apoio/motor_da_ponte_simulado.h"
#include "ia_local/ponte/ponte_celular.h"
#include "ia_local/ponte/ponte_pc.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}
void esperar(QCoro::Task<>&& t) {
    QCoro::waitFor(std::move(t));
}

void BM_PonteSelarEAbrir(benchmark::State& state) {
    const QByteArray nc(16, 'c'), ns(16, 's'), segredo(32, 'k');
    auto pc = esperar(SessaoCifrada::criar(nc, ns, segredo, true));
    auto celular = esperar(SessaoCifrada::criar(nc, ns, segredo, false));
    const Json quadro{
        {"op", "sse"}, {"id", "1700000000000000-1"}, {"x", std::string(std::size_t(state.range(0)), 'a')}};
    for (auto _ : state) {
        QString selado;
        esperar(pc->selarEEnviar(quadro, [&](const QString& s) { selado = s; }));
        benchmark::DoNotOptimize(esperar(celular->abrir(selado)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PonteSelarEAbrir)->Arg(200)->Arg(8192);

void BM_PonteChatPelaRede(benchmark::State& state) {
    QTemporaryDir pasta;
    apoio::MotorDaPonteSimulado motor;
    motor.pedacos.clear();
    for (int i = 0; i < 50; ++i)
        motor.pedacos << "data: {\"choices\":[{\"delta\":{\"content\":\"palavra \"}}]}\n\n";
    motor.pedacos << "data: [DONE]\n\n";
    PonteDoPc ponte([](bool) -> QCoro::Task<> { co_return; },
                    []() -> QCoro::Task<QJsonObject> { co_return {}; }, [&] { return motor.visao(); });
    ponte._definirEscuta(QHostAddress::LocalHost, 0, 0);
    esperar(ponte.carregar(pasta.path()));
    esperar(ponte.definirUsarNoCelular(true, true));
    apoio::CofreNaMemoria cofre;
    PonteDoCelular celular(std::make_unique<CofreDoSistema>(cofre, [] { return std::optional<QString>(); }));
    ConviteDaPonte convite = esperar(ponte.novoConvite());
    convite.e = {QStringLiteral("127.0.0.1:") + QString::number(*ponte.portaEmUso())};
    const PcPareado pc = esperar(celular.parear(convite.texto(), QStringLiteral("bench")));
    auto conexao = esperar(celular.conectar(pc.pc));
    double primeiro = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto fluxo = conexao->chat(Json{{"messages", Json::array()}, {"stream", true}});
        bool veio = false;
        while (auto q = esperar(fluxo->proximo())) {
            if (!veio) {
                primeiro += double(t.nsecsElapsed()) / 1e6;
                veio = true;
            }
        }
    }
    state.counters["primeiro_ms"] = benchmark::Counter(primeiro / double(state.iterations()));
    conexao->fechar();
    esperar(ponte.encerrar());
}
BENCHMARK(BM_PonteChatPelaRede)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
