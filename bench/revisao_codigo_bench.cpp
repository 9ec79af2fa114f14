// The review of one changed file of 10,000 lines: the view loaded and drawn for its first
// frame, with the change as one long hunk (paged 120 lines at a time) and as a thousand small
// hunks (one card each). Each figure is one hold of the interface thread; 16 ms is one frame.

#include "core/base/assincrono.h"
#include "core/texto/diff_profissional.h"
#include "ui/arquivos/revisao_codigo.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

namespace {

QString texto(int linhas, bool mudado, int aCada) {
    QString t;
    for (int i = 0; i < linhas; ++i) {
        const bool muda = mudado && (aCada == 1 || i % aCada == 0);
        t += (muda ? QStringLiteral("    novo_valor = calcular(%1)  # trocado\n")
                   : QStringLiteral("    valor = calcular(%1)  # comentário de exemplo\n"))
                 .arg(i);
    }
    return t;
}

ArquivoParaRevisao revisao(int aCada) {
    ArquivoParaRevisao r;
    r.arquivo.caminho = QStringLiteral("/projeto/grande.py");
    r.arquivo.existia = true;
    r.arquivo.hashAntes = QStringLiteral("a");
    r.arquivo.hashDepois = QStringLiteral("b");
    const QString antes = texto(10'000, false, aCada);
    const QString depois = texto(10'000, true, aCada);
    r.diff = DiffProfissional::criar(antes, depois);
    r.bytesAntes = antes.size();
    r.bytesDepois = depois.size();
    return r;
}

// state.range(0): 1 changes every line (one hunk of 20,000 lines), 10 one line in ten.
void BM_AbrirArquivoEmRevisao(benchmark::State& estado) {
    const ArquivoParaRevisao r = revisao(int(estado.range(0)));
    OperacoesDaRevisao op;
    op.carregarArquivo = [r](QString) -> QCoro::Task<ArquivoParaRevisao> {
        ArquivoParaRevisao copia = r;
        co_return copia;
    };
    op.desfazerHunk = [](QString, int) -> QCoro::Task<> { co_return; };
    for (auto _ : estado) {
        QElapsedTimer relogio;
        relogio.start();
        auto vista = std::make_unique<ArquivoEmRevisao>(r.arquivo, op, ArquivoEmRevisao::Individual{}, false);
        vista->resize(900, 700);
        vista->show();
        QCoro::waitFor(vista->carregar());
        QApplication::processEvents();
        const QImage quadro = vista->grab().toImage();
        benchmark::DoNotOptimize(quadro.constBits());
        estado.SetIterationTime(double(relogio.nsecsElapsed()) / 1e9);
        estado.counters["trechos"] = double(r.diff->hunks.size());
        vista.reset();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_AbrirArquivoEmRevisao)->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    tema::aplicar(tema::Modo::claro, 1.0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
