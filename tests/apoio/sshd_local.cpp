#include "apoio/sshd_local.h"

#include "apoio/terminais_de_teste.h"
#include "core/terminal/terminal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <pwd.h>
#include <sys/wait.h>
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

// A free port below the range the system hands out on its own (ip_local_port_range): there
// neither another program's outgoing connection nor a server asking for any port (as the
// tests' stand-ins do) can take it between its choice and sshd's start. Taken there, sshd
// would start on another port, and a test that had already stored this one (a project's
// server, its key) would reach whoever took it.
int portaLivreParaSshd() {
    int deLivre = 32768;
    QFile faixa(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (faixa.open(QIODevice::ReadOnly)) deLivre = faixa.readAll().simplified().split(' ').value(0).toInt();
    constexpr int kDesde = 10000;
    for (int tentativa = 0; deLivre > kDesde + 1000 && tentativa < 200; ++tentativa) {
        const int porta = kDesde + int(QRandomGenerator::global()->bounded(deLivre - kDesde));
        QTcpServer livre;
        if (livre.listen(QHostAddress::LocalHost, quint16(porta))) return porta;
    }
    QTcpServer livre;
    livre.listen(QHostAddress::LocalHost, 0);
    return livre.serverPort();
}

// The pid in sshd's pid file while that process lives, else 0. sshd writes the file only
// once it listens, so a live pid there means the port is the server's own and not some
// other program's that took it first.
pid_t pidVivoDoSshd(const QString& arquivo) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const pid_t pid = pid_t(f.readAll().trimmed().toLongLong());
    return pid > 0 && ::kill(pid, 0) == 0 ? pid : 0;
}

// Whether `pid` has not ended yet. sshd leaves the program that started it, so it ends as a
// child of this one (the test program collects orphans, as the app does): an ended server is
// collected here at once, not left as a zombie that still answers kill(pid, 0) until the
// event loop's collector passes.
bool aindaRoda(pid_t pid) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid || ::kill(pid, 0) != 0) return false;
    QFile estado(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!estado.open(QIODevice::ReadOnly)) return false;
    const QByteArray linha = estado.readAll();
    const qsizetype fim = linha.lastIndexOf(')');
    // Ended, but a child of another that has not collected it yet.
    return !(fim >= 0 && fim + 2 < linha.size() && linha[fim + 2] == 'Z');
}

QByteArray lidoDesde(const QString& caminho, qint64 inicio) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(inicio)) return {};
    return f.readAll();
}

} // namespace

SshdLocal::SshdLocal() {
    _perguntaAntes = apoio::perguntasDosTerminais().identidade;
    if (!_perguntaAntes)
        apoio::perguntasDosTerminais().identidade = [](DesafioDeIdentidade d) -> QCoro::Task<bool> {
            co_return d.reconhecimento == Reconhecimento::novo;
        };
    _porta = portaLivreParaSshd();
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
    config.write(
        QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2/host_ed25519\n"
                       "AuthorizedKeysFile %2/authorized_keys\nPidFile %2/sshd.pid\n"
                       "PasswordAuthentication %3\nKbdInteractiveAuthentication no\n"
                       "PermitRootLogin %4\nStrictModes no\nUsePAM no\n"
                       "Subsystem sftp%5\nAllowTcpForwarding yes\n")
            .arg(_porta)
            .arg(d)
            .arg(comSenha ? QStringLiteral("yes") : QStringLiteral("no"))
            .arg(comSenha ? QStringLiteral("yes") : QStringLiteral("prohibit-password"))
            .arg(_atrasoDosArquivosSeg > 0
                     ? QStringLiteral(" /bin/sleep %1; exec /usr/lib/openssh/sftp-server")
                           .arg(_atrasoDosArquivosSeg)
                 : _pedidosNoRegistro ? QStringLiteral(" /usr/lib/openssh/sftp-server -e -l INFO 2>>'%1'")
                                            .arg(registroDeArquivos())
                 : !_pedidosNegados.isEmpty() ? QStringLiteral(" internal-sftp -P %1").arg(_pedidosNegados)
                                              : QStringLiteral(" internal-sftp"))
            .toUtf8());
}

SshdLocal::~SshdLocal() {
    parar();
    apoio::perguntasDosTerminais().identidade = _perguntaAntes;
}

QString SshdLocal::usuario() const {
    const passwd* p = getpwuid(getuid());
    return p ? QString::fromLocal8Bit(p->pw_name) : QStringLiteral("root");
}

QString SshdLocal::registro() const {
    return _pasta.filePath(QStringLiteral("log"));
}

bool SshdLocal::iniciar() {
    // The port was free when it was picked, but another program may take it before sshd
    // binds it: sshd then still exits 0 and logs why, and the start is tried on a new port.
    for (int tentativa = 0; tentativa < 4; ++tentativa) {
        if (tentativa > 0) _porta = portaLivreParaSshd();
        switch (_iniciarUmaVez()) {
        case Inicio::pronto:
            return true;
        case Inicio::portaTomada:
            continue;
        case Inicio::falhou:
            return false;
        }
    }
    return false;
}

SshdLocal::Inicio SshdLocal::_iniciarUmaVez() {
    const QString arquivoDoPid = _pasta.filePath(QStringLiteral("sshd.pid"));
    QFile::remove(arquivoDoPid);
    const qint64 inicioDoRegistro = QFileInfo(registro()).size();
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
        hash.start(QStringLiteral("/usr/bin/openssl"),
                   {QStringLiteral("passwd"), QStringLiteral("-6"), QStringLiteral("-stdin")});
        hash.write(_senha.toUtf8() + '\n');
        hash.closeWriteChannel();
        if (!hash.waitForFinished(10'000) || hash.exitCode() != 0) return Inicio::falhou;
        const QByteArray h = hash.readAllStandardOutput().trimmed();
        QFile sistema(QStringLiteral("/etc/shadow"));
        if (!sistema.open(QIODevice::ReadOnly)) return Inicio::falhou;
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
        if (!privado.open(QIODevice::WriteOnly | QIODevice::Truncate)) return Inicio::falhou;
        privado.write(copia);
        privado.close();
        privado.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        antes << QStringLiteral("/bin/mount --bind '%1' /etc/shadow").arg(privado.fileName());
    }
    if (_casaPrivada) {
        QDir().mkpath(casa());
        const passwd* p = getpwuid(getuid());
        const QString real = p && p->pw_dir ? QString::fromLocal8Bit(p->pw_dir) : QStringLiteral("/root");
        if (!QFileInfo::exists(casa() + QStringLiteral("/.gitconfig")))
            QFile::copy(real + QStringLiteral("/.gitconfig"), casa() + QStringLiteral("/.gitconfig"));
        antes << QStringLiteral("/bin/mount --bind '%1' '%2'").arg(casa(), real);
    }
    int rc = 0;
    if (antes.isEmpty()) {
        rc = QProcess::execute(QStringLiteral("/usr/sbin/sshd"), argumentos);
    } else {
        const QString roteiro =
            antes.join(QStringLiteral(" && ")) + QStringLiteral(" && exec /usr/sbin/sshd \"$@\"");
        const bool separado = !_senha.isEmpty() || _casaPrivada;
        const QString programa = separado ? QStringLiteral("/usr/bin/unshare") : QStringLiteral("/bin/sh");
        QStringList args;
        if (separado)
            args << QStringLiteral("-m") << QStringLiteral("--propagation") << QStringLiteral("private")
                 << QStringLiteral("/bin/sh");
        args << QStringLiteral("-c") << roteiro << QStringLiteral("sshd");
        rc = QProcess::execute(programa, args + argumentos);
    }
    if (rc != 0) return Inicio::falhou;
    // Waiting for an outside program to listen, not for a duration the system defines.
    for (int i = 0; i < 50; ++i) {
        if (pidVivoDoSshd(arquivoDoPid) && aceita(_porta)) return Inicio::pronto;
        if (lidoDesde(registro(), inicioDoRegistro).contains("Cannot bind any address"))
            return Inicio::portaTomada;
        QThread::msleep(100);
    }
    return Inicio::falhou;
}

void SshdLocal::parar() {
    const QString arquivo = _pasta.filePath(QStringLiteral("sshd.pid"));
    const pid_t pid = pidVivoDoSshd(arquivo);
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 50 && aindaRoda(pid); ++i)
            QThread::msleep(50);
    }
    QFile::remove(arquivo);
}

QList<qint64> SshdLocal::processos(const QByteArray& nome) const {
    QFile arquivoDoPid(_pasta.filePath(QStringLiteral("sshd.pid")));
    if (!arquivoDoPid.open(QIODevice::ReadOnly)) return {};
    const qint64 servidor = arquivoDoPid.readAll().trimmed().toLongLong();
    QHash<qint64, qint64> pais;
    QHash<qint64, QByteArray> nomes;
    for (const QString& p : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numero = false;
        const qint64 pid = p.toLongLong(&numero);
        if (!numero) continue;
        QFile stat(QStringLiteral("/proc/") + p + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray linha = stat.readAll();
        const qsizetype fim = linha.lastIndexOf(')');
        if (fim < 0) continue;
        nomes.insert(pid, linha.mid(linha.indexOf('(') + 1, fim - linha.indexOf('(') - 1));
        pais.insert(pid, linha.mid(fim + 2).split(' ').value(1).toLongLong());
    }
    QList<qint64> r;
    for (auto it = nomes.cbegin(); it != nomes.cend(); ++it) {
        if (it.value() != nome) continue;
        for (qint64 p = pais.value(it.key()); p > 1; p = pais.value(p))
            if (p == servidor) {
                r << it.key();
                break;
            }
    }
    return r;
}

void SshdLocal::acrescentarAoConfig(const QString& linha) {
    _extras << linha;
}

void SshdLocal::trocarChaveDoHost() {
    gerarChave(_pasta.filePath(QStringLiteral("host_ed25519")));
}

} // namespace apoio
