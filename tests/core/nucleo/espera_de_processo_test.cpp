// Waiting on children with real processes: a program run line by line (its lines, its
// limit of time and its output ceiling stop the whole tree), the end of a set of pids seen as
// it happens, and a stop that names what it could not end.

#include "core/nucleo/espera_de_processo.h"
#include "core/nucleo/processo.h"

#include "apoio/tarefa.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Live processes whose command line holds `trecho` (a number no other test uses), or is
// exactly it when `exata`: the shells that start a program hold its command line too.
QList<qint64> vivosCom(const QString& trecho, bool exata = false) {
    QList<qint64> achados;
    const QStringList nomes = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& nome : nomes) {
        bool ok = false;
        const qint64 pid = nome.toLongLong(&ok);
        if (!ok) continue;
        QFile stat(u"/proc/"_s + nome + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray s = stat.read(4096);
        const qsizetype fim = s.lastIndexOf(')');
        if (fim < 0 || s.mid(fim + 2, 1) == "Z") continue;
        QFile f(u"/proc/"_s + nome + u"/cmdline"_s);
        if (!f.open(QIODevice::ReadOnly)) continue;
        QByteArray c = f.read(4096);
        while (c.endsWith('\0'))
            c.chop(1);
        c.replace('\0', ' ');
        const QString linha = QString::fromUtf8(c);
        if (exata ? linha == trecho : linha.contains(trecho)) achados << pid;
    }
    return achados;
}

bool ate(const std::function<bool()>& pronto) {
    return apoio::girarAte(pronto, 10'000);
}

QCoro::Task<nucleo::SaidaPorLinhas> porLinhas(QString script, qint64 ms, QStringList* linhas) {
    std::function<void(QString)> aoLinha = [linhas](QString l) { linhas->append(l); };
    std::function<void(QProcess*)> semRegistro;
    co_return co_await nucleo::rodarPorLinhas(u"/bin/sh"_s, {u"-c"_s, script}, ms, aoLinha, semRegistro);
}

} // namespace

TEST(EsperaDeProcesso, LinesComeAsTheyArePrintedAndTheEndKeepsItsCode) {
    QStringList linhas;
    const auto s =
        apoio::aguardar(porLinhas(u"printf 'um\\n\\n  dois  \\nresto'; exit 3"_s, 10'000, &linhas));
    EXPECT_TRUE(s.iniciou);
    EXPECT_TRUE(s.noPrazo);
    EXPECT_TRUE(s.terminouSozinho);
    EXPECT_FALSE(s.excedeu);
    EXPECT_EQ(s.codigo, 3);
    EXPECT_EQ(linhas, (QStringList{u"um"_s, u"dois"_s, u"resto"_s}));
    EXPECT_EQ(s.texto, u"um\n\ndois\nresto"_s);

    // A program that is not there: it never started, and the wait says so at once.
    std::function<void(QString)> semLinhas;
    std::function<void(QProcess*)> semRegistro;
    const auto ausente =
        apoio::aguardar(nucleo::rodarPorLinhas(u"/nao/ha/programa"_s, {}, 10'000, semLinhas, semRegistro));
    EXPECT_FALSE(ausente.iniciou);
    EXPECT_FALSE(ausente.terminouSozinho);
    EXPECT_EQ(ausente.codigo, -1);
}

TEST(EsperaDeProcesso, TheLimitOfTimeAndTheCeilingStopTheWholeTree) {
    struct Caso {
        const char* nome;
        QString script;
        qint64 ms;
        bool excede;
        QString marca;
    };
    const Caso casos[] = {
        // Silent past its limit, with a detached grandchild and one in a session of its own.
        {"prazo", u"( sleep 963 & ); setsid sleep 963 & echo pronto; sleep 963"_s, 1'500, false,
         u"sleep 963"_s},
        // Endless output: cut at the ceiling, not read into memory.
        {"teto", u"sleep 964 & yes lumora"_s, 60'000, true, u"sleep 964"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QStringList linhas;
        QElapsedTimer tempo;
        tempo.start();
        const auto s = apoio::aguardar(porLinhas(c.script, c.ms, &linhas));
        EXPECT_TRUE(s.iniciou);
        EXPECT_FALSE(s.terminouSozinho);
        EXPECT_EQ(s.codigo, -1);
        EXPECT_EQ(s.excedeu, c.excede);
        EXPECT_EQ(s.noPrazo, c.excede);
        EXPECT_LE(s.texto.size(), nucleo::kTetoPorLinhas);
        if (!c.excede) EXPECT_EQ(linhas, QStringList{u"pronto"_s});
        // Nothing of its tree runs on.
        EXPECT_TRUE(vivosCom(c.marca).isEmpty()) << vivosCom(c.marca).size();
    }
}

TEST(EsperaDeProcesso, TheEndOfPidsIsSeenAsItHappens) {
    nucleo::Pedido pedido;
    pedido.programa = u"/bin/sh"_s;
    pedido.argumentos = {u"-c"_s, u"sleep 0.2"_s};
    nucleo::Processo p(pedido);
    ASSERT_TRUE(apoio::aguardar(p.iniciar()));
    QElapsedTimer tempo;
    tempo.start();
    // A pid that is gone and one that ends soon: the wait ends with the second, far before its limit.
    apoio::aguardar(nucleo::esperarFimDosPids({p.pid(), 999'999'999}, 60'000));
    EXPECT_LT(tempo.elapsed(), 30'000);
    EXPECT_TRUE(apoio::aguardar(p.esperarFim(5'000)));
    // Nothing to wait for: at once.
    apoio::aguardar(nucleo::esperarFimDosPids({}, 60'000));
}

TEST(EsperaDeProcesso, AStopThatCouldNotEndATreeNamesWhatStillRuns) {
    nucleo::Pedido pedido;
    pedido.programa = u"/bin/sh"_s;
    // A member that ignores TERM, in a session of its own (the mark still finds it).
    pedido.argumentos = {u"-c"_s, u"setsid sh -c \"trap '' TERM; exec sleep 965\" & wait"_s};
    nucleo::Processo p(pedido);
    ASSERT_TRUE(apoio::aguardar(p.iniciar()));
    // The sleep itself, once it runs with TERM ignored (not the shells above it, whose
    // command lines hold its own).
    ASSERT_TRUE(ate([] { return vivosCom(u"sleep 965"_s, true).size() == 1; }));
    const qint64 teimoso = vivosCom(u"sleep 965"_s, true).value(0);

    // TERM only, no time for KILL: it runs on and the stop says so, by its command line.
    const nucleo::ResultadoDaParada r =
        apoio::aguardar(nucleo::pararArvore(p.pid(), p.inicio(), p.marca(), 300, 0));
    EXPECT_FALSE(r.todosEncerrados);
    ASSERT_EQ(r.restantes.size(), 1);
    EXPECT_EQ(r.restantes.first().pid, teimoso);
    EXPECT_EQ(r.restantes.first().linhaDeComando, u"sleep 965"_s);
    EXPECT_TRUE(r.frase().contains(u"sleep 965"_s)) << r.frase().toStdString();
    EXPECT_FALSE(r.frase().contains(u"encerrados"_s));

    // With time for KILL the whole tree is seen gone, and only then called so.
    const nucleo::ResultadoDaParada fim = apoio::aguardar(p.parar(300, 3'000));
    EXPECT_TRUE(fim.todosEncerrados);
    EXPECT_TRUE(fim.restantes.isEmpty());
    EXPECT_TRUE(vivosCom(u"sleep 965"_s).isEmpty());
    EXPECT_EQ(fim.frase(), u"O processo e todos os filhos foram encerrados."_s);
}
