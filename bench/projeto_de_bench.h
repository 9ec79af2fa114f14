#pragma once

// The set-up the benchmarks of project files share: a git repository of many files, the
// batch of files an all-or-nothing writer changes, the peak memory one call adds, a call's
// failure kept instead of thrown into the event loop (depuracao::textoDoErro reads it), and
// a main whose home is temporary.

#include "aplicacao_de_bench.h"
#include "arquivos_de_bench.h"
#include "core/projetos/projeto.h"
#include "medidas_do_processo.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <exception>
#include <functional>

#include <malloc.h>
#include <sys/resource.h>

// git in `pasta` with a fixed author and default branch, waited for.
inline void gitDoBench(const QString& pasta, const QStringList& argumentos) {
    QProcess p;
    p.setWorkingDirectory(pasta);
    p.start(QStringLiteral("git"),
            QStringList{QStringLiteral("-c"), QStringLiteral("user.name=B"), QStringLiteral("-c"),
                        QStringLiteral("user.email=b@b.invalid"), QStringLiteral("-c"),
                        QStringLiteral("init.defaultBranch=main")} +
                argumentos);
    p.waitForFinished(-1);
}

// `caminho` with its folders, holding `bytes`.
inline void gravarComPastas(const QString& caminho, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(caminho).path());
    gravar(caminho, bytes);
}

// The relative path of the i-th file of a bench repository: "d<i % pastas>/<prefixo><i>.txt".
inline QString arquivoDoRepositorio(int i, int pastas, const QString& prefixo) {
    return QStringLiteral("d") + QString::number(i % pastas) + u'/' + prefixo + QString::number(i) +
           QStringLiteral(".txt");
}

// A repository at `pasta` with `arquivos` files (arquivoDoRepositorio, each holding
// `conteudoDe(i)`), all in its first commit on "main".
inline QString repositorioDeBench(const QString& pasta, int arquivos, int pastas, const QString& prefixo,
                                  const std::function<QByteArray(int)>& conteudoDe) {
    QDir().mkpath(pasta);
    gitDoBench(pasta, {QStringLiteral("init"), QStringLiteral("-q")});
    for (int i = 0; i < arquivos; ++i)
        gravarComPastas(pasta + u'/' + arquivoDoRepositorio(i, pastas, prefixo), conteudoDe(i));
    gitDoBench(pasta, {QStringLiteral("add"), QStringLiteral("-A")});
    gitDoBench(pasta, {QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("inicio")});
    return pasta;
}

// A folder of this run of the benchmark, in canonical form; removed at exit.
inline const QString& pastaDoBench() {
    static QTemporaryDir pasta;
    static const QString caminho = QFileInfo(pasta.path()).canonicalFilePath();
    return caminho;
}

inline Projeto projetoLocalDeBench(const QString& nome, const QString& caminho) {
    Projeto p;
    p.nome = nome;
    p.caminho = caminho;
    return p;
}

// The files of a batch: "<raiz>/arquivo-<i>.txt" for i below `quantos`.
inline QStringList arquivosDoLote(const QString& raiz, int quantos) {
    QStringList r;
    for (int i = 0; i < quantos; ++i)
        r << raiz + QStringLiteral("/arquivo-") + QString::number(i) + QStringLiteral(".txt");
    return r;
}

inline void gravarTodos(const QStringList& caminhos, const QByteArray& bytes) {
    for (const QString& c : caminhos)
        gravar(c, bytes);
}

inline bool todosGuardam(const QStringList& caminhos, const QByteArray& bytes) {
    return std::all_of(caminhos.cbegin(), caminhos.cend(), [&](const QString& c) { return ler(c) == bytes; });
}

// The most memory one call added over the runs: the peak is started again from what the
// process holds right before the call (`comecar`), and read right after it (`terminar`).
// The memory freed by earlier runs goes back to the system first, so that a call reusing it
// still shows what it takes.
struct PicoDaChamada {
    qint64 baseKiB = 0;
    double maiorMiB = 0;
    void comecar() {
        malloc_trim(0);
        zerarPico();
        baseKiB = memoriaKiB("VmRSS");
    }
    void terminar() { maiorMiB = std::max(maiorMiB, double(memoriaKiB("VmHWM") - baseKiB) / 1024.0); }
};

// CPU time of the children this process waited for (git), in ms.
inline double cpuDosFilhosMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Awaits `tarefa`, keeping its failure in `erro` (a task must not throw into waitFor).
inline QCoro::Task<> guardandoFalha(QCoro::Task<> tarefa, std::exception_ptr& erro) {
    try {
        co_await std::move(tarefa);
    } catch (...) {
        erro = std::current_exception();
    }
}

// The same for a task with an answer, kept in `saida`.
template <typename T>
QCoro::Task<> guardandoFalha(QCoro::Task<T> tarefa, T& saida, std::exception_ptr& erro) {
    try {
        saida = co_await std::move(tarefa);
    } catch (...) {
        erro = std::current_exception();
    }
}

// The main of a benchmark whose home (and so its settings store and the checkpoint vault)
// is a temporary folder: `antes` runs once the application exists, `depois` once the
// benchmarks ran, both inside that home.
inline int rodarNumaCasaTemporaria(int argc, char** argv, const std::function<void()>& antes = {},
                                   const std::function<void()>& depois = {}) {
    AplicacaoDeBench app(argc, argv);
    QTemporaryDir casa;
    qputenv("HOME", casa.path().toUtf8());
    qputenv("XDG_DATA_HOME", (casa.path() + QStringLiteral("/.local/share")).toUtf8());
    if (antes) antes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (depois) depois();
    return 0;
}
