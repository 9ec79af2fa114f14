// The messaging store on a full inbox: 5,000 listed conversations and 6,000 messages, every
// content column sealed. The conversation list (each row's metadata opened, website rows
// laid over with their state and preview), a search that matches nothing (so it opens every
// one of the 6,000 newest messages), a page of 50 messages, and one incoming message stored
// with its conversation. Statements run on the connection's thread; what the interface thread
// pays is the sealing and parsing measured here with them.

#include "apoio/cofre_na_memoria.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/servicos.h"
#include "data/store.h"
#include "mensagens/banco/banco_mensagens.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kConversas = 5'000;
constexpr int kMensagens = 6'000;

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

std::shared_ptr<BancoMensagens> banco;
BancoMensagens::Contas contas{QStringLiteral("whatsapp:1"), QStringLiteral("site:cw.2.3")};

MensagemMsg mensagem(int i) {
    MensagemMsg m;
    m.conta_id = i % 5 == 0 ? QStringLiteral("site:cw.2.3") : QStringLiteral("whatsapp:1");
    m.conversa_id = QStringLiteral("c%1").arg(i % kConversas);
    m.id = QStringLiteral("m%1").arg(i);
    m.ts = 1'700'000'000 + i;
    m.origem = m.conta_id.startsWith(u"site:") ? QStringLiteral("site") : QStringLiteral("webhook");
    m.texto = QStringLiteral("Olá, gostaria de saber o preço do pedido %1 e o prazo de entrega.").arg(i);
    return m;
}

void povoar() {
    for (int i = 0; i < kMensagens; ++i)
        esperar(banco->gravarMensagem(mensagem(i), QStringLiteral("eu")));
}

void BM_ListarConversas(benchmark::State& estado) {
    size_t n = 0;
    for (auto _ : estado)
        n = esperar(banco->conversas(contas)).size();
    estado.counters["conversas"] = double(n);
}
BENCHMARK(BM_ListarConversas)->Unit(benchmark::kMillisecond);

void BM_BuscarSemAchado(benchmark::State& estado) {
    for (auto _ : estado)
        benchmark::DoNotOptimize(esperar(banco->buscar(QStringLiteral("xyzzy"), contas)));
}
BENCHMARK(BM_BuscarSemAchado)->Unit(benchmark::kMillisecond);

void BM_PaginaDe50(benchmark::State& estado) {
    for (auto _ : estado)
        benchmark::DoNotOptimize(
            esperar(banco->mensagens(QStringLiteral("whatsapp:1"), QStringLiteral("c1"), 50)));
}
BENCHMARK(BM_PaginaDe50)->Unit(benchmark::kMicrosecond);

void BM_GravarMensagemNova(benchmark::State& estado) {
    int i = kMensagens;
    for (auto _ : estado)
        esperar(banco->gravarMensagem(mensagem(i++), QStringLiteral("eu")));
}
BENCHMARK(BM_GravarMensagemNova)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir pasta;
    QFile::remove(Store::caminhoDasPreferencias());
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    esperar(servicos::store().init());
    BancoMensagens::definirPastaParaTeste(pasta.path());
    banco = esperar(BancoMensagens::de(servicos::store(), QStringLiteral("bench")));
    povoar();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    banco.reset();
    esperar(BancoMensagens::fechar());
    return 0;
}
