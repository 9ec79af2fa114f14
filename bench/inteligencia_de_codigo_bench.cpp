// Code intelligence over large inputs: taking a 20 MB language-server answer out of its byte
// buffer, two messages that arrive in many small chunks, applying 10,000 rename edits to a
// 1 MB file, and reading 10 MB test-runner logs (pytest, Jest, cargo) into their summaries.

#include "core/lsp/lsp.h"
#include "core/rede/canal_jsonrpc.h"
#include "core/terminal/resumo_de_testes.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

// The language servers' reader: Content-Length framing under the session's ceiling.
jsonrpc::Leitor leitorDaSessao() {
    jsonrpc::Opcoes opcoes;
    opcoes.enquadramento = jsonrpc::Enquadramento::ContentLength;
    // The ceiling is the language-server code's own constant, so a change to it reaches these
    // readers too.
    opcoes.tetoDaMensagem = lsp::kMaiorMensagem;
    return jsonrpc::Leitor(opcoes);
}

QByteArray enquadrar(const Json& mensagem) {
    return jsonrpc::enquadrar(mensagem, jsonrpc::Enquadramento::ContentLength);
}

// Builds one JSON-RPC reply whose result is a list of locations, adding entries until their
// serialized sizes, plus one byte each for the comma, reach `bytes`. The last entry may pass the
// target and the envelope is not counted, so the message ends slightly larger than asked.
Json respostaGrande(qsizetype bytes) {
    Json locais = Json::array();
    const std::string uri = "file:///srv/proj/src/modulo_com_um_nome_longo.cpp";
    qsizetype total = 0;
    for (int i = 0; total < bytes; ++i) {
        Json l{{"uri", uri},
               {"range", {{"start", {{"line", i}, {"character", 4}}}, {"end", {{"line", i}, {"character", 12}}}}}};
        // Measured before the push, since the move leaves `l` empty of its data.
        total += qsizetype(l.dump().size()) + 1;
        locais.push_back(std::move(l));
    }
    return Json{{"jsonrpc", "2.0"}, {"id", 7}, {"result", std::move(locais)}};
}

void BM_ExtrairRespostaDe20MB(benchmark::State& estado) {
    // Built and framed once, outside the loop, so that only the reading is timed.
    const QByteArray quadro = enquadrar(respostaGrande(20 * 1024 * 1024));
    for (auto _ : estado) {
        // A new reader for each iteration, so no buffered bytes or broken state carry over from
        // the one before.
        jsonrpc::Leitor leitor = leitorDaSessao();
        const std::vector<Json> m = leitor.alimentar(quadro);
        if (m.size() != 1 || leitor.quebrado()) estado.SkipWithError("the answer was not read whole");
        benchmark::DoNotOptimize(m);
    }
    estado.SetBytesProcessed(qint64(estado.iterations()) * quadro.size());
}
BENCHMARK(BM_ExtrairRespostaDe20MB)->Unit(benchmark::kMillisecond);

// Two framed messages (one of 2 MB) fed in chunks of the given size, each chunk followed by an
// extraction, as the session reads its output.
void BM_DuasMensagensEmPedacos(benchmark::State& estado) {
    // The small second message sits right behind the large one, so a chunk can hold the end of the
    // first and the start of the second.
    const QByteArray quadros = enquadrar(respostaGrande(2 * 1024 * 1024)) +
                               enquadrar(Json{{"jsonrpc", "2.0"}, {"id", 8}, {"result", nullptr}});
    const qsizetype pedaco = estado.range(0);
    for (auto _ : estado) {
        jsonrpc::Leitor leitor = leitorDaSessao();
        size_t lidas = 0;
        // The last chunk is cut to what remains, because `sliced` must stay within the buffer.
        // With over 2 MB of input, 4096-byte chunks make more than 512 calls and 65536-byte chunks
        // more than 32.
        for (qsizetype i = 0; i < quadros.size(); i += pedaco)
            lidas += leitor.alimentar(QByteArrayView(quadros).sliced(i, std::min(pedaco, quadros.size() - i))).size();
        if (lidas != 2 || leitor.quebrado()) estado.SkipWithError("the two messages were not read");
    }
    estado.SetBytesProcessed(qint64(estado.iterations()) * quadros.size());
}
BENCHMARK(BM_DuasMensagensEmPedacos)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

// 10,000 one-line edits spread over a 1 MB file with mixed line breaks.
void BM_AplicarDezMilEdicoes(benchmark::State& estado) {
    QString texto;
    const int linhas = 20'000;
    // The number is padded to five digits, so `valor_00042` fills characters 4 to 15 on every line
    // and one fixed range fits all the edits. Every third line ends in CRLF, which makes line
    // lengths uneven.
    for (int i = 0; i < linhas; ++i)
        texto += QStringLiteral("    valor_%1 = calcular(valor_%1, 42);").arg(i, 5, 10, QLatin1Char('0')) +
                 (i % 3 == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    Json edicoes = Json::array();
    // Every second line is edited: 20,000 lines give 10,000 edits, in ascending order and never
    // overlapping. Each swaps 11 characters for 14, so the text grows by 30,000 characters and
    // later offsets shift.
    for (int i = 0; i < linhas; i += 2)
        edicoes.push_back(Json{{"range", {{"start", {{"line", i}, {"character", 4}}}, {"end", {{"line", i}, {"character", 15}}}}},
                               {"newText", "resultado_novo"}});
    for (auto _ : estado) benchmark::DoNotOptimize(Lsp::aplicarEdicoes(texto, edicoes));
    // QString holds UTF-16, so this is the size in memory: about 907,000 characters, or 1.8 MB.
    estado.counters["bytes"] = double(texto.size() * 2);
    estado.counters["edicoes"] = double(edicoes.size());
}
BENCHMARK(BM_AplicarDezMilEdicoes)->Unit(benchmark::kMillisecond);

// Repeats `linha` up to `bytes` of UTF-16, then adds `fim`; 10 MB is 5,242,880 characters. `linha`
// must not be empty, or the loop would never end.
QString logDe(const QString& linha, const QString& fim, qsizetype bytes) {
    QString r;
    r.reserve(bytes / 2 + fim.size());
    while (r.size() * 2 < bytes) r += linha;
    return r + fim;
}

void BM_ResumoDeTestes10MB(benchmark::State& estado) {
    // Static because the library may call this function several times per case; all three logs are
    // built on the first call and then kept.
    static const QString logs[] = {
        logDe(QStringLiteral("tests/test_api.py::test_caso PASSED                                [ 50%]\n"),
              QStringLiteral("FAILED tests/test_api.py::test_x - AssertionError\n"
                             "=== 1 failed, 3 passed in 0.50s ===\n"),
              10 * 1024 * 1024),
        logDe(QStringLiteral("  ✓ soma dois números (3 ms)\n"),
              QStringLiteral("  ● Suite › falha\n\nTests:       1 failed, 4 passed, 5 total\n"), 10 * 1024 * 1024),
        logDe(QStringLiteral("test modulo::caso ... ok\n"),
              QStringLiteral("test result: ok. 10 passed; 0 failed; 2 ignored; 0 measured; 0 filtered out\n"),
              10 * 1024 * 1024),
    };
    const QString& log = logs[estado.range(0)];
    for (auto _ : estado) {
        const std::optional<ResumoDeTestes> r = resumo_de_testes::resumirSaidaDeTestes(log);
        // Checks only that a summary came back, not the counts in it.
        if (!r) estado.SkipWithError("the log was not recognised");
        benchmark::DoNotOptimize(r);
    }
    // The labels follow the order of `logs`, so the two must change together.
    estado.SetLabel(estado.range(0) == 0 ? "pytest" : estado.range(0) == 1 ? "jest" : "cargo");
}
// The range holds the indices of `logs`, both ends included.
BENCHMARK(BM_ResumoDeTestes10MB)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Takes the library's own flags out of the arguments, so it must come before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
