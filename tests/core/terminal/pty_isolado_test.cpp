#include "core/terminal/pty_isolado.h"

#include "apoio/impressao.h"
#include "apoio/tarefa.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

QHash<QString, QString> ambiente() {
    QHash<QString, QString> a;
    const QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& k : e.keys())
        a.insert(k, e.value(k));
    a.insert(u"TERM"_s, u"xterm-256color"_s);
    a.insert(u"PS1"_s, u"$ "_s);
    return a;
}

struct Ouvinte {
    QString saida;
    std::optional<int> codigo;
    int fins = 0;
    explicit Ouvinte(PtyIsolado& p) {
        QObject::connect(&p, &PtyIsolado::saida, [this](const QString& t) {
            EXPECT_FALSE(t.isEmpty());
            EXPECT_FALSE(codigo.has_value()) << "output after the end";
            saida += t;
        });
        QObject::connect(&p, &PtyIsolado::terminouCom, [this](int c) {
            codigo = c;
            ++fins;
        });
    }
};

TEST(PtyIsolado, AShellThatPrintsAndExitsDeliversEverythingFirst) {
    QTemporaryDir pasta;
    // A multi-byte character whose bytes the shell writes apart, with a pause between.
    const QString script = u"printf 'em %s\\n' \"$PWD\"; printf '\\303'; sleep 0.05; printf '\\247 fim'; "
                           u"echo \"$TERM\"; exit 3"_s;
    auto env = ambiente();
    env.insert(u"ENV"_s, QString());
    auto pty = apoio::aguardar(PtyIsolado::iniciar(u"/bin/sh"_s, env, 80, 24, pasta.path()));
    ASSERT_TRUE(pty);
    EXPECT_GT(pty->pid(), 0);
    Ouvinte o(*pty);
    pty->write((script + u"\n"_s).toUtf8());
    ASSERT_TRUE(apoio::girarAte([&] { return o.codigo.has_value(); }));
    EXPECT_EQ(*o.codigo, 3);
    EXPECT_EQ(o.fins, 1);
    EXPECT_TRUE(o.saida.contains(u"em "_s + pasta.path())) << o.saida.toStdString();
    EXPECT_TRUE(o.saida.contains(u"ç fim"_s)) << o.saida.toStdString();
    EXPECT_TRUE(o.saida.contains(u"xterm-256color"_s));
    EXPECT_EQ(pty->codigoDeSaida(), 3);
    // Nothing harmful after the end.
    pty->kill();
    pty->write("echo x\n");
    pty->resize(10, 10);
}

TEST(PtyIsolado, SizeAndResize) {
    auto pty = apoio::aguardar(PtyIsolado::iniciar(u"/bin/sh"_s, ambiente(), 91, 33, QDir::tempPath()));
    Ouvinte o(*pty);
    pty->write("stty size\n");
    ASSERT_TRUE(apoio::girarAte([&] { return o.saida.contains(u"33 91"_s); })) << o.saida.toStdString();
    pty->resize(20, 50);
    pty->write("stty size; exit\n");
    ASSERT_TRUE(apoio::girarAte([&] { return o.codigo.has_value(); }));
    EXPECT_TRUE(o.saida.contains(u"20 50"_s)) << o.saida.toStdString();
}

TEST(PtyIsolado, StartFailuresLeaveNothingRunning) {
    try {
        apoio::aguardar(PtyIsolado::iniciar(u"/bin/sh"_s, ambiente(), 80, 24, u"/nao/existe/aqui"_s));
        ADD_FAILURE() << "started in a missing folder";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(u"/nao/existe/aqui"_s)) << e.what();
    }
    try {
        apoio::aguardar(PtyIsolado::iniciar(u"/nao/ha/shell"_s, ambiente(), 80, 24, QDir::tempPath()));
        ADD_FAILURE() << "started a missing program";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(u"/nao/ha/shell"_s)) << e.what();
    }
}

// The kill, or dropping the handle, ends an interactive bash and whatever it started in its
// terminal. Its jobs run in process groups of their own, which a signal to the shell's group
// never reaches: a shell that did not pass the hang-up on to them before the KILL (one that
// ignores it, or one the machine's load kept from handling it in time) left them running.
TEST(PtyIsolado, KillEndsAnInteractiveShellAndItsChildren) {
    enum class Fim { matar, soltar };
    struct Caso {
        const char* nome;
        QByteArray linha;
        Fim fim;
    };
    const Caso casos[] = {
        {"at its prompt, ignoring TERM", "trap '' TERM; sleep 300 & echo filho=$!\n", Fim::matar},
        {"ignoring the hang-up, which its job ignores too", "trap '' HUP; sleep 300 & echo filho=$!\n",
         Fim::matar},
        {"with a job that left the shell's tree, not its terminal",
         "trap '' HUP; (sleep 300 & echo filho=$!)\n", Fim::matar},
        {"dropped while a job runs", "sleep 300 & echo filho=$!\n", Fim::soltar},
        {"dropped with a job that left the shell's tree", "(sleep 300 & echo filho=$!)\n", Fim::soltar},
    };
    static const QRegularExpression filho(u"filho=(\\d+)\r"_s);
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto pty = apoio::aguardar(PtyIsolado::iniciar(u"/bin/bash"_s, ambiente(), 80, 24, QDir::tempPath()));
        Ouvinte o(*pty);
        pty->write(caso.linha);
        ASSERT_TRUE(apoio::girarAte([&] { return filho.match(o.saida).hasMatch(); })) << o.saida.toStdString();
        const pid_t neto = pid_t(filho.match(o.saida).captured(1).toLongLong());
        // What makes the case: the job is not in the shell's group.
        EXPECT_NE(::getpgid(neto), pid_t(pty->pid()));
        if (caso.fim == Fim::matar) {
            pty->kill();
            ASSERT_TRUE(apoio::girarAte([&] { return o.codigo.has_value(); }));
            EXPECT_EQ(o.fins, 1);
            // A shell that ignores the hang-up is ended by the KILL.
            if (caso.linha.startsWith("trap '' HUP")) EXPECT_EQ(*o.codigo, 128 + SIGKILL);
        } else {
            pty.reset();
        }
        // Gone, reaped by this program, the subreaper that adopted it.
        const bool foi = apoio::girarAte([&] { return ::kill(neto, 0) != 0; }, 5'000);
        if (!foi) {
            QFile estado(u"/proc/%1/stat"_s.arg(neto));
            const QByteArray linha = estado.open(QIODevice::ReadOnly) ? estado.readAll() : QByteArray();
            ADD_FAILURE() << "the background child survived: " << linha.toStdString();
            ::kill(neto, SIGKILL);
        }
    }
}

TEST(PtyIsolado, DroppingTheHandleEndsTheShell) {
    qint64 pid = 0;
    {
        auto pty = apoio::aguardar(PtyIsolado::iniciar(u"/bin/sh"_s, ambiente(), 80, 24, QDir::tempPath()));
        pid = pty->pid();
        EXPECT_EQ(::kill(pid_t(pid), 0), 0);
    }
    EXPECT_NE(::kill(pid_t(pid), 0), 0);
}

// A shell that prints a 30 MB file while the interface side is slow: the output comes in
// many bounded pieces (never one block of everything), nothing is lost, and its end follows.
TEST(PtyIsolado, AFloodComesInBoundedPiecesAndWhole) {
    auto pty = apoio::aguardar(PtyIsolado::iniciar(u"/bin/sh"_s, ambiente(), 80, 24, QDir::tempPath()));
    ASSERT_TRUE(pty);
    qint64 total = 0, maior = 0, pedacos = 0;
    std::optional<int> codigo;
    QString fim;
    QObject::connect(pty.get(), &PtyIsolado::saida, [&](const QString& t) {
        total += t.size();
        maior = std::max<qint64>(maior, t.size());
        ++pedacos;
        fim = QString(fim + t).right(40);
        // A slow screen: the worker must wait for it rather than pile up what it reads.
        if (pedacos % 8 == 0) QThread::msleep(5);
    });
    QObject::connect(pty.get(), &PtyIsolado::terminouCom, [&](int c) { codigo = c; });
    QTemporaryDir pasta;
    QFile arquivo(pasta.filePath(u"saida.txt"_s));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    const QByteArray linha(99, 'a');
    for (int i = 0; i < 300'000; ++i)
        arquivo.write(linha + '\n');
    arquivo.close();
    pty->write("exec sh -c 'cat \"$0\"; echo acabou' " + QFile::encodeName(arquivo.fileName()) + "\n");
    ASSERT_TRUE(apoio::girarAte([&] { return codigo.has_value(); }, 120'000));
    EXPECT_EQ(*codigo, 0);
    // Every line with its CR LF (the typed line's echo and the prompt come on top).
    EXPECT_GE(total, 300'000 * 101);
    EXPECT_TRUE(fim.endsWith(u"acabou\r\n"_s)) << fim.toStdString();
    EXPECT_GT(pedacos, 7);
    // What one piece may hold: the limit of what waits on this side plus one read.
    EXPECT_LE(maior, 4 * 1024 * 1024 + 65'536);
}

} // namespace
