// The first turn on this computer waits for the environment probe: six programs started
// at once through the shell. Fake programs that answer at once stand for the person's
// own, so the figure is the cost of the probe itself (process starts, reading, text).

#include "core/terminal/ambiente.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The bench's own probe, kept to the end of the program as the root keeps its own.
Ambiente& ambienteDoBench() {
    static Ambiente a;
    return a;
}

void BM_SondaLocal(benchmark::State& estado) {
    for (auto _ : estado) {
        ambienteDoBench().esquecer();
        benchmark::DoNotOptimize(QCoro::waitFor(ambienteDoBench().sondar()));
    }
}
BENCHMARK(BM_SondaLocal)->Unit(benchmark::kMillisecond);

void BM_TextoParaOModelo(benchmark::State& estado) {
    QCoro::waitFor(ambienteDoBench().sondar());
    for (auto _ : estado)
        benchmark::DoNotOptimize(ambienteDoBench().paraOModelo(std::nullopt, QStringLiteral("local")));
}
BENCHMARK(BM_TextoParaOModelo)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir pasta;
    const char* versoes[] = {"git version 2.39.3", "v20.11.1", "9.2.0",
                             "Python 3.11.2",      "",         "gh version 2.23.0"};
    int i = 0;
    for (const FerramentaDoSistema& f : ambiente::catalogo()) {
        const QByteArray versao = versoes[i++];
        if (versao.isEmpty()) continue; // one program missing, as on most machines
        QFile programa(pasta.filePath(f.id));
        programa.open(QIODevice::WriteOnly);
        programa.write("#!/bin/sh\necho '" + versao + "'\n");
        programa.close();
        programa.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("PATH", pasta.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
