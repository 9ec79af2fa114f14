// How long sealing a shared queue item holds the interface thread: a payload of the largest
// size an item may carry (262,128 bytes of JSON, mostly a prompt with escapes and a Base64
// attachment) sealed inline versus through the queue's sealing step, which encodes and seals
// it on a worker; and the same for opening it. The target is no frame over 16 ms.

#include "core/fila_prompts/fila_compartilhada.h"
#include "core/permissoes/executor_channel.h"
#include "core/portas/chaves_da_fila.h"

#include "medir_bloqueio.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

const QString& chave() {
    static const QString c =
        QString::fromUtf16(kRotuloDaChaveDaFila) + ChavesDaFila::b64(QByteArray(32, '\x05'));
    return c;
}

// An item payload as a sender builds it, filled to exactly the largest size.
const Json& payload() {
    static const Json p = [] {
        auto montar = [](const QString& texto, const QString& anexo) {
            return Json{{"domain", json::js(QString::fromUtf16(kDominioDoPedidoDaFila))},
                        {"conversation_id", "srv-1"},
                        {"item_id", "m-1"},
                        {"source_device", "aparelho-b"},
                        {"parts", Json::array({Json{{"type", "text"}, {"text", json::js(texto)}},
                                               Json{{"type", "imagem"}, {"dados", json::js(anexo)}}})},
                        {"model", "modelo"},
                        {"mode", "chat"}};
        };
        const QString anexo(120'000, u'Q');
        // Quotes and line breaks are written escaped: two bytes each.
        QString texto;
        while (texto.size() < 60'000)
            texto += u"Uma linha do pedido, com \"aspas\" e acentuação.\n"_s;
        const qsizetype falta = kMaximoDoPayloadDaFila - json::bytes(montar(texto, anexo)).size();
        return montar(texto, anexo + QString(falta, u'Q'));
    }();
    return p;
}

void BM_SelarInline(benchmark::State& estado) {
    if (json::bytes(payload()).size() != kMaximoDoPayloadDaFila) estado.SkipWithError("payload size");
    for (auto _ : estado)
        benchmark::DoNotOptimize(CanalExecutorCrypto::cifrar(payload(), chave()).toJson());
}

// Includes the copy of the payload the caller hands over.
void BM_SelarForaBloqueio(benchmark::State& estado) {
    medirBloqueio(estado,
                  [] { return FilasDePrompts::selarPayloadDaFilaParaTeste(payload(), chave(), QString()); });
}

void BM_SelarForaTotal(benchmark::State& estado) {
    for (auto _ : estado)
        benchmark::DoNotOptimize(
            QCoro::waitFor(FilasDePrompts::selarPayloadDaFilaParaTeste(payload(), chave(), QString())));
}

const Json& caixa() {
    static const Json c = CanalExecutorCrypto::cifrar(payload(), chave()).toJson();
    return c;
}

void BM_AbrirInline(benchmark::State& estado) {
    const QString nonce = json::qs(caixa()["nonce"]);
    const QString cifrado = json::qs(caixa()["ciphertext"]);
    for (auto _ : estado)
        benchmark::DoNotOptimize(CanalExecutorCrypto::decifrar(nonce, cifrado, chave()));
}

void BM_AbrirForaBloqueio(benchmark::State& estado) {
    medirBloqueio(estado, [] { return FilasDePrompts::abrirCaixaDaFilaParaTeste(caixa(), chave()); });
}

} // namespace

BENCHMARK(BM_SelarInline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelarForaBloqueio)->Apply(comoBloqueio);
BENCHMARK(BM_SelarForaTotal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbrirInline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbrirForaBloqueio)->Apply(comoBloqueio);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
