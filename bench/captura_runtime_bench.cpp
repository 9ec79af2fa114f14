// The file captures of an official client's turn on a real folder. Measured: the full
// capture of a protected run over 30,000 small files and over 128 MiB of large ones, the
// comparison of two captures of 128 MiB, and the light snapshot of 30,000 source files beside
// a node_modules of 200,000 entries (which it does not enter).

#include "core/checkpoints/foto_arquivos_runtime.h"
#include "runtime_oficial/runtime_oficial.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

void arquivos(const QString& pasta, int n, const QByteArray& conteudo) {
    QDir().mkpath(pasta);
    for (int i = 0; i < n; ++i) {
        const int fd =
            ::open(QFile::encodeName(pasta + QStringLiteral("/f") + QString::number(i)).constData(),
                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        [[maybe_unused]] const ssize_t n = ::write(fd, conteudo.constData(), size_t(conteudo.size()));
        ::close(fd);
    }
}

void CapturaDe30MilArquivosPequenos(benchmark::State& estado) {
    QTemporaryDir d;
    for (int p = 0; p < 30; ++p)
        arquivos(d.path() + QStringLiteral("/p") + QString::number(p), 1'000, "linha\n");
    for (auto _ : estado)
        benchmark::DoNotOptimize(esperar(FotoArquivosRuntime::capturar(d.path())).conteudos.size());
}
BENCHMARK(CapturaDe30MilArquivosPequenos)->Unit(benchmark::kMillisecond)->Iterations(3);

void CapturaEComparacaoDe128MiB(benchmark::State& estado) {
    QTemporaryDir d;
    arquivos(d.path(), 16, QByteArray(8 * 1024 * 1024, 'x'));
    const FotoArquivosRuntime antes = esperar(FotoArquivosRuntime::capturar(d.path()));
    for (auto _ : estado) {
        const FotoArquivosRuntime depois = esperar(FotoArquivosRuntime::capturar(d.path()));
        benchmark::DoNotOptimize(FotoArquivosRuntime::diferencas(antes, depois).size());
    }
}
BENCHMARK(CapturaEComparacaoDe128MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void FotoLeveAoLadoDeUmNodeModulesGrande(benchmark::State& estado) {
    QTemporaryDir d;
    for (int p = 0; p < 30; ++p)
        arquivos(d.path() + QStringLiteral("/src/p") + QString::number(p), 1'000, "int x;\n");
    for (int p = 0; p < 200; ++p)
        arquivos(d.path() + QStringLiteral("/node_modules/m") + QString::number(p), 1'000, "x");
    for (auto _ : estado)
        benchmark::DoNotOptimize(
            esperar(RuntimeOficialTransport::snapshotParaTeste(d.path())).arquivos.size());
}
BENCHMARK(FotoLeveAoLadoDeUmNodeModulesGrande)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
