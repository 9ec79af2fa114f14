// The desktop mascot's two processes: the program's controller here and its child, the program
// a person starts (LUMORA_PROGRAMA) in mascot mode, sharing the side files in a folder of
// their own, on the real clock. One pass (rows of one iteration):
//   BM_MascoteParado   SEGUNDOS (5 unless set) of idle once the child is up: CPU in ms per
//                      second (cpu_pai_ms_s, cpu_filho_ms_s) and wake-ups per second, counted
//                      as context switches of every thread (despertares_pai_s,
//                      despertares_filho_s). The parent's figures are the whole benchmark
//                      process (its heartbeat and loop are all that runs then).
//   BM_HumorAteOFilho  MUDANCAS (10 unless set) mood changes, each from the controller's
//                      update to the child's first read of the new state file (an open of it
//                      seen by inotify; the child asks its repaint in that same poll), spaced
//                      so they fall at different points of the child's poll: ms_media, ms_max.
//   BM_FilhoSemPulso   a child whose parent stops beating (as when the parent is killed):
//                      from the last heartbeat written to its exit (saida_ms), its exit code
//                      (codigo, 0 is right) and whether it left by itself (saiu, 1).
// The child is stopped through the controller between rows (parada_ms: that stop).
// BM_FilhoDoControlador starts the program exactly as the controller does (the process
// runner's base environment with the desktop's variables and this process's platform) and
// tells whether it came up (subiu: 1, its start-up log written) and whether it ended within a
// second (terminou: 0 is right, it stays; abortou: killed by a signal; codigo otherwise). The
// other rows start it through a small script that puts back this process's display variables
// (DISPLAY, WAYLAND_DISPLAY, XAUTHORITY, XDG_RUNTIME_DIR, QT_QPA_PLATFORM; offscreen when none
// is set) and then runs the program, so the figures are the program's own.
// On the X11 platform without a session bus the child starts one of its own (the bus's
// autolaunch), which the stop then waits for: parada_ms near 2 s says so; run it under
// dbus-run-session, as a desktop session has its bus.

#include "aplicacao_de_bench.h"
#include "apoio/mascote_do_programa.h"
#include "core/base/relogio.h"
#include "core/nucleo/processo.h"
#include "sinapses/mascote_desktop.h"
#include "sinapses/sinapses_estado.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <array>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

#ifndef LUMORA_PROGRAMA
#define LUMORA_PROGRAMA ""
#endif

QTemporaryDir* gPasta = nullptr;
// The script that starts the program with the display variables; see above.
QString gComTela;

QString escreverComTela(const QString& pasta) {
    QByteArray script = "#!/bin/sh\n";
    bool comPlataforma = false;
    for (const char* nome :
         {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsSet(nome)) continue;
        comPlataforma |= qstrcmp(nome, "QT_QPA_PLATFORM") == 0;
        QByteArray valor = qgetenv(nome);
        valor.replace("'", "'\\''");
        script += "export " + QByteArray(nome) + "='" + valor + "'\n";
    }
    if (!comPlataforma) script += "export QT_QPA_PLATFORM=offscreen\n";
    script += "exec '" + QFile::encodeName(QStringLiteral(LUMORA_PROGRAMA)) + "' \"$@\"\n";
    const QString caminho = pasta + u"/com-tela.sh"_s;
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    f.write(script);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return caminho;
}

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

int variavel(const char* nome, int padrao) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(nome, &ok);
    return ok && v > 0 ? v : padrao;
}

// The event loop runs for `ms` (waiting, never spinning).
void rodar(int ms) {
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec();
}

// Runs the loop until `feito` says yes (asked once per millisecond, each answer used once).
bool rodarAte(const std::function<bool()>& feito, int ms) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (feito()) return true;
        if (t.elapsed() >= ms) return false;
        rodar(1);
    }
}

// CPU of a process's live threads in ms (the run time of /proc/<pid>/task/*/schedstat, in ns:
// the ticks of /proc/<pid>/stat are too coarse for an idle process).
double cpuMs(qint64 pid) {
    double ns = 0;
    const QDir tarefas(u"/proc/%1/task"_s.arg(pid));
    for (const QString& t : tarefas.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tarefas.filePath(t + u"/schedstat"_s));
        if (f.open(QIODevice::ReadOnly)) ns += double(f.readAll().split(' ').value(0).toLongLong());
    }
    return ns / 1e6;
}

// Context switches of every thread of a process.
qint64 trocas(qint64 pid) {
    qint64 n = 0;
    const QDir tarefas(u"/proc/%1/task"_s.arg(pid));
    for (const QString& t : tarefas.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tarefas.filePath(t + u"/status"_s));
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith("voluntary_ctxt_switches:") || l.startsWith("nonvoluntary_ctxt_switches:"))
                n += l.mid(l.indexOf(':') + 1).trimmed().toLongLong();
    }
    return n;
}

Zerudad lia() {
    Zerudad s;
    s.id = u"s1"_s;
    s.nome = u"Lia"_s;
    s.estado = u"ativa"_s;
    return s;
}

MascoteDesktop& m() {
    return apoio::mascoteDoPrograma();
}

QString caminhoDoEstado() {
    return gPasta->filePath(u"sinapse-mascote.json"_s);
}

// Starts the controller's child and waits until it has logged its start-up.
nucleo::Processo* ligarFilho(benchmark::State& state) {
    apoio::reiniciarMascoteDoPrograma();
    apoio::anfitriaoDoMascote().programa = [] { return gComTela; };
    apoio::anfitriaoDoMascote().pasta = [] { return gPasta->path(); };
    QFile::remove(caminhoDoEstado() + u".log"_s);
    esperar(m().atualizar(HumorDaSinapse::neutro, lia(), false, true));
    if (!esperar(m().ligar(true)) || !m().filho()) {
        state.SkipWithError("the mascot did not start");
        return nullptr;
    }
    if (!rodarAte([] { return QFile::exists(caminhoDoEstado() + u".log"_s); }, 15'000)) {
        state.SkipWithError("the mascot never logged its start-up");
        return nullptr;
    }
    rodar(1'500); // its window shown and its first polls done
    return m().filho();
}

void desligarFilho(benchmark::State& state) {
    QElapsedTimer t;
    t.start();
    const bool ok = esperar(m().ligar(false));
    state.counters["parada_ms"] = double(t.elapsed());
    if (!ok || m().ligado()) state.SkipWithError("the mascot did not stop");
    apoio::reiniciarMascoteDoPrograma();
}

void BM_FilhoDoControlador(benchmark::State& state) {
    for (auto _ : state) {
        apoio::reiniciarMascoteDoPrograma();
        apoio::anfitriaoDoMascote().programa = [] { return QStringLiteral(LUMORA_PROGRAMA); };
        apoio::anfitriaoDoMascote().pasta = [] { return gPasta->path(); };
        QFile::remove(caminhoDoEstado() + u".log"_s);
        esperar(m().atualizar(HumorDaSinapse::neutro, lia(), false, true));
        if (!esperar(m().ligar(true)) || !m().filho()) {
            state.SkipWithError("the mascot did not start");
            return;
        }
        bool terminou = false, abortou = false;
        int codigo = -1;
        QObject::connect(m().filho(), &nucleo::Processo::terminou, [&](int c, QProcess::ExitStatus s) {
            terminou = true;
            abortou = s == QProcess::CrashExit;
            codigo = c;
        });
        const bool subiu = rodarAte([] { return QFile::exists(caminhoDoEstado() + u".log"_s); }, 5'000);
        rodarAte([&terminou] { return terminou; }, 1'000);
        state.counters["subiu"] = subiu ? 1 : 0;
        state.counters["terminou"] = terminou ? 1 : 0;
        state.counters["abortou"] = abortou ? 1 : 0;
        state.counters["codigo"] = terminou && !abortou ? codigo : -1;
        apoio::reiniciarMascoteDoPrograma();
    }
}
BENCHMARK(BM_FilhoDoControlador)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MascoteParado(benchmark::State& state) {
    const int segundos = variavel("SEGUNDOS", 5);
    for (auto _ : state) {
        nucleo::Processo* filho = ligarFilho(state);
        if (!filho) return;
        const qint64 pidFilho = filho->pid();
        const qint64 eu = getpid();
        const double cpuPai0 = cpuMs(eu), cpuFilho0 = cpuMs(pidFilho);
        const qint64 trocasPai0 = trocas(eu), trocasFilho0 = trocas(pidFilho);
        QElapsedTimer t;
        t.start();
        rodar(segundos * 1000);
        const double s = double(t.elapsed()) / 1000.0;
        state.counters["cpu_pai_ms_s"] = (cpuMs(eu) - cpuPai0) / s;
        state.counters["cpu_filho_ms_s"] = (cpuMs(pidFilho) - cpuFilho0) / s;
        state.counters["despertares_pai_s"] = double(trocas(eu) - trocasPai0) / s;
        state.counters["despertares_filho_s"] = double(trocas(pidFilho) - trocasFilho0) / s;
        state.counters["threads_filho"] = double(
            QDir(u"/proc/%1/task"_s.arg(pidFilho)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
        desligarFilho(state);
    }
}
BENCHMARK(BM_MascoteParado)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HumorAteOFilho(benchmark::State& state) {
    const int mudancas = variavel("MUDANCAS", 10);
    for (auto _ : state) {
        if (!ligarFilho(state)) return;
        const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0 || inotify_add_watch(fd, QFile::encodeName(gPasta->path()).constData(), IN_OPEN) < 0) {
            state.SkipWithError("inotify");
            return;
        }
        // Whether the child opened the state file since the last call.
        const auto abriuOEstado = [fd] {
            bool abriu = false;
            alignas(inotify_event) std::array<char, 8192> buf;
            for (;;) {
                const ssize_t n = read(fd, buf.data(), buf.size());
                if (n <= 0) break;
                for (ssize_t i = 0; i < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buf.data() + i);
                    if (e->len && QByteArray(e->name) == "sinapse-mascote.json") abriu = true;
                    i += ssize_t(sizeof(inotify_event) + e->len);
                }
            }
            return abriu;
        };
        const std::array<HumorDaSinapse, 4> humores = {HumorDaSinapse::rindo, HumorDaSinapse::pensando,
                                                       HumorDaSinapse::preocupado, HumorDaSinapse::feliz};
        double soma = 0, maximo = 0;
        int vistas = 0;
        for (int i = 0; i < mudancas; ++i) {
            // A different point of the child's 400 ms poll each time.
            rodar(300 + (i * 137) % 400);
            abriuOEstado(); // what came before the change does not count
            QElapsedTimer t;
            t.start();
            esperar(m().atualizar(humores[size_t(i) % humores.size()], lia(), false, true));
            if (!rodarAte(abriuOEstado, 5'000)) continue;
            const double ms = double(t.nsecsElapsed()) / 1e6;
            soma += ms;
            maximo = std::max(maximo, ms);
            ++vistas;
        }
        close(fd);
        state.counters["ms_media"] = vistas ? soma / vistas : -1;
        state.counters["ms_max"] = maximo;
        state.counters["vistas"] = vistas;
        state.counters["mudancas"] = mudancas;
        desligarFilho(state);
    }
}
BENCHMARK(BM_HumorAteOFilho)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FilhoSemPulso(benchmark::State& state) {
    for (auto _ : state) {
        apoio::reiniciarMascoteDoPrograma();
        const QString p = caminhoDoEstado();
        ArquivosDoMascote a(p);
        esperar(a.gravar(MascoteDesktop::estadoPara(HumorDaSinapse::neutro, lia(), false, true)));
        esperar(a.bater());
        nucleo::Pedido pedido;
        pedido.programa = gComTela;
        pedido.argumentos = {u"--lumora-mascote="_s + p};
        pedido.saidasNulas = true;
        nucleo::Processo filho(pedido);
        bool terminou = false;
        QObject::connect(&filho, &nucleo::Processo::terminou, [&terminou] { terminou = true; });
        if (!esperar(filho.iniciar())) {
            state.SkipWithError("the mascot did not start");
            return;
        }
        // Beats as the parent does for a few seconds, the child up and polling, then stops.
        QElapsedTimer desdeOPulso;
        for (int i = 0; i < 6 && !terminou; ++i) {
            rodar(500);
            esperar(a.bater());
            desdeOPulso.start();
        }
        if (terminou) {
            state.SkipWithError("the mascot left while its parent was beating");
            return;
        }
        const bool saiu = rodarAte([&terminou] { return terminou; }, 15'000);
        state.counters["saida_ms"] = saiu ? double(desdeOPulso.elapsed()) : -1;
        state.counters["saiu"] = saiu ? 1 : 0;
        state.counters["codigo"] = saiu && filho.saiuNormalmente() ? filho.codigoDeSaida() : -1;
        if (!saiu) esperar(filho.parar(2000, 3000));
    }
}
BENCHMARK(BM_FilhoSemPulso)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Both processes keep their files in a home of their own.
    QTemporaryDir casa;
    const QByteArray raiz = QFile::encodeName(casa.path());
    qputenv("HOME", raiz);
    qputenv("XDG_CONFIG_HOME", raiz + "/.config");
    qputenv("XDG_DATA_HOME", raiz + "/.local/share");
    qputenv("XDG_CACHE_HOME", raiz + "/.cache");
    qputenv("XDG_STATE_HOME", raiz + "/.local/state");
    AplicacaoDeBench app(argc, argv);
    // On tmpfs when there is one: inotify sees no opens made through an overlay's lower paths.
    QTemporaryDir pasta(QFileInfo(u"/dev/shm"_s).isWritable()
                            ? u"/dev/shm/bench-mascote-XXXXXX"_s
                            : QDir::tempPath() + u"/bench-mascote-XXXXXX"_s);
    gPasta = &pasta;
    QTemporaryDir scripts;
    gComTela = escreverComTela(scripts.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    apoio::reiniciarMascoteDoPrograma();
    return 0;
}
