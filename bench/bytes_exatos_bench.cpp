// Exact-bytes application at its limits (100 swaps, 8 MiB a file, 32 MiB a side), on this
// computer and on a project of a real sshd on loopback (through its file sessions): 32 files
// of 1 MiB and 4 files of 8 MiB (every file proven, written, read back and confirmed); the
// same batch rolled back when the write of its last file is refused (the rollback's own time
// beside the whole call's); and the batches of 100 files of 1 MiB and 10 of 8 MiB, which
// pass the 32 MiB total: they are refused before anything is written, but only once the
// files within the total were read and proven. Every run checks the files afterwards; the
// peak memory the call added is reported beside the time.

#include "core/base/depuracao.h"

#include "apoio/acesso_do_processo.h"
#include "core/app_state/servicos.h"
#include "core/checkpoints/acesso_do_projeto.h"
#include "core/checkpoints/aplicacao_bytes_exatos.h"
#include "data/store.h"
#include "projeto_de_bench.h"
#include "servidor_ssh_de_bench.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <optional>
#include <stdexcept>

namespace {

enum class FimDoLote { aplicado, revertido, recusado };

void medir(benchmark::State& estado, bool noServidor, int arquivos, qint64 tamanho, FimDoLote fim) {
    std::optional<QTemporaryDir> pastaLocal;
    Projeto projeto;
    QString raiz;
    if (noServidor) {
        ServidorSshDoBench& s = servidorSshDoBench();
        if (!s.erro.isEmpty()) {
            estado.SkipWithError(s.erro.toStdString().c_str());
            return;
        }
        projeto = s.projeto;
        raiz = s.projeto.caminho + QStringLiteral("/lote-") + QString::number(arquivos) + u'-' +
               QString::number(tamanho);
        QDir().mkpath(raiz);
    } else {
        pastaLocal.emplace();
        raiz = QDir(pastaLocal->path()).canonicalPath();
        projeto = projetoLocalDeBench(QStringLiteral("bench"), raiz);
    }
    const QByteArray antes = conteudo(tamanho, 1);
    const QByteArray depois = conteudo(tamanho, 2);
    const QStringList caminhos = arquivosDoLote(raiz, arquivos);
    QList<TrocaDeBytesExatos> trocas;
    for (const QString& c : caminhos)
        trocas << TrocaDeBytesExatos{c, antes, depois, std::nullopt, std::nullopt};
    const QString ultimo = caminhos.last();
    aplicacao_bytes_exatos::OpcoesDosBytesExatos opcoes;
    opcoes.donoAtual = [] { return QStringLiteral("bench"); };
    const QString esperado = fim == FimDoLote::revertido ? QStringLiteral("bench: refused")
                             : fim == FimDoLote::recusado
                                 ? QStringLiteral("Bad state: checkpoint_total_limit")
                                 : QString();
    PicoDaChamada pico;
    double reversaoMs = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        gravarTodos(caminhos, antes);
        AcessoAosArquivos acesso =
            noServidor ? acesso_do_projeto::porSftp(apoio::acessoDoProcesso(), Zona{}, projeto,
                                                    servidorSshDoBench().terminal->clienteSsh())
                       : AcessoAosArquivos::local(apoio::acessoDoProcesso());
        acesso.projeto = projeto;
        // From the refused write to the end of the call: the rollback.
        auto recusa = std::make_shared<QElapsedTimer>();
        if (fim == FimDoLote::revertido) {
            const auto original = acesso.gravar;
            acesso.gravar = [original, ultimo,
                             recusa](QString caminho, QByteArray bytes, std::optional<int> m,
                                     std::function<QCoro::Task<>()> antesDeTrocar) -> QCoro::Task<> {
                if (caminho == ultimo) {
                    recusa->start();
                    throw std::runtime_error("bench: refused");
                }
                co_await original(caminho, bytes, m, antesDeTrocar);
            };
        }
        pico.comecar();
        estado.ResumeTiming();
        std::exception_ptr erro;
        QCoro::waitFor(guardandoFalha(aplicarBytesExatos(
                                          std::move(acesso), trocas, [] {}, opcoes),
                                      erro));
        estado.PauseTiming();
        if (recusa->isValid()) reversaoMs += double(recusa->nsecsElapsed()) / 1e6;
        pico.terminar();
        const QString texto = depuracao::textoDoErro(erro);
        if (texto != esperado) {
            estado.SkipWithError(texto.isEmpty() ? "the call did not fail as it should" : qPrintable(texto));
            break;
        }
        // Applied: every file holds the new bytes. Rolled back or refused: every file is as it was.
        if (!todosGuardam(caminhos, fim == FimDoLote::aplicado ? depois : antes)) {
            estado.SkipWithError("files do not hold the expected bytes");
            break;
        }
        estado.ResumeTiming();
    }
    estado.counters["pico_MiB"] = pico.maiorMiB;
    if (fim == FimDoLote::revertido && estado.iterations())
        estado.counters["reversao_ms"] = reversaoMs / double(estado.iterations());
    // A refused batch writes nothing: no bytes a second for it.
    if (fim == FimDoLote::recusado)
        estado.SetLabel("checkpoint_total_limit");
    else
        estado.SetBytesProcessed(qint64(estado.iterations()) * arquivos * tamanho);
}

constexpr qint64 k1MiB = 1 << 20;
constexpr qint64 k8MiB = aplicacao_bytes_exatos::kLimiteDoArquivo;

void BM_Aplicar32De1MiB(benchmark::State& e) {
    medir(e, false, 32, k1MiB, FimDoLote::aplicado);
}
void BM_Aplicar4De8MiB(benchmark::State& e) {
    medir(e, false, 4, k8MiB, FimDoLote::aplicado);
}
void BM_Reverter32De1MiB(benchmark::State& e) {
    medir(e, false, 32, k1MiB, FimDoLote::revertido);
}
void BM_Reverter4De8MiB(benchmark::State& e) {
    medir(e, false, 4, k8MiB, FimDoLote::revertido);
}
void BM_Recusar100De1MiB(benchmark::State& e) {
    medir(e, false, 100, k1MiB, FimDoLote::recusado);
}
void BM_Recusar10De8MiB(benchmark::State& e) {
    medir(e, false, 10, k8MiB, FimDoLote::recusado);
}
void BM_AplicarSsh32De1MiB(benchmark::State& e) {
    medir(e, true, 32, k1MiB, FimDoLote::aplicado);
}
void BM_AplicarSsh4De8MiB(benchmark::State& e) {
    medir(e, true, 4, k8MiB, FimDoLote::aplicado);
}
void BM_ReverterSsh32De1MiB(benchmark::State& e) {
    medir(e, true, 32, k1MiB, FimDoLote::revertido);
}
void BM_ReverterSsh4De8MiB(benchmark::State& e) {
    medir(e, true, 4, k8MiB, FimDoLote::revertido);
}
void BM_RecusarSsh100De1MiB(benchmark::State& e) {
    medir(e, true, 100, k1MiB, FimDoLote::recusado);
}
void BM_RecusarSsh10De8MiB(benchmark::State& e) {
    medir(e, true, 10, k8MiB, FimDoLote::recusado);
}

// Wall time, and the CPU time of the whole process (the SSH session's reader threads too;
// the server's is not counted).
void comoLote(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime()->UseRealTime();
}

BENCHMARK(BM_Aplicar32De1MiB)->Apply(comoLote);
BENCHMARK(BM_Aplicar4De8MiB)->Apply(comoLote);
BENCHMARK(BM_Reverter32De1MiB)->Apply(comoLote);
BENCHMARK(BM_Reverter4De8MiB)->Apply(comoLote);
BENCHMARK(BM_Recusar100De1MiB)->Apply(comoLote);
BENCHMARK(BM_Recusar10De8MiB)->Apply(comoLote);
BENCHMARK(BM_AplicarSsh32De1MiB)->Apply(comoLote);
BENCHMARK(BM_AplicarSsh4De8MiB)->Apply(comoLote);
BENCHMARK(BM_ReverterSsh32De1MiB)->Apply(comoLote);
BENCHMARK(BM_ReverterSsh4De8MiB)->Apply(comoLote);
BENCHMARK(BM_RecusarSsh100De1MiB)->Apply(comoLote);
BENCHMARK(BM_RecusarSsh10De8MiB)->Apply(comoLote);

} // namespace

int main(int argc, char** argv) {
    return rodarNumaCasaTemporaria(
        argc, argv,
        [] {
            QCoro::waitFor(servicos::store().init());
            QCoro::waitFor(servicos::store().setContaLocal(QStringLiteral("eu")));
        },
        [] { encerrarServidorSshDoBench(); });
}
