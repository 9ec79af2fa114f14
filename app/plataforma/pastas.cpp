/*
 * Finds the app's folders and keeps the private ones to this user. The data folder passes through
 * `tornarPrivada` on each lookup, which narrows the mode where it can and reports no failure. The
 * runtime folder's fallback passes through `criarPrivada`, which throws instead of repairing.
 */
#include "plataforma/pastas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace pastas {

QString suporteDoApp() {
    const QString p = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    tornarPrivada(p);
    return p;
}

void tornarPrivada(const QString& caminho) {
    if (caminho.isEmpty()) return;
    const QByteArray nativo = QFile::encodeName(caminho);
    // ENOENT means a parent is missing, so the parents are made and the folder is tried again; one
    // that already exists goes on to the mode check.
    if (::mkdir(nativo.constData(), 0700) != 0 && errno == ENOENT) {
        QDir().mkpath(QFileInfo(caminho).absolutePath());
        ::mkdir(nativo.constData(), 0700);
    }
    // Opened without following a link, so the mode set is the folder's own.
    const int fd = ::open(nativo.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 0077) != 0)
        ::fchmod(fd, st.st_mode & 07700);
    ::close(fd);
}

QString noSuporte(const QString& relativo) {
    return QDir(suporteDoApp()).filePath(relativo);
}

QString temporaria() {
    return QDir::tempPath();
}

QString inicio() {
    return QDir::homePath();
}

void criarPrivada(const QString& caminho) {
    const QByteArray nativo = QFile::encodeName(caminho);
    if (::mkdir(nativo.constData(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("pasta privada indisponível");
    struct stat st {};
    // EEXIST only says the name is taken. `lstat` looks at the name itself, so a link fails
    // S_ISDIR, and a 0750 folder is refused, not narrowed.
    if (::lstat(nativo.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 0077) != 0)
        throw std::runtime_error("pasta privada recusada");
}

QString execucaoPrivada() {
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) {
        struct stat st {};
        if (::lstat(QFile::encodeName(xdg).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
            st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0)
            return xdg;
    }
    // The uid keeps users apart in a shared temporary folder: uid 1000 gets "lumora-1000".
    const QString reserva = QDir(temporaria()).filePath(QStringLiteral("lumora-%1").arg(::geteuid()));
    criarPrivada(reserva);
    return reserva;
}

} // namespace pastas
