/*
 * Points XDG_RUNTIME_DIR at a 0700 folder, then loosens that folder to 0755, to show that
 * execucaoPrivada() judges the mode afresh on each call; criarPrivada() must throw on a symbolic
 * link.
 */
#include "plataforma/pastas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

TEST(Pastas, PrivateRuntimeFolderRefusesSharedOrPlantedFolders) {
    const QByteArray antes = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir raiz;
    const QString privada = raiz.filePath(u"run"_qs);
    // mkdir leaves the mode to the umask, so the chmod after it fixes 0700.
    ASSERT_TRUE(QDir().mkdir(privada));
    ::chmod(QFile::encodeName(privada).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(privada));
    EXPECT_EQ(pastas::execucaoPrivada(), privada);

    // A runtime folder others can read is not used: the fallback is ours, 0700.
    ::chmod(QFile::encodeName(privada).constData(), 0755);
    const QString reserva = pastas::execucaoPrivada();
    EXPECT_NE(reserva, privada);
    struct stat st {};
    // lstat describes the entry itself, so a link to a 0700 folder would not pass.
    ASSERT_EQ(::lstat(QFile::encodeName(reserva).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());

    const QString alvo = raiz.filePath(u"alvo"_qs);
    ASSERT_TRUE(QDir().mkdir(alvo));
    const QString link = raiz.filePath(u"plantada"_qs);
    ASSERT_TRUE(QFile::link(alvo, link));
    EXPECT_THROW(pastas::criarPrivada(link), std::runtime_error);
    qputenv("XDG_RUNTIME_DIR", antes);
}
