#include "core/ferramentas/leitor_referencias_local.h"

#include "apoio/tarefa.h"
#include "core/base/json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void escrever(const QString& caminho, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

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
    escrever(r.filePath(u"bin.dat"_s), QByteArray("a\0b", 3));
    escrever(r.filePath(u"latin1.txt"_s), "ol\xe1");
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
    for (int i = 0; i < 250; ++i)
        escrever(r.filePath(u"muitos/f%1.txt"_s.arg(i, 3, 10, QChar(u'0'))), "f");
    const LeitorLocalDeReferencias leitor = apoio::aguardar(LeitorLocalDeReferencias::abrir(raiz.path()));

    QStringList caminhos;
    for (const ReferenciaLocal& e : apoio::aguardar(leitor.listar(u"a"_s, true)))
        caminhos << e.caminho + (e.pasta ? u"/"_s : QString());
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
    escrever(d.filePath(u"outra/a.txt"_s), "aaaa\n");
    ASSERT_TRUE(QFile::link(d.filePath(u"real"_s), d.filePath(u"raiz"_s)));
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
        QFile::remove(d.filePath(u"raiz"_s));
        ASSERT_TRUE(QFile::link(d.filePath(u"real"_s), d.filePath(u"raiz"_s)));
        const LeitorLocalDeReferencias leitor =
            apoio::aguardar(LeitorLocalDeReferencias::abrir(d.filePath(u"raiz"_s)));
        // Unchanged, it reads.
        EXPECT_EQ(apoio::aguardar(leitor.ler(u"a.txt"_s)), u"aaaa\n"_s);
        LeitorLocalDeReferencias::_depoisDaLeitura() = [&c](const QString&) { c.mudar(); };
        EXPECT_EQ(codigo([&] { apoio::aguardar(leitor.ler(u"a.txt"_s)); }), u"reference_changed"_s);
        LeitorLocalDeReferencias::_depoisDaLeitura() = nullptr;
        QFile::remove(a);
    }
}
