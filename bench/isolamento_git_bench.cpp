// Preparing an isolated work area of a 20,000-file repository: a worktree (git adds it, then
// every tracked file is compared with the disk and the project is captured twice) and a copy
// area (every file copied and hashed, then committed into the snapshot repository). The
// counters give the CPU time of the git children next to the process's own.

#include "core/projetos/isolamento_git.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

QString base;

void git(const QString& pasta, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(pasta);
    p.start(u"git"_s, QStringList{u"-c"_s, u"user.name=B"_s, u"-c"_s, u"user.email=b@b.invalid"_s, u"-c"_s,
                                  u"init.defaultBranch=main"_s} +
                          args);
    p.waitForFinished(-1);
}

const QString& repositorio() {
    static const QString r = [] {
        const QString pasta = base + u"/repo"_s;
        QDir().mkpath(pasta);
        git(pasta, {u"init"_s, u"-q"_s});
        for (int i = 0; i < 20'000; ++i) {
            const QString c = pasta + u"/d"_s + QString::number(i % 200) + u"/arquivo_"_s + QString::number(i) + u".txt"_s;
            QDir().mkpath(QFileInfo(c).path());
            QFile f(c);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray("linha de texto do arquivo ") + QByteArray::number(i) + "\n");
        }
        git(pasta, {u"add"_s, u"-A"_s});
        git(pasta, {u"commit"_s, u"-qm"_s, u"inicio"_s});
        return pasta;
    }();
    return r;
}

double cpuFilhosMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

void BM_PrepararWorktree(benchmark::State& s) {
    Projeto p;
    p.nome = u"repo"_s;
    p.caminho = repositorio();
    const QString areas = base + u"/areas-wt"_s;
    const double antes = cpuFilhosMs();
    int n = 0;
    for (auto _ : s) {
        const auto area = QCoro::waitFor(
            IsolamentoGit::preparar(p, u"bench"_s + QString::number(n++), false, 15, false, areas));
        s.PauseTiming();
        if (!area) s.SkipWithError("no area");
        else git(p.caminho, {u"worktree"_s, u"remove"_s, u"--force"_s, area->caminho()});
        s.ResumeTiming();
    }
    s.counters["git_cpu_ms"] = benchmark::Counter((cpuFilhosMs() - antes) / double(n));
}
BENCHMARK(BM_PrepararWorktree)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime()->UseRealTime();

void BM_PrepararCopia(benchmark::State& s) {
    Projeto p;
    p.nome = u"repo"_s;
    p.caminho = repositorio();
    const QString areas = base + u"/areas-copia"_s;
    const double antes = cpuFilhosMs();
    int n = 0;
    for (auto _ : s) {
        const auto area =
            QCoro::waitFor(AreaIsoladaCopia::preparar(p, u"bench"_s + QString::number(n++), areas, Zona{}));
        s.PauseTiming();
        if (!area) s.SkipWithError("no area");
        else QDir(area->caminho()).removeRecursively();
        s.ResumeTiming();
    }
    s.counters["git_cpu_ms"] = benchmark::Counter((cpuFilhosMs() - antes) / double(n));
}
BENCHMARK(BM_PrepararCopia)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir pasta;
    base = QFileInfo(pasta.path()).canonicalFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
