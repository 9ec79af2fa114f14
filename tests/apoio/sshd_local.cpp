#include "apoio/sshd_local.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace apoio {

namespace {

bool gerarChave(const QString& caminho) {
    QFile::remove(caminho);
    QFile::remove(caminho + QStringLiteral(".pub"));
    return QProcess::execute(QStringLiteral("ssh-keygen"),
                             {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                              QStringLiteral("-N"), QString(), QStringLiteral("-f"), caminho}) == 0;
}

bool aceita(int porta) {
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), quint16(porta));
    return s.waitForConnected(200);
}

} // namespace

SshdLocal::SshdLocal() {
    {
        QTcpServer livre;
        livre.listen(QHostAddress::LocalHost, 0);
        _porta = livre.serverPort();
    }
    gerarChave(_pasta.filePath(QStringLiteral("host_ed25519")));
    gerarChave(chaveAutorizada());
    gerarChave(chaveDesconhecida());
    QFile::copy(chaveAutorizada() + QStringLiteral(".pub"),
                _pasta.filePath(QStringLiteral("authorized_keys")));
    QFile config(_pasta.filePath(QStringLiteral("sshd_config")));
    config.open(QIODevice::WriteOnly);
    const QString d = _pasta.path();
    config.write(QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2/host_ed25519\n"
                                "AuthorizedKeysFile %2/authorized_keys\nPidFile %2/sshd.pid\n"
                                "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                                "PermitRootLogin prohibit-password\nStrictModes no\nUsePAM no\n"
                                "Subsystem sftp internal-sftp\nAllowTcpForwarding yes\n")
                     .arg(_porta)
                     .arg(d)
                     .toUtf8());
}

SshdLocal::~SshdLocal() {
    parar();
}

QString SshdLocal::usuario() const {
    const passwd* p = getpwuid(getuid());
    return p ? QString::fromLocal8Bit(p->pw_name) : QStringLiteral("root");
}

QString SshdLocal::registro() const {
    return _pasta.filePath(QStringLiteral("log"));
}

bool SshdLocal::iniciar() {
    QDir().mkpath(QStringLiteral("/run/sshd"));
    const QStringList argumentos{QStringLiteral("-f"), _pasta.filePath(QStringLiteral("sshd_config")),
                                 QStringLiteral("-E"), registro()};
    const int rc = _limiteKib > 0
                       ? QProcess::execute(QStringLiteral("/bin/sh"),
                                           QStringList{QStringLiteral("-c"),
                                                       QStringLiteral("ulimit -f %1 && exec /usr/sbin/sshd \"$@\"")
                                                           .arg(_limiteKib),
                                                       QStringLiteral("sshd")} +
                                               argumentos)
                       : QProcess::execute(QStringLiteral("/usr/sbin/sshd"), argumentos);
    if (rc != 0) return false;
    // Waiting for an outside program to listen, not for a duration the system defines.
    for (int i = 0; i < 50; ++i) {
        if (aceita(_porta)) return true;
        QThread::msleep(100);
    }
    return false;
}

void SshdLocal::parar() {
    QFile arquivo(_pasta.filePath(QStringLiteral("sshd.pid")));
    if (!arquivo.open(QIODevice::ReadOnly)) return;
    const pid_t pid = pid_t(arquivo.readAll().trimmed().toLongLong());
    arquivo.close();
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50 && ::kill(pid, 0) == 0; ++i)
        QThread::msleep(50);
    QFile::remove(arquivo.fileName());
}

void SshdLocal::acrescentarAoConfig(const QString& linha) {
    QFile config(_pasta.filePath(QStringLiteral("sshd_config")));
    config.open(QIODevice::Append);
    config.write(linha.toUtf8() + '\n');
}

void SshdLocal::trocarChaveDoHost() {
    gerarChave(_pasta.filePath(QStringLiteral("host_ed25519")));
}

} // namespace apoio
