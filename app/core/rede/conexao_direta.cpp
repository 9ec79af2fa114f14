#include "core/rede/conexao_direta.h"

#include "core/nucleo/leitura_limitada.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"

#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>

namespace transport {

namespace {

bool caractereDeToken(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool token(QByteArrayView v) {
    if (v.isEmpty()) return false;
    for (char c : v)
        if (!caractereDeToken(c)) return false;
    return true;
}

bool mesmoNome(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The size of a chunk from its size line ("1a3", "1a3;ext=x"), or -1.
qint64 tamanhoDoPedaco(QByteArrayView linha) {
    if (const qsizetype p = linha.indexOf(';'); p >= 0) linha = linha.first(p);
    linha = linha.trimmed();
    // Fifteen hex digits at most: no sum of sizes can overflow.
    if (linha.isEmpty() || linha.size() > 15) return -1;
    qint64 n = 0;
    for (char c : linha) {
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return -1;
        n = n * 16 + d;
    }
    return n;
}

QNetworkReply::NetworkError erroDaRede(QAbstractSocket::SocketError e) {
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::NetworkError:
        return QNetworkReply::TemporaryNetworkFailureError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

} // namespace

bool ConexaoDireta::cabecalhoValido(const QByteArray& nome, const QByteArray& valor) {
    if (!token(nome)) return false;
    for (char c : valor)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

ConexaoDireta::ConexaoDireta(Pedido pedido, QObject* pai) : QObject(pai), _pedido(std::move(pedido)) {
    for (const auto& [nome, valor] : _pedido.cabecalhos)
        _codificacaoPedida = _codificacaoPedida || mesmoNome(nome, "accept-encoding");
}

ConexaoDireta::~ConexaoDireta() {
    if (!_socket) return;
    _fecharSocket();
    // The socket may be inside one of its own signals further up the stack.
    _socket.release()->deleteLater();
}

void ConexaoDireta::iniciar() {
    const QUrl& url = _pedido.url;
    _tls = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    if (_tls) {
        auto* s = new QSslSocket;
        QSslConfiguration c = _pedido.tls;
        c.setPeerVerifyMode(QSslSocket::VerifyPeer);
        c.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
        s->setSslConfiguration(c);
        s->setPeerVerifyName(_pedido.nomeDoCertificado.isEmpty() ? url.host() : _pedido.nomeDoCertificado);
        connect(s, &QSslSocket::encrypted, this, [this] {
            emit cifrado();
            _escrever();
        });
        _socket.reset(s);
    } else {
        _socket = std::make_unique<QTcpSocket>();
        connect(_socket.get(), &QTcpSocket::connected, this, &ConexaoDireta::_escrever);
    }
    // The caller found no proxy for this address; nothing found later may send it elsewhere.
    _socket->setProxy(QNetworkProxy::NoProxy);
    // Past this the socket stops reading and the system holds the rest back.
    _socket->setReadBufferSize(kPendenteMaximo);
    connect(_socket.get(), &QTcpSocket::readyRead, this, &ConexaoDireta::_ler);
    connect(_socket.get(), &QTcpSocket::bytesWritten, this, [this] {
        if (_escrito || _socket->bytesToWrite() > 0) return;
        _escrito = true;
        emit enviado();
        emit mudou();
    });
    connect(_socket.get(), &QTcpSocket::errorOccurred, this, &ConexaoDireta::_aoErroDoSocket);
    connect(_socket.get(), &QTcpSocket::disconnected, this, &ConexaoDireta::_aoFechar);
    const quint16 porta = quint16(url.port(_tls ? 443 : 80));
    if (auto* s = qobject_cast<QSslSocket*>(_socket.get()))
        s->connectToHostEncrypted(url.host(), porta);
    else
        _socket->connectToHost(url.host(), porta);
}

void ConexaoDireta::_escrever() {
    const QUrl& url = _pedido.url;
    QByteArray alvo = url.path(QUrl::FullyEncoded).toLatin1();
    if (alvo.isEmpty()) alvo = "/";
    if (url.hasQuery()) alvo += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    if (url.port() != -1 && url.port() != (_tls ? 443 : 80)) host += ':' + QByteArray::number(url.port());

    QByteArray pedido;
    pedido.reserve(512 + _pedido.corpo.size());
    pedido += _pedido.metodo + ' ' + alvo + " HTTP/1.1\r\nHost: " + host + "\r\n";
    bool agente = false;
    for (const auto& [nome, valor] : _pedido.cabecalhos) {
        if (mesmoNome(nome, "host") || mesmoNome(nome, "content-length") || mesmoNome(nome, "connection") ||
            mesmoNome(nome, "transfer-encoding"))
            continue;
        agente = agente || mesmoNome(nome, "user-agent");
        pedido += nome + ": " + valor + "\r\n";
    }
    const QByteArray metodo = _pedido.metodo.toUpper();
    if (!_pedido.corpo.isEmpty() || metodo == "POST" || metodo == "PUT" || metodo == "PATCH")
        pedido += "Content-Length: " + QByteArray::number(_pedido.corpo.size()) + "\r\n";
    // The platform's client says the same; some servers refuse a request without one.
    if (!agente) pedido += "User-Agent: Mozilla/5.0\r\n";
    if (!_codificacaoPedida) pedido += "Accept-Encoding: identity\r\n";
    pedido += "Connection: close\r\n\r\n";
    pedido += _pedido.corpo;
    _socket->write(pedido);
    emit mudou();
}

void ConexaoDireta::abortar() {
    if (_terminou) return;
    _falhar(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
}

QByteArray ConexaoDireta::cabecalho(const QByteArray& nome) const {
    QByteArray valor;
    bool visto = false;
    for (const auto& [n, v] : _cabecalhos) {
        if (!mesmoNome(n, nome)) continue;
        if (visto) valor += ", ";
        valor += v;
        visto = true;
    }
    return valor;
}

QByteArray ConexaoDireta::tomar(qint64 teto) {
    QByteArray r;
    if (teto >= _corpo.size()) {
        r = std::exchange(_corpo, {});
    } else {
        r = _corpo.left(teto);
        _corpo.remove(0, teto);
    }
    // The socket stopped being read while the reader lagged; what it holds brings no new signal.
    if (!_terminou && _socket && _socket->bytesAvailable() > 0) _ler();
    return r;
}

QSslCertificate ConexaoDireta::certificado() const {
    if (auto* s = qobject_cast<QSslSocket*>(_socket.get())) return s->peerCertificate();
    return QSslCertificate();
}

void ConexaoDireta::lerParaTeste(const QByteArray& bytes) {
    if (_terminou) return;
    _entrada += bytes;
    _consumir();
}

void ConexaoDireta::_ler() {
    if (_terminou || !_socket) return;
    bool leu = false;
    while (!_terminou && _corpo.size() < kPendenteMaximo && _socket->bytesAvailable() > 0) {
        _entrada += nucleo::lerPedaco(*_socket, kPendenteMaximo);
        leu = true;
        if (!_consumir()) return;
    }
    if (!_terminou && _socket->state() == QAbstractSocket::UnconnectedState && _socket->bytesAvailable() == 0)
        _aoFechar();
    if (leu && !_terminou) emit mudou();
}

bool ConexaoDireta::_consumir() {
    qsizetype pos = 0;
    bool invalida = false;
    // A line cut short at the end of what arrived: it waits for the next read.
    bool esperar = false;
    // The next line of `_entrada` from `pos`, without its end; nullopt until it has arrived.
    const auto linha = [&]() -> std::optional<QByteArrayView> {
        const qsizetype fim = _entrada.indexOf('\n', pos);
        if (fim < 0) {
            invalida = _entrada.size() - pos > kMaiorLinhaDoPedaco;
            esperar = true;
            return std::nullopt;
        }
        QByteArrayView l = QByteArrayView(_entrada).sliced(pos, fim - pos);
        if (l.endsWith('\r')) l.chop(1);
        pos = fim + 1;
        invalida = l.size() > kMaiorLinhaDoPedaco;
        return l;
    };
    // Body bytes from `pos`, at most what is left of the current length.
    const auto dados = [&] {
        const qint64 n = std::min<qint64>(_restante, _entrada.size() - pos);
        _corpo += QByteArrayView(_entrada).sliced(pos, n);
        pos += n;
        _restante -= n;
    };
    while (!_terminou && !invalida && !esperar) {
        if (_fase == Fase::cabeca) {
            _entrada.remove(0, pos);
            pos = 0;
            if (!_lerCabeca()) return !_terminou;
            continue;
        }
        if (pos >= _entrada.size()) break;
        switch (_fase) {
        case Fase::cabeca:
        case Fase::fim:
            pos = _entrada.size();
            break;
        case Fase::porComprimento:
            dados();
            if (_restante == 0) _fimDoCorpo();
            break;
        case Fase::ateFechar:
            if (pos == 0 && _corpo.isEmpty())
                _corpo = std::exchange(_entrada, {});
            else
                _corpo += QByteArrayView(_entrada).sliced(pos);
            pos = _entrada.size();
            break;
        case Fase::tamanhoDoPedaco:
            if (const auto l = linha(); l && !invalida) {
                _restante = tamanhoDoPedaco(*l);
                invalida = _restante < 0;
                _fase = _restante == 0 ? Fase::trailer : Fase::dadosDoPedaco;
            }
            break;
        case Fase::dadosDoPedaco:
            dados();
            if (_restante == 0) _fase = Fase::fimDoPedaco;
            break;
        case Fase::fimDoPedaco:
            if (const auto l = linha()) {
                invalida = invalida || !l->isEmpty();
                _fase = Fase::tamanhoDoPedaco;
            }
            break;
        case Fase::trailer:
            if (const auto l = linha(); l && !invalida) {
                // A trailer field; nothing here reads them. They count with the head.
                _cabecaLida += l->size();
                invalida = _cabecaLida > kMaiorCabeca;
                if (l->isEmpty()) _fimDoCorpo();
            }
            break;
        }
    }
    if (invalida) return _recusar();
    if (pos >= _entrada.size())
        _entrada.clear();
    else if (pos > 0)
        _entrada.remove(0, pos);
    return _erro == QNetworkReply::NoError;
}

bool ConexaoDireta::_lerCabeca() {
    // Interim heads (100 Continue and the like) count towards the head's bound.
    // Searched from a little before where the last search ended: a head that trickles in a
    // byte at a time is not searched again from its start on every byte.
    const qsizetype desde = std::max<qsizetype>(0, _vistoAte - 2);
    qsizetype fim = _entrada.indexOf("\n\r\n", desde);
    qsizetype depois = 3;
    if (const qsizetype f = _entrada.indexOf("\n\n", desde); f >= 0 && (fim < 0 || f < fim)) {
        fim = f;
        depois = 2;
    }
    if (fim < 0) {
        _vistoAte = _entrada.size();
        if (_cabecaLida + _entrada.size() > kMaiorCabeca) _recusar();
        return false;
    }
    _vistoAte = 0;
    _cabecaLida += fim + depois;
    const QByteArray cabeca = _entrada.left(fim);
    _entrada.remove(0, fim + depois);
    const auto invalida = [this] { return _recusar(); };
    if (_cabecaLida > kMaiorCabeca) return invalida();

    QList<QByteArrayView> linhas;
    for (qsizetype i = 0; i <= cabeca.size();) {
        qsizetype f = cabeca.indexOf('\n', i);
        if (f < 0) f = cabeca.size();
        QByteArrayView l = QByteArrayView(cabeca).sliced(i, f - i);
        if (l.endsWith('\r')) l.chop(1);
        linhas << l;
        i = f + 1;
    }
    // "HTTP/1.x 200 OK"
    const QByteArrayView primeira = linhas.isEmpty() ? QByteArrayView() : linhas.first();
    if (primeira.size() < 12 || !primeira.startsWith("HTTP/1.") || primeira.at(8) != ' ' ||
        (primeira.size() > 12 && primeira.at(12) != ' '))
        return invalida();
    int status = 0;
    for (qsizetype i = 9; i < 12; ++i) {
        const char c = primeira.at(i);
        if (c < '0' || c > '9') return invalida();
        status = status * 10 + (c - '0');
    }
    if (status < 100 || status > 599) return invalida();
    QList<QPair<QByteArray, QByteArray>> cabecalhos;
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const QByteArrayView l = linhas.at(i);
        const qsizetype dois = l.indexOf(':');
        // A folded line or a name with a space around it is how one head is read as two.
        if (dois <= 0 || !token(l.first(dois))) return invalida();
        cabecalhos.append({l.first(dois).toByteArray(), l.sliced(dois + 1).trimmed().toByteArray()});
    }
    if (status < 200) {
        // No upgrade was asked for; an interim head says nothing the answer needs.
        if (status == 101) return invalida();
        return true;
    }
    _cabecalhos = std::move(cabecalhos);
    // Read as an answer only once its framing is known to be sound.
    const auto pronta = [&] {
        _status = status;
        emit mudou();
        return true;
    };

    const QByteArray codificacao = cabecalho("content-encoding").trimmed().toLower();
    // Asked for none, a compressed body could only be read as the wrong bytes.
    if (!_codificacaoPedida && !codificacao.isEmpty() && codificacao != "identity") return invalida();

    if (_pedido.metodo.toUpper() == "HEAD" || status == 204 || status == 304) {
        _status = status;
        _fimDoCorpo();
        return true;
    }
    const QByteArray transferencia = cabecalho("transfer-encoding").trimmed().toLower();
    if (!transferencia.isEmpty()) {
        if (transferencia != "chunked") return invalida();
        _fase = Fase::tamanhoDoPedaco;
        return pronta();
    }
    const QByteArray comprimento = cabecalho("content-length");
    if (!comprimento.isNull()) {
        // Repeated lengths must agree ("10, 10").
        qint64 n = -1;
        for (const QByteArray& parte : comprimento.split(',')) {
            const QByteArrayView p = QByteArrayView(parte).trimmed();
            if (p.isEmpty() || p.size() > 18) return invalida();
            qint64 v = 0;
            for (char c : p) {
                if (c < '0' || c > '9') return invalida();
                v = v * 10 + (c - '0');
            }
            if (n >= 0 && v != n) return invalida();
            n = v;
        }
        _restante = n;
        _fase = Fase::porComprimento;
        pronta();
        if (n == 0) _fimDoCorpo();
        return true;
    }
    _fase = Fase::ateFechar;
    return pronta();
}

void ConexaoDireta::_fimDoCorpo() {
    _fase = Fase::fim;
    _terminou = true;
    _fecharSocket();
    emit mudou();
}

bool ConexaoDireta::_recusar() {
    _entrada.clear();
    _falhar(QNetworkReply::ProtocolFailure,
            idioma::t(QStringLiteral(TEXTO_TRADUZIVEL("O servidor mandou uma resposta HTTP inválida."))));
    return false;
}

void ConexaoDireta::_fecharSocket() {
    if (!_socket) return;
    _socket->disconnect(this);
    _socket->abort();
}

void ConexaoDireta::_falhar(QNetworkReply::NetworkError erro, const QString& texto) {
    if (_terminou) return;
    _terminou = true;
    _erro = erro;
    _textoDoErro = texto;
    // What arrived before a failure of the server's is still read; an abort keeps nothing.
    if (erro == QNetworkReply::OperationCanceledError) _corpo.clear();
    _fecharSocket();
    emit mudou();
}

void ConexaoDireta::_aoErroDoSocket() {
    // The server closing is the end of a body read until then; the rest is read first.
    if (_socket->error() == QAbstractSocket::RemoteHostClosedError) return;
    _falhar(erroDaRede(_socket->error()), _socket->errorString());
}

void ConexaoDireta::_aoFechar() {
    if (_terminou) return;
    // What the socket still holds is read before the close counts.
    if (_socket->bytesAvailable() > 0) {
        _ler();
        if (_terminou || _socket->bytesAvailable() > 0) return;
    }
    if (_fase == Fase::ateFechar) {
        _fimDoCorpo();
        return;
    }
    _falhar(QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed"));
}

} // namespace transport
