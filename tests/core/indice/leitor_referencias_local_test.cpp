/*
 * Runs a local reference reader against real temporary directories, checking the text it returns
 * and the error codes it fails with. Files and links are laid out first, then a reader is opened
 * on a root and its reads and listings are awaited to completion. Two tests step into the middle
 * of a read through a hook shared by all readers, so each clears it before going on. The last test
 * also swaps in a manual clock, which has to be in place before the reader opens.
 */
#include "core/indice/leitor_referencias_local.h"

#include "apoio/tarefa.h"
#include "core/base/json.h"
#include "core/base/relogio.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cstdio>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Creates missing parent folders and truncates an existing file. The bytes are on disk on return,
// because the QFile destructor closes the file. A failed ASSERT leaves only this helper, so the
// calling test carries on.
void escrever(const QString& caminho, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Turns a format error into its bare code by stripping the prefix. An empty result means nothing
// was thrown; other exception types pass through and fail the test.
QString codigo(const std::function<void()>& f) {
    try {
        f();
    } catch (const json::ErroDeFormato& e) {
        return QString::fromUtf8(e.what()).remove(u"FormatException: "_s);
    }
    return {};
}

} // namespace

TEST(LeitorLocal, ReadsOnlyTextFilesInsideTheRoot) {
    QTemporaryDir raiz, fora;
    const QDir r(raiz.path());
    escrever(r.filePath(u"src/app.c"_s), "int main() {}\n");
    escrever(r.filePath(u"img/logo.png"_s), "\x89PNG");
    // The explicit length keeps the embedded NUL; built from the literal alone, the array would
    // stop at "a".
    escrever(r.filePath(u"bin.dat"_s), QByteArray("a\0b", 3));
    // The lone byte 0xE1 opens a three-byte UTF-8 sequence that never continues, so the content is
    // not valid UTF-8.
    escrever(r.filePath(u"latin1.txt"_s), "ol\xe1");
    // One byte more than 400 × 1024 = 409,600.
    escrever(r.filePath(u"grande.txt"_s), QByteArray(409'601, 'x'));
    escrever(QDir(fora.path()).filePath(u"segredo.txt"_s), "não");
    QFile::link(QDir(fora.path()).filePath(u"segredo.txt"_s), r.filePath(u"atalho.txt"_s));
    QFile::link(r.filePath(u"src/app.c"_s), r.filePath(u"dentro.c"_s));

    EXPECT_EQ(codigo([] { apoio::aguardar(LeitorLocalDeReferencias::abrir(u"relativo/x"_s)); }),
              u"reference_outside_project"_s);
    const LeitorLocalDeReferencias leitor = apoio::aguardar(LeitorLocalDeReferencias::abrir(raiz.path()));
    EXPECT_EQ(apoio::aguardar(leitor.ler(u"src/app.c"_s)), u"int main() {}\n"_s);
    EXPECT_EQ(apoio::aguardar(leitor.ler(u"dentro.c"_s)), u"int main() {}\n"_s);
    struct Caso {
        QString caminho;
        QString codigo;
    };
    // The expected code depends on the kind of refusal: .env was never created yet gives
    // reference_blocked, while the equally absent nao/existe.txt gives reference_outside_project.
    // A folder passed as a file gives reference_too_large.
    for (const Caso& c :
         {Caso{u"img/logo.png"_s, u"reference_binary"_s}, Caso{u"bin.dat"_s, u"reference_changed"_s},
          Caso{u"latin1.txt"_s, u"reference_binary"_s}, Caso{u"grande.txt"_s, u"reference_too_large"_s},
          Caso{u"atalho.txt"_s, u"reference_outside_project"_s}, Caso{u"../x.txt"_s, u"reference_blocked"_s},
          Caso{u".env"_s, u"reference_blocked"_s}, Caso{u"nao/existe.txt"_s, u"reference_outside_project"_s},
          Caso{u"src"_s, u"reference_too_large"_s}}) {
        SCOPED_TRACE(c.caminho.toStdString());
        EXPECT_EQ(codigo([&] { apoio::aguardar(leitor.ler(c.caminho)); }), c.codigo);
    }
}

TEST(LeitorLocal, ListingsAreBoundedAndSkipPrivateEntries) {
    QTemporaryDir raiz;
    const QDir r(raiz.path());
    escrever(r.filePath(u"a/b/c.txt"_s), "c");
    escrever(r.filePath(u"a/.git/config"_s), "x");
    escrever(r.filePath(u"a/d.txt"_s), "d");
    // Names run from f000 to f249, so the capped size expected below can only match if kEntradas
    // is at most 250.
    for (int i = 0; i < 250; ++i)
        escrever(r.filePath(u"muitos/f%1.txt"_s.arg(i, 3, 10, QChar(u'0'))), "f");
    const LeitorLocalDeReferencias leitor = apoio::aguardar(LeitorLocalDeReferencias::abrir(raiz.path()));

    QStringList caminhos;
    for (const ReferenciaLocal& e : apoio::aguardar(leitor.listar(u"a"_s, true)))
        caminhos << e.caminho + (e.pasta ? u"/"_s : QString());
    // The order is part of the check: both entries of a come before the content of a/b, and .git
    // is absent along with its config.
    EXPECT_EQ(caminhos, (QStringList{u"a/b/"_s, u"a/d.txt"_s, u"a/b/c.txt"_s}));
    EXPECT_EQ(apoio::aguardar(leitor.listar(u"a"_s, false)).size(), 2);
    EXPECT_EQ(apoio::aguardar(leitor.listar(u"muitos"_s, true)).size(), LeitorLocalDeReferencias::kEntradas);
    EXPECT_EQ(codigo([&] { apoio::aguardar(leitor.listar(u"a/d.txt"_s, true)); }),
              u"reference_outside_project"_s);
}

// A file looked at twice: one replaced, rewritten or redirected while it was read is
// refused instead of being returned, and so is a root moved meanwhile.
TEST(LeitorLocal, AFileThatChangedWhileItWasReadIsRefused) {
    QTemporaryDir pasta;
    const QDir d(pasta.path());
    escrever(d.filePath(u"real/a.txt"_s), "aaaa\n");
    escrever(d.filePath(u"real/b.txt"_s), "bbbb\n");
    // Same bytes as real/a.txt, so content alone cannot reveal that the root was moved.
    escrever(d.filePath(u"outra/a.txt"_s), "aaaa\n");
    ASSERT_TRUE(QFile::link(d.filePath(u"real"_s), d.filePath(u"raiz"_s)));
    // Resolved while the file exists, since canonicalFilePath() returns an empty string for a
    // missing one. It goes through real, so repointing raiz does not affect it.
    const QString a = QFileInfo(d.filePath(u"real/a.txt"_s)).canonicalFilePath();
    const QDateTime antigo = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    struct Caso {
        const char* nome;
        std::function<void()> mudar;
    };
    const Caso casos[] = {
        {"rewritten with another size", [&] { escrever(a, "outro texto\n"); }},
        {"replaced by another file of the same size",
         [&] {
             // Five bytes, like "aaaa\n", so the size stays equal across the replacement.
             escrever(d.filePath(u"novo.txt"_s), "zzzz\n");
             QFile novo(d.filePath(u"novo.txt"_s));
             ASSERT_TRUE(novo.open(QIODevice::ReadWrite));
             ASSERT_TRUE(novo.setFileTime(antigo, QFileDevice::FileModificationTime));
             novo.close();
             ASSERT_EQ(::rename(QFile::encodeName(d.filePath(u"novo.txt"_s)).constData(),
                                QFile::encodeName(a).constData()),
                       0);
         }},
        {"turned into a link to another file",
         [&] {
             // QFile::link does not overwrite an existing name, so the old file has to go first.
             QFile::remove(a);
             ASSERT_TRUE(QFile::link(d.filePath(u"real/b.txt"_s), a));
         }},
        {"its root pointed elsewhere",
         [&] {
             QFile::remove(d.filePath(u"raiz"_s));
             ASSERT_TRUE(QFile::link(d.filePath(u"outra"_s), d.filePath(u"raiz"_s)));
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        escrever(a, "aaaa\n");
        // Undoes the case that repoints the root; every reader must open with raiz leading to
        // real.
        QFile::remove(d.filePath(u"raiz"_s));
        ASSERT_TRUE(QFile::link(d.filePath(u"real"_s), d.filePath(u"raiz"_s)));
        const LeitorLocalDeReferencias leitor =
            apoio::aguardar(LeitorLocalDeReferencias::abrir(d.filePath(u"raiz"_s)));
        // Unchanged, it reads.
        EXPECT_EQ(apoio::aguardar(leitor.ler(u"a.txt"_s)), u"aaaa\n"_s);
        // Installed only after the undisturbed read above, so the change strikes the second read
        // alone.
        LeitorLocalDeReferencias::depoisDaLeituraParaTeste() = [&c](const QString&) { c.mudar(); };
        EXPECT_EQ(codigo([&] { apoio::aguardar(leitor.ler(u"a.txt"_s)); }), u"reference_changed"_s);
        LeitorLocalDeReferencias::depoisDaLeituraParaTeste() = nullptr;
        // Left in place, the link made by one case would send the next write of a through to
        // real/b.txt.
        QFile::remove(a);
    }
}

// A reader has 5 s from its opening: a read that outlasts what is left fails with the
// time-out, and once the budget is spent every call does.
TEST(LeitorLocal, TheReaderHasFiveSecondsFromItsOpening) {
    QTemporaryDir raiz;
    escrever(QDir(raiz.path()).filePath(u"a.txt"_s), "aaaa\n");
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    const auto tempoEsgotado = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::runtime_error& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    const LeitorLocalDeReferencias leitor = apoio::aguardar(LeitorLocalDeReferencias::abrir(raiz.path()));
    EXPECT_EQ(leitor.restante(), LeitorLocalDeReferencias::kPrazoMs);

    // The disk hangs inside a read while the clock reaches the end of the budget.
    std::atomic<bool> solta = false, dentro = false;
    LeitorLocalDeReferencias::depoisDaLeituraParaTeste() = [&](const QString&) {
        dentro = true;
        while (!solta)
            QThread::msleep(1);
    };
    // Uses 3,000 ms of the budget before the read starts; the later 2,000 ms brings the total to
    // exactly 5,000, which already counts as spent.
    relogio.avancar(3'000);
    auto lendo = leitor.ler(u"a.txt"_s);
    QString falha;
    // The coroutine reaches its captures through this closure, so the closure is kept in a named
    // local that outlives it.
    auto esperar = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(lendo);
        } catch (const std::runtime_error& e) {
            falha = QString::fromUtf8(e.what());
        }
    };
    auto espera = esperar();
    // Moving the clock before the hook is entered would not test a read already under way.
    ASSERT_TRUE(apoio::girarAte([&] { return dentro.load(); }));
    relogio.avancar(2'000);
    // solta is still false here, so the time-out has to arrive without the stuck read finishing.
    ASSERT_TRUE(apoio::girarAte([&] { return !falha.isEmpty(); }));
    EXPECT_EQ(falha, u"reference_timeout"_s);
    solta = true;
    LeitorLocalDeReferencias::depoisDaLeituraParaTeste() = nullptr;

    EXPECT_EQ(tempoEsgotado([&] { leitor.restante(); }), u"reference_timeout"_s);
    EXPECT_EQ(tempoEsgotado([&] { apoio::aguardar(leitor.ler(u"a.txt"_s)); }), u"reference_timeout"_s);
    EXPECT_EQ(tempoEsgotado([&] { apoio::aguardar(leitor.listar(u"."_s, true)); }), u"reference_timeout"_s);
    // A new reader starts its own budget.
    const LeitorLocalDeReferencias outro = apoio::aguardar(LeitorLocalDeReferencias::abrir(raiz.path()));
    EXPECT_EQ(apoio::aguardar(outro.ler(u"a.txt"_s)), u"aaaa\n"_s);
    // Lets jobs on the global pool finish before the clock is removed and the flags captured by
    // the hook go out of scope.
    QThreadPool::globalInstance()->waitForDone();
    relogio::RelogioManual::desinstalar();
}
