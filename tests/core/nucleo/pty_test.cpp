#include "core/nucleo/pty.h"

#include "apoio/tarefa.h"
#include "core/nucleo/execucao_bloqueante.h"
#include "core/nucleo/processo.h"
#include "core/terminal/pty_isolado.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QMap<QString, QString> ambienteMinimo() {
    return {{u"PATH"_s, u"/usr/bin:/bin"_s}, {u"TERM"_s, u"xterm-256color"_s}, {u"PS1"_s, u"$ "_s}};
}

// Where each descriptor of a live process points.
QMap<int, QString> descritoresDe(qint64 pid) {
    QMap<int, QString> r;
    const QString pasta = u"/proc/"_s + QString::number(pid) + u"/fd"_s;
    for (const QString& nome : QDir(pasta).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        r.insert(nome.toInt(), QFile::symLinkTarget(pasta + u'/' + nome));
    return r;
}

// A child that ends at once is still this starter's to collect: the program's reaper (it
// looks every half second) never takes it, so its own exit status comes back, not "-1".
TEST(FilhoEmPty, ItsEndIsCollectedByItsStarterNotTheReaper) {
    nucleo::PedidoDePty p;
    p.programa = u"/bin/false"_s;
    p.pasta = QDir::tempPath();
    p.ambiente = ambienteMinimo();
    const nucleo::FilhoEmPty filho = nucleo::iniciarEmPty(p);
    ASSERT_GT(filho.pid, 0);
    ASSERT_GE(filho.mestre, 0);
    EXPECT_TRUE(::fcntl(filho.mestre, F_GETFD) & FD_CLOEXEC);
    // Three of the reaper's rounds.
    QElapsedTimer t;
    t.start();
    apoio::girarAte([&] { return t.elapsed() > 1'600; }, 3'000);
    const std::optional<int> estado = nucleo::colherFilhoEmPty(filho.pid, true);
    ASSERT_TRUE(estado);
    ASSERT_GE(*estado, 0) << "the reaper took it";
    EXPECT_TRUE(WIFEXITED(*estado));
    EXPECT_EQ(WEXITSTATUS(*estado), 1);
    ::close(filho.mestre);
}

// The live and unreaped children of this program.
QSet<qint64> filhos() {
    QSet<qint64> r;
    for (const QString& t : QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(u"/proc/self/task/"_s + t + u"/children"_s);
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& p : f.read(1 << 16).split(' '))
            if (const qint64 pid = p.trimmed().toLongLong(); pid > 0) r.insert(pid);
    }
    return r;
}

// A missing folder or program is told by name and leaves no child behind.
TEST(FilhoEmPty, AFailedStartNamesWhatFailedAndLeavesNoChild) {
    QTemporaryDir pasta;
    const QString texto = pasta.filePath(u"nao-e-programa"_s);
    QFile f(texto);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("echo oi\n");
    f.close();
    struct Caso {
        QString programa, pasta, nome;
    };
    const Caso casos[] = {
        {u"/bin/sh"_s, u"/nao/existe/aqui"_s, u"/nao/existe/aqui"_s},
        {u"/nao/ha/shell"_s, QDir::tempPath(), u"/nao/ha/shell"_s},
        // A file that is not a program.
        {texto, QDir::tempPath(), texto},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        const QSet<qint64> antes = filhos();
        nucleo::PedidoDePty p;
        p.programa = c.programa;
        p.pasta = c.pasta;
        p.ambiente = ambienteMinimo();
        try {
            nucleo::iniciarEmPty(p);
            ADD_FAILURE() << "started";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(u": "_s + c.nome)) << e.what();
        }
        EXPECT_TRUE(antes.contains(filhos())) << "a child was left behind";
    }
}

// The lines "<n> -> <target>" of `ls -l` output between `depois` and `ate`.
QMap<int, QString> listados(const QString& saida, const QString& depois, const QString& ate) {
    const qsizetype inicio = saida.indexOf(depois);
    const qsizetype fim = saida.indexOf(ate, inicio);
    QMap<int, QString> r;
    static const QRegularExpression linha(u" (\\d+) -> ([^\\r\\n]+)"_s);
    for (const QRegularExpressionMatch& m : linha.globalMatch(saida.mid(inicio, fim - inicio)))
        r.insert(m.captured(1).toInt(), m.captured(2));
    return r;
}

// The shell sees exactly the environment it was given, and its own terminal only: not a
// descriptor this program opened without close-on-exec, nor another terminal's master side.
TEST(FilhoEmPty, ASecondTerminalsShellHoldsOnlyItsOwnTerminal) {
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    const int solto = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(solto, 0);
    QHash<QString, QString> env;
    for (auto [k, v] : ambienteMinimo().asKeyValueRange())
        env.insert(k, v);
    env.insert(u"SO_ESTA"_s, u"sim"_s);
    // A home of its own: the shell reads no start-up file of whoever runs the tests.
    QTemporaryDir casa;
    env.insert(u"HOME"_s, casa.path());
    auto primeiro = apoio::aguardar(PtyIsolado::iniciar(u"/bin/bash"_s, env, 80, 24, QDir::tempPath()));
    auto segundo = apoio::aguardar(PtyIsolado::iniciar(u"/bin/bash"_s, env, 80, 24, QDir::tempPath()));
    QString saida;
    QObject::connect(segundo.get(), &PtyIsolado::saida, [&](const QString& t) { saida += t; });
    ASSERT_TRUE(apoio::girarAte([&] { return !saida.isEmpty(); }));

    // As the person sees it from inside: the shell's own descriptors (0, 1, 2 and bash's
    // copy of its terminal), then those of ls (0, 1, 2 and the folder it lists with).
    segundo->write("echo ini''cio; ls -l /proc/$$/fd; echo me''io; ls -l /proc/self/fd; echo f''im\n");
    ASSERT_TRUE(apoio::girarAte([&] { return saida.contains(u"fim\r\n"_s); })) << saida.toStdString();
    // Each marker as printed, ended by the terminal's line end: the typed line holds none of
    // them, and the line editor may write its own controls before the first output.
    const QMap<int, QString> doShell = listados(saida, u"inicio\r\n"_s, u"meio\r\n"_s);
    const QMap<int, QString> doLs = listados(saida, u"meio\r\n"_s, u"fim\r\n"_s);
    const QString terminal = doShell.value(0);
    EXPECT_TRUE(terminal.startsWith(u"/dev/pts/"_s)) << saida.toStdString();
    EXPECT_TRUE(doShell.contains(1) && doShell.contains(2)) << saida.toStdString();
    for (auto [fd, alvo] : doShell.asKeyValueRange())
        EXPECT_EQ(alvo, terminal) << "the shell's descriptor " << fd << " -> " << alvo.toStdString();
    EXPECT_EQ(descritoresDe(segundo->pid()), doShell) << "the same seen from outside";
    EXPECT_NE(descritoresDe(primeiro->pid()).value(0), terminal);
    ASSERT_EQ(doLs.size(), 4) << saida.toStdString();
    for (const int fd : {0, 1, 2})
        EXPECT_EQ(doLs.value(fd), terminal);
    EXPECT_TRUE(doLs.value(3).startsWith(u"/proc/"_s)) << doLs.value(3).toStdString();

    // Exactly the variables given, and what bash sets itself.
    saida.clear();
    segundo->write("env; echo fim-do-''env\n");
    ASSERT_TRUE(apoio::girarAte([&] { return saida.contains(u"\nfim-do-env"_s); })) << saida.toStdString();
    QSet<QString> nomes;
    static const QRegularExpression variavel(u"[\\r\\n]([A-Za-z_][A-Za-z0-9_]*)="_s);
    for (const QRegularExpressionMatch& m : variavel.globalMatch(saida))
        nomes.insert(m.captured(1));
    const QSet<QString> doBash{u"PWD"_s, u"OLDPWD"_s, u"SHLVL"_s, u"_"_s};
    EXPECT_TRUE(nomes.contains(u"SO_ESTA"_s)) << saida.toStdString();
    for (const QString& n : std::as_const(nomes))
        EXPECT_TRUE(env.contains(n) || doBash.contains(n)) << n.toStdString();
    ::close(solto);
    ::close(tubo[0]);
    ::close(tubo[1]);
}

// ---- A collected run on a thread without an event loop

nucleo::Resultado rodarNumaLinha(nucleo::Pedido pedido, nucleo::Limites limites,
                                 const std::atomic<bool>* desistiu = nullptr) {
    nucleo::Resultado r;
    std::thread linha([&] { r = nucleo::executarBloqueando(std::move(pedido), limites, desistiu); });
    linha.join();
    return r;
}

nucleo::Pedido sh(const QString& script) {
    nucleo::Pedido p;
    p.programa = u"/bin/sh"_s;
    p.argumentos = {u"-c"_s, script};
    return p;
}

TEST(ExecucaoBloqueante, CollectsBothChannelsAndTheCode) {
    const nucleo::Resultado r = rodarNumaLinha(sh(u"printf um; printf dois >&2; exit 4"_s), {1024, 10'000});
    EXPECT_TRUE(r.iniciou);
    EXPECT_TRUE(r.completo());
    EXPECT_TRUE(r.saiuNormalmente);
    EXPECT_EQ(r.codigo, 4);
    EXPECT_EQ(r.saida, "um");
    EXPECT_EQ(r.erro, "dois");

    nucleo::Pedido ausente;
    ausente.programa = u"/nao/ha/programa"_s;
    const nucleo::Resultado falhou = rodarNumaLinha(ausente, {1024, 10'000});
    EXPECT_FALSE(falhou.iniciou);
    EXPECT_FALSE(falhou.erroDeInicio.isEmpty());
}

// The ceiling, the limit of time and a give-up each stop the run and the whole tree, a
// detached descendant included; the output kept never passes the ceiling.
TEST(ExecucaoBloqueante, TheCeilingTheLimitAndAGiveUpStopTheWholeTree) {
    QTemporaryDir pasta;
    const QString marca = pasta.filePath(u"vivo"_s);
    const QString vivo = u"( sleep 30; touch '"_s + marca + u"' ) & "_s;
    struct Caso {
        const char* nome;
        QString script;
        qint64 prazoMs;
        bool desistir;
        bool excedeu, esgotou;
    };
    const Caso casos[] = {
        {"/dev/zero", vivo + u"exec head -c 100000000 /dev/zero"_s, 30'000, false, true, false},
        {"silence", vivo + u"exec sleep 30"_s, 300, false, false, true},
        {"given up", vivo + u"exec sleep 30"_s, 30'000, true, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::atomic<bool> desistiu{false};
        std::thread desistencia;
        if (c.desistir)
            desistencia = std::thread([&] {
                ::usleep(300'000);
                desistiu = true;
            });
        QElapsedTimer t;
        t.start();
        const nucleo::Resultado r = rodarNumaLinha(sh(c.script), {4096, c.prazoMs}, &desistiu);
        if (desistencia.joinable()) desistencia.join();
        EXPECT_LT(t.elapsed(), 10'000);
        EXPECT_EQ(r.saidaExcedeu, c.excedeu);
        EXPECT_EQ(r.prazoEsgotado, c.esgotou);
        EXPECT_FALSE(r.completo());
        EXPECT_LE(r.saida.size(), 4096);
        EXPECT_TRUE(r.parada.todosEncerrados) << r.parada.frase().toStdString();
    }
}

} // namespace
