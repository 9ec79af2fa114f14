// What the JavaScript worker costs the first time each bundle is needed: resident memory
// and wall time of the first code highlighting (the highlighter bundle) and of the first
// formula (the TeX bundle), each measured in a fresh worker and again once both are
// loaded. Nothing of it is paid by a program that never shows code or formulas: the
// worker thread and its engine start on the first call.
//   rss_antes_mb     resident memory before the call (the worker not started, or started
//                    with the other bundle)
//   rss_mb_a_mais    resident memory the call added
//   primeira_ms      wall time of the first call, answer included
//   primeira_cpu_ms  CPU of the process over the first call (the worker's start and load)
//   seguinte_ms      a second call of the same kind with another input

#include "core/js/motor_js.h"
#include "ui/mensagem/formulas.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <optional>
#include <sys/resource.h>

namespace {

double residenteMb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> campos = f.readAll().split(' ');
    return campos.size() > 1 ? double(campos.at(1).toLong()) * 4.0 / 1024.0 : 0;
}

double cpuDoProcessoMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Calls the bundle and waits for its answer; false when it failed or took too long.
bool chamar(MotorJs& motor, const QString& recurso, const QString& global, const QString& funcao,
            const QVariantList& args) {
    QEventLoop laco;
    bool ok = false;
    QObject contexto;
    motor.chamar(recurso, global, funcao, args, &contexto, [&](ResultadoJs r) {
        ok = r.ok && !r.valor.isEmpty();
        laco.quit();
    });
    QTimer::singleShot(120'000, &laco, &QEventLoop::quit);
    laco.exec();
    return ok;
}

struct Tipo {
    QString recurso, global, funcao;
    QVariantList primeiro, segundo;
};

Tipo tipo(int i) {
    if (i == 0)
        return {QStringLiteral(":/js/realce.mjs"),
                QStringLiteral("LumoraRealce"),
                QStringLiteral("arvore"),
                {QStringLiteral("int soma(int a, int b) {\n    return a + b;\n}"), QStringLiteral("cpp")},
                {QStringLiteral("def f(x):\n    return x * 2"), QStringLiteral("python")}};
    return {QString::fromLatin1(formulas::recurso),
            QString::fromLatin1(formulas::global),
            QStringLiteral("tex2svg"),
            {QStringLiteral("\\frac{a}{b} + \\sqrt{x^2 + 1}"), true},
            {QStringLiteral("\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}"), false}};
}

// Arg 0: the first call is code highlighting; 1: a formula. Arg 1: the other bundle was
// loaded first (1) or the worker is fresh (0).
void BM_PrimeiroUsoDoMotorJs(benchmark::State& estado) {
    const Tipo t = tipo(int(estado.range(0)));
    const bool outroAntes = estado.range(1) != 0;
    std::optional<MotorJs> motor;
    for (auto _ : estado) {
        estado.PauseTiming();
        // A fresh worker each time (the one before stops first).
        motor.reset();
        motor.emplace();
        malloc_trim(0);
        bool ok = true;
        if (outroAntes) {
            const Tipo o = tipo(1 - int(estado.range(0)));
            ok = chamar(*motor, o.recurso, o.global, o.funcao, o.primeiro);
        }
        malloc_trim(0);
        const double antes = residenteMb();
        estado.ResumeTiming();
        QElapsedTimer relogio;
        relogio.start();
        const double cpuAntes = cpuDoProcessoMs();
        ok = chamar(*motor, t.recurso, t.global, t.funcao, t.primeiro) && ok;
        const double primeira = double(relogio.nsecsElapsed()) / 1e6;
        const double primeiraCpu = cpuDoProcessoMs() - cpuAntes;
        relogio.restart();
        ok = chamar(*motor, t.recurso, t.global, t.funcao, t.segundo) && ok;
        const double seguinte = double(relogio.nsecsElapsed()) / 1e6;
        estado.PauseTiming();
        estado.counters["rss_antes_mb"] = antes;
        estado.counters["rss_mb_a_mais"] = residenteMb() - antes;
        estado.counters["primeira_ms"] = primeira;
        estado.counters["primeira_cpu_ms"] = primeiraCpu;
        estado.counters["seguinte_ms"] = seguinte;
        if (!ok) estado.SkipWithError("the worker gave no answer");
        estado.ResumeTiming();
    }
}
BENCHMARK(BM_PrimeiroUsoDoMotorJs)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("rss_ao_iniciar_mb", QString::number(residenteMb(), 'f', 1).toStdString());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
