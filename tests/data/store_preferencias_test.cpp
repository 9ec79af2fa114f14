// The preferences back-end: typed values in memory, persisted to one file.

#include "apoio/chamadas_lentas.h"
#include "apoio/tarefa.h"
#include "apoio/vigia_da_interface.h"
#include "data/store_preferencias.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// Runs the opening to its end; an error raised by it reaches the caller.
std::unique_ptr<Preferencias> abrirEm(const QString& caminho) {
    return apoio::aguardar(Preferencias::abrir(caminho));
}
} // namespace

TEST(Preferencias, ReadsGiveNoneForAMissingKeyOrAnotherType) {
    QTemporaryDir pasta;
    auto p = abrirEm(pasta.filePath(QStringLiteral("p.json")));
    EXPECT_TRUE(apoio::aguardar(p->gravar(QStringLiteral("n"), qint64(3))));
    EXPECT_EQ(p->lerInteiro(QStringLiteral("n")), 3);
    // Types are not converted: a stored integer is no double, even though 3 would fit.
    EXPECT_FALSE(p->lerDouble(QStringLiteral("n")).has_value());
    EXPECT_FALSE(p->lerTexto(QStringLiteral("n")).has_value());
    EXPECT_FALSE(p->lerBool(QStringLiteral("ausente")).has_value());
    EXPECT_FALSE(p->contem(QStringLiteral("ausente")));
}

TEST(Preferencias, ChangesOfOneTurnAreAllOnDiskWhenTheirWritesReport) {
    QTemporaryDir pasta;
    // The folder "sub" does not exist yet, so this also covers its creation.
    const QString caminho = pasta.filePath(QStringLiteral("sub/p.json"));
    auto p = abrirEm(caminho);
    // The three changes start with no wait between them, which keeps them in one turn of the event
    // loop. Awaiting each in turn would allow a file write for each.
    auto a = p->gravar(QStringLiteral("b"), true);
    auto b = p->gravar(QStringLiteral("a"), QStringList{QStringLiteral("x")});
    auto c = p->remover(QStringLiteral("b"));
    EXPECT_TRUE(apoio::aguardar(std::move(a)));
    EXPECT_TRUE(apoio::aguardar(std::move(b)));
    EXPECT_TRUE(apoio::aguardar(std::move(c)));
    // The removal came after the write of the same key, so "b" is gone and only "a" remains.
    EXPECT_EQ(p->chaves(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(p->gravacoesDoArquivo(), 1) << "the three changes of one turn are one write";

    auto relida = abrirEm(caminho);
    EXPECT_EQ(relida->lerLista(QStringLiteral("a")), QStringList{QStringLiteral("x")});
    EXPECT_FALSE(relida->contem(QStringLiteral("b")));
}

TEST(Preferencias, AWriteThatCannotReachTheDiskReportsFalseAndKeepsMemory) {
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("p.json"));
    auto p = abrirEm(caminho);
    // The folder is made after the opening, because opening over a folder fails.
    ASSERT_TRUE(QDir().mkpath(caminho + QStringLiteral("/ocupado")));
    EXPECT_FALSE(apoio::aguardar(p->gravar(QStringLiteral("k"), QStringLiteral("v"))));
    EXPECT_EQ(p->lerTexto(QStringLiteral("k")), QStringLiteral("v"));
    // JSON has no form for NaN, so the value is refused outright: unlike "k" above, it does not
    // stay in memory either.
    EXPECT_FALSE(apoio::aguardar(p->gravar(QStringLiteral("d"), std::nan(""))));
    EXPECT_FALSE(p->contem(QStringLiteral("d")));

    QDir(caminho).removeRecursively();
    // Once the path is free, this write carries everything in memory, "k" as well as "k2".
    EXPECT_TRUE(apoio::aguardar(p->gravar(QStringLiteral("k2"), qint64(1))));
    auto relida = abrirEm(caminho);
    EXPECT_EQ(relida->lerTexto(QStringLiteral("k")),
              QStringLiteral("v")); // the failed change lands with the next write
}

TEST(Preferencias, AFileThatExistsButCannotBeReadFailsTheOpening) {
    QTemporaryDir pasta;
    // A folder by that name cannot be read as a file; it must not be treated as empty.
    ASSERT_TRUE(QDir().mkpath(pasta.filePath(QStringLiteral("p.json"))));
    EXPECT_ANY_THROW(abrirEm(pasta.filePath(QStringLiteral("p.json"))));
}

namespace {
class PreferenciasSemTravar : public ::testing::Test {};
} // namespace

// On a disk whose every flush takes 300 ms (a busy disk), a change is flushed on a worker: the
// interface thread goes on, and the write reports only once the file is on disk.
TEST_F(PreferenciasSemTravar, AWriteOnABusyDiskNeverHoldsTheInterface) {
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("p.json"));
    auto p = abrirEm(caminho);
    constexpr qint64 kAtrasoMs = 300;
    // The delay is given in microseconds, 300'000 here, and starts after the opening so that only
    // the write below is slowed.
    apoio::ChamadasLentas lento(QStringLiteral("fsync"), kAtrasoMs * 1'000);
    // Without the slowed flush the timings below would say nothing, so the test stops here.
    ASSERT_TRUE(lento.ativa()) << lento.erro.toStdString();
    QElapsedTimer decorrido;
    decorrido.start();
    {
        // The watcher lives only in this block, so it measures the write and not the reopening
        // below.
        apoio::VigiaDaInterface vigia;
        EXPECT_TRUE(apoio::aguardar(p->gravar(QStringLiteral("k"), QStringLiteral("v"))));
        EXPECT_LT(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
            << vigia.resumo().toStdString();
    }
    // Together with the check above, this shows that the write waited for the slow flush without
    // blocking: reporting early would pass the first check but fail this one.
    EXPECT_GE(decorrido.elapsed(), kAtrasoMs);
    lento.soltar();
    EXPECT_EQ(abrirEm(caminho)->lerTexto(QStringLiteral("k")), QStringLiteral("v"));
}
