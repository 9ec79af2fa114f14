// Resuming a model download re-hashes its partial file on the interface thread, in chunks
// between which the event loop turns: the time it takes, and the longest the loop waits
// between two turns meanwhile (what the person would feel as a stall).

#include "ia_local/baixador.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

void BM_RecalculoDaParte(benchmark::State& estado) {
    const qint64 mib = estado.range(0);
    QTemporaryDir pasta;
    const QString base = pasta.filePath(QStringLiteral("modelos"));
    QDir().mkpath(base + QStringLiteral("/o/r"));
    {
        QFile f(base + QStringLiteral("/o/r/f.gguf.part"));
        f.open(QIODevice::WriteOnly);
        const QByteArray bloco(1 << 20, 'x');
        for (qint64 i = 0; i < mib; ++i)
            f.write(bloco);
    }
    ModeloParaBaixar m;
    m.id = QStringLiteral("r");
    m.repo = QStringLiteral("o/r");
    // One byte more than is there: after the re-hash the request goes out, to a closed port.
    m.arquivos = {{QStringLiteral("f.gguf"), mib * (1 << 20) + 1, QString(64, QLatin1Char('0'))}};
    double maiorTravada = 0;
    for (auto _ : estado) {
        Baixador b([](const QString&) { return std::nullopt; },
                   [](const QString&, const QString&) { return QStringLiteral("https://127.0.0.1:1/f.gguf"); });
        QElapsedTimer relogio;
        relogio.start();
        qint64 ultimo = 0;
        QTimer batida;
        QObject::connect(&batida, &QTimer::timeout, [&] {
            const qint64 agora = relogio.nsecsElapsed();
            maiorTravada = std::max(maiorTravada, double(agora - ultimo) / 1e6);
            ultimo = agora;
        });
        batida.start(1);
        b.baixar(m, base);
        QEventLoop laco;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, &laco, [&] {
            if (!b.processando()) laco.quit();
        });
        vigia.start(5);
        laco.exec();
    }
    estado.SetBytesProcessed(estado.iterations() * mib * (1 << 20));
    estado.counters["maiorTravadaMs"] = maiorTravada;
}

BENCHMARK(BM_RecalculoDaParte)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
