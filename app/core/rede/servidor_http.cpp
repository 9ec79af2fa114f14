#include "core/rede/servidor_http.h"

#include "core/base/relogio.h"
#include "core/nucleo/leitura_limitada.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <climits>
#include <http_parser.h>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

namespace {

// The most taken from a socket in one step.
constexpr qint64 kPedacoDaEntrada = 65'536;
// What one pass over a connection's input takes before it lets other work run.
constexpr qint64 kLoteDaEntrada = 4 * kPedacoDaEntrada;
constexpr qint64 kBufferDoSocket = 16 * kPedacoDaEntrada;
// Connections refused at the door that may still be finishing their answer; more are cut bare.
constexpr int kRecusadasNaEntrada = 64;
// How long such a connection may take to get its answer out.
constexpr int kEsperaDaRecusaMs = 2'000;
// A connection closed with part of its request unread drains the rest for at most this long
// and this much before it is cut.
constexpr int kTempoDeEscoamentoMs = 5'000;
constexpr qint64 kMaximoEscoado = 64LL * 1024 * 1024;

QByteArray resposta503() {
    const QByteArray corpo = R"({"erro":"Service Unavailable"})";
    return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo;
}

// Asks the system to acknowledge what arrived at once rather than after its delay (the flag
// lasts until the system falls back to delaying, so it is set again at every read).
void confirmarJa(QTcpSocket& socket) {
#ifdef Q_OS_LINUX
    int um = 1;
    ::setsockopt(int(socket.socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &um, sizeof um);
#else
    Q_UNUSED(socket);
#endif
}

} // namespace

namespace servidor_http {

QByteArray frase(int status) {
    switch (status) {
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

QByteArray PedidoAoServidorHttp::cabecalho(QByteArrayView nome) const {
    for (const auto& [n, v] : cabecalhos)
        if (n.compare(nome, Qt::CaseInsensitive) == 0) return v;
    return {};
}

// One TCP connection: reads requests one at a time and owns the reply in flight.
class ConexaoHttp : public QObject {
public:
    ConexaoHttp(ServidorHttp* servidor, QTcpSocket* socket);
    ~ConexaoHttp() override;

    void escreverBruto(const QByteArray& bytes);
    qint64 pendentes() const { return _socket ? _socket->bytesToWrite() : 0; }
    void respostaEncerrada(bool manterViva);
    void abortar();
    // Trusted once one of its heads passed the service's check (or, without one, once a whole
    // head came); only connections that are not may be pushed out to make room.
    bool podeSair() const {
        return _escoando || (!_confiavel && _fase != Fase::Atendendo && _fase != Fase::Fechando);
    }
    const QHostAddress& par() const { return _par; }
    // Bytes came that it has not read yet (in the socket's buffer or still in the system's).
    bool temEntradaPorLer() const {
        if (!_socket || _escoando) return false;
        if (_socket->bytesAvailable() > 0) return true;
        int n = 0;
        return _socket->socketDescriptor() >= 0 &&
               ::ioctl(int(_socket->socketDescriptor()), FIONREAD, &n) == 0 && n > 0;
    }
    // Leaves the server's counts at once (the object itself goes on the next turn).
    void desregistrar();

private:
    enum class Fase { Espiando, Lendo, Atendendo, Fechando };

    static int aoIniciar(http_parser* p);
    static int aoAlvo(http_parser* p, const char* at, size_t len);
    static int aoNomeDeCabecalho(http_parser* p, const char* at, size_t len);
    static int aoValorDeCabecalho(http_parser* p, const char* at, size_t len);
    static int aoFimDosCabecalhos(http_parser* p);
    static int aoCorpo(http_parser* p, const char* at, size_t len);
    static int aoFimDaMensagem(http_parser* p);

    void aoLer();
    void processarEntrada();
    void despachar();
    void recusar(int status);
    void fecharDepoisDeEnviar();
    void escoar();
    void fecharEnvioSePronto();
    void descartarEntrada();
    void reiniciarParaProximo();

    ServidorHttp* _servidor;
    QPointer<QTcpSocket> _socket;
    http_parser _parser;
    http_parser_settings _config;
    Fase _fase = Fase::Espiando;
    qint64 _espiados = 0; // bytes of the first head already fed while peeking
    QByteArray _entrada;  // bytes read but not yet parsed
    bool _continuacaoMarcada = false;
    PedidoAoServidorHttp _pedido;
    QByteArray _nomeAtual;
    bool _ultimoFoiValor = false;
    bool _cabecalhosProntos = false;
    bool _cabecaLida = false; // the head was parsed, even when its body is then refused
    bool _mensagemPronta = false;
    bool _manterViva = false;
    bool _ocioso = false;
    int _erro = 0;
    // This request's body limit (from its head).
    qint64 _corpoMaximo = 0;
    QPointer<RespostaDoServidorHttp> _resposta;
    relogio::Temporizador _prazo;
    relogio::Temporizador _prazoDaCabeca;
    QHostAddress _par;
    bool _confiavel = false;
    bool _registrada = false;
    bool _escoando = false;
    bool _envioFechado = false;
    qint64 _escoados = 0;
};

ConexaoHttp::ConexaoHttp(ServidorHttp* servidor, QTcpSocket* socket)
    : QObject(servidor), _servidor(servidor), _socket(socket) {
    socket->setParent(this);
    http_parser_settings_init(&_config);
    _config.on_message_begin = &ConexaoHttp::aoIniciar;
    _config.on_url = &ConexaoHttp::aoAlvo;
    _config.on_header_field = &ConexaoHttp::aoNomeDeCabecalho;
    _config.on_header_value = &ConexaoHttp::aoValorDeCabecalho;
    _config.on_headers_complete = &ConexaoHttp::aoFimDosCabecalhos;
    _config.on_body = &ConexaoHttp::aoCorpo;
    _config.on_message_complete = &ConexaoHttp::aoFimDaMensagem;
    http_parser_init(&_parser, HTTP_REQUEST);
    _parser.data = this;
    _pedido.origem = socket->peerAddress();
    _par = _pedido.origem;

    ++_servidor->_conexoes;
    ++_servidor->_porPar[_par];
    _servidor->_abertas.append(this);
    _registrada = true;
    // The socket takes (and, over TLS, decrypts) at most this much ahead of the parser: the
    // rest waits in the system's buffer, so one event never handles a whole upload.
    socket->setReadBufferSize(kBufferDoSocket);
    connect(socket, &QTcpSocket::readyRead, this, &ConexaoHttp::aoLer);
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        if (_escoando) return fecharEnvioSePronto();
        if (_resposta && !_resposta->encerrada()) Q_EMIT _resposta->enviou();
    });
    if (auto* tls = qobject_cast<QSslSocket*>(socket))
        connect(tls, &QSslSocket::encryptedBytesWritten, this, [this] {
            if (_escoando) fecharEnvioSePronto();
        });
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        if (_resposta && !_resposta->encerrada()) Q_EMIT _resposta->clienteSaiu();
        _fase = Fase::Fechando;
        deleteLater();
    });
    // A connection that has not sent one byte of a request is closed without an answer: a
    // 408 written there would sit unread until the client sends its next request on it, and
    // be taken as that request's answer.
    const auto nadaRecebido = [this] {
        return _fase == Fase::Espiando && _espiados == 0 && _socket && _socket->bytesAvailable() == 0;
    };
    connect(&_prazo, &relogio::Temporizador::disparou, this, [this, nadaRecebido] {
        if (_escoando) return abortar(); // a client that goes on sending after its answer
        if (_fase == Fase::Atendendo) return;
        if (_ocioso || nadaRecebido())
            abortar(); // a kept-alive connection that sent nothing more, or a silent one
        else
            recusar(408);
    });
    _prazo.iniciar(_servidor->_limites.prazoPedidoMs);
    connect(&_prazoDaCabeca, &relogio::Temporizador::disparou, this, [this, nadaRecebido] {
        if (_confiavel || _fase == Fase::Atendendo) return;
        if (nadaRecebido()) return abortar();
        recusar(408);
    });
    if (_servidor->_limites.prazoCabecaMs > 0) _prazoDaCabeca.iniciar(_servidor->_limites.prazoCabecaMs);
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &ConexaoHttp::aoLer, Qt::QueuedConnection);
}

ConexaoHttp::~ConexaoHttp() {
    desregistrar();
    if (_resposta) delete _resposta.data();
}

void ConexaoHttp::desregistrar() {
    if (!_registrada) return;
    _registrada = false;
    --_servidor->_conexoes;
    if (--_servidor->_porPar[_par] <= 0) _servidor->_porPar.remove(_par);
    _servidor->_abertas.removeOne(this);
}

int ConexaoHttp::aoIniciar(http_parser* p) {
    auto* c = static_cast<ConexaoHttp*>(p->data);
    c->_pedido = PedidoAoServidorHttp{};
    if (c->_socket) c->_pedido.origem = c->_socket->peerAddress();
    c->_nomeAtual.clear();
    c->_ultimoFoiValor = false;
    c->_cabecalhosProntos = false;
    c->_cabecaLida = false;
    c->_mensagemPronta = false;
    c->_ocioso = false;
    if (c->_fase == Fase::Lendo) c->_prazo.iniciar(c->_servidor->_limites.prazoPedidoMs);
    return 0;
}

int ConexaoHttp::aoAlvo(http_parser* p, const char* at, size_t len) {
    static_cast<ConexaoHttp*>(p->data)->_pedido.alvo.append(at, qsizetype(len));
    return 0;
}

int ConexaoHttp::aoNomeDeCabecalho(http_parser* p, const char* at, size_t len) {
    auto* c = static_cast<ConexaoHttp*>(p->data);
    if (c->_ultimoFoiValor || c->_pedido.cabecalhos.isEmpty()) {
        c->_pedido.cabecalhos.append({QByteArray(at, qsizetype(len)), QByteArray()});
    } else {
        c->_pedido.cabecalhos.last().first.append(at, qsizetype(len));
    }
    c->_ultimoFoiValor = false;
    return 0;
}

int ConexaoHttp::aoValorDeCabecalho(http_parser* p, const char* at, size_t len) {
    auto* c = static_cast<ConexaoHttp*>(p->data);
    if (c->_pedido.cabecalhos.isEmpty()) return 1;
    c->_pedido.cabecalhos.last().second.append(at, qsizetype(len));
    c->_ultimoFoiValor = true;
    return 0;
}

int ConexaoHttp::aoFimDosCabecalhos(http_parser* p) {
    auto* c = static_cast<ConexaoHttp*>(p->data);
    PedidoAoServidorHttp& ped = c->_pedido;
    ped.metodo = http_method_str(http_method(p->method));
    http_parser_url url;
    http_parser_url_init(&url);
    if (http_parser_parse_url(ped.alvo.constData(), size_t(ped.alvo.size()), 0, &url) != 0) {
        c->_erro = 400;
        return 1;
    }
    if (url.field_set & (1 << UF_PATH))
        ped.caminho =
            QUrl::fromPercentEncoding(ped.alvo.mid(url.field_data[UF_PATH].off, url.field_data[UF_PATH].len));
    if (url.field_set & (1 << UF_QUERY)) {
        ped.consultaBruta = ped.alvo.mid(url.field_data[UF_QUERY].off, url.field_data[UF_QUERY].len);
        ped.consulta.setQuery(QString::fromUtf8(ped.consultaBruta));
    }
    c->_cabecaLida = true;
    // Two Host headers name two servers: a proxy and this server could each take another one.
    // A service with its own refusals answers it in its words.
    int hosts = 0;
    for (const auto& [n, v] : std::as_const(ped.cabecalhos))
        hosts += n.compare("host", Qt::CaseInsensitive) == 0;
    if (hosts > 1) {
        c->_erro = 400;
        return 1;
    }
    const LimitesDoServidorHttp& limites = c->_servidor->_limites;
    // The service's own check of the head comes before any of the body is read.
    if (limites.cabecaAceita && !limites.cabecaAceita(ped)) {
        c->_erro = 401;
        return 1;
    }
    if (!c->_confiavel && (!limites.cabecaConfiavel || limites.cabecaConfiavel(ped))) {
        c->_confiavel = true;
        c->_prazoDaCabeca.parar();
    }
    c->_corpoMaximo = limites.corpoMaximoDoPedido
                          ? std::min(limites.corpoMaximo, limites.corpoMaximoDoPedido(ped))
                          : limites.corpoMaximo;
    if (p->content_length != ULLONG_MAX && qint64(p->content_length) > c->_corpoMaximo) {
        c->_erro = 413;
        return 1;
    }
    // A client that waits to be told before it sends its body is told now, the head accepted.
    const bool temCorpo =
        (p->flags & F_CHUNKED) || (p->content_length != ULLONG_MAX && p->content_length > 0);
    if (!p->upgrade && temCorpo && (p->http_major > 1 || (p->http_major == 1 && p->http_minor >= 1)) &&
        ped.cabecalho("expect").trimmed().compare("100-continue", Qt::CaseInsensitive) == 0)
        c->escreverBruto("HTTP/1.1 100 Continue\r\n\r\n");
    c->_cabecalhosProntos = true;
    return 0;
}

int ConexaoHttp::aoCorpo(http_parser* p, const char* at, size_t len) {
    auto* c = static_cast<ConexaoHttp*>(p->data);
    if (c->_pedido.corpo.size() + qint64(len) > c->_corpoMaximo) {
        c->_erro = 413;
        return 1;
    }
    // The whole body's room at once when its length is announced (within the ceiling): a
    // large upload grows by doubling otherwise, each step copying everything so far.
    if (c->_pedido.corpo.isEmpty() && p->content_length != ULLONG_MAX)
        c->_pedido.corpo.reserve(
            qsizetype(qMin<quint64>(quint64(c->_corpoMaximo), quint64(len) + p->content_length)));
    c->_pedido.corpo.append(at, qsizetype(len));
    return 0;
}

int ConexaoHttp::aoFimDaMensagem(http_parser* p) {
    auto* c = static_cast<ConexaoHttp*>(p->data);
    c->_mensagemPronta = true;
    c->_manterViva = http_should_keep_alive(p) != 0;
    http_parser_pause(p, 1);
    return 0;
}

void ConexaoHttp::aoLer() {
    if (_escoando) return descartarEntrada();
    if (!_socket || _fase == Fase::Fechando || _fase == Fase::Atendendo) return;
    if (_servidor->_limites.confirmarDeImediato) confirmarJa(*_socket);
    if (_fase == Fase::Espiando) {
        // The first request is parsed from peeked bytes: a WebSocket upgrade must reach
        // QWebSocketServer with its head still unread on the socket.
        const QByteArray vistos = _socket->peek(_socket->bytesAvailable());
        const QByteArray novos = vistos.mid(_espiados);
        if (novos.isEmpty()) return;
        const size_t lidos = http_parser_execute(&_parser, &_config, novos.constData(), size_t(novos.size()));
        if (_erro) return recusar(_erro);
        const auto erro = HTTP_PARSER_ERRNO(&_parser);
        if (erro != HPE_OK && erro != HPE_PAUSED) return recusar(400);
        _espiados += qint64(lidos);
        if (!_cabecalhosProntos) return;
        if (_parser.upgrade) {
            if (!_servidor->querWebSocket(_pedido.caminho)) return recusar(400);
            if (_servidor->_verificar && !_servidor->_verificar(_pedido)) return recusar(401);
            _prazo.parar();
            QTcpSocket* s = _socket.data();
            disconnect(s, nullptr, this, nullptr);
            s->setParent(nullptr);
            _socket.clear();
            _fase = Fase::Fechando;
            _servidor->entregarWebSocket(s);
            deleteLater();
            return;
        }
        _socket->read(_espiados);
        _fase = Fase::Lendo;
        if (_mensagemPronta) return despachar();
    }
    // A piece at a time, each parsed before the next is taken: what waits here is never more
    // than one piece, and the parser's own limits hold the head and the body. One pass takes
    // a few pieces and leaves the rest to the next turn of the event loop, so a large upload
    // never holds the thread it is served on.
    qint64 nestaVez = 0;
    while (_socket && _fase == Fase::Lendo && !_mensagemPronta && _socket->bytesAvailable() > 0) {
        if (nestaVez >= kLoteDaEntrada) {
            if (!_continuacaoMarcada) {
                _continuacaoMarcada = true;
                QTimer::singleShot(0, this, [this] {
                    _continuacaoMarcada = false;
                    aoLer();
                });
            }
            return;
        }
        const QByteArray pedaco = nucleo::lerPedaco(*_socket, kPedacoDaEntrada);
        nestaVez += pedaco.size();
        _entrada.append(pedaco);
        processarEntrada();
    }
}

void ConexaoHttp::processarEntrada() {
    while (_fase == Fase::Lendo && !_mensagemPronta && !_entrada.isEmpty()) {
        const size_t lidos =
            http_parser_execute(&_parser, &_config, _entrada.constData(), size_t(_entrada.size()));
        _entrada.remove(0, qsizetype(lidos));
        if (_erro) return recusar(_erro);
        const auto erro = HTTP_PARSER_ERRNO(&_parser);
        if (erro != HPE_OK && erro != HPE_PAUSED) return recusar(400);
        if (lidos == 0) break;
    }
    if (_fase == Fase::Lendo && _mensagemPronta) despachar();
}

void ConexaoHttp::despachar() {
    _fase = Fase::Atendendo;
    _prazo.parar();
    _resposta = new RespostaDoServidorHttp(this, _manterViva);
    RespostaDoServidorHttp* r = _resposta;
    if (_servidor->_verificar && !_servidor->_verificar(_pedido)) {
        r->responder(401, R"({"erro":"nao_autorizado"})");
        return;
    }
    const Manipulador* m = _servidor->encontrar(_pedido.metodo, _pedido.caminho);
    if (!m) {
        r->responder(404, R"({"erro":"nao_encontrado"})");
        return;
    }
    // The handler may answer later; it holds a QPointer to the reply.
    const PedidoAoServidorHttp pedido = _pedido;
    (*m)(pedido, r);
}

void ConexaoHttp::escreverBruto(const QByteArray& bytes) {
    if (_socket && _socket->state() == QAbstractSocket::ConnectedState) _socket->write(bytes);
}

void ConexaoHttp::respostaEncerrada(bool manterViva) {
    if (_resposta) _resposta->deleteLater();
    _resposta.clear();
    if (!manterViva || !_manterViva) return fecharDepoisDeEnviar();
    reiniciarParaProximo();
}

void ConexaoHttp::reiniciarParaProximo() {
    _fase = Fase::Lendo;
    _mensagemPronta = false;
    _cabecalhosProntos = false;
    _cabecaLida = false;
    _ocioso = true;
    http_parser_pause(&_parser, 0);
    _prazo.iniciar(_servidor->_limites.prazoOciosoMs);
    QMetaObject::invokeMethod(this, &ConexaoHttp::aoLer, Qt::QueuedConnection);
}

void ConexaoHttp::recusar(int status) {
    if (_fase == Fase::Fechando || _fase == Fase::Atendendo || !_socket) return;
    const auto& recusa = _servidor->_limites.recusaDoPedido;
    if (recusa && _cabecaLida && !_ocioso) {
        // The service answers the refusal in its own words (it may check the head first).
        _fase = Fase::Atendendo;
        _prazo.parar();
        _resposta = new RespostaDoServidorHttp(this, false);
        const PedidoAoServidorHttp pedido = _pedido;
        recusa(status, pedido, _resposta);
        return;
    }
    _fase = Fase::Fechando;
    _prazo.parar();
    const QByteArray corpo = "{\"erro\":\"" + frase(status) + "\"}";
    escreverBruto("HTTP/1.1 " + QByteArray::number(status) + ' ' + frase(status) +
                  "\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo);
    fecharDepoisDeEnviar();
}

void ConexaoHttp::fecharDepoisDeEnviar() {
    _fase = Fase::Fechando;
    _prazo.parar();
    _prazoDaCabeca.parar();
    if (!_socket) return;
    // A request not read whole (refused at its head or in its body, or cut by its deadline):
    // closed now, with the rest of it unread, the system answers the client with a reset, and
    // a reset throws away the answer it has not read yet. Its answer goes out, this side is
    // shut, and what still comes is read and dropped until the client closes.
    // (A head refused before its body counts as a whole message to the parser.)
    const bool lidoInteiro = _mensagemPronta && !_erro;
    if (!lidoInteiro && !_ocioso && _socket->state() == QAbstractSocket::ConnectedState) return escoar();
    _socket->disconnectFromHost();
}

void ConexaoHttp::escoar() {
    _escoando = true;
    _prazo.iniciar(kTempoDeEscoamentoMs);
    fecharEnvioSePronto();
    descartarEntrada();
}

void ConexaoHttp::fecharEnvioSePronto() {
    if (_envioFechado || !_socket) return;
    _socket->flush();
    auto* tls = qobject_cast<QSslSocket*>(_socket.data());
    if (_socket->bytesToWrite() > 0 || (tls && tls->encryptedBytesToWrite() > 0)) return;
    _envioFechado = true;
    ::shutdown(int(_socket->socketDescriptor()), SHUT_WR);
}

void ConexaoHttp::descartarEntrada() {
    // Dropped in pieces, never held: the peeked first head and whatever follows it.
    while (_socket && _socket->bytesAvailable() > 0) {
        const qint64 n = _socket->skip(kPedacoDaEntrada);
        if (n <= 0) break;
        _escoados += n;
        if (_escoados > kMaximoEscoado) return abortar();
    }
}

void ConexaoHttp::abortar() {
    _fase = Fase::Fechando;
    _prazo.parar();
    desregistrar(); // out of the counts now, not when the object goes
    if (_socket) {
        // What was already written still goes out; then the connection is cut.
        _socket->flush();
        _socket->abort();
    }
    deleteLater();
}

RespostaDoServidorHttp::RespostaDoServidorHttp(ConexaoHttp* conexao, bool manterViva)
    : QObject(nullptr), _conexao(conexao), _manterViva(manterViva) {}

RespostaDoServidorHttp::~RespostaDoServidorHttp() = default;

qint64 RespostaDoServidorHttp::pendentes() const {
    return _conexao ? _conexao->pendentes() : 0;
}

void RespostaDoServidorHttp::definirCabecalho(const QByteArray& nome, const QByteArray& valor) {
    for (auto& [n, v] : _cabecalhos)
        if (n.compare(nome, Qt::CaseInsensitive) == 0) {
            v = valor;
            return;
        }
    _cabecalhos.append({nome, valor});
}

void RespostaDoServidorHttp::enviarCabeca(int status, bool emPedacos, qint64 tamanho) {
    _iniciada = true;
    _emPedacos = emPedacos;
    QByteArray cabeca = "HTTP/1.1 " + QByteArray::number(status) + ' ' + frase(status) + "\r\n";
    for (const auto& [n, v] : std::as_const(_cabecalhos))
        cabeca += n + ": " + v + "\r\n";
    if (emPedacos)
        cabeca += "Transfer-Encoding: chunked\r\n";
    else
        cabeca += "Content-Length: " + QByteArray::number(tamanho) + "\r\n";
    cabeca += _manterViva ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    cabeca += "\r\n";
    _conexao->escreverBruto(cabeca);
}

void RespostaDoServidorHttp::responder(int status, const QByteArray& corpo, const QByteArray& tipo) {
    if (_iniciada || _encerrada) return;
    if (!tipo.isEmpty()) {
        bool temTipo = false;
        for (const auto& c : std::as_const(_cabecalhos))
            temTipo |= c.first.compare("content-type", Qt::CaseInsensitive) == 0;
        if (!temTipo) definirCabecalho("Content-Type", tipo);
    }
    enviarCabeca(status, false, corpo.size());
    _conexao->escreverBruto(corpo);
    _encerrada = true;
    _conexao->respostaEncerrada(_manterViva);
}

void RespostaDoServidorHttp::iniciarFluxo(int status, const QByteArray& tipo) {
    if (_iniciada || _encerrada) return;
    bool temTipo = false;
    for (const auto& c : std::as_const(_cabecalhos))
        temTipo |= c.first.compare("content-type", Qt::CaseInsensitive) == 0;
    if (!temTipo && !tipo.isEmpty()) definirCabecalho("Content-Type", tipo);
    enviarCabeca(status, true, 0);
}

void RespostaDoServidorHttp::iniciarCorpo(int status, qint64 tamanho, const QByteArray& tipo) {
    if (_iniciada || _encerrada) return;
    bool temTipo = false;
    for (const auto& c : std::as_const(_cabecalhos))
        temTipo |= c.first.compare("content-type", Qt::CaseInsensitive) == 0;
    if (!temTipo && !tipo.isEmpty()) definirCabecalho("Content-Type", tipo);
    enviarCabeca(status, false, tamanho);
}

void RespostaDoServidorHttp::escrever(const QByteArray& pedaco) {
    if (!_iniciada || _encerrada || pedaco.isEmpty()) return;
    if (!_emPedacos) return _conexao->escreverBruto(pedaco);
    _conexao->escreverBruto(QByteArray::number(pedaco.size(), 16) + "\r\n" + pedaco + "\r\n");
}

void RespostaDoServidorHttp::iniciarEventos(int status) {
    definirCabecalho("Cache-Control", "no-cache");
    iniciarFluxo(status, "text/event-stream");
}

void RespostaDoServidorHttp::iniciarFluxoComCabeca(const QByteArray& cabeca) {
    if (_iniciada || _encerrada) return;
    _iniciada = true;
    _emPedacos = true;
    _manterViva = false;
    _conexao->escreverBruto(cabeca);
}

void RespostaDoServidorHttp::enviarEvento(const QByteArray& dados, const QByteArray& evento,
                                          const QByteArray& id) {
    QByteArray bloco;
    if (!id.isEmpty()) bloco += "id: " + id + '\n';
    if (!evento.isEmpty()) bloco += "event: " + evento + '\n';
    for (const QByteArray& linha : dados.split('\n'))
        bloco += "data: " + linha + '\n';
    bloco += '\n';
    escrever(bloco);
}

void RespostaDoServidorHttp::terminar() {
    if (_encerrada) return;
    if (!_iniciada) return responder(204, {});
    if (_emPedacos) _conexao->escreverBruto("0\r\n\r\n");
    _encerrada = true;
    _conexao->respostaEncerrada(_manterViva);
}

void RespostaDoServidorHttp::fecharSemResposta() {
    if (_encerrada) return;
    _encerrada = true;
    _conexao->abortar();
}

ServidorHttp::ServidorHttp(QObject* pai) : QObject(pai), _tcp(new QTcpServer(this)) {
    connect(_tcp, &QTcpServer::newConnection, this, &ServidorHttp::novaConexao);
}

ServidorHttp::~ServidorHttp() {
    fechar();
    // Connections are children; they must go before the members they point at.
    const auto filhos = findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly);
    for (QObject* f : filhos)
        if (f != _tcp && f != _ws) delete f;
}

void ServidorHttp::rota(const QByteArray& metodo, const QString& caminho, Manipulador m) {
    _rotas.append({metodo, caminho, false, std::move(m)});
}

void ServidorHttp::rotaPrefixo(const QByteArray& metodo, const QString& prefixo, Manipulador m) {
    _rotas.append({metodo, prefixo, true, std::move(m)});
}

void ServidorHttp::rotaPadrao(Manipulador m) {
    _padrao = std::move(m);
}

void ServidorHttp::rotaWebSocket(const QString& caminho, std::function<void(QWebSocket*)> aceitar) {
    _rotasWs.append({caminho, std::move(aceitar)});
    if (!_ws) {
        _ws = new QWebSocketServer(QStringLiteral("lumora"), QWebSocketServer::NonSecureMode, this);
        connect(_ws, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* s = _ws->nextPendingConnection()) {
                const QString caminho = s->requestUrl().path();
                bool entregue = false;
                // Accepted sockets live with the server unless the route takes them elsewhere.
                s->setParent(this);
                for (const auto& [c, aceitar] : std::as_const(_rotasWs))
                    if (c == caminho) {
                        aceitar(s);
                        entregue = true;
                        break;
                    }
                if (!entregue) s->deleteLater();
            }
        });
    }
}

void ServidorHttp::definirVerificacao(std::function<bool(const PedidoAoServidorHttp&)> verificar) {
    _verificar = std::move(verificar);
}

void ServidorHttp::definirTls(const QSslConfiguration& configuracao) {
    auto* tls = new QSslServer(this);
    tls->setSslConfiguration(configuracao);
    tls->setHandshakeTimeout(int(std::min<qint64>(_limites.prazoPedidoMs, 10'000)));
    // A TLS connection is pending only once its handshake is over.
    connect(tls, &QTcpServer::pendingConnectionAvailable, this, &ServidorHttp::novaConexao);
    delete _tcp;
    _tcp = tls;
}

bool ServidorHttp::ouvir(const QHostAddress& endereco, quint16 porta) {
    return _tcp->listen(endereco, porta);
}

quint16 ServidorHttp::porta() const {
    return _tcp->serverPort();
}

void ServidorHttp::fechar() {
    _tcp->close();
}

void ServidorHttp::novaConexao() {
    while (QTcpSocket* s = _tcp->nextPendingConnection()) {
        const QHostAddress par = s->peerAddress();
        // Before any byte of it is read: a peer the service does not admit never takes a slot.
        if (_limites.parAdmitido && !_limites.parAdmitido(par)) {
            recusarNaEntrada(s, _limites.respostaAoParRecusado);
            continue;
        }
        const QByteArray excesso = _limites.excessoSemResposta ? QByteArray() : resposta503();
        if (_limites.conexoesPorPar > 0 && _porPar.value(par) >= _limites.conexoesPorPar &&
            !abrirVaga(&par)) {
            recusarNaEntrada(s, excesso);
            continue;
        }
        // Only a service that tells trusted heads apart has connections that may give way; any
        // other keeps its own rule for the excess.
        const bool podeCeder = bool(_limites.cabecaAceita) || bool(_limites.cabecaConfiavel);
        if (_conexoes >= _limites.conexoesMaximas && !(podeCeder && abrirVaga(nullptr))) {
            recusarNaEntrada(s, excesso);
            continue;
        }
        new ConexaoHttp(this, s);
    }
}

bool ServidorHttp::abrirVaga(const QHostAddress* par) {
    // The oldest that may leave, passing over one with bytes not read yet: a head waiting there
    // may be the one that makes it trusted, and on a busy thread the connections that push in
    // can come before it is read. When every one has some, the oldest goes.
    ConexaoHttp* primeira = nullptr;
    for (ConexaoHttp* c : std::as_const(_abertas)) {
        if (!c->podeSair() || (par && c->par() != *par)) continue;
        if (!c->temEntradaPorLer()) {
            primeira = c;
            break;
        }
        if (!primeira) primeira = c;
    }
    if (!primeira) return false;
    primeira->desregistrar();
    primeira->abortar();
    return true;
}

void ServidorHttp::recusarNaEntrada(QTcpSocket* s, const QByteArray& resposta) {
    if (resposta.isEmpty() || _recusadasNaEntrada >= kRecusadasNaEntrada) {
        s->abort();
        delete s;
        return;
    }
    ++_recusadasNaEntrada;
    s->setParent(this);
    connect(s, &QObject::destroyed, this, [this] { --_recusadasNaEntrada; });
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    // A peer that never closes its side is not waited for.
    QTimer::singleShot(kEsperaDaRecusaMs, s, [s] {
        s->abort();
        s->deleteLater();
    });
    s->write(resposta);
    s->disconnectFromHost();
}

const Manipulador* ServidorHttp::encontrar(const QByteArray& metodo, const QString& caminho) const {
    const Rota* melhor = nullptr;
    for (const Rota& r : _rotas) {
        if (r.metodo != "*" && r.metodo != metodo) continue;
        if (!r.prefixo && r.caminho == caminho) return &r.manipulador;
        // The longest prefix wins.
        if (r.prefixo && caminho.startsWith(r.caminho) &&
            (!melhor || r.caminho.size() > melhor->caminho.size()))
            melhor = &r;
    }
    if (melhor) return &melhor->manipulador;
    return _padrao ? &_padrao : nullptr;
}

bool ServidorHttp::querWebSocket(const QString& caminho) const {
    for (const auto& r : _rotasWs)
        if (r.first == caminho) return true;
    return false;
}

void ServidorHttp::entregarWebSocket(QTcpSocket* socket) {
    _ws->handleConnection(socket);
}

} // namespace servidor_http
