// The git runner and what is built on it: the per-command overhead of the hardened runner
// (its configuration queries and capped draining) next to a bare start of git; a command
// printing 600 KB on both streams, with the process's peak memory; the snapshot of a work
// area whose 10,000 tracked files all changed; and the wait a long section on one
// repository imposes on a section of another (by design: one queue for all of them).

#include "core/git/git_paralelo.h"
#include "projeto_de_bench.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

QString repositorio(const QString& nome, int arquivos) {
    return repositorioDeBench(pastaDoBench() + u'/' + nome, arquivos, 100, u"f"_s,
                              [](int) { return QByteArray("a\n"); });
}

long picoKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_GitSemRunner(benchmark::State& s) {
    const QString r = repositorio(u"nu"_s, 1);
    for (auto _ : s) {
        QProcess p;
        p.setWorkingDirectory(r);
        p.start(u"git"_s, {u"rev-parse"_s, u"HEAD"_s});
        p.waitForFinished(-1);
        benchmark::DoNotOptimize(p.readAllStandardOutput());
    }
}
BENCHMARK(BM_GitSemRunner)->Unit(benchmark::kMillisecond);

// A read (one configuration query in front) and a commit-like command (two).
void BM_GitNoRunner(benchmark::State& s) {
    const QString r = repositorio(u"runner"_s + QString::number(s.range(0)), 1);
    const QStringList args = s.range(0) ? QStringList{u"log"_s, u"-1"_s, u"--format=%H"_s, u"--"_s, u"commit"_s}
                                        : QStringList{u"rev-parse"_s, u"HEAD"_s};
    for (auto _ : s)
        benchmark::DoNotOptimize(esperar(git_paralelo::executarGitLocal(u"git"_s, args, r)));
    s.SetLabel(s.range(0) ? "with the signing query" : "one query");
}
BENCHMARK(BM_GitNoRunner)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SaidaDe600KbNosDoisFluxos(benchmark::State& s) {
    const long antes = picoKb();
    for (auto _ : s) {
        const ResultadoDeProcesso r = esperar(git_paralelo::executarGitLocal(
            u"/bin/sh"_s, {u"-c"_s, u"head -c 600000 /dev/zero; head -c 600000 /dev/zero >&2"_s},
            pastaDoBench()));
        benchmark::DoNotOptimize(r.saida.size());
    }
    s.counters["pico_kb_a_mais"] = double(picoKb() - antes);
}
BENCHMARK(BM_SaidaDe600KbNosDoisFluxos)->Unit(benchmark::kMillisecond)->Iterations(20);

// The snapshot's answer, or the refusal's code (the task must not throw into waitFor).
QCoro::Task<QString> fotografar(AreaGitParalela area) {
    try {
        const FotografiaGitParalela f = co_await git_paralelo::fotografiaGitParalelo(area, {});
        co_return f.assinatura;
    } catch (const FalhaGitParalelo& e) {
        co_return e.codigo;
    }
}

// 0: 10,000 new untracked files (each read and hashed); 1: 10,000 changed tracked files,
// whose diff passes the runner's cap, so the snapshot refuses ("saida_git_incompleta").
void BM_FotografiaCom10MilAlterados(benchmark::State& s) {
    const QString origem = repositorio(u"foto"_s + QString::number(s.range(0)), s.range(0) ? 10'000 : 1);
    const AreaGitParalela area =
        esperar(GitParalelo().criar([] {}, u"bench"_s, origem, pastaDoBench() + u"/areas"_s, {}));
    for (int i = 0; i < 10'000; ++i)
        gravarComPastas(area.caminho + u'/' + arquivoDoRepositorio(i, 100, u"f"_s), "mudou\n");
    QString resposta;
    for (auto _ : s)
        resposta = esperar(fotografar(area));
    s.SetLabel(resposta.size() == 64 ? "signed" : resposta.toStdString());
}
BENCHMARK(BM_FotografiaCom10MilAlterados)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

QCoro::Task<int> esperarNaFila(QString longo, QString curto, qint64* esperaMs) {
    const GitParalelo p;
    std::function<QCoro::Task<int>(SecaoGitParalela)> demorado = [](SecaoGitParalela) -> QCoro::Task<int> {
        const QStringList dormir{u"-c"_s, u"sleep 0.2"_s};
        const ResultadoDeProcesso r = co_await git_paralelo::executarGitLocal(u"/bin/sh"_s, dormir, QDir::tempPath());
        co_return r.codigo;
    };
    QElapsedTimer t;
    std::function<QCoro::Task<int>(SecaoGitParalela)> rapido = [&t, esperaMs](SecaoGitParalela) -> QCoro::Task<int> {
        *esperaMs = t.elapsed();
        co_return 0;
    };
    auto primeiro = p.exclusivoParaTeste<int>(longo, demorado, {});
    t.start();
    auto segundo = p.exclusivoParaTeste<int>(curto, rapido, {});
    co_await std::move(primeiro);
    co_return co_await std::move(segundo);
}

void BM_EsperaAtrasDeUmaSecaoLonga(benchmark::State& s) {
    const QString a = repositorio(u"longo"_s, 1), b = repositorio(u"curto"_s, 1);
    qint64 espera = 0, soma = 0;
    for (auto _ : s) {
        esperar(esperarNaFila(a, b, &espera));
        soma += espera;
    }
    s.counters["espera_ms"] = double(soma) / double(s.iterations());
}
BENCHMARK(BM_EsperaAtrasDeUmaSecaoLonga)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return rodarNumaCasaTemporaria(argc, argv);
}
