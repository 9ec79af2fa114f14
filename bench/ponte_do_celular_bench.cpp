// The phone bridge: frames sealed and opened per second (AES-GCM, base64url and JSON) for
// 200-byte and 8 KiB frames; a whole chat from the phone's side to the computer's bridge and
// the engine stand-in and back over loopback TCP and through the relay stand-in (first piece
// and end); the CPU while 16 phones stream 2 chats each; and the relay's long polls: requests a minute with
// nothing to carry, the delay of a frame queued while both sides wait, and the requests in the minute after a
// 401.

#include "apoio/cofre_na_memoria.h"
#include "apoio/motor_da_ponte_simulado.h"
#include "apoio/repasse_da_ponte_simulado.h"
#include "core/base/assincrono.h"
#include "ia_local/ponte/ponte_celular.h"
#include "ia_local/ponte/ponte_pc.h"
#include "ia_local/ponte/ponte_transporte.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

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
                    []() -> QCoro::Task<Json> { co_return Json::object(); }, [&] { return motor.visao(); });
    ponte.definirEscutaParaTeste(QHostAddress::LocalHost, 0, 0);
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

// Turns the event loop until `feito` holds or `ms` pass, sleeping between events (a tick
// every 5 ms looks again), so the waiting itself costs no CPU in the figures.
bool girarAte(const std::function<bool()>& feito, int ms) {
    QElapsedTimer t;
    t.start();
    QTimer tique;
    tique.start(5);
    while (!feito()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void girar(int ms) {
    girarAte([] { return false; }, ms);
}

const QByteArray kPedaco = "data: {\"choices\":[{\"delta\":{\"content\":\"palavra \"}}]}\n\n";

// The same chat as above, with the phone away from home: the computer's bridge has the relay
// only (local AI off, remote control on) and the phone reaches it through the relay stand-in.
void BM_PonteChatPeloRepasse(benchmark::State& state) {
    QTemporaryDir pasta;
    apoio::MotorDaPonteSimulado motor;
    motor.pedacos.clear();
    for (int i = 0; i < 50; ++i)
        motor.pedacos << kPedaco;
    motor.pedacos << "data: [DONE]\n\n";
    apoio::RepasseDaPonteSimulado repasse;
    const std::optional<CredencialDaConta> cred =
        CredencialDaConta{repasse.base(), QStringLiteral("chave-do-repasse")};
    auto fonte = [&]() -> QCoro::Task<std::optional<CredencialDaConta>> {
        co_return assincrono::copia(cred);
    };
    PonteDoPc ponte([](bool) -> QCoro::Task<> { co_return; },
                    []() -> QCoro::Task<Json> { co_return Json::object(); }, [&] { return motor.visao(); },
                    fonte);
    ponte.definirEscutaParaTeste(QHostAddress::LocalHost, 0, 0);
    esperar(ponte.carregar(pasta.path()));
    esperar(ponte.definirUsarNoCelular(true, true));
    apoio::CofreNaMemoria cofre;
    PonteDoCelular celular(std::make_unique<CofreDoSistema>(cofre, [] { return std::optional<QString>(); }),
                           fonte);
    ConviteDaPonte convite = esperar(ponte.novoConvite());
    convite.e = {QStringLiteral("127.0.0.1:") + QString::number(*ponte.portaEmUso())};
    const PcPareado pc = esperar(celular.parear(convite.texto(), QStringLiteral("bench")));
    esperar(ponte.definirControleRemoto(true, true));
    esperar(ponte.sincronizar(false));
    if (ponte.portaEmUso() || !girarAte([&] { return ponte.nuvemConectada(); }, 20'000)) {
        state.SkipWithError("the bridge did not reach the relay alone");
        return;
    }
    auto conexao = esperar(celular.conectar(pc.pc));
    if (!conexao || celular.estadoDe(pc.pc) != u"nuvem") {
        state.SkipWithError("the phone did not connect through the relay");
        return;
    }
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
    esperar(celular.encerrar());
    esperar(ponte.encerrar());
}
BENCHMARK(BM_PonteChatPeloRepasse)->Unit(benchmark::kMillisecond);

// The CPU seconds of a process so far (user and system, all its threads), from /proc.
double cpuDoProcessoS(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray linha = f.readAll();
    const QList<QByteArray> campos = linha.mid(linha.lastIndexOf(')') + 2).split(' ');
    // After the name: state is field 3, utime 14 and stime 15.
    if (campos.size() < 13) return -1;
    return double(campos[11].toLongLong() + campos[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

// 16 phones, each with its own connection, stream 2 chats each at once (an answer of 250
// pieces 20 ms apart, about 5 s): the CPU time of this process (all its threads, from /proc)
// over the wall time of the streaming. The phones and the engine stand-in run in this
// process too, so the figure bounds the computer's bridge's own share from above.
void BM_PonteCpuCom16Sessoes(benchmark::State& state) {
    constexpr int kSessoes = 16, kChats = 2, kPedacos = 250;
    QTemporaryDir pasta;
    apoio::MotorDaPonteSimulado motor;
    motor.pedacos.clear();
    for (int i = 0; i < kPedacos; ++i)
        motor.pedacos << kPedaco;
    motor.pedacos << "data: [DONE]\n\n";
    motor.intervaloMs = 20;
    PonteDoPc ponte([](bool) -> QCoro::Task<> { co_return; },
                    []() -> QCoro::Task<Json> { co_return Json::object(); }, [&] { return motor.visao(); });
    ponte.definirEscutaParaTeste(QHostAddress::LocalHost, 0, 0);
    esperar(ponte.carregar(pasta.path()));
    esperar(ponte.definirUsarNoCelular(true, true));
    std::vector<std::unique_ptr<apoio::CofreNaMemoria>> cofres;
    std::vector<std::unique_ptr<PonteDoCelular>> celulares;
    std::vector<std::shared_ptr<ConexaoComPc>> conexoes;
    for (int i = 0; i < kSessoes; ++i) {
        cofres.push_back(std::make_unique<apoio::CofreNaMemoria>());
        celulares.push_back(std::make_unique<PonteDoCelular>(
            std::make_unique<CofreDoSistema>(*cofres.back(), [] { return std::optional<QString>(); })));
        ConviteDaPonte convite = esperar(ponte.novoConvite());
        convite.e = {QStringLiteral("127.0.0.1:") + QString::number(*ponte.portaEmUso())};
        const PcPareado par =
            esperar(celulares.back()->parear(convite.texto(), QStringLiteral("bench %1").arg(i)));
        // The pairing's own connection counts as a session until the computer sees it close.
        girarAte([&] { return ponte.sessoesAtivas() == i; }, 10'000);
        conexoes.push_back(esperar(celulares.back()->conectar(par.pc)));
        if (!conexoes.back()) {
            state.SkipWithError(QStringLiteral("phone %1 did not connect (%2 sessions live, state %3)")
                                    .arg(i)
                                    .arg(ponte.sessoesAtivas())
                                    .arg(celulares.back()->estadoDe(par.pc))
                                    .toStdString()
                                    .c_str());
            return;
        }
    }
    double cpu = 0, parede = 0;
    int completos = 0, quadros = 0;
    for (auto _ : state) {
        int vivos = 0;
        std::vector<QCoro::Task<>> leituras;
        const double cpu0 = cpuDoProcessoS(::getpid());
        QElapsedTimer t;
        t.start();
        for (auto& c : conexoes)
            for (int k = 0; k < kChats; ++k) {
                ++vivos;
                leituras.push_back([](std::shared_ptr<FluxoDoChat> f, int& vivos, int& completos,
                                      int& quadros) -> QCoro::Task<> {
                    bool fim = false;
                    while (auto q = co_await f->proximo()) {
                        ++quadros;
                        fim = json::qs(q->value("op", Json())) == u"fim";
                    }
                    completos += fim;
                    --vivos;
                }(c->chat(Json{{"messages", Json::array()}, {"stream", true}}), vivos, completos, quadros));
            }
        girarAte([&] { return vivos == 0; }, 120'000);
        parede += double(t.nsecsElapsed()) / 1e9;
        cpu += cpuDoProcessoS(::getpid()) - cpu0;
    }
    state.counters["cpu_sobre_parede"] = benchmark::Counter(cpu / std::max(1e-9, parede));
    state.counters["parede_s"] = benchmark::Counter(parede / double(state.iterations()));
    state.counters["chats_completos"] = benchmark::Counter(double(completos) / double(state.iterations()));
    state.counters["quadros"] = benchmark::Counter(double(quadros) / double(state.iterations()));
    for (auto& c : conexoes)
        c->fechar();
    for (auto& c : celulares)
        esperar(c->encerrar());
    esperar(ponte.encerrar());
}
BENCHMARK(BM_PonteCpuCom16Sessoes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The relay's long polls, on two stand-ins at once for one minute of real time:
// - on the first, the computer's listener and a phone's channel wait with nothing to carry
//   (their requests in the minute after both are waiting), then frames are queued one at a
//   time each way while both wait (the time from the send to the other side's receipt);
// - on the second, every poll of the computer is answered 401 from one moment on (the
//   requests in the minute after that first 401).
void BM_PonteRepasseOcioso(benchmark::State& state) {
    constexpr int kJanelaMs = 60'000;
    for (auto _ : state) {
        apoio::RepasseDaPonteSimulado ocioso;
        apoio::RepasseDaPonteSimulado recusa;
        std::vector<std::shared_ptr<CanalNuvemPc>> canais;
        EscutaDoPc escuta(std::make_shared<RepasseDaPonte>(ocioso.base(), QStringLiteral("chave-do-repasse")),
                          QStringLiteral("pc1"), QStringLiteral("PC"), {},
                          [&](std::shared_ptr<CanalNuvemPc> c) { canais.push_back(std::move(c)); });
        auto laco = escuta.iniciar();
        CanalNuvemCelular celular(
            std::make_shared<RepasseDaPonte>(ocioso.base(), QStringLiteral("chave-do-repasse")),
            QStringLiteral("pc1"), CanalNuvemCelular::novoId());
        // Its first poll succeeds; every one after it is refused.
        int pollsRecusados = 0;
        recusa.falha = [&](const QString& caminho, const Json&) -> std::optional<int> {
            if (caminho != u"/pc/esperar" || ++pollsRecusados == 1) return std::nullopt;
            return 401;
        };
        EscutaDoPc recusada(
            std::make_shared<RepasseDaPonte>(recusa.base(), QStringLiteral("chave-do-repasse")),
            QStringLiteral("pc2"), QStringLiteral("PC"), {}, nullptr);
        auto lacoRecusado = recusada.iniciar();
        if (!girarAte([&] { return escuta.conectado() && recusada.conectado(); }, 20'000)) {
            state.SkipWithError("the listeners did not reach the relay");
            return;
        }
        celular.enviar(QStringLiteral("ola"));
        if (!girarAte([&] { return canais.size() == 1 && ocioso.contar(QStringLiteral("/ap/esperar")) == 1; },
                      20'000)) {
            state.SkipWithError("the phone's channel did not open");
            return;
        }
        esperar(canais[0]->proximo());
        // From here both sides of the first stand-in only wait; the second starts refusing.
        girar(300);
        const qint64 inicioMs = ocioso.pedidos.last().quandoMs;
        girar(kJanelaMs + 2'000);
        const auto momentos = [](const apoio::RepasseDaPonteSimulado& r, const QString& caminho, qint64 desde,
                                 qint64 ate) {
            QList<qint64> m;
            for (const auto& p : r.pedidos)
                if (p.caminho == caminho && p.quandoMs >= desde && p.quandoMs <= ate) m << p.quandoMs;
            return m;
        };
        // Requests a minute: from the mean time between one side's requests in the minute.
        const auto porMinuto = [](const QList<qint64>& m) {
            return m.size() < 2 ? 0.0 : double(m.size() - 1) * 60'000.0 / double(m.last() - m.first());
        };
        const qint64 fimMs = inicioMs + kJanelaMs;
        state.counters["pc_por_minuto"] =
            porMinuto(momentos(ocioso, QStringLiteral("/pc/esperar"), inicioMs, fimMs));
        state.counters["celular_por_minuto"] =
            porMinuto(momentos(ocioso, QStringLiteral("/ap/esperar"), inicioMs, fimMs));
        state.counters["envios_ociosos"] =
            double(momentos(ocioso, QStringLiteral("/pc/enviar"), inicioMs + 1, fimMs).size() +
                   momentos(ocioso, QStringLiteral("/ap/enviar"), inicioMs + 1, fimMs).size());
        // After the first 401: the requests in the minute that follows it (the refused one not
        // counted), and when the next one came.
        const QList<qint64> recusados = momentos(recusa, QStringLiteral("/pc/esperar"), 0, LLONG_MAX);
        if (recusados.size() >= 2) {
            const qint64 primeira = recusados[1];
            state.counters["pedidos_no_minuto_apos_401"] =
                double(momentos(recusa, QStringLiteral("/pc/esperar"), primeira + 1, primeira + kJanelaMs - 1)
                           .size());
            state.counters["proximo_apos_401_s"] =
                recusados.size() >= 3 ? double(recusados[2] - primeira) / 1e3 : -1.0;
        }
        // Queued frames while both wait: 20 each way, 100 ms apart.
        std::vector<double> paraOPc, paraOCelular;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer t;
            t.start();
            celular.enviar(QStringLiteral("q%1").arg(i));
            if (!esperar(canais[0]->proximo())) break;
            paraOPc.push_back(double(t.nsecsElapsed()) / 1e6);
            girar(100);
            t.restart();
            canais[0]->enviar(QStringLiteral("r%1").arg(i));
            if (!esperar(celular.proximo())) break;
            paraOCelular.push_back(double(t.nsecsElapsed()) / 1e6);
            girar(100);
        }
        const auto mediana = [](std::vector<double> v) {
            if (v.empty()) return -1.0;
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        state.counters["quadro_ao_pc_ms"] = mediana(paraOPc);
        state.counters["quadro_ao_celular_ms"] = mediana(paraOCelular);
        celular.fechar();
        esperar(recusada.parar());
        esperar(escuta.parar());
        girar(200);
    }
}
BENCHMARK(BM_PonteRepasseOcioso)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
