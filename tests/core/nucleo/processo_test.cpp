#include "core/nucleo/processo.h"

#include "core/base/relogio.h"
#include "core/nucleo/execucao_bloqueante.h"

#include "apoio/tarefa.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using nucleo::Limites;
using nucleo::Pedido;
using nucleo::Processo;

namespace {

Pedido sh(const QString& script) {
    Pedido p;
    p.programa = u"/bin/sh"_s;
    p.argumentos = {u"-c"_s, script};
    return p;
}

// Live processes of this user whose command line holds `trecho` (a number no other test
// uses), read straight from /proc.
QStringList processosCom(const QString& trecho) {
    QStringList achados;
    const QStringList nomes = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& nome : nomes) {
        bool ok = false;
        nome.toLongLong(&ok);
        if (!ok) continue;
        QFile stat(u"/proc/"_s + nome + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray s = stat.read(4096);
        const qsizetype fim = s.lastIndexOf(')');
        if (fim < 0 || s.mid(fim + 2, 1) == "Z") continue;
        QFile f(u"/proc/"_s + nome + u"/cmdline"_s);
        if (!f.open(QIODevice::ReadOnly)) continue;
        QByteArray c = f.read(4096);
        c.replace('\0', ' ');
        if (QString::fromUtf8(c).contains(trecho)) achados << nome + u' ' + QString::fromUtf8(c);
    }
    return achados;
}

// Waits (on the event loop) until `pronto` holds or ~5 s pass.
bool ate(const std::function<bool()>& pronto) {
    for (int i = 0; i < 250; ++i) {
        if (pronto()) return true;
        apoio::aguardar(relogio::esperar(20));
    }
    return pronto();
}

} // namespace

TEST(ProcessoExecutar, CollectsBothChannelsAndTheExitCode) {
    const auto r = apoio::aguardar(
        nucleo::executar(sh(u"printf ola; printf erro >&2; exit 3"_s), Limites{1024, 10'000}));
    EXPECT_TRUE(r.iniciou);
    EXPECT_TRUE(r.completo());
    EXPECT_EQ(r.codigo, 3);
    EXPECT_EQ(r.saida, "ola");
    EXPECT_EQ(r.erro, "erro");
}

TEST(ProcessoExecutar, StandardInputIsWrittenWhenGiven) {
    const auto r = apoio::aguardar(nucleo::executar(sh(u"tr a-z A-Z"_s), Limites{1024, 10'000}, "abc\n", {}));
    EXPECT_EQ(r.saida, "ABC\n");
}

TEST(ProcessoExecutar, AProgramThatDoesNotExistDoesNotStart) {
    Pedido p;
    p.programa = u"/nao/existe/programa"_s;
    const auto r = apoio::aguardar(nucleo::executar(p, Limites{1024, 10'000}));
    EXPECT_FALSE(r.iniciou);
    EXPECT_FALSE(r.erroDeInicio.isEmpty());
    EXPECT_FALSE(r.completo());
}

// Endless output (from /dev/zero, from `yes`) stops at the ceiling: the run is stopped and
// says its output is not whole, instead of growing until memory runs out.
TEST(ProcessoExecutar, EndlessOutputStopsAtTheCeilingAndSaysSo) {
    for (const QString& script : {u"cat /dev/zero"_s, u"yes"_s, u"cat /dev/zero >&2"_s}) {
        SCOPED_TRACE(script.toStdString());
        const auto r = apoio::aguardar(nucleo::executar(sh(script), Limites{100'000, 20'000}));
        EXPECT_TRUE(r.iniciou);
        EXPECT_TRUE(r.saidaExcedeu);
        EXPECT_FALSE(r.completo());
        EXPECT_LE(r.saida.size(), 100'000);
        EXPECT_LE(r.erro.size(), 100'000);
        EXPECT_EQ(r.saida.size() + r.erro.size() >= 100'000, true);
        EXPECT_TRUE(r.parada.todosEncerrados);
    }
}

TEST(ProcessoExecutar, TheLimitOfTimeStopsTheWholeTree) {
    const auto r = apoio::aguardar(nucleo::executar(sh(u"sleep 981 & sleep 982"_s), Limites{1024, 300}));
    EXPECT_TRUE(r.prazoEsgotado);
    EXPECT_FALSE(r.completo());
    EXPECT_EQ(r.codigo, -1);
    EXPECT_TRUE(r.parada.todosEncerrados) << r.parada.frase().toStdString();
    EXPECT_TRUE(processosCom(u"sleep 981"_s).isEmpty());
    EXPECT_TRUE(processosCom(u"sleep 982"_s).isEmpty());
}

// A run that ends leaves nothing behind: not a background job, not a detached one, not one
// that left the process group with setsid.
TEST(ProcessoExecutar, ARunThatEndsLeavesNoDescendantBehind) {
    const auto r = apoio::aguardar(nucleo::executar(
        sh(u"( sleep 983 & ); sleep 984 & setsid sleep 985 & echo feito"_s), Limites{1024, 10'000}));
    EXPECT_TRUE(r.completo());
    EXPECT_EQ(r.saida, "feito\n");
    EXPECT_TRUE(r.parada.todosEncerrados) << r.parada.frase().toStdString();
    for (const QString& s : {u"sleep 983"_s, u"sleep 984"_s, u"sleep 985"_s})
        EXPECT_TRUE(processosCom(s).isEmpty()) << s.toStdString();
}

// The child starts in a process group of its own, sees none of this program's descriptors
// above 2, and none of its environment but the base one.
TEST(ProcessoInicio, OwnGroupNoInheritedDescriptorsCleanEnvironment) {
    int canos[2];
    ASSERT_EQ(::pipe(canos), 0); // inheritable on purpose: no close-on-exec
    qputenv("LUMORA_SEGREDO_DE_TESTE", "nao-deve-chegar");
    const QString script = u"[ -e /proc/$$/fd/%1 ] && echo herdou; [ -e /proc/$$/fd/%2 ] && echo herdou; "
                           u"echo grupo $(cut -d' ' -f5 /proc/$$/stat) pid $$; env"_s.arg(canos[0])
                               .arg(canos[1]);
    const auto r = apoio::aguardar(nucleo::executar(sh(script), Limites{1 << 20, 10'000}));
    qunsetenv("LUMORA_SEGREDO_DE_TESTE");
    ::close(canos[0]);
    ::close(canos[1]);
    const QString saida = QString::fromUtf8(r.saida);
    EXPECT_FALSE(saida.contains(u"herdou"_s)) << saida.toStdString();
    EXPECT_FALSE(saida.contains(u"nao-deve-chegar"_s));
    EXPECT_TRUE(saida.contains(u"\nPATH="_s));
    EXPECT_TRUE(saida.contains(u"\nLUMORA_ARVORE="_s));
    const QStringList partes = saida.section(u'\n', 0, 0).split(u' ');
    ASSERT_EQ(partes.size(), 4);
    EXPECT_EQ(partes[1], partes[3]);
}

TEST(ProcessoBase, KeepsOnlyTheBaseVariables) {
    const QMap<QString, QString> app{{u"PATH"_s, u"/bin"_s},         {u"HOME"_s, u"/h"_s},
                                     {u"LC_ALL"_s, u"C"_s},          {u"tmpdir"_s, u"/t"_s},
                                     {u"OPENAI_API_KEY"_s, u"sk"_s}, {u"SSH_AUTH_SOCK"_s, u"/s"_s},
                                     {u"LD_PRELOAD"_s, u"/x.so"_s}};
    const auto base = nucleo::ambienteBase(app);
    EXPECT_EQ(base.keys(), (QStringList{u"HOME"_s, u"LC_ALL"_s, u"PATH"_s, u"tmpdir"_s}));
}

// A child that opens a window gets the desktop's variables and nothing else of them.
TEST(ProcessoBase, TheDesktopsVariablesAreTheDisplayTheBusAndTheXdgOnes) {
    const QMap<QString, QString> app{{u"DISPLAY"_s, u":7"_s},
                                     {u"WAYLAND_DISPLAY"_s, u"wayland-1"_s},
                                     {u"XAUTHORITY"_s, u"/h/.Xauthority"_s},
                                     {u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/run/b"_s},
                                     {u"XDG_RUNTIME_DIR"_s, u"/run/user/1"_s},
                                     {u"display"_s, u":8"_s},
                                     {u"PATH"_s, u"/bin"_s},
                                     {u"OPENAI_API_KEY"_s, u"sk"_s},
                                     {u"SSH_AUTH_SOCK"_s, u"/s"_s}};
    EXPECT_EQ(nucleo::variaveisDaTela(app).keys(),
              (QStringList{u"DBUS_SESSION_BUS_ADDRESS"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"XAUTHORITY"_s,
                           u"XDG_RUNTIME_DIR"_s}));
}

// A stop of a long child finds what it left in the background and what detached from it,
// and says every process ended only once they are gone.
TEST(ProcessoParar, StopsDetachedAndBackgroundDescendants) {
    Processo p(sh(u"( sleep 997 & ); sleep 991 & setsid sleep 992 & trap '' TERM; sleep 993"_s));
    ASSERT_TRUE(apoio::aguardar(p.iniciar()));
    ASSERT_TRUE(ate([&] { return p.membrosVivos().size() >= 5; })) << p.membrosVivos().size();
    const auto r = apoio::aguardar(p.parar(200, 3000));
    EXPECT_TRUE(r.todosEncerrados) << r.frase().toStdString();
    EXPECT_TRUE(p.membrosVivos().isEmpty());
    for (const QString& s : {u"sleep 997"_s, u"sleep 991"_s, u"sleep 992"_s, u"sleep 993"_s})
        EXPECT_TRUE(processosCom(s).isEmpty()) << s.toStdString();
}

// A member born while the stop runs (the root leaves a detached one as it is asked to end) is
// asked to end as well: a tree whose members all obey ends the stop at once, whatever the clock,
// so it ends here with the clock standing still.
TEST(ProcessoParar, AMemberBornDuringTheStopIsAskedToEndToo) {
    Processo p(sh(u"trap '( sleep 8651 & ); exit 0' TERM; sleep 8652 & wait"_s));
    ASSERT_TRUE(apoio::aguardar(p.iniciar()));
    ASSERT_TRUE(ate([&] { return !processosCom(u"sleep 8652"_s).isEmpty(); }));
    relogio::RelogioManual& manual = relogio::RelogioManual::instalar();
    struct Volta {
        ~Volta() { relogio::RelogioManual::desinstalar(); }
    } volta;
    std::optional<nucleo::ResultadoDaParada> r;
    auto parar = [](Processo& p, std::optional<nucleo::ResultadoDaParada>& r) -> QCoro::Task<> {
        r = co_await p.parar(600, 3000);
    };
    QCoro::Task<> parada = parar(p, r);
    const bool comORelogioParado = apoio::girarAte([&] { return r.has_value(); });
    EXPECT_TRUE(comORelogioParado) << "the stop waited on a member it never signalled";
    // Otherwise the clock lets the stop reach its kill, so nothing of the case outlives it.
    for (int i = 0; i < 10 && !r; ++i) {
        manual.avancar(1000);
        apoio::girarAte([&] { return r.has_value(); }, 500);
    }
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->todosEncerrados) << r->frase().toStdString();
    EXPECT_TRUE(p.membrosVivos().isEmpty());
}

// A tree several levels deep, with grandchildren that forked twice (one staying in the group,
// one in a session of its own), stops whole; a neighbouring tree of the same shape started by
// the same program is left running, every member of it.
TEST(ProcessoParar, TakesEveryLevelOfItsTreeAndNothingOfANeighbours) {
    // n: the tree's numbers, told apart by their first digits.
    const auto arvore = [](const QString& n) {
        return sh(u"sh -c 'sh -c \"sleep @1 & sleep @2\" & sleep @3' & "
                  "( ( sleep @4 & ) & ); ( setsid sleep @5 & ); sleep @6"_s.replace(u'@', n));
    };
    Processo a(arvore(u"861"_s));
    Processo b(arvore(u"862"_s));
    ASSERT_TRUE(apoio::aguardar(a.iniciar()));
    ASSERT_TRUE(apoio::aguardar(b.iniciar()));
    const auto todos = [](const QString& n) {
        QStringList nomes;
        for (int i = 1; i <= 6; ++i)
            nomes << u"sleep %1%2"_s.arg(n).arg(i);
        return nomes;
    };
    const auto vivos = [](const QStringList& nomes) {
        qsizetype n = 0;
        for (const QString& nome : nomes)
            n += processosCom(nome).isEmpty() ? 0 : 1;
        return n;
    };
    ASSERT_TRUE(ate([&] { return vivos(todos(u"861"_s)) == 6 && vivos(todos(u"862"_s)) == 6; }));
    // The twice-forked ones were adopted by this program: the tree is found through the group
    // and the mark, not through the root's descendants alone.
    EXPECT_GE(a.membrosVivos().size(), 6) << a.membrosVivos().size();
    const auto r = apoio::aguardar(a.parar(200, 3000));
    EXPECT_TRUE(r.todosEncerrados) << r.frase().toStdString();
    for (const QString& nome : todos(u"861"_s))
        EXPECT_TRUE(processosCom(nome).isEmpty()) << nome.toStdString();
    for (const QString& nome : todos(u"862"_s))
        EXPECT_FALSE(processosCom(nome).isEmpty()) << nome.toStdString();
    EXPECT_TRUE(b.rodando());
    EXPECT_TRUE(apoio::aguardar(b.parar(200, 3000)).todosEncerrados);
}

// While this program is no subreaper, a grandchild that forked twice is adopted by a process
// above it, outside this program's tree: the stop still finds it through the root's group.
TEST(ProcessoParar, WithoutTheSubreaperTheGroupIsFoundOutsideThisProgram) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0), 0);
    struct Volta {
        ~Volta() { ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); }
    } volta;
    Processo p(sh(u"( sleep 8631 & ); sleep 8632"_s));
    ASSERT_TRUE(apoio::aguardar(p.iniciar()));
    ASSERT_TRUE(ate([&] { return !processosCom(u"sleep 8631"_s).isEmpty(); }));
    const auto r = apoio::aguardar(p.parar(200, 3000));
    EXPECT_TRUE(r.todosEncerrados) << r.frase().toStdString();
    EXPECT_TRUE(ate([&] { return processosCom(u"sleep 8631"_s).isEmpty(); }));
    EXPECT_TRUE(processosCom(u"sleep 8632"_s).isEmpty());
}

// A stored identity whose pid now names another process (its start time differs) is not
// signalled; the real one is.
TEST(ProcessoIdentidade, AReusedPidIsNeverSignalled) {
    Processo p(sh(u"sleep 994"_s));
    ASSERT_TRUE(apoio::aguardar(p.iniciar()));
    ASSERT_GT(p.inicio(), 0u);
    EXPECT_EQ(nucleo::inicioDoProcesso(p.pid()), p.inicio());
    EXPECT_FALSE(nucleo::sinalizarSeMesmo(p.pid(), p.inicio() + 1, SIGKILL));
    EXPECT_TRUE(p.rodando());
    EXPECT_TRUE(nucleo::membrosDe(p.pid(), p.inicio() + 1, {}).isEmpty());
    EXPECT_FALSE(nucleo::sinalizarSeMesmo(0, 0, SIGKILL));
    EXPECT_FALSE(nucleo::sinalizarSeMesmo(::getpid(), *nucleo::inicioDoProcesso(::getpid()), SIGKILL));
    EXPECT_TRUE(nucleo::sinalizarSeMesmo(p.pid(), p.inicio(), SIGKILL));
    EXPECT_TRUE(apoio::aguardar(p.esperarFim(5000)));
}

// A child keeps its identity however fast it ends: until it is collected its pid and start
// time stay, and the start time is what every later look (a stop, a reload of a task) checks a
// pid against, so a reused pid is never taken for it.
TEST(ProcessoIdentidade, AChildThatEndedBeforeItWasLookedAtKeepsItsStartTime) {
    int canal[2];
    ASSERT_EQ(::pipe(canal), 0);
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        ::close(canal[1]);
        char c;
        while (::read(canal[0], &c, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(canal[0]);
    const std::optional<quint64> vivo = nucleo::inicioDoFilho(filho);
    ASSERT_TRUE(vivo);
    EXPECT_EQ(nucleo::inicioDoProcesso(filho), vivo);
    ::close(canal[1]);
    // Ended, and left uncollected: a zombie.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, filho, &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(nucleo::inicioDoProcesso(filho), std::nullopt) << "no longer alive";
    EXPECT_EQ(nucleo::inicioDoFilho(filho), vivo) << "still this process's child, with its start time";
    EXPECT_EQ(nucleo::inicioDoFilho(1), std::nullopt) << "not a child of this process";
    ASSERT_EQ(::waitpid(filho, nullptr, 0), filho);
    EXPECT_EQ(nucleo::inicioDoFilho(filho), std::nullopt) << "collected: the pid names nothing of ours";

    // And a run that ends at once is known by its start time all the same.
    for (int i = 0; i < 20; ++i) {
        Processo p(sh(u"exit 3"_s));
        ASSERT_TRUE(apoio::aguardar(p.iniciar()));
        EXPECT_GT(p.inicio(), 0u) << i;
        EXPECT_TRUE(apoio::aguardar(p.esperarFim(5000)));
    }
}

// A Processo that goes away takes its tree with it.
TEST(ProcessoParar, TheDestructorStopsTheTree) {
    {
        Processo p(sh(u"( sleep 995 & ); sleep 996"_s));
        ASSERT_TRUE(apoio::aguardar(p.iniciar()));
        ASSERT_TRUE(ate([&] { return !processosCom(u"sleep 995"_s).isEmpty(); }));
    }
    EXPECT_TRUE(processosCom(u"sleep 995"_s).isEmpty());
    EXPECT_TRUE(processosCom(u"sleep 996"_s).isEmpty());
}

// The orphans this program adopts are reaped: none stays a zombie under it.
TEST(ProcessoColheita, AdoptedOrphansDoNotStayZombies) {
    const auto r = apoio::aguardar(nucleo::executar(sh(u"( sleep 0.1 & ); echo"_s), Limites{1024, 10'000}));
    ASSERT_TRUE(r.completo());
    auto zumbis = [] {
        int n = 0;
        const QStringList tarefas = QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& t : tarefas) {
            QFile f(u"/proc/self/task/"_s + t + u"/children"_s);
            if (!f.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray& pid : f.read(1 << 16).split(' ')) {
                if (pid.trimmed().isEmpty()) continue;
                QFile s(u"/proc/"_s + QString::fromLatin1(pid.trimmed()) + u"/stat"_s);
                if (s.open(QIODevice::ReadOnly)) {
                    const QByteArray l = s.read(4096);
                    if (l.mid(l.lastIndexOf(')') + 2, 1) == "Z") ++n;
                }
            }
        }
        return n;
    };
    EXPECT_TRUE(ate([&] { return zumbis() == 0; }));
}

// The stop at the program's exit takes the trees of the runners still registered while runners
// on other threads end and destroy their own: it never reaches into an object that is gone
// (under AddressSanitizer a stop through a runner ended on its own thread is a use after
// return), and a tree still running when it comes is killed.
TEST(ProcessoSaida, TheStopAtExitTakesTreesNotRunnersThatOtherThreadsEnd) {
    for (int i = 0; i < 40; ++i) {
        std::atomic<bool> fim{false};
        std::thread t([&fim] {
            nucleo::executarBloqueando(sh(u"true"_s), Limites{1024, 10'000});
            fim = true;
        });
        while (!fim.load())
            nucleo::encerrarTodos();
        t.join();
    }
    // A runner still alive on another thread: its tree goes.
    std::atomic<bool> iniciou{false}, fim{false};
    std::thread t([&] {
        QEventLoop laco;
        Processo p(sh(u"( sleep 993 & ); sleep 994"_s));
        iniciou = QCoro::waitFor(p.iniciar());
        while (!fim.load())
            p.qprocess().waitForFinished(20);
    });
    ASSERT_TRUE(ate([&] { return iniciou.load() && !processosCom(u"sleep 993"_s).isEmpty(); }));
    nucleo::encerrarTodos();
    EXPECT_TRUE(ate(
        [&] { return processosCom(u"sleep 993"_s).isEmpty() && processosCom(u"sleep 994"_s).isEmpty(); }));
    fim = true;
    t.join();
}
