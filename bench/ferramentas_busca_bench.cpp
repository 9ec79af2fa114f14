// The project search and the file reader as a turn calls them. The search runs over a
// generated tree (3,000 source files, a dependency folder it must skip) and is weighed
// against ripgrep run alone on the same tree: "vezes_o_rg" is the tool's time over rg's.
// Reading a 10 MB file reports the longest time the event loop went without a turn while
// the read ran ("maior_trava_ms"): the interface thread must stay free.

#include "core/app_state/servicos.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

QString raiz;

void escrever(const QString& relativo, const QByteArray& bytes) {
    const QString caminho = QDir(raiz).filePath(relativo);
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// 3,000 files of 200 lines in 60 folders; one line in 50 files holds the searched word.
// node_modules holds as many files again, all matching, which the tool never enters.
void gerarArvore() {
    QByteArray comum;
    for (int l = 0; l < 200; ++l)
        comum += "const valor" + QByteArray::number(l) + " = calcular(" + QByteArray::number(l) + ");\n";
    for (int i = 0; i < 3'000; ++i) {
        QByteArray conteudo = comum;
        if (i % 60 == 0) conteudo += "// marcadorRaro aqui\n";
        escrever(QStringLiteral("src/m%1/arquivo%2.js").arg(i % 60).arg(i), conteudo);
        escrever(QStringLiteral("node_modules/p%1/index%2.js").arg(i % 60).arg(i), comum + "marcadorRaro\n");
    }
}

Acao executar(const QString& nome, const Json& argumentos) {
    Projeto projeto;
    projeto.nome = QStringLiteral("bench");
    projeto.caminho = raiz;
    OpcoesDaChamada o;
    o.projeto = projeto;
    return esperar(servicos::ferramentas().executar(Zona{}, nome, argumentos, QStringLiteral("c1"), o));
}

// ripgrep alone over the same files: the folders the tool never enters are skipped here
// too, or rg would read twice the tree and the ratio would flatter the tool.
qint64 rgSozinhoNs() {
    QStringList argumentos{QStringLiteral("--line-number"), QStringLiteral("--column"),
                           QStringLiteral("--hidden"), QStringLiteral("--fixed-strings")};
    for (const QString& nome : arquivos_do_projeto::pastasIgnoradas())
        argumentos << QStringLiteral("--glob") << QStringLiteral("!**/") + nome + QStringLiteral("/**");
    argumentos << QStringLiteral("--") << QStringLiteral("marcadorRaro") << QStringLiteral(".");
    QProcess rg;
    rg.setWorkingDirectory(raiz);
    QElapsedTimer t;
    t.start();
    rg.start(QStringLiteral("rg"), argumentos);
    rg.waitForFinished(-1);
    rg.readAllStandardOutput();
    return t.nsecsElapsed();
}

void BM_BuscaDoProjetoContraRg(benchmark::State& estado) {
    if (QStandardPaths::findExecutable(QStringLiteral("rg")).isEmpty()) {
        estado.SkipWithError("rg is not installed (Debian package ripgrep)");
        return;
    }
    double ferramenta = 0;
    double sozinho = 0;
    for (auto _ : estado) {
        QElapsedTimer t;
        t.start();
        const Acao a = executar(QStringLiteral("buscar_arquivos"), Json{{"texto", "marcadorRaro"}});
        ferramenta += double(t.nsecsElapsed());
        estado.PauseTiming();
        if (!a.ok || a.saida.count(QLatin1Char('\n')) + 1 != 50)
            estado.SkipWithError("the search found otherwise");
        sozinho += double(rgSozinhoNs());
        estado.ResumeTiming();
    }
    estado.counters["vezes_o_rg"] = sozinho > 0 ? ferramenta / sozinho : 0;
}
BENCHMARK(BM_BuscaDoProjetoContraRg)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LerArquivoDe10MB(benchmark::State& estado) {
    QByteArray linha(99, 'x');
    linha += '\n';
    QByteArray grande;
    while (grande.size() < 10 * 1'048'576)
        grande += linha;
    escrever(QStringLiteral("grande.log"), grande);
    // Each read's longest hold; the first read also pays what the process sets up once.
    std::vector<qint64> travas;
    for (auto _ : estado) {
        // A 1 ms tick on this thread: the gap between two ticks is how long it was held.
        QElapsedTimer desde;
        desde.start();
        qint64 maior = 0;
        QTimer pulso;
        QObject::connect(&pulso, &QTimer::timeout, [&] { maior = std::max(maior, desde.restart()); });
        pulso.start(1);
        const Acao a = executar(QStringLiteral("ler_arquivo"), Json{{"caminho", "grande.log"}});
        pulso.stop();
        maior = std::max(maior, desde.elapsed());
        travas.push_back(maior);
        if (!a.ok) estado.SkipWithError("the file was not read");
    }
    if (travas.empty()) return;
    estado.counters["primeira_trava_ms"] = double(travas.front());
    std::sort(travas.begin(), travas.end());
    estado.counters["maior_trava_ms"] = double(travas.back());
    estado.counters["trava_mediana_ms"] = double(travas.at(travas.size() / 2));
}
BENCHMARK(BM_LerArquivoDe10MB)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir casa;
    qputenv("HOME", casa.path().toUtf8());
    esperar(servicos::store().init());
    esperar(servicos::store().setContaLocal(QStringLiteral("eu")));
    esperar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    QTemporaryDir projeto;
    raiz = QFileInfo(projeto.path()).canonicalFilePath();
    gerarArvore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
