// Isolated work areas of a 20,000-file repository. Preparing one: a worktree (git adds it,
// then every tracked file is compared with the disk and the project is captured twice) and
// a copy area (every file copied and hashed, then committed into the snapshot repository).
// Inspecting one once a few of its files changed (five edited, one added): the live
// inspection a turn runs after each write, and the closing one that also proves the changes
// still fit the real project; for a worktree, a copy with its snapshot repository and a copy
// without one (every file hashed again). Each row gives the CPU time of the git children
// next to the process's own, and the longest the calling (interface) thread was held at once.

#include "core/base/depuracao.h"

#include "apoio/acesso_do_processo.h"
#include "core/isolamento/isolamento_git.h"
#include "medir_bloqueio.h"
#include "projeto_de_bench.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kArquivos = 20'000;

const QString& repositorio() {
    static const QString r = repositorioDeBench(
        pastaDoBench() + u"/repo"_s, kArquivos, 200, u"arquivo_"_s, [](int i) -> QByteArray {
            return QByteArray("linha de texto do arquivo ") + QByteArray::number(i) + "\n";
        });
    return r;
}

Projeto projetoDoRepositorio() {
    return projetoLocalDeBench(u"repo"_s, repositorio());
}

// The CPU time of the git children per run, and the longest hold of the calling thread.
struct MedidasDaArea {
    double cpuAntes = cpuDosFilhosMs();
    double maiorParadaMs = 0;
    void anotar(const BloqueioDaTarefa& b) { maiorParadaMs = std::max(maiorParadaMs, b.maiorMs()); }
    void publicar(benchmark::State& s) const {
        if (!s.iterations()) return;
        s.counters["git_cpu_ms"] = (cpuDosFilhosMs() - cpuAntes) / double(s.iterations());
        s.counters["maior_parada_ms"] = maiorParadaMs;
    }
};

QCoro::Task<std::shared_ptr<AreaIsoladaDeTarefa>> worktree(QString areas, QString tarefa) {
    co_return co_await IsolamentoGit::preparar(apoio::acessoDoProcesso(), projetoDoRepositorio(), tarefa,
                                               false, 15, false, areas);
}

QCoro::Task<std::shared_ptr<AreaIsoladaCopia>> copia(QString areas, QString tarefa) {
    co_return co_await AreaIsoladaCopia::preparar(apoio::acessoDoProcesso(), projetoDoRepositorio(), tarefa,
                                                  areas, Zona{});
}

// Prepares areas of the repository under "<bench folder>/<pasta>", one a run, each of the
// kind `tipo`; `remover` takes each away, off the clock.
template <typename Area>
void medirPreparo(benchmark::State& s, const QString& pasta, const QString& tipo,
                  const std::function<QCoro::Task<std::shared_ptr<Area>>(QString, QString)>& preparar,
                  const std::function<void(const Area&)>& remover) {
    const QString areas = pastaDoBench() + u'/' + pasta;
    repositorio();
    MedidasDaArea m;
    int n = 0;
    for (auto _ : s) {
        const QString tarefa = u"bench"_s + QString::number(n++);
        std::shared_ptr<Area> area;
        std::exception_ptr erro;
        m.anotar(rodarMedindoBloqueio([&] { return guardandoFalha(preparar(areas, tarefa), area, erro); }));
        s.PauseTiming();
        if (erro || !area || area->tipo() != tipo) {
            s.SkipWithError(erro ? qPrintable(depuracao::textoDoErro(erro)) : "no area of that kind");
            break;
        }
        remover(*area);
        s.ResumeTiming();
    }
    m.publicar(s);
}

void BM_PrepararWorktree(benchmark::State& s) {
    medirPreparo<AreaIsoladaDeTarefa>(
        s, u"areas-wt"_s, u"worktree"_s, worktree, [](const AreaIsoladaDeTarefa& a) {
            gitDoBench(repositorio(), {u"worktree"_s, u"remove"_s, u"--force"_s, a.caminho()});
        });
}
BENCHMARK(BM_PrepararWorktree)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_PrepararCopia(benchmark::State& s) {
    medirPreparo<AreaIsoladaCopia>(s, u"areas-copia"_s, u"cofre"_s, copia,
                                   [](const AreaIsoladaCopia& a) { QDir(a.caminho()).removeRecursively(); });
}
BENCHMARK(BM_PrepararCopia)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The area inspected: 0 a worktree, 1 a copy with its snapshot repository, 2 the same copy
// without one. Five of its files edited and one added.
std::shared_ptr<AreaIsoladaDeTarefa> areaMudada(int tipo) {
    const QString areas = pastaDoBench() + u"/areas-inspecao-"_s + QString::number(tipo);
    std::shared_ptr<AreaIsoladaDeTarefa> area;
    if (tipo == 0) {
        area = QCoro::waitFor(worktree(areas, u"inspecao"_s));
    } else {
        const std::shared_ptr<AreaIsoladaCopia> c = QCoro::waitFor(copia(areas, u"inspecao"_s));
        if (c && tipo == 2)
            area = std::make_shared<AreaIsoladaCopia>(apoio::acessoDoProcesso(), projetoDoRepositorio(),
                                                      c->raiz(), c->caminho(), c->hashesIniciais(),
                                                      c->notasIniciais(), false);
        else
            area = c;
    }
    if (!area || (tipo == 0) != (area->tipo() == u"worktree"_s)) return nullptr;
    for (int i = 0; i < 5; ++i)
        gravar(area->caminho() + u'/' + arquivoDoRepositorio(i * 997, 200, u"arquivo_"_s), "mudou\n");
    gravarComPastas(area->caminho() + u"/novo/arquivo_novo.txt"_s, "novo\n");
    return area;
}

// range(0): the area (areaMudada); range(1): 1 for the closing inspection, against the real
// project.
void BM_InspecionarArea(benchmark::State& s) {
    const int tipo = int(s.range(0));
    const bool validarDestino = s.range(1) != 0;
    const std::shared_ptr<AreaIsoladaDeTarefa> area = areaMudada(tipo);
    if (!area) {
        s.SkipWithError("no area of that kind");
        return;
    }
    MedidasDaArea m;
    InspecaoDaAreaIsolada inspecao;
    for (auto _ : s) {
        std::exception_ptr erro;
        m.anotar(rodarMedindoBloqueio(
            [&] { return guardandoFalha(area->inspecionar(validarDestino), inspecao, erro); }));
        if (erro) {
            s.SkipWithError(qPrintable(depuracao::textoDoErro(erro)));
            break;
        }
        if (inspecao.mudancas.size() != 6 || !inspecao.aplicavel) {
            s.SkipWithError("the inspection did not find the six changes, or found them unfit");
            break;
        }
    }
    m.publicar(s);
    static const char* const tipos[] = {"worktree", "copy with git", "copy by hashes"};
    s.SetLabel(std::string(tipos[tipo]) + (validarDestino ? ", closing" : ", live"));
}
BENCHMARK(BM_InspecionarArea)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return rodarNumaCasaTemporaria(argc, argv);
}
