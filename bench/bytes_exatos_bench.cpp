// Exact-bytes application on this computer at its limits (32 MiB a side): 32 files of 1 MiB
// and 4 files of 8 MiB (every file proven, written, read back and confirmed), and the same
// batch rolled back when the write of its last file is refused. (100 files of 1 MiB or 10 of
// 8 MiB pass the 32 MiB total and are refused before anything is read.) Every run checks the files afterwards; the
// peak memory the call added is reported beside the time.

#include "core/projetos/aplicacao_bytes_exatos.h"
#include "arquivos_de_bench.h"
#include "medidas_do_processo.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>

namespace {

void medir(benchmark::State& estado, int arquivos, qint64 tamanho, bool falharNoUltimo) {
    QTemporaryDir pasta;
    const QString raiz = QDir(pasta.path()).canonicalPath();
    const QByteArray antes = conteudo(tamanho, 1);
    const QByteArray depois = conteudo(tamanho, 2);
    Projeto projeto;
    projeto.nome = QStringLiteral("bench");
    projeto.caminho = raiz;
    QList<TrocaDeBytesExatos> trocas;
    QStringList caminhos;
    for (int i = 0; i < arquivos; ++i) {
        const QString c = raiz + QStringLiteral("/arquivo-") + QString::number(i) + QStringLiteral(".txt");
        caminhos << c;
        trocas << TrocaDeBytesExatos{c, antes, depois, std::nullopt, std::nullopt};
    }
    const QString ultimo = caminhos.last();
    aplicacao_bytes_exatos::Opcoes opcoes;
    opcoes.donoAtual = [] { return QStringLiteral("bench"); };
    double picoMiB = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        for (const QString& c : caminhos) gravar(c, antes);
        AcessoAosArquivos acesso = AcessoAosArquivos::local();
        acesso.projeto = projeto;
        if (falharNoUltimo) {
            const auto original = acesso.gravar;
            acesso.gravar = [original, ultimo](QString caminho, QByteArray bytes, std::optional<int> m,
                                               std::function<QCoro::Task<>()> antesDeTrocar) -> QCoro::Task<> {
                if (caminho == ultimo) throw std::runtime_error("bench: refused");
                co_await original(caminho, bytes, m, antesDeTrocar);
            };
        }
        zerarPico();
        const qint64 base = memoriaKiB("VmRSS");
        estado.ResumeTiming();
        std::exception_ptr erro;
        auto rodar = [](AcessoAosArquivos a, QList<TrocaDeBytesExatos> t, aplicacao_bytes_exatos::Opcoes o,
                        std::exception_ptr& falha) -> QCoro::Task<> {
            try {
                std::function<void()> validar = [] {};
                co_await aplicarBytesExatos(std::move(a), std::move(t), validar, std::move(o));
            } catch (...) {
                falha = std::current_exception();
            }
        };
        QCoro::waitFor(rodar(std::move(acesso), trocas, opcoes, erro));
        estado.PauseTiming();
        picoMiB = std::max(picoMiB, double(memoriaKiB("VmHWM") - base) / 1024.0);
        QString texto;
        if (erro) try {
                std::rethrow_exception(erro);
            } catch (const std::exception& e) {
                texto = QString::fromUtf8(e.what());
            }
        if (falharNoUltimo ? texto != QStringLiteral("bench: refused") : bool(erro)) {
            estado.SkipWithError(texto.isEmpty() ? "the refused write did not fail the call" : qPrintable(texto));
            break;
        }
        // Applied: every file holds the new bytes. Rolled back: every file is as it was.
        const QByteArray esperado = falharNoUltimo ? antes : depois;
        const bool exato = std::all_of(caminhos.cbegin(), caminhos.cend(),
                                       [&](const QString& p) { return ler(p) == esperado; });
        if (!exato) {
            estado.SkipWithError("files do not hold the expected bytes");
            break;
        }
        estado.ResumeTiming();
    }
    estado.counters["pico_MiB"] = picoMiB;
    estado.SetBytesProcessed(qint64(estado.iterations()) * arquivos * tamanho);
}

void BM_Aplicar32De1MiB(benchmark::State& e) { medir(e, 32, 1 << 20, false); }
void BM_Aplicar4De8MiB(benchmark::State& e) { medir(e, 4, aplicacao_bytes_exatos::kLimiteDoArquivo, false); }
void BM_Reverter32De1MiB(benchmark::State& e) { medir(e, 32, 1 << 20, true); }
void BM_Reverter4De8MiB(benchmark::State& e) { medir(e, 4, aplicacao_bytes_exatos::kLimiteDoArquivo, true); }

BENCHMARK(BM_Aplicar32De1MiB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Aplicar4De8MiB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Reverter32De1MiB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Reverter4De8MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir casa;
    qputenv("HOME", casa.path().toUtf8());
    qputenv("XDG_DATA_HOME", (casa.path() + QStringLiteral("/.local/share")).toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
