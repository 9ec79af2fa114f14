// The messages window's wire format on the largest read it carries: a snapshot of 200 messages
// near 1 MiB written as canonical JSON and decoded back through the strict frame decoder and
// the conversation codec (MB/s and allocations per round), and the remote window's per-pulse
// cost of writing a snapshot and hashing it, which it pays every 2 s.

#include "core/base/cifra.h"
#include "mensagens/janela/janela_mensagens_codec.h"
#include "mensagens/janela/janela_mensagens_protocolo.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> alocacoes{0};
} // namespace

void* operator new(std::size_t n) {
    alocacoes.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

const AlvoConversaMensagens alvo{QStringLiteral("ana"), QStringLiteral("whatsapp:1"), QStringLiteral("5511")};

// 200 messages of about 4,000 characters each (accents, an emoji, quotes and a line break
// among them, so escapes and UTF-8 both take their share): a snapshot just under 1 MiB.
Json retratoGrande() {
    LeituraConversaMensagens l;
    l.revisao = 42;
    l.conversa = ConversaMsg::nova(alvo.caixaId, alvo.conversaId);
    const QString pedaco = QStringLiteral("Olá, \"cliente\" — pedido nº 123 😀\nentrega amanhã. ");
    for (int i = 0; i < 200; ++i) {
        MensagemMsg m;
        m.conta_id = alvo.caixaId;
        m.conversa_id = alvo.conversaId;
        m.id = QStringLiteral("wamid.%1").arg(i);
        m.ts = 1'700'000'000 + i;
        m.minha = i % 2 == 0;
        m.status = QStringLiteral("entregue");
        m.texto = pedaco.repeated(77);
        l.mensagens << m;
    }
    ContaMensageiro conta = ContaMensageiro::deMapa(
        Json{{"id", "whatsapp:1"}, {"canal", "whatsapp"}, {"papel", "dono"}, {"apelido", "Loja"}});
    return CodecJanelaConversa::retrato(alvo, AparenciaJanelaConversa{}, conta, l,
                                        EstadoOperacionalConversa{});
}

void BM_EscreverRetrato(benchmark::State& estado) {
    const Json retrato = retratoGrande();
    const std::size_t tamanho = janela_mensagens_protocolo::jsonCanonicoJanelaMensagens(retrato).size();
    const long antes = alocacoes.load();
    for (auto _ : estado)
        benchmark::DoNotOptimize(janela_mensagens_protocolo::jsonCanonicoJanelaMensagens(retrato));
    estado.SetBytesProcessed(static_cast<int64_t>(tamanho) * estado.iterations());
    estado.counters["bytes"] = double(tamanho);
    estado.counters["alocacoes_por_rodada"] = double(alocacoes.load() - antes) / double(estado.iterations());
}
BENCHMARK(BM_EscreverRetrato)->Unit(benchmark::kMillisecond);

void BM_LerRetrato(benchmark::State& estado) {
    const QByteArray bytes = janela_mensagens_protocolo::bytesCanonicos(retratoGrande());
    if (bytes.size() > janela_mensagens_protocolo::maiorResposta) {
        estado.SkipWithError("o retrato passou do maior quadro de resposta");
        return;
    }
    const long antes = alocacoes.load();
    for (auto _ : estado) {
        const Json quadro = janela_mensagens_protocolo::decodificarQuadroJanelaMensagens(
            bytes, janela_mensagens_protocolo::maiorResposta);
        benchmark::DoNotOptimize(CodecJanelaConversa::lerLeitura(quadro["leitura"], alvo));
    }
    estado.SetBytesProcessed(static_cast<int64_t>(bytes.size()) * estado.iterations());
    estado.counters["alocacoes_por_rodada"] = double(alocacoes.load() - antes) / double(estado.iterations());
}
BENCHMARK(BM_LerRetrato)->Unit(benchmark::kMillisecond);

// What the remote controller spends each pulse to tell a changed snapshot from an unchanged one.
void BM_PulsoEscreverEHash(benchmark::State& estado) {
    const Json retrato = retratoGrande();
    for (auto _ : estado)
        benchmark::DoNotOptimize(cifra::sha256Hex(janela_mensagens_protocolo::bytesCanonicos(retrato)));
}
BENCHMARK(BM_PulsoEscreverEHash)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
