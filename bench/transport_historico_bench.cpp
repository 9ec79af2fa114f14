// What one round of a long tool turn costs the interface thread: mapping the whole
// history into a vendor body (30 rounds, 10 tool images, 2 PDFs), the time held while
// the body is handed to the JSON worker, the body size per round, and the tool loop's
// own per-answer checks (announcement pattern on 10 KB, compaction of old results).

#include "core/base/json_fora.h"
#include "llm/anthropic.h"
#include "llm/gemini.h"
#include "llm/openai_compat.h"
#include "llm/transport_laco.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// A base64-like payload of `bytes` characters.
QByteArray b64(qsizetype bytes) {
    return QByteArray(bytes, 'Q');
}

QList<OutMessage> turnoLongo() {
    QList<OutMessage> h;
    OutMessage pedido;
    pedido.role = "user";
    pedido.content = "Revise os dois contratos anexos e corrija o gerador de relatórios.";
    pedido.documentos = {DocumentoB64{b64(700'000), "application/pdf", "contrato-a.pdf"},
                         DocumentoB64{b64(700'000), "application/pdf", "contrato-b.pdf"}};
    h << pedido;
    for (int volta = 0; volta < 30; ++volta) {
        OutMessage assistente;
        assistente.role = "assistant";
        assistente.content = "Vou conferir o próximo arquivo.";
        PedidoFerramenta p;
        p.id = "call_" + QString::number(volta);
        p.nome = volta % 3 == 0 ? QStringLiteral("capturar_tela") : QStringLiteral("ler_arquivo");
        p.argumentos = Json{{"caminho", "src/relatorios/modulo_" + std::to_string(volta) + ".py"}};
        assistente.pedidos = {p};
        h << assistente;
        OutMessage ferramenta;
        ferramenta.role = "tool";
        RespostaFerramenta r;
        r.id = p.id;
        r.nome = p.nome;
        r.ok = true;
        r.saida = QString(2'000, u'l');
        if (volta % 3 == 0) r.imagens = {ImagemB64{b64(250'000), "image/png"}}; // 10 images
        ferramenta.respostas = {r};
        h << ferramenta;
    }
    return h;
}

const QList<OutMessage>& historico() {
    static const QList<OutMessage> h = turnoLongo();
    return h;
}

const QList<FerramentaSpec>& ferramentas() {
    static const QList<FerramentaSpec> f = [] {
        QList<FerramentaSpec> r;
        for (int i = 0; i < 40; ++i)
            r << FerramentaSpec{
                "ferramenta_" + QString::number(i), QString(200, u'd'),
                Json{{"type", "object"}, {"properties", {{"caminho", {{"type", "string"}}}}}}};
        return r;
    }();
    return f;
}

ProviderProfile perfil() {
    ProviderProfile p;
    p.id = "p";
    p.baseUrl = "https://api.exemplo.com/v1";
    return p;
}

template <typename Corpo> void mapear(benchmark::State& estado, Corpo corpo) {
    qint64 bytes = 0;
    for (auto _ : estado) {
        Json c = corpo();
        bytes = json_fora::estimarTamanhoJson(c);
        benchmark::DoNotOptimize(c);
    }
    estado.counters["corpo_bytes"] = double(json::bytes(corpo()).size());
    benchmark::DoNotOptimize(bytes);
}

// Building the body: runs on the interface thread every round.
void BM_CorpoAnthropic(benchmark::State& estado) {
    mapear(estado, [] {
        return AnthropicTransport::_corpo(historico(), "claude-sonnet-4-5", {}, ferramentas(),
                                          QStringLiteral("s"), std::nullopt);
    });
}
void BM_CorpoGemini(benchmark::State& estado) {
    mapear(estado, [] {
        return GeminiTransport::_corpo(historico(), "gemini-2.5-pro", {}, ferramentas(), QStringLiteral("s"),
                                       std::nullopt);
    });
}
void BM_CorpoOpenAi(benchmark::State& estado) {
    mapear(estado, [] {
        return OpenAiCompat::_corpo(historico(), "gpt-5", {}, perfil(), ferramentas(), QStringLiteral("s"),
                                    std::nullopt);
    });
}

// Handing the body to the worker: the time the interface thread is held.
void BM_CodificarCorpoBloqueio(benchmark::State& estado) {
    const Json corpo = AnthropicTransport::_corpo(historico(), "claude-sonnet-4-5", {}, ferramentas(),
                                                  QStringLiteral("s"), std::nullopt);
    for (auto _ : estado) {
        const auto inicio = std::chrono::steady_clock::now();
        auto tarefa = json_fora::jsonEncodeFora(corpo);
        const auto fim = std::chrono::steady_clock::now();
        estado.SetIterationTime(std::chrono::duration<double>(fim - inicio).count());
        benchmark::DoNotOptimize(QCoro::waitFor(std::move(tarefa)));
    }
}

// The announcement check on a long answer that never matches (the whole text is scanned).
void BM_AnunciaAcao10KB(benchmark::State& estado) {
    QString texto;
    while (texto.size() < 10'240)
        texto += QStringLiteral("Corrigi a função de relatório e rodei os testes; tudo passou sem avisos. ");
    for (auto _ : estado)
        benchmark::DoNotOptimize(transport::anunciaAcaoParaTeste(texto));
}

// Compaction after a truncated answer: 60 old results of 8,000 characters.
void BM_CompactarResultadosAntigos(benchmark::State& estado) {
    QList<OutMessage> h;
    OutMessage u;
    u.role = "user";
    u.content = "primeiro";
    h << u;
    for (int i = 0; i < 60; ++i) {
        OutMessage t;
        t.role = "tool";
        RespostaFerramenta r;
        r.nome = "ler_arquivo";
        r.ok = true;
        r.saida = QString(8'000, u'x');
        t.respostas = {r};
        h << t;
    }
    u.content = "continue";
    h << u;
    for (auto _ : estado)
        benchmark::DoNotOptimize(transport::compactarResultadosAntigosDeFerramentasParaTeste(h));
}

} // namespace

BENCHMARK(BM_CorpoAnthropic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorpoGemini)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorpoOpenAi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodificarCorpoBloqueio)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnunciaAcao10KB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompactarResultadosAntigos)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
