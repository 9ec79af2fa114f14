// The queue drain with a real database. Measured: the time from one request to the moment
// every one of N conversations with a waiting prompt has its turn started (the turns then
// wait at a gate, so the figure is the drain's: reading each conversation, marking the
// prompt sent, the provisional title), per conversation from 10 to 1,000 conversations;
// and one pass over N queues that are all stopped, which must cost next to nothing.

#include "apoio/banco_de_teste.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/app_state.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/envio/sessao_de_conversa.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "data/store.h"
#include "llm/registry.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

// Every turn waits at the gate until the bench opens it, then answers at once.
class TransporteNoPortao : public LlmTransport {
public:
    std::shared_ptr<SinalDeFim> portao = std::make_shared<SinalDeFim>();
    int chamadas = 0;

    QCoro::AsyncGenerator<LlmEvent> chat(QString, QList<OutMessage>, QString, ChatOptions, ProviderProfile,
                                         QList<FerramentaSpec>, std::optional<QString>,
                                         std::optional<double>) override {
        ++chamadas;
        return tocar(portao);
    }
    QCoro::Task<QStringList> models(QString, ProviderProfile&) override { co_return QStringList{}; }

private:
    static QCoro::AsyncGenerator<LlmEvent> tocar(std::shared_ptr<SinalDeFim> portao) {
        co_await portao->aguardar();
        co_yield LlmEvent::delta(QStringLiteral("ok"));
        co_yield LlmEvent::done(std::nullopt);
    }
};

int rodada = 0;

// N conversations, each with one prompt in its queue; answers their ids.
QStringList enfileirar(int n) {
    AppState& app = AppState::instance();
    QStringList ids;
    const int r = rodada++;
    for (int i = 0; i < n; ++i) {
        const QString id = QStringLiteral("d%1-%2").arg(r).arg(i);
        const qint64 agora = app_state::nowMs();
        Conversation c(id, QStringLiteral("Nova conversa"), QStringLiteral("p1"), QString(), agora, agora,
                       QString());
        c.conta = QStringLiteral("eu");
        esperar(servicos::db().upsertConversation(c));
        Message m(app_state::newId(), id, QStringLiteral("user"),
                  {ContentPart::text(QStringLiteral("pergunta número %1").arg(i))}, agora, agora);
        m.status = QString::fromLatin1(models::statusNaFila);
        esperar(servicos::db().upsertMessage(m));
        app.envio().colocarNaFilaParaTeste(id, m);
        ids << id;
    }
    return ids;
}

void girarAte(const std::function<bool()>& pronto) {
    while (!pronto())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_DrenagemComecaOsTurnos(benchmark::State& estado) {
    const int n = int(estado.range(0));
    AppState& app = AppState::instance();
    for (auto _ : estado) {
        estado.PauseTiming();
        auto transporte = std::make_shared<TransporteNoPortao>();
        registry::substituirParaTeste([transporte](const ProviderProfile&) { return transporte; });
        const QStringList ids = enfileirar(n);
        estado.ResumeTiming();

        app.envio().agendarFila();
        girarAte([&] { return !app.envio().drenando(); });

        estado.PauseTiming();
        girarAte([&] { return transporte->chamadas == n; });
        for (const QString& id : ids)
            if (!app.envio().filaDe(id).isEmpty()) estado.SkipWithError("a prompt was left in its queue");
        transporte->portao->completar();
        girarAte([&] {
            for (const QString& id : ids)
                if (app.sessoesDoTurno().conversaOcupada(id)) return false;
            return true;
        });
        estado.ResumeTiming();
    }
    estado.SetItemsProcessed(estado.iterations() * n);
    estado.SetComplexityN(n);
}
BENCHMARK(BM_DrenagemComecaOsTurnos)
    ->RangeMultiplier(10)
    ->Range(10, 1'000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_PassadaPorFilasParadas(benchmark::State& estado) {
    const int n = int(estado.range(0));
    AppState& app = AppState::instance();
    FilaDeEnvio& envio = app.envio();
    envio.mudarEstadoParaTeste([](EstadoFilasPrompts& filas) {
        filas.locais = FilasLocais{};
        filas.paradas.clear();
    });
    const QStringList ids = enfileirar(n);
    for (const QString& id : ids)
        envio.definirParadaParaTeste(id, ParadaDaFila{QStringLiteral("parada"), MotivoDaParada::desativada});
    for (auto _ : estado)
        esperar(envio.drenar());
    envio.mudarEstadoParaTeste([&ids](EstadoFilasPrompts& filas) {
        for (const QString& id : ids)
            filas.locais.remove(id);
        filas.paradas.clear();
    });
    estado.SetItemsProcessed(estado.iterations() * n);
    estado.SetComplexityN(n);
}
BENCHMARK(BM_PassadaPorFilasParadas)
    ->RangeMultiplier(10)
    ->Range(10, 10'000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir pasta;
    qputenv("HOME", pasta.path().toUtf8());
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    apoio::reiniciarBanco({pasta.path(), 5000});
    esperar(servicos::store().init());
    esperar(servicos::store().setContaLocal(QStringLiteral("eu")));
    esperar(servicos::store().setTitulosAutomaticos(false));
    ProviderProfile perfil;
    perfil.id = QStringLiteral("p1");
    perfil.name = QStringLiteral("p1");
    perfil.baseUrl = QStringLiteral("http://127.0.0.1:9/v1");
    perfil.model = QStringLiteral("modelo-a");
    AppState::instance().provedores().definirProvedores({perfil});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    registry::substituirParaTeste(nullptr);
    apoio::reiniciarBanco();
    return 0;
}
