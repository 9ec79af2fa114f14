// Costs of the local AI engine's pure paths: reading a real-sized GGUF header (a vocabulary
// and a merge list of 250,000 strings each, read element by element and dropped), rejecting
// forged counts and lengths, parsing the engine's output lines (two patterns per line, for a
// busy engine's thousands of lines a second), and fit verdicts as a screen rebuild asks for
// them (every catalogue entry at every context size).

#include "ia_local/cabimento.h"
#include "ia_local/leitor_gguf.h"
#include "ia_local/motor_local.h"

#include "core/nucleo/processo.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>

namespace {

// Appends the value as four little-endian bytes whatever the host's byte order, which is how GGUF
// stores its integers.
void u32(QByteArray& b, quint32 v) {
    const quint32 le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&le), 4);
}
void u64(QByteArray& b, quint64 v) {
    const quint64 le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&le), 8);
}
// Writes a GGUF string: a 64-bit byte length, then the bytes with no terminator. "tok_0" takes 8 +
// 5 = 13 bytes.
void texto(QByteArray& b, const QByteArray& s) {
    u64(b, quint64(s.size()));
    b += s;
}

// Builds a version 3 header in memory with no tensors and the two big string arrays, each holding
// `tokens` elements.
QByteArray cabecalhoReal(int tokens) {
    QByteArray b = "GGUF";
    u32(b, 3);
    u64(b, 0);
    // The number of key/value pairs that follow. It must match the keys written below, so adding
    // or removing one means changing it.
    u64(b, 5);
    texto(b, "general.architecture");
    u32(b, 8);
    texto(b, "qwen3");
    texto(b, "tokenizer.ggml.tokens");
    // An array value is its type (9), the element type (8, string), a 64-bit count and then the
    // elements back to back, so skipping the array means reading every length.
    u32(b, 9);
    u32(b, 8);
    u64(b, quint64(tokens));
    for (int i = 0; i < tokens; ++i) texto(b, "tok_" + QByteArray::number(i));
    texto(b, "tokenizer.ggml.merges");
    u32(b, 9);
    u32(b, 8);
    u64(b, quint64(tokens));
    for (int i = 0; i < tokens; ++i) texto(b, "a" + QByteArray::number(i) + " b" + QByteArray::number(i));
    texto(b, "qwen3.block_count");
    u32(b, 4);
    u32(b, 48);
    texto(b, "qwen3.context_length");
    u32(b, 4);
    u32(b, 40960);
    return b;
}

void lerCabecalhoDeVocabularioGrande(benchmark::State& estado) {
    // Built once, outside the timed loop, so that only the parsing is measured.
    const QByteArray b = cabecalhoReal(int(estado.range(0)));
    for (auto _ : estado) benchmark::DoNotOptimize(leitor_gguf::deBytes(b));
    estado.SetBytesProcessed(int64_t(estado.iterations()) * b.size());
}
BENCHMARK(lerCabecalhoDeVocabularioGrande)->Arg(250'000)->Unit(benchmark::kMillisecond);

// Two tiny inputs that announce far more than they hold; one iteration measures both together.
void recusarContagensForjadas(benchmark::State& estado) {
    QByteArray lista = "GGUF";
    u32(lista, 3);
    u64(lista, 0);
    u64(lista, 1);
    texto(lista, "k");
    u32(lista, 9);
    u32(lista, 8);
    // The buffer ends right after this count. Each string needs at least its 8-byte length, so the
    // minimum size would be 2^62 * 8 = 2^65 bytes, which wraps to 0 in 64 bits.
    u64(lista, 1ULL << 62);
    QByteArray longo = "GGUF";
    u32(longo, 3);
    u64(longo, 0);
    u64(longo, 1);
    // The length of the first key, one more than 2^24, with only 1,024 bytes behind it.
    u64(longo, 16'777'217);
    longo += QByteArray(1024, 'x');
    for (auto _ : estado) {
        benchmark::DoNotOptimize(leitor_gguf::deBytes(lista));
        benchmark::DoNotOptimize(leitor_gguf::deBytes(longo));
    }
}
BENCHMARK(recusarContagensForjadas);

void linhasDoMotor(benchmark::State& estado) {
    const QString linhas[] = {
        QStringLiteral("load_tensors: offloaded 36/37 layers to GPU"),
        QStringLiteral("llama_kv_cache:      CUDA0 KV buffer size =  1152.00 MiB"),
        QStringLiteral("       eval time =    2345.67 ms /   100 runs   (   23.46 ms per token,    42.63 tokens per second)"),
        QStringLiteral("srv  update_slots: id  0 | task 12 | prompt processing progress, n_past = 512"),
    };
    size_t i = 0;
    for (auto _ : estado) {
        // Takes the four samples in turn, so the figure is an average over different line shapes.
        // The divisor must equal the number of samples.
        const QString& l = linhas[i++ % 4];
        benchmark::DoNotOptimize(MotorLocal::bufferDaLinha(l));
        benchmark::DoNotOptimize(MotorLocal::velocidadeDaLinha(l));
    }
    // One item is one line put through both parsers, not one parser call.
    estado.SetItemsProcessed(int64_t(estado.iterations()));
}
BENCHMARK(linhasDoMotor);

void vereditosDeUmaTela(benchmark::State& estado) {
    PerfilDoComputador p;
    p.sistema = QStringLiteral("linux");
    // The LL suffix makes the shift 64-bit; 32 << 30 does not fit in an int.
    p.ramTotal = 32LL << 30;
    p.ramLivre = 20LL << 30;
    GpuDetectada g;
    g.nome = QStringLiteral("NVIDIA GeForce RTX 4070");
    g.vram = 12LL << 30;
    p.gpus = {g};
    const qint64 contextos[] = {4096, 8192, 16384, 32768, 65536, 131072};
    const int entradas = int(estado.range(0));
    for (auto _ : estado) {
        for (int e = 0; e < entradas; ++e) {
            EspecificacaoDoModelo s;
            // Sizes grow by 40 MB per entry: 24 entries end at 1.42 GB, while 1,000 end at 40.46
            // GB, past both the card's 12 GiB and the 32 GiB of RAM.
            s.tamanho = 500'000'000LL + qint64(e) * 40'000'000LL;
            s.arquivo = QStringLiteral("modelo-Q4_K_M.gguf");
            for (const qint64 c : contextos) benchmark::DoNotOptimize(cabimento::avaliarCabimento(s, p, c));
        }
    }
    // The 6 is the number of context sizes above and must change with them; 24 entries give 144
    // verdicts per iteration.
    estado.SetItemsProcessed(int64_t(estado.iterations()) * entradas * 6);
}
BENCHMARK(vereditosDeUmaTela)->Arg(24)->Arg(1000)->Unit(benchmark::kMillisecond);

#ifdef LUMORA_MOTOR_FALSO
// From spawn to the first healthy answer (polled every 400 ms, as the product does) and back
// to stopped, with the stand-in engine; afterwards no child of this program is left, zombie
// or alive.
void ligarEDesligar(benchmark::State& estado) {
    QTemporaryDir pasta;
    QFile::link(QStringLiteral(LUMORA_MOTOR_FALSO), pasta.filePath(QStringLiteral("llama-server")));
    QFile(pasta.filePath(QStringLiteral("roteiro.txt"))).open(QIODevice::WriteOnly);
    QFile modelo(pasta.filePath(QStringLiteral("m.gguf")));
    modelo.open(QIODevice::WriteOnly);
    modelo.write("GGUF");
    modelo.close();
    // Declared after the temporary folder, so it is destroyed first, while its files still exist.
    MotorLocal motor(pasta.filePath(QStringLiteral("llama-server")),
                     pasta.filePath(QStringLiteral("ia_local")));
    auto pedido = std::make_shared<PedidoDoMotor>();
    pedido->caminhoDoModelo = modelo.fileName();
    pedido->apelido = QStringLiteral("m");
    for (auto _ : estado) {
        // Runs the event loop until the start finishes, which is why main creates the application
        // object first.
        QCoro::waitFor(motor.ligar(pedido));
        if (motor.estado() != EstadoDoMotor::ligado) estado.SkipWithError("the engine did not start");
        QCoro::waitFor(motor.desligar());
    }
    // Linux lists children per thread, under the one that created them, so every thread's list is
    // added up.
    QDir filhos(QStringLiteral("/proc/self/task"));
    int restantes = 0;
    for (const QString& t : filhos.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(filhos.filePath(t + QStringLiteral("/children")));
        if (!f.open(QIODevice::ReadOnly)) continue;
        // The list ends with a space: "12 34 " splits into "12", "34" and an empty piece, which
        // must not count as a child.
        for (const QByteArray& pid : f.readAll().split(' '))
            if (!pid.trimmed().isEmpty()) ++restantes;
    }
    estado.counters["filhos_restantes"] = restantes;
}
BENCHMARK(ligarEDesligar)->Unit(benchmark::kMillisecond)->Iterations(50);
#endif

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    nucleo::tornarColhedor();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
