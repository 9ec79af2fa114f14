// The inbox's event pipeline: one batch of 1,000 sealed customer messages, each opened
// (X25519, HKDF and GCM), applied one at a time through the serial chain into the encrypted
// store (read, seal, write in a transaction), then confirmed and recounted, as the long poll
// delivers it. Reports events applied per second and the longest stall of the interface
// thread while the batch ran (a 1 ms timer's largest gap).

#include "apoio/cofre_na_memoria.h"
#include "apoio/conta_simulada.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/portas/conta_de_sync.h"
#include "data/store.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/banco/cripto_mensagens.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/mensagens_estado.h"
#include "ui/base/servicos_da_interface.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kEventos = 1'000;

// The wait runs a nested Qt event loop until the task ends, so timers keep firing meanwhile; the
// stall measurement below depends on that.
template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

class ContaDoBench : public app_state::ContaDeSync {
public:
    QString base;
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override {
        return app_state::PerfilDeSync{QStringLiteral("zu"), base, true, false};
    }
    QString idDaConta() const override { return QStringLiteral("bench"); }
    bool contaConectada() const override { return true; }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return QStringLiteral("chave"); }
    // The same id that lote() seals each envelope for; the two must stay equal.
    QCoro::Task<QString> garantirIdAparelho() override { co_return QStringLiteral("aparelho-1"); }
};

apoio::ContaSimulada* servidor = nullptr;
// Filled in by main before the benchmarks run, because lote() seals to it.
QByteArray publica;
// Carries on across batches so no message id repeats: the first batch makes m0 to m999, the second
// starts at m1000.
int proximo = 0;

Json lote() {
    Json eventos = Json::array();
    for (int i = 0; i < kEventos; ++i, ++proximo) {
        // The remainder spreads a batch over 200 conversations, five messages in each: number 1234
        // goes to c34. Both ts and id grow with the counter, so messages arrive in time order.
        const Json ev = {{"t", "msg"},
                         {"conta", "whatsapp:1"},
                         {"conversa", json::js(QStringLiteral("c%1").arg(proximo % 200))},
                         {"id", json::js(QStringLiteral("m%1").arg(proximo))},
                         {"ts", 1'700'000'000 + proximo},
                         {"origem", "webhook"},
                         {"nome", "Cliente"},
                         {"texto", "Olá, gostaria de saber o preço do pedido e o prazo de entrega."}};
        eventos.push_back(Json{{"id", proximo},
                               {"envelope", json::js(apoio::MensagensDaConta::selar(
                                                publica, QStringLiteral("aparelho-1"), json::bytes(ev)))}});
    }
    // By now the counter is one past the last event, so the first batch carries ids 0 to 999 and
    // versao 1000.
    return Json{{"versao", proximo}, {"eventos", eventos}};
}

void BM_LoteDeMilEventos(benchmark::State& estado) {
    // Kept outside the loop, so it ends as the worst gap over all the batches, not an average.
    qint64 maiorTravaUs = 0;
    qint64 totalNs = 0;
    for (auto _ : estado) {
        // Building and sealing the batch is the sender's work and stays out of the measured time.
        estado.PauseTiming();
        Json l = lote();
        estado.ResumeTiming();
        QElapsedTimer relogio;
        QElapsedTimer desdeOUltimo;
        QTimer tique;
        tique.setInterval(1);
        desdeOUltimo.start();
        QObject::connect(&tique, &QTimer::timeout, [&] {
            // The gap includes the timer's own interval, so an unblocked loop reads about 1 ms,
            // while a 30 ms block reads about 30.
            maiorTravaUs = std::max(maiorTravaUs, desdeOUltimo.nsecsElapsed() / 1000);
            desdeOUltimo.restart();
        });
        tique.start();
        relogio.start();
        esperar(servicos_ui::mensagensEstado().processarLote(std::move(l)));
        totalNs += relogio.nsecsElapsed();
        tique.stop();
    }
    // Uses the sum of the inner clock: three batches taking 1.5 s together give 3,000 / 1.5 =
    // 2,000 events per second.
    estado.counters["eventos_por_s"] =
        totalNs > 0 ? double(kEventos) * double(estado.iterations()) / (double(totalNs) / 1e9) : 0;
    estado.counters["maior_trava_ms"] = double(maiorTravaUs) / 1000.0;
}
// Nothing is cleared between iterations, so each batch lands on top of the earlier ones; the fixed
// count keeps that growth the same in every run.
BENCHMARK(BM_LoteDeMilEventos)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Comes before any path is asked for, since test mode redirects only the QStandardPaths
    // lookups made after it.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir pasta;
    QFile::remove(Store::caminhoDasPreferencias());
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    esperar(servicos::store().init());
    BancoMensagens::definirPastaParaTeste(pasta.path());
    apoio::ContaSimulada s;
    servidor = &s;
    // The id has to match the "conta" field of the events in lote().
    s.mensagens.contas = Json::array({Json{{"id", "whatsapp:1"}, {"canal", "whatsapp"}, {"papel", "dono"}}});
    ContaDoBench conta;
    conta.base = s.base();
    app_state::instalarContaDeSync(&conta);
    esperar(servicos_ui::mensagensEstado().carregar());
    // The public half is derived from the device key the state itself holds, so the envelopes can
    // be opened by it.
    const QByteArray segredo =
        esperar(servicos_ui::mensagensEstado().chaveDoAparelhoParaTeste(MensagensApi::capturarSessao()));
    publica = esperar(CriptoMensagens::publicaDe(segredo));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    servicos_ui::mensagensEstado().desligar();
    servicos_ui::mensagensEstado().limpar();
    esperar(BancoMensagens::fechar());
    // Uninstalled while conta is still alive, so no pointer to a destroyed local stays installed.
    app_state::instalarContaDeSync(nullptr);
    return 0;
}
