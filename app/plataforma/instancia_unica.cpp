#include "plataforma/instancia_unica.h"

#include "plataforma/pastas.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>

#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// A link is short; anything longer is not one of ours.
constexpr qsizetype limiteDaLinha = 8 * 1024;
const QByteArray resposta = QByteArrayLiteral("ok\n");

// The folder is private already; the peer's user is checked as well, so a socket handed
// over by another user never reaches the link handler.
bool parDoMesmoUsuario(const QLocalSocket* par) {
    struct ucred credencial {};
    socklen_t tamanho = sizeof credencial;
    const auto fd = par->socketDescriptor();
    if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &credencial, &tamanho) != 0) return false;
    return credencial.uid == ::geteuid();
}

} // namespace

namespace instancia_unica {

QString caminhoDoSoquete() {
    return QDir(pastas::execucaoPrivada()).filePath(QStringLiteral("lumora-links"));
}

bool entregar(const QString& link, int limiteMs) {
    QString caminho;
    try {
        caminho = caminhoDoSoquete();
    } catch (const std::exception&) {
        return false;
    }
    QLocalSocket s;
    s.connectToServer(caminho);
    if (!s.waitForConnected(limiteMs)) return false;
    QByteArray linha = link.toUtf8();
    linha.replace('\n', ' ');
    s.write(linha + '\n');
    if (!s.waitForBytesWritten(limiteMs)) return false;
    QByteArray recebido;
    while (recebido.size() < resposta.size() && s.waitForReadyRead(limiteMs))
        recebido += s.read(resposta.size() - recebido.size());
    return recebido.startsWith(resposta);
}

bool janelaPrincipalResponde(int limiteMs) {
    QString caminho;
    try {
        caminho = caminhoDoSoquete();
    } catch (const std::exception&) {
        return false;
    }
    QLocalSocket sonda;
    sonda.connectToServer(caminho);
    return sonda.waitForConnected(limiteMs);
}

bool sozinhoNaCasa(const QString& pasta) {
    static std::mutex guarda;
    // One descriptor per folder, kept open (and so locked) until the process ends.
    static QHash<QString, int> travas;
    const std::lock_guard trancado(guarda);
    const QString caminho = QDir(pasta).absoluteFilePath(QStringLiteral("lumora.trava"));
    int fd = travas.value(caminho, -1);
    if (fd < 0) {
        fd = ::open(QFile::encodeName(caminho).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return false;
        travas.insert(caminho, fd);
    }
    // An exclusive lock is had only when no other process holds the shared one. It goes
    // back to shared at once (also after a refusal, which drops the lock this process
    // held), so later processes see this one.
    const bool sozinho = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::flock(fd, LOCK_SH | LOCK_NB);
    return sozinho;
}

} // namespace instancia_unica

bool InstanciaUnica::servindo() const {
    return _servidor && _servidor->isListening();
}

bool InstanciaUnica::servir(std::function<void(QString)> aoReceber) {
    if (servindo()) {
        // This process serves already: the receiver takes what waited, in order.
        if (!aoReceber) return true;
        _aoReceber = std::move(aoReceber);
        const QStringList esperando = std::exchange(_esperando, {});
        for (const QString& link : esperando)
            _aoReceber(link);
        return true;
    }
    QString caminho;
    try {
        caminho = instancia_unica::caminhoDoSoquete();
    } catch (const std::exception&) {
        return false;
    }
    // Another launch checking at the same moment waits here, then finds this one answering.
    const int trava = ::open(QFile::encodeName(caminho + QStringLiteral(".trava")).constData(),
                             O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (trava < 0) return false;
    const auto soltar = qScopeGuard([trava] { ::close(trava); });
    if (::flock(trava, LOCK_EX) != 0) return false;
    // A main window that answers keeps the socket.
    if (instancia_unica::janelaPrincipalResponde()) return false;
    QLocalServer::removeServer(caminho);
    _servidor = new QLocalServer(this);
    _servidor->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_servidor->listen(caminho)) {
        delete _servidor;
        _servidor = nullptr;
        return false;
    }
    _aoReceber = std::move(aoReceber);
    connect(_servidor, &QLocalServer::newConnection, this, &InstanciaUnica::_aceitar);
    return true;
}

void InstanciaUnica::_entregarRecebido(const QString& link) {
    if (_aoReceber) {
        _aoReceber(link);
        return;
    }
    // Launches are counted by a person's clicks; a flood of peers keeps only its last few.
    if (_esperando.size() >= 32) _esperando.removeFirst();
    _esperando << link;
}

void InstanciaUnica::_aceitar() {
    while (QLocalSocket* par = _servidor->nextPendingConnection()) {
        connect(par, &QLocalSocket::disconnected, par, &QObject::deleteLater);
        if (!parDoMesmoUsuario(par)) {
            par->abort();
            par->deleteLater();
            continue;
        }
        connect(par, &QLocalSocket::readyRead, this, [this, par] { _ler(par); });
        _ler(par);
    }
}

void InstanciaUnica::_ler(QLocalSocket* par) {
    if (par->property("lido").toBool()) return;
    const qsizetype fim = par->peek(limiteDaLinha + 1).indexOf('\n');
    if (fim < 0) {
        if (par->bytesAvailable() > limiteDaLinha) {
            par->abort();
            par->deleteLater();
        }
        return;
    }
    const QString link = QString::fromUtf8(par->read(fim + 1).chopped(1)).trimmed();
    par->setProperty("lido", true);
    par->write(resposta);
    par->flush();
    par->disconnectFromServer();
    _entregarRecebido(link);
}

void InstanciaUnica::pararDeServir() {
    if (_servidor) {
        const QString caminho = _servidor->fullServerName();
        _servidor->close();
        delete _servidor;
        _servidor = nullptr;
        QLocalServer::removeServer(caminho);
    }
    _aoReceber = {};
    _esperando.clear();
}
