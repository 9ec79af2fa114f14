#include "ia_local/ponte/ponte_transporte.h"

#include "core/base/relogio.h"
#include "ia_local/ponte/ponte_protocolo.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

namespace {

// What one read takes from the socket; the socket itself buffers no more than this.
constexpr qint64 kPedacoDeLeitura = 256 * 1024;
// A discovery probe is 14 bytes; a longer datagram is cut here and then fails the match.
constexpr qint64 kMaximoDaSonda = 512;

} // namespace

// ---- Channel

CanalDaPonte::CanalDaPonte(QObject* pai) : QObject(pai) {}

CanalDaPonte::~CanalDaPonte() {
    // A reader still waiting resumes and sees the end (it holds the input's state itself).
    _entrada->fim = true;
    Q_EMIT _entrada->gatilho.disparou();
}

void CanalDaPonte::_entregar(QString quadro) {
    if (_fechado) return;
    _entrada->fila.push_back(std::move(quadro));
    Q_EMIT _entrada->gatilho.disparou();
}

bool CanalDaPonte::_marcarFechado() {
    if (_fechado) return false;
    _fechado = true;
    _entrada->fim = true;
    Q_EMIT _entrada->gatilho.disparou();
    Q_EMIT terminou();
    return true;
}

QCoro::Task<std::optional<QString>> CanalDaPonte::proximo() {
    const std::shared_ptr<Entrada> entrada = _entrada;
    for (;;) {
        if (!entrada->fila.empty()) {
            QString quadro = std::move(entrada->fila.front());
            entrada->fila.pop_front();
            co_return quadro;
        }
        if (entrada->fim) co_return std::nullopt;
        co_await espera_com_prazo::proximo(entrada->gatilho);
    }
}

// ---- TCP

CanalTcp::CanalTcp(QTcpSocket* soquete, QObject* pai) : CanalDaPonte(pai), _soquete(soquete) {
    soquete->setParent(this);
    soquete->setReadBufferSize(kPedacoDeLeitura);
    soquete->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    _par = soquete->peerAddress();
    connect(soquete, &QTcpSocket::readyRead, this, &CanalTcp::_ler);
    connect(soquete, &QTcpSocket::disconnected, this, [this] {
        _ler();
        fechar();
    });
    connect(soquete, &QTcpSocket::errorOccurred, this, [this] {
        _ler();
        fechar();
    });
    if (soquete->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(this, &CanalTcp::fechar, Qt::QueuedConnection);
    else if (soquete->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &CanalTcp::_ler, Qt::QueuedConnection);
}

CanalTcp::~CanalTcp() {
    fechar();
}

void CanalTcp::_ler() {
    while (!fechado() && _soquete && _soquete->bytesAvailable() > 0) {
        const QString texto = _utf8.decode(_soquete->read(kPedacoDeLeitura));
        qsizetype de = 0;
        for (;;) {
            const qsizetype fim = texto.indexOf(u'\n', de);
            if (fim < 0) break;
            _linha.append(QStringView(texto).mid(de, fim - de));
            de = fim + 1;
            if (!_linha.isEmpty()) _entregar(std::exchange(_linha, QString()));
            _linha.clear();
        }
        _linha.append(QStringView(texto).mid(de));
        if (_linha.size() > PonteProtocolo::kMaximoDaLinha) {
            _linha.clear();
            fechar();
            return;
        }
    }
}

void CanalTcp::enviar(const QString& quadro) {
    if (fechado() || !_soquete) return;
    const QByteArray bytes = quadro.toUtf8() + '\n';
    if (_soquete->write(bytes) != bytes.size()) fechar();
}

void CanalTcp::fechar() {
    if (!_marcarFechado()) return;
    _linha.clear();
    if (QTcpSocket* s = _soquete.data()) {
        _soquete.clear();
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

QCoro::Task<std::unique_ptr<CanalTcp>> CanalTcp::conectar(QString host, quint16 porta, qint64 limiteMs) {
    auto soquete = std::make_unique<QTcpSocket>();
    // The bridge talks to machines on this network (or this machine): never through a proxy.
    soquete->setProxy(QNetworkProxy::NoProxy);
    espera_com_prazo::Gatilho gatilho;
    relogio::Temporizador prazo;
    QObject::connect(soquete.get(), &QTcpSocket::connected, &gatilho, &espera_com_prazo::Gatilho::disparou);
    QObject::connect(soquete.get(), &QTcpSocket::errorOccurred, &gatilho,
                     &espera_com_prazo::Gatilho::disparou);
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &gatilho,
                     &espera_com_prazo::Gatilho::disparou);
    prazo.iniciar(limiteMs);
    soquete->connectToHost(host, porta);
    if (soquete->state() == QAbstractSocket::HostLookupState ||
        soquete->state() == QAbstractSocket::ConnectingState)
        co_await espera_com_prazo::proximo(gatilho);
    prazo.parar();
    if (soquete->state() != QAbstractSocket::ConnectedState) {
        const std::string motivo = soquete->error() == QAbstractSocket::UnknownSocketError
                                       ? std::string("tempo esgotado")
                                       : soquete->errorString().toStdString();
        soquete->abort();
        throw PonteSemConexao(motivo);
    }
    soquete->disconnect(&gatilho);
    co_return std::make_unique<CanalTcp>(soquete.release());
}

// ---- Listener

OuvinteTcpDaPonte::OuvinteTcpDaPonte(QObject* pai) : QObject(pai) {}

OuvinteTcpDaPonte::~OuvinteTcpDaPonte() {
    parar();
}

bool OuvinteTcpDaPonte::ouvir(const QHostAddress& endereco, quint16 preferida) {
    parar();
    _servidor = new QTcpServer(this);
    _servidor->setProxy(QNetworkProxy::NoProxy);
    if (!_servidor->listen(endereco, preferida) && !_servidor->listen(endereco, 0)) {
        delete _servidor;
        _servidor = nullptr;
        return false;
    }
    connect(_servidor, &QTcpServer::newConnection, this, &OuvinteTcpDaPonte::_novas);
    return true;
}

void OuvinteTcpDaPonte::parar() {
    if (!_servidor) return;
    _servidor->close();
    delete _servidor;
    _servidor = nullptr;
}

std::optional<quint16> OuvinteTcpDaPonte::porta() const {
    if (!_servidor || !_servidor->isListening()) return std::nullopt;
    return _servidor->serverPort();
}

void OuvinteTcpDaPonte::_novas() {
    while (_servidor && _servidor->hasPendingConnections()) {
        QTcpSocket* s = _servidor->nextPendingConnection();
        auto canal = std::make_unique<CanalTcp>(s);
        if (_aceitar)
            _aceitar(std::move(canal));
        else
            canal->fechar();
    }
}

// ---- Discovery

DescobertaDaPonte::DescobertaDaPonte(QString marca, std::function<std::optional<quint16>()> portaTcp,
                                     QObject* pai)
    : QObject(pai), _marca(std::move(marca)), _portaTcp(std::move(portaTcp)) {}

DescobertaDaPonte::~DescobertaDaPonte() {
    parar();
}

bool DescobertaDaPonte::ouvir(const QHostAddress& endereco, quint16 porta) {
    parar();
    _soquete = new QUdpSocket(this);
    _soquete->setProxy(QNetworkProxy::NoProxy);
    if (!_soquete->bind(endereco, porta)) {
        delete _soquete;
        _soquete = nullptr;
        return false;
    }
    connect(_soquete, &QUdpSocket::readyRead, this, &DescobertaDaPonte::_ler);
    return true;
}

void DescobertaDaPonte::parar() {
    delete _soquete;
    _soquete = nullptr;
}

void DescobertaDaPonte::_ler() {
    while (_soquete && _soquete->hasPendingDatagrams()) {
        const QNetworkDatagram d = _soquete->receiveDatagram(kMaximoDaSonda);
        if (!d.isValid()) continue;
        const auto resposta = PonteProtocolo::respostaDaDescoberta(d.data(), d.senderAddress(), _marca,
                                                                   _portaTcp ? _portaTcp() : std::nullopt);
        if (resposta) _soquete->writeDatagram(*resposta, d.senderAddress(), quint16(d.senderPort()));
    }
}
