#pragma once

// Real git repositories for tests: git runs with a fixed author and branch name, so no
// test depends on the machine's git configuration.

#include "core/checkpoints/checkpoint.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

#include <gtest/gtest.h>

namespace apoio {

// Runs git in `pasta`; the test fails when git does. Answers standard output, trimmed.
inline QString git(const QString& pasta, QStringList argumentos) {
    QProcess p;
    p.setWorkingDirectory(pasta);
    argumentos = QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Teste"),
                             QStringLiteral("-c"), QStringLiteral("user.email=teste@exemplo.invalid"),
                             QStringLiteral("-c"), QStringLiteral("init.defaultBranch=main")} +
                 argumentos;
    p.start(QStringLiteral("git"), argumentos);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

inline void escreverArquivo(const QString& caminho, const QByteArray& conteudo) {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

// A repository at `pasta` with "src/main.c" and a ".gitignore" that ignores "local.txt",
// committed; then "local.txt" written, so the working tree is clean but holds a file
// only the real folder has.
inline void criarRepositorio(const QString& pasta) {
    QDir().mkpath(pasta);
    git(pasta, {QStringLiteral("init"), QStringLiteral("-q")});
    escreverArquivo(pasta + QStringLiteral("/src/main.c"), "int main(void) { return 0; }\n");
    escreverArquivo(pasta + QStringLiteral("/.gitignore"), "local.txt\n");
    git(pasta, {QStringLiteral("add"), QStringLiteral(".")});
    git(pasta,
        {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("inicio")});
    escreverArquivo(pasta + QStringLiteral("/local.txt"), "só aqui");
}

inline QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A turn's change of the file `rel` of `pasta`: the file is written with `depois` (removed
// when none), and the checkpoint entry the turn leaves for it is answered.
inline ArquivoDoCheckpoint mudancaDoTurno(const QString& pasta, const QString& rel,
                                          const std::optional<QByteArray>& antes,
                                          const std::optional<QByteArray>& depois) {
    const QString caminho = pasta + QLatin1Char('/') + rel;
    if (depois)
        escreverArquivo(caminho, *depois);
    else
        QFile::remove(caminho);
    ArquivoDoCheckpoint a;
    a.caminho = caminho;
    a.existia = antes.has_value();
    a.hashAntes = antes ? sha256Hex(*antes) : QString();
    a.hashDepois = depois ? sha256Hex(*depois) : QStringLiteral("-");
    return a;
}

} // namespace apoio
