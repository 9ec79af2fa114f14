// The stream listener under a long answer with a real database: 50,000 small pieces of
// text and 300 tool actions through one turn. Measured: interface-thread time per event
// (p50/p99), repaints per second (at most one per 60 ms), total CPU against the raw
// text's size (it must grow linearly: compare the 10,000 and 50,000 runs), and that the
// stored row ends equal to what was streamed.

#include "apoio/banco_de_teste.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/app_state.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/relogio.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "data/store.h"
#include "llm/registry.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

using Relogio = std::chrono::steady_clock;

// The task is moved in and run on a nested event loop until it ends, so timers, signals and
// sleeping coroutines keep going while the caller waits.
template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

// Plays the pieces, giving the event loop a turn every 50 events as a socket would, and
// times how long the listener keeps the interface thread for each event.
class TransporteDeCarga : public LlmTransport {
public:
    // Counts the actions too: each action takes the place of one text piece, so the text streamed
    // is `pedacos - acoes` words long.
    int pedacos = 0;
    int acoes = 0;
    // One entry per piece or action, in microseconds, added when the listener asks for the next
    // event; the closing event adds none.
    std::vector<double> porEventoUs;

    QCoro::AsyncGenerator<LlmEvent> chat(QString, QList<OutMessage>, QString, ChatOptions, ProviderProfile,
                                         QList<FerramentaSpec>, std::optional<QString>,
                                         std::optional<double>) override {
        // The generator keeps this raw pointer across its suspensions, so the transport must
        // outlive the stream. The benchmark's shared pointer, also held by the registered factory,
        // sees to that.
        return tocar(this);
    }
    QCoro::Task<QStringList> models(QString, ProviderProfile&) override { co_return QStringList{}; }

private:
    static QCoro::AsyncGenerator<LlmEvent> tocar(TransporteDeCarga* t) {
        // Whole pieces between actions: 50,000 / 300 gives 166. With no actions the divisor
        // becomes 1, and the bound in the test below then lets no action through.
        const int cadaAcao = t->pedacos / std::max(1, t->acoes);
        for (int i = 0; i < t->pedacos; ++i) {
            LlmEvent e = LlmEvent::delta(QStringLiteral("palavra "));
            // The last piece of each group becomes an action: i = 165, 331 and so on, up to 49,799
            // for the 300th. The final bound stops a 301st at 49,965, left over by the rounding,
            // and the first test keeps the remainder from dividing by zero when there are more
            // actions than pieces.
            if (cadaAcao > 0 && i % cadaAcao == cadaAcao - 1 && i / cadaAcao < t->acoes) {
                RespostaFerramenta r;
                r.id = QStringLiteral("t%1").arg(i);
                r.nome = QStringLiteral("ler_arquivo");
                r.ok = true;
                r.rotulo = QStringLiteral("Leu a.txt");
                r.saida = QStringLiteral("conteúdo ").repeated(20);
                e = LlmEvent::acao(r);
            }
            // The clock runs across the yield, so it covers what the consumer does between
            // receiving this event and asking for the next. Building the event stays outside it.
            const auto inicio = Relogio::now();
            co_yield e;
            t->porEventoUs.push_back(
                std::chrono::duration<double, std::micro>(Relogio::now() - inicio).count());
            // Even a sleep of zero goes back through the event loop, which lets due timers such as
            // the repaint one fire. It comes after the measurement, so that time is charged to no
            // event.
            if (i % 50 == 49) co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        }
        co_yield LlmEvent::done(std::nullopt);
    }
};

// Works on its own copy because it sorts. The index is p times the size, so the median of 50,000
// entries is entry 25,000; the cap keeps p = 1 inside the list, and an empty list gives 0.
double percentil(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void BM_RespostaLonga(benchmark::State& estado) {
    const int pedacos = int(estado.range(0));
    const int acoes = int(estado.range(1));
    AppState& app = AppState::instance();
    int n = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        auto transporte = std::make_shared<TransporteDeCarga>();
        transporte->pedacos = pedacos;
        transporte->acoes = acoes;
        // Every request for a transport gets this same object, so all the times land in one
        // vector. The factory stays in place after the run, until `main` removes it.
        registry::substituirParaTeste([transporte](const ProviderProfile&) { return transporte; });
        const QString id = QStringLiteral("bench-%1").arg(n++);
        const qint64 agora = app_state::nowMs();
        Conversation c(id, QStringLiteral("Longa"), QStringLiteral("p1"), QString(), agora, agora, QString());
        c.conta = QStringLiteral("eu");
        esperar(servicos::db().upsertConversation(c));
        Message pedido(app_state::newId(), id, QStringLiteral("user"),
                       {ContentPart::text(QStringLiteral("fale"))}, agora, agora);
        pedido.status = QString::fromLatin1(models::statusConcluida);
        esperar(servicos::db().upsertMessage(pedido));
        int repinturas = 0;
        // The lambda writes to a local counter while the sender outlives the iteration, which is
        // why it is disconnected before the iteration ends.
        auto conexao = QObject::connect(&app.sessoesDoTurno(), &SessoesDoTurno::respostaVivaMudou,
                                        [&] { ++repinturas; });
        estado.ResumeTiming();

        const auto inicio = Relogio::now();
        // Processor time of the whole process, so work done on other threads counts as well as the
        // interface thread's.
        const std::clock_t cpu = std::clock();
        esperar(app.motor().gerar(c, pedido));
        // The end of `gerar` is not taken as the end of the turn: events are processed until the
        // conversation is no longer busy, and only then are both clocks read.
        while (app.sessoesDoTurno().conversaOcupada(id))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double cpuS = double(std::clock() - cpu) / CLOCKS_PER_SEC;
        const double segundos = std::chrono::duration<double>(Relogio::now() - inicio).count();

        estado.PauseTiming();
        QObject::disconnect(conexao);
        std::optional<Message> final;
        for (const Message& m : esperar(servicos::db().listMessages(id)))
            if (m.role == u"assistant") final = m;
        // For 50,000 pieces and 300 actions this is 49,700 words, 397,599 characters once the last
        // space is trimmed. The stored text is trimmed as well before comparing.
        const QString esperado = QStringLiteral("palavra ").repeated(pedacos - acoes).trimmed();
        const bool igual = final && final->status == u"completed" && final->text().trimmed() == esperado &&
                           final->acoes.size() == acoes;
        if (!igual) estado.SkipWithError("the stored answer differs from what was streamed");
        estado.counters["evento_p50_us"] = percentil(transporte->porEventoUs, 0.50);
        estado.counters["evento_p99_us"] = percentil(transporte->porEventoUs, 0.99);
        estado.counters["repinturas_por_s"] = double(repinturas) / std::max(segundos, 1e-9);
        estado.counters["cpu_s"] = cpuS;
        // The text is plain ASCII, so its character count is also its size in bytes. Similar
        // values in both runs mean the cost grows linearly.
        estado.counters["cpu_us_por_kb_bruto"] = cpuS * 1e6 / (double(esperado.size()) / 1024.0);
        estado.ResumeTiming();
    }
}
// Both sizes have one action every 166 pieces, so the mix of events is the same and the cost per
// KB can be compared.
BENCHMARK(BM_RespostaLonga)
    ->Args({10'000, 60})
    ->Args({50'000, 300})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

// Test mode and the temporary home are set before the store and database are created, so their
// paths resolve there. The profile id `p1` and the account `eu` must match those the benchmark
// writes into its conversation.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir pasta;
    qputenv("HOME", pasta.path().toUtf8());
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    apoio::reiniciarBanco({pasta.path(), 5000});
    esperar(servicos::store().init());
    esperar(servicos::store().setContaLocal(QStringLiteral("eu")));
    ProviderProfile perfil;
    perfil.id = QStringLiteral("p1");
    perfil.name = QStringLiteral("p1");
    perfil.baseUrl = QStringLiteral("http://127.0.0.1:9/v1");
    perfil.model = QStringLiteral("modelo-a");
    AppState::instance().provedores().definirProvedores({perfil});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Lets go of the last run's transport, then resets the database while its temporary folder
    // still exists.
    registry::substituirParaTeste(nullptr);
    apoio::reiniciarBanco();
    return 0;
}
