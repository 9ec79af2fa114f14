// The all-or-nothing writers of a turn's undo on this computer: restoring 100 files of
// 1 MiB and 10 files of 8 MiB (every file proven, written and read back), and the same
// batch rolled back when its last change is refused. Every run checks that the files hold
// the expected bytes afterwards; the peak memory the batch added is reported beside the time.

#include "core/projetos/checkpoint.h"
#include "arquivos_de_bench.h"
#include "medidas_do_processo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>

namespace {

// `arquivos` files of `tamanho` bytes changed by one turn; `falharNoUltimo` refuses the last
// change of the batch (the file the turn touched first: a restore goes newest first), so
// every earlier change is rolled back.
void medir(benchmark::State& estado, int arquivos, qint64 tamanho, bool falharNoUltimo) {
    QTemporaryDir pasta;
    const QString raiz = QDir(pasta.path()).canonicalPath();
    const QByteArray antes = conteudo(tamanho, 1);
    const QByteArray depois = conteudo(tamanho, 2);
    QStringList caminhos;
    std::optional<CheckpointDoTurno> turno;
    const QString id = QStringLiteral("bench-") + QString::number(arquivos) + u'-' + QString::number(tamanho);
    for (int i = 0; i < arquivos; ++i) {
        const QString c = raiz + QStringLiteral("/arquivo-") + QString::number(i) + QStringLiteral(".txt");
        caminhos << c;
        gravar(c, antes);
        turno = Checkpoints::guardarAntes(turno, antes, c, true, id);
        gravar(c, depois);
        Checkpoints::guardarDepois(*turno, c, depois);
    }
    const QString ultimo = caminhos.first();
    double picoMiB = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        for (const QString& c : caminhos) gravar(c, depois);
        CheckpointDoTurno c = *turno;
        OpcoesDeRestauracao opcoes;
        if (falharNoUltimo)
            opcoes.antesDeRestaurar = [ultimo](QString caminho) -> QCoro::Task<> {
                if (caminho == ultimo) throw std::runtime_error("bench: refused");
                co_return;
            };
        zerarPico();
        const qint64 base = memoriaKiB("VmRSS");
        estado.ResumeTiming();
        ResultadoDeRestauracao r;
        std::exception_ptr erro;
        auto rodar = [](AcessoAosArquivos a, CheckpointDoTurno& alvo, OpcoesDeRestauracao o,
                        ResultadoDeRestauracao& saida, std::exception_ptr& falha) -> QCoro::Task<> {
            try {
                saida = co_await Checkpoints::restaurarEm(std::move(a), alvo, std::move(o));
            } catch (...) {
                falha = std::current_exception();
            }
        };
        QCoro::waitFor(rodar(AcessoAosArquivos::local(), c, std::move(opcoes), r, erro));
        estado.PauseTiming();
        picoMiB = std::max(picoMiB, double(memoriaKiB("VmHWM") - base) / 1024.0);
        if (erro) {
            estado.SkipWithError("restore threw");
            break;
        }
        // Restored: every file holds its before bytes. Rolled back: every file is as it was.
        const QByteArray esperado = falharNoUltimo ? depois : antes;
        const bool exato = std::all_of(caminhos.cbegin(), caminhos.cend(),
                                       [&](const QString& p) { return ler(p) == esperado; });
        if (!exato || r.concluiu() == falharNoUltimo) {
            estado.SkipWithError("files do not hold the expected bytes");
            break;
        }
        estado.ResumeTiming();
    }
    estado.counters["pico_MiB"] = picoMiB;
    estado.SetBytesProcessed(qint64(estado.iterations()) * arquivos * tamanho);
}

void BM_Restaurar100De1MiB(benchmark::State& e) { medir(e, 100, 1 << 20, false); }
void BM_Restaurar10De8MiB(benchmark::State& e) { medir(e, 10, Checkpoints::kLimiteDeBytes, false); }
void BM_Rollback100De1MiB(benchmark::State& e) { medir(e, 100, 1 << 20, true); }
void BM_Rollback10De8MiB(benchmark::State& e) { medir(e, 10, Checkpoints::kLimiteDeBytes, true); }

BENCHMARK(BM_Restaurar100De1MiB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Restaurar10De8MiB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Rollback100De1MiB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Rollback10De8MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The checkpoint vault goes to a temporary home, never the person's.
    QTemporaryDir casa;
    qputenv("HOME", casa.path().toUtf8());
    qputenv("XDG_DATA_HOME", (casa.path() + QStringLiteral("/.local/share")).toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir(Checkpoints::pastaDoCofre()).removeRecursively();
    return 0;
}
