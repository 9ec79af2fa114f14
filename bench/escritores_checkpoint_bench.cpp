// The all-or-nothing writers of a turn's undo on this computer: restoring 100 files of
// 1 MiB and 10 files of 8 MiB (every file proven, written and read back), and the same
// batch rolled back when its last change is refused. Every run checks that the files hold
// the expected bytes afterwards; the peak memory the batch added is reported beside the time.

#include "core/checkpoints/checkpoint.h"

#include "apoio/acesso_do_processo.h"
#include "projeto_de_bench.h"

#include <benchmark/benchmark.h>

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
    const QStringList caminhos = arquivosDoLote(raiz, arquivos);
    std::optional<CheckpointDoTurno> turno;
    const QString id = QStringLiteral("bench-") + QString::number(arquivos) + u'-' + QString::number(tamanho);
    for (const QString& c : caminhos) {
        gravar(c, antes);
        turno = Checkpoints::guardarAntes(turno, antes, c, true, id);
        gravar(c, depois);
        Checkpoints::guardarDepois(*turno, c, depois);
    }
    const QString ultimo = caminhos.first();
    PicoDaChamada pico;
    for (auto _ : estado) {
        estado.PauseTiming();
        gravarTodos(caminhos, depois);
        CheckpointDoTurno c = *turno;
        OpcoesDeRestauracao opcoes;
        if (falharNoUltimo)
            opcoes.antesDeRestaurar = [ultimo](QString caminho) -> QCoro::Task<> {
                if (caminho == ultimo) throw std::runtime_error("bench: refused");
                co_return;
            };
        pico.comecar();
        estado.ResumeTiming();
        ResultadoDeRestauracao r;
        std::exception_ptr erro;
        QCoro::waitFor(
            guardandoFalha(Checkpoints::restaurarEm(AcessoAosArquivos::local(apoio::acessoDoProcesso()), c,
                                                    std::move(opcoes)),
                           r, erro));
        estado.PauseTiming();
        pico.terminar();
        if (erro) {
            estado.SkipWithError("restore threw");
            break;
        }
        // Restored: every file holds its before bytes. Rolled back: every file is as it was.
        if (!todosGuardam(caminhos, falharNoUltimo ? depois : antes) || r.concluiu() == falharNoUltimo) {
            estado.SkipWithError("files do not hold the expected bytes");
            break;
        }
        estado.ResumeTiming();
    }
    estado.counters["pico_MiB"] = pico.maiorMiB;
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
    // The checkpoint vault goes to the temporary home, never the person's.
    return rodarNumaCasaTemporaria(argc, argv, {},
                                   [] { QDir(Checkpoints::pastaDoCofre()).removeRecursively(); });
}
