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
}

void SshdLocal::_escreverConfig() {
    QFile config(_pasta.filePath(QStringLiteral("sshd_config")));
    config.open(QIODevice::WriteOnly | QIODevice::Truncate);
    const QString d = _pasta.path();
    const bool comSenha = !_senha.isEmpty();
    // sshd keeps the first value of a keyword: the extra lines come first.
    for (const QString& linha : std::as_const(_extras))
        config.write(linha.toUtf8() + '\n');
    config.write(QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2/host_ed25519\n"
                                "AuthorizedKeysFile %2/authorized_keys\nPidFile %2/sshd.pid\n"
                                "PasswordAuthentication %3\nKbdInteractiveAuthentication no\n"
                                "PermitRootLogin %4\nStrictModes no\nUsePAM no\n"
                                "Subsystem sftp%5\nAllowTcpForwarding yes\n")
                     .arg(_porta)
                     .arg(d)
                     .arg(comSenha ? QStringLiteral("yes") : QStringLiteral("no"))
                     .arg(comSenha ? QStringLiteral("yes") : QStringLiteral("prohibit-password"))
                     .arg(_pedidosNoRegistro ? QStringLiteral(" /usr/lib/openssh/sftp-server -e -l INFO 2>>'%1'")
                                                   .arg(registroDeArquivos())
                                             : QStringLiteral(" internal-sftp"))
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
    _escreverConfig();
    const QStringList argumentos{QStringLiteral("-f"), _pasta.filePath(QStringLiteral("sshd_config")),
                                 QStringLiteral("-E"), registro()};
    // The lines run before sshd, in order; "$@" are its arguments.
    QStringList antes;
    if (_limiteKib > 0) antes << QStringLiteral("ulimit -f %1").arg(_limiteKib);
    if (!_senha.isEmpty()) {
        // A copy of the shadow file with the test user's password hash, seen only by this
        // server's namespace.
        QProcess hash;
        hash.start(QStringLiteral("openssl"), {QStringLiteral("passwd"), QStringLiteral("-6"), QStringLiteral("-stdin")});
        hash.write(_senha.toUtf8() + '\n');
        hash.closeWriteChannel();
        if (!hash.waitForFinished(10'000) || hash.exitCode() != 0) return false;
        const QByteArray h = hash.readAllStandardOutput().trimmed();
        QFile sistema(QStringLiteral("/etc/shadow"));
        if (!sistema.open(QIODevice::ReadOnly)) return false;
        QByteArray copia;
        const QByteArray eu = usuario().toUtf8() + ':';
        for (QByteArray linha : sistema.readAll().split('\n')) {
            if (linha.startsWith(eu)) {
                QList<QByteArray> campos = linha.split(':');
                if (campos.size() > 1) campos[1] = h;
                linha = campos.join(':');
            }
            if (!linha.isEmpty()) copia += linha + '\n';
        }
        QFile privado(_pasta.filePath(QStringLiteral("shadow")));
        if (!privado.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        privado.write(copia);
        privado.close();
        privado.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        antes << QStringLiteral("mount --bind '%1' /etc/shadow").arg(privado.fileName());
    }
    if (_casaPrivada) {
        QDir().mkpath(casa());
        const passwd* p = getpwuid(getuid());
        const QString real = p && p->pw_dir ? QString::fromLocal8Bit(p->pw_dir) : QStringLiteral("/root");
        antes << QStringLiteral("mount --bind '%1' '%2'").arg(casa(), real);
    }
    int rc = 0;
    if (antes.isEmpty()) {
        rc = QProcess::execute(QStringLiteral("/usr/sbin/sshd"), argumentos);
    } else {
        const QString roteiro = antes.join(QStringLiteral(" && ")) + QStringLiteral(" && exec /usr/sbin/sshd \"$@\"");
        const bool separado = !_senha.isEmpty() || _casaPrivada;
        const QString programa = separado ? QStringLiteral("unshare") : QStringLiteral("/bin/sh");
        QStringList args;
        if (separado) args << QStringLiteral("-m") << QStringLiteral("--propagation") << QStringLiteral("private")
                           << QStringLiteral("/bin/sh");
        args << QStringLiteral("-c") << roteiro << QStringLiteral("sshd");
        rc = QProcess::execute(programa, args + argumentos);
    }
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
    _extras << linha;
}

void SshdLocal::trocarChaveDoHost() {
    gerarChave(_pasta.filePath(QStringLiteral("host_ed25519")));
}

} // namespace apoio
