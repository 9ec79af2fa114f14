// File snapshots of a real folder: contents, links and bits, and what changed between two.

#include "core/projetos/foto_arquivos_runtime.h"

#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::escreverArquivo;

// One folder is captured three times, as f, g and h, with changes to the disk in between, so each
// comparison covers just the steps between two captures. aguardar waits for each capture to end
// before the next change is made.
TEST(FotoArquivosRuntime, CapturesContentsLinksAndBitsAndSkipsGeneratedFolders) {
    QTemporaryDir d;
    // Links in the temporary path itself are resolved first, so the expected absolute keys below
    // are spelled like the real folder.
    const QString r = QFileInfo(d.path()).canonicalFilePath();
    escreverArquivo(r + u"/a.txt"_s, "a");
    escreverArquivo(r + u"/src/ação.c"_s, "ç");
    escreverArquivo(r + u"/node_modules/x.js"_s, "x");
    escreverArquivo(r + u"/sub/.lumora-anexos-1/y"_s, "y");
    escreverArquivo(r + u"/.git/config"_s, "z");
    // Read, write and execute for the owner alone are 0400 + 0200 + 0100, the 0700 expected from
    // modos below.
    QFile::setPermissions(r + u"/a.txt"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(QFile::link(u"a.txt"_s, r + u"/ligacao"_s));
    // The first link has a relative target and this one an absolute target. Both must come back as
    // they were written, not resolved.
    ASSERT_TRUE(QFile::link(r + u"/src"_s, r + u"/pasta-ligada"_s));

    const FotoArquivosRuntime f = apoio::aguardar(FotoArquivosRuntime::capturar(r));
    // Neither link appears here, although a.txt and src both exist behind them: links are kept in
    // their own map. The files under node_modules, .lumora-anexos-1 and .git are absent at
    // whatever depth they lie.
    EXPECT_EQ(f.conteudos.keys(), (QStringList{r + u"/a.txt"_s, r + u"/src/ação.c"_s}));
    EXPECT_EQ(f.modos.value(r + u"/a.txt"_s), 0700);
    EXPECT_EQ(f.links.value(r + u"/ligacao"_s), u"a.txt"_s);
    EXPECT_EQ(f.links.value(r + u"/pasta-ligada"_s), r + u"/src"_s);
    EXPECT_FALSE(f.conteudos.contains(r + u"/pasta-ligada/ação.c"_s)) << "links are not followed";

    // Changed, removed and new files, sorted; an equal file is not listed.
    escreverArquivo(r + u"/a.txt"_s, "b");
    QFile::remove(r + u"/src/ação.c"_s);
    escreverArquivo(r + u"/novo.txt"_s, "n");
    const FotoArquivosRuntime g = apoio::aguardar(FotoArquivosRuntime::capturar(r));
    const auto mudancas = FotoArquivosRuntime::diferencas(f, g);
    ASSERT_EQ(mudancas.size(), 3);
    EXPECT_EQ(mudancas[0].caminho, r + u"/a.txt"_s);
    EXPECT_EQ(mudancas[0].antes, std::optional<QByteArray>("a"));
    EXPECT_EQ(mudancas[0].depois, std::optional<QByteArray>("b"));
    EXPECT_EQ(mudancas[1].caminho, r + u"/novo.txt"_s);
    // A missing side is an empty optional, not empty bytes, so a new file can be told from a file
    // that was empty before. The same holds for depois of a removed file.
    EXPECT_FALSE(mudancas[1].antes);
    EXPECT_EQ(mudancas[2].caminho, r + u"/src/ação.c"_s);
    EXPECT_FALSE(mudancas[2].depois);
    EXPECT_TRUE(FotoArquivosRuntime::diferencas(g, g).isEmpty());

    // A link that changed stops the comparison.
    QFile::remove(r + u"/ligacao"_s);
    // The old link is removed first because QFile::link does not replace an existing name. Between
    // g and h no file's contents differ, just this target, from a.txt to novo.txt, so the
    // exception can come from nothing else.
    ASSERT_TRUE(QFile::link(u"novo.txt"_s, r + u"/ligacao"_s));
    const FotoArquivosRuntime h = apoio::aguardar(FotoArquivosRuntime::capturar(r));
    EXPECT_THROW(FotoArquivosRuntime::diferencas(g, h), ErroDeEstado);
}

TEST(FotoArquivosRuntime, RefusesWhatItCannotCaptureSafely) {
    QTemporaryDir d;
    const QString r = QFileInfo(d.path()).canonicalFilePath();
    escreverArquivo(r + u"/real/a"_s, "a");
    ASSERT_TRUE(QFile::link(r + u"/real"_s, r + u"/ligada"_s));
    // One byte over the limit for a single file is enough to refuse the whole capture; no partial
    // result comes back.
    escreverArquivo(r + u"/grande/g"_s, QByteArray(FotoArquivosRuntime::kLimiteDoArquivo + 1, 'x'));
    struct Caso {
        QString pasta;
        QString erro;
    };
    // The folder behind "ligada" exists and is readable, so its refusal shows that the project
    // folder may not itself be a link. It shares its message with a folder that does not exist.
    const Caso casos[] = {
        {u"relativo/x"_s, u"O projeto precisa ter um caminho absoluto."_s},
        {r + u"/ligada"_s, u"A pasta do projeto não está disponível para a captura."_s},
        {r + u"/nada"_s, u"A pasta do projeto não está disponível para a captura."_s},
        {r + u"/grande"_s,
         u"O projeto ultrapassa o limite seguro de revisão de arquivos. Escolha uma pasta menor; a captura não foi "
         u"concluída."_s},
    };
    for (const auto& c : casos) {
        try {
            apoio::aguardar(FotoArquivosRuntime::capturar(c.pasta));
            ADD_FAILURE() << c.pasta.toStdString();
        } catch (const ErroDeEstado& e) {
            EXPECT_EQ(e.mensagem(), c.erro) << c.pasta.toStdString();
        }
    }
}

// The walk reads on a worker thread; the check it is given is asked on the calling thread, and
// its refusal is what the capture throws, whether it comes while the walk reads or after.
TEST(FotoArquivosRuntime, TheGivenCheckIsAskedOnTheCallersThreadAndItsRefusalStopsTheCapture) {
    QTemporaryDir d;
    const QString r = QFileInfo(d.path()).canonicalFilePath();
    // Spreads the files over 20 folders of 100 each; i = 45 gives p5/f45.txt. The number of files
    // gives the walk enough work for the check to be asked while it is still reading.
    for (int i = 0; i < 2'000; ++i) escreverArquivo(r + u"/p%1/f%2.txt"_s.arg(i % 20).arg(i), QByteArray(512, 'x'));
    int pedidos = 0;
    bool foraDaLinha = false;
    const auto conferir = [&] {
        // Once true, the flag stays true, so a single call on the wrong thread is seen even if
        // later calls are on the right one.
        foraDaLinha = foraDaLinha || QThread::currentThread() != qApp->thread();
        // The first request passes and the second refuses, so the capture has already started when
        // it is stopped.
        if (++pedidos == 2) throw ErroDeEstado(u"parou"_s);
    };
    try {
        apoio::aguardar(FotoArquivosRuntime::capturar(r, conferir));
        ADD_FAILURE() << "the refusal was lost";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"parou"_s);
    }
    EXPECT_FALSE(foraDaLinha);
    // A check that never refuses gives the whole folder.
    pedidos = 0;
    const FotoArquivosRuntime f = apoio::aguardar(FotoArquivosRuntime::capturar(r, [&] { ++pedidos; }));
    EXPECT_EQ(f.conteudos.size(), 2'000);
    EXPECT_GE(pedidos, 2) << "before the walk and after it";
}

// Names are compared as whole path segments and with their letter case: "Pods" is ignored and
// "pods" is not. A backslash separates segments too. The attachments folder is known by its
// prefix, whatever number follows, while plain ".lumora" stays in.
TEST(FotoArquivosRuntime, IgnoredSegments) {
    const std::pair<const char*, bool> casos[] = {
        {"src/a.c", false},      {"a/node_modules/b", true}, {"x/.lumora-anexos-9/y", true},
        {"Pods/a", true},        {"pods/a", false},          {"a\\__pycache__\\b.pyc", true},
        {".lumora/notas.md", false},
    };
    for (const auto& [c, fora] : casos) EXPECT_EQ(FotoArquivosRuntime::ignorar(QString::fromUtf8(c)), fora) << c;
}

} // namespace
