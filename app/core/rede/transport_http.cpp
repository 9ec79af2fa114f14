#include "core/rede/transport_http.h"

#include "core/base/despertador.h"
#include "core/base/relogio.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/rede/conexao_direta.h"
#include "core/rede/transport_erro.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>

#include <openssl/crypto.h>

namespace transport {

namespace {

// Wakes the waiter on any signal of the reply.
void ligar(Despertador& d, QNetworkReply* reply) {
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &d, &Despertador::tocar);
    QObject::connect(reply, &QNetworkReply::readyRead, &d, &Despertador::tocar);
    QObject::connect(reply, &QNetworkReply::finished, &d, &Despertador::tocar);
    QObject::connect(reply, &QObject::destroyed, &d, &Despertador::tocar);
}

// Errors of the HTTP status family (4xx/5xx answers) are answers, not failures. Qt
// reports a 400 answer as ProtocolInvalidOperationError, outside the content family.
bool falhaDeRede(QNetworkReply::NetworkError e) {
    if (e == QNetworkReply::NoError || e == QNetworkReply::ProtocolInvalidOperationError) return false;
    const int c = int(e);
    return !((c >= 201 && c <= 299) || (c >= 401 && c <= 499));
}

bool falhaDeSocket(QNetworkReply::NetworkError e) {
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return int(e) >= 101 && int(e) <= 199; // proxy failures
    }
}

std::optional<int> statusDe(QNetworkReply* r) {
    const QVariant v = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!v.isValid()) return std::nullopt;
    return v.toInt();
}

bool levaChave(const PedidoHttp& p) {
    if (p.levaSegredo) return true;
    for (const char* nome : {"Authorization", "x-api-key", "x-goog-api-key"})
        if (!p.requisicao.rawHeader(nome).isEmpty()) return true;
    const QString consulta = p.url().query();
    return consulta.startsWith(u"key=") || consulta.contains(u"&key=");
}

std::unique_ptr<QNetworkAccessManager> clientePadrao() {
    auto c = std::make_unique<QNetworkAccessManager>();
    // Our own deadlines decide; the client must not cut a long stream by itself.
    c->setTransferTimeout(0);
    return c;
}

// Refusals made before anything is sent, on either road.
void recusarAntesDeEnviar(const PedidoHttp& pedido) {
    const QUrl url = pedido.url();
    const QString host = url.host();
    // A secret over clear http goes only to this computer: on a private network anyone on
    // the same network can read it.
    if (url.scheme().compare(u"http", Qt::CaseInsensitive) == 0 && !hostDeLoopback(host) &&
        levaChave(pedido)) {
        throw LlmException(u"Conexão recusada: a chave não é enviada sem criptografia (http://) para " +
                           host + u". Use um endereço https://.");
    }
    if (pedido.certificadoFixado && url.scheme().compare(u"https", Qt::CaseInsensitive) != 0)
        throw LlmException(u"Conexão recusada: o certificado fixado só vale com https:// (" + host + u").");
}

// The head's limit and, when the request sets one, the connection's: each wakes the waiter
// when it passes.
class Prazos {
public:
    Prazos(Despertador& despertador, const PedidoHttp& pedido) {
        QObject::connect(&_limite, &relogio::Temporizador::disparou, &despertador, [this, &despertador] {
            _esgotou = true;
            despertador.tocar();
        });
        _limite.iniciar(pedido.limiteCabecalhoMs);
        if (!pedido.limiteConexaoMs) return;
        QObject::connect(&_daConexao, &relogio::Temporizador::disparou, &despertador, [this, &despertador] {
            _semConexao = true;
            despertador.tocar();
        });
        _daConexao.iniciar(*pedido.limiteConexaoMs);
    }
    // Stopped once the request is written (over https the handshake came first), or by any answer.
    relogio::Temporizador& daConexao() { return _daConexao; }
    bool passou() const { return _esgotou || _semConexao; }
    [[noreturn]] void lancar() const {
        if (_esgotou) throw LlmException(QString::fromUtf16(kTextoDemorouDemais));
        throw LlmException(QString::fromUtf16(kTextoConexaoDemorou), std::nullopt, QString::fromUtf16(kTipoRede));
    }

private:
    relogio::Temporizador _limite;
    relogio::Temporizador _daConexao;
    bool _esgotou = false;
    bool _semConexao = false;
};

} // namespace

FabricaDeClientes& clienteHttp() {
    static FabricaDeClientes fabrica = &clientePadrao;
    return fabrica;
}

std::unique_ptr<QNetworkAccessManager> newClient() {
    return clienteHttp()();
}

PedidoHttp::PedidoHttp(const QUrl& url, QByteArray m) : requisicao(url), metodo(std::move(m)) {}

RespostaHttp::RespostaHttp(QNetworkReply* reply, QString host) : _reply(reply), _host(std::move(host)) {}

RespostaHttp::RespostaHttp(std::unique_ptr<ConexaoDireta> direta, QUrl url, QString host)
    : _direta(std::move(direta)), _url(std::move(url)), _host(std::move(host)) {}

RespostaHttp::~RespostaHttp() {
    if (_cancelamento && _idOuvinte) _cancelamento->deixarDeOuvir(_idOuvinte);
    if (_reply) {
        if (!_reply->isFinished()) _reply->abort();
        _reply->deleteLater();
    }
}

QByteArray RespostaHttp::cabecalho(const QByteArray& nome) const {
    if (_direta) return _direta->cabecalho(nome);
    return _reply ? _reply->rawHeader(nome) : QByteArray();
}

QUrl RespostaHttp::url() const {
    if (_direta) return _url;
    return _reply ? _reply->url() : QUrl();
}

void RespostaHttp::abortar() {
    if (_direta) _direta->abortar();
    if (_reply) _reply->abort();
}

namespace {

QByteArray impressaoDe(const QSslCertificate& c) {
    return c.isNull() ? QByteArray() : c.digest(QCryptographicHash::Sha256).toHex();
}

} // namespace

QByteArray RespostaHttp::impressaoDoCertificado() const {
    if (_direta) return impressaoDe(_direta->certificado());
    return _reply ? impressaoDe(_reply->sslConfiguration().peerCertificate()) : QByteArray();
}

namespace {

bool mesmaImpressao(const QByteArray& a, const QByteArray& b) {
    return !a.isEmpty() && a.size() == b.size() &&
           CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

// Set on a reply cut because its certificate was not the pinned one.
constexpr char kCertificadoRecusado[] = "lumora_certificado_recusado";
// A stream is handed on a piece at a time; its reader holds the ceiling of the whole.
constexpr qint64 kPedacoDaResposta = 1 << 20;

// The pin instead of the authorities: no authority is trusted, so every handshake reports
// its certificate as unverified, and only the pinned one (or, with an empty pin, any one)
// has its errors ignored. The check after the handshake stops anything that got through
// otherwise before the request is sent.
void fixarCertificado(QNetworkReply* reply, const QByteArray& fixado) {
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply, fixado](const QList<QSslError>& erros) {
        QSslCertificate visto = reply->sslConfiguration().peerCertificate();
        for (const QSslError& e : erros)
            if (visto.isNull() && !e.certificate().isNull()) visto = e.certificate();
        if (visto.isNull()) return;
        for (const QSslError& e : erros)
            if (!e.certificate().isNull() && e.certificate() != visto) return;
        if (fixado.isEmpty() || mesmaImpressao(impressaoDe(visto), fixado)) reply->ignoreSslErrors();
    });
    if (fixado.isEmpty()) return;
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [reply, fixado] {
        if (!mesmaImpressao(impressaoDe(reply->sslConfiguration().peerCertificate()), fixado)) {
            reply->setProperty(kCertificadoRecusado, true);
            reply->abort();
        }
    });
}

} // namespace

QCoro::AsyncGenerator<QByteArray> RespostaHttp::pedacos() {
    return _direta ? _pedacosDiretos() : _pedacosDoCliente();
}

QCoro::AsyncGenerator<QByteArray> RespostaHttp::_pedacosDiretos() {
    QPointer<ConexaoDireta> conexao = _direta.get();
    Despertador despertador;
    QObject::connect(conexao, &ConexaoDireta::mudou, &despertador, &Despertador::tocar);
    const QString host = _host;
    while (true) {
        if (!conexao)
            throw LlmException(QStringLiteral("Conexão encerrada (%1)").arg(host), std::nullopt,
                               QString::fromUtf16(kTipoRede));
        if (conexao->pendentes() > 0) {
            co_yield conexao->tomar(kPedacoDaResposta);
            continue;
        }
        if (conexao->terminou()) {
            if (conexao->erro() != QNetworkReply::NoError)
                _throwSocket(conexao->erro(), conexao->textoDoErro(), host);
            co_return;
        }
        co_await despertador.esperar();
    }
}

QCoro::AsyncGenerator<QByteArray> RespostaHttp::_pedacosDoCliente() {
    if (!_reply) co_return;
    QPointer<QNetworkReply> reply = _reply;
    Despertador despertador;
    ligar(despertador, reply);
    const QString host = _host;
    while (true) {
        if (!reply)
            throw LlmException(QStringLiteral("Conexão encerrada (%1)").arg(host), std::nullopt,
                               QString::fromUtf16(kTipoRede));
        // An aborted reply is closed while it may still count bytes: they can no longer be read.
        if (reply->isOpen() && reply->bytesAvailable() > 0) {
            co_yield nucleo::lerPedaco(*reply, kPedacoDaResposta);
            continue;
        }
        if (reply->isFinished()) {
            if (falhaDeRede(reply->error())) _throwSocket(reply->error(), reply->errorString(), host);
            co_return;
        }
        co_await despertador.esperar();
    }
}

QCoro::Task<QByteArray> RespostaHttp::corpo() {
    QByteArray tudo;
    QCORO_FOREACH(const QByteArray& p, pedacos()) {
        tudo += p;
    }
    co_return tudo;
}

QCoro::Task<QByteArray> RespostaHttp::corpo(qint64 teto) {
    nucleo::Acumulador acumulado(teto, _host);
    // A length announced past the ceiling ends the reply before a byte of it is kept.
    bool ok = false;
    const qint64 declarado = cabecalho("content-length").trimmed().toLongLong(&ok);
    if (ok && declarado > teto) {
        abortar();
        throw nucleo::LeituraExcedida(teto, _host);
    }
    // Without a read buffer of its own the reply takes in whatever the network thread reads,
    // however far the reader lags behind (a busy interface thread), past any ceiling: this
    // bounds what is held to one piece, and the network thread stops reading the socket.
    if (_reply) _reply->setReadBufferSize(std::clamp<qint64>(teto + 1, 1, kPedacoDaResposta));
    QCORO_FOREACH(const QByteArray& p, pedacos()) {
        if (!acumulado.acrescentar(p)) break;
    }
    if (acumulado.excedeu()) abortar();
    co_return acumulado.tomar();
}

QCoro::Task<std::unique_ptr<RespostaHttp>> sendOrThrow(QNetworkAccessManager& client, PedidoHttp pedido) {
    const QUrl url = pedido.url();
    const QString host = url.host();
    recusarAntesDeEnviar(pedido);
    if (pedido.certificadoFixado) {
        QSslConfiguration tls = pedido.requisicao.sslConfiguration();
        tls.setCaCertificates({});
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        pedido.requisicao.setSslConfiguration(tls);
    }
    // Qt would send every header again to the host a redirect names, the key among them.
    if (levaChave(pedido))
        pedido.requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                       QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* cru = client.sendCustomRequest(pedido.requisicao, pedido.metodo, pedido.corpo);
    if (pedido.certificadoFixado) fixarCertificado(cru, *pedido.certificadoFixado);
    if (auto rastro = pedido.rastro) {
        *rastro = RastroDoPedido{};
        QObject::connect(cru, &QNetworkReply::requestSent, cru, [rastro] { rastro->escrito = true; });
        QObject::connect(cru, &QNetworkReply::errorOccurred, cru, [rastro](QNetworkReply::NetworkError e) {
            if (rastro->falha == QNetworkReply::NoError) rastro->falha = e;
        });
    }
    std::unique_ptr<RespostaHttp> resposta(new RespostaHttp(cru, host));
    QPointer<QNetworkReply> reply = cru;
    if (auto& c = pedido.cancelamento) {
        resposta->_cancelamento = c;
        resposta->_idOuvinte = c->ouvir([reply] {
            if (reply) reply->abort();
        });
        if (c->cancelado()) cru->abort();
    }

    Despertador despertador;
    ligar(despertador, cru);
    Prazos prazos(despertador, pedido);
    QObject::connect(cru, &QNetworkReply::requestSent, &prazos.daConexao(), &relogio::Temporizador::parar);
    QObject::connect(cru, &QNetworkReply::encrypted, &prazos.daConexao(), &relogio::Temporizador::parar);
    QObject::connect(cru, &QNetworkReply::metaDataChanged, &prazos.daConexao(), &relogio::Temporizador::parar);
    while (true) {
        if (prazos.passou()) {
            resposta.reset();
            prazos.lancar();
        }
        if (!reply)
            throw LlmException(QStringLiteral("Conexão encerrada (%1)").arg(host), std::nullopt,
                               QString::fromUtf16(kTipoRede));
        if (auto s = statusDe(reply)) {
            resposta->_status = *s;
            co_return resposta;
        }
        if (reply->isFinished()) {
            if (reply->property(kCertificadoRecusado).toBool())
                _throwSocket(QNetworkReply::SslHandshakeFailedError, reply->errorString(), host);
            _throwSocket(reply->error(), reply->errorString(), host);
        }
        co_await despertador.esperar();
    }
}

QCoro::Task<std::unique_ptr<RespostaHttp>> enviarDiretoOrThrow(PedidoHttp pedido) {
    if (pedido.certificadoFixado) {
        auto cliente = newClient();
        auto r = co_await sendOrThrow(*cliente, std::move(pedido));
        r->_cliente = std::move(cliente);
        co_return r;
    }
    recusarAntesDeEnviar(pedido);
    const QUrl url = pedido.url();
    const QString host = url.host();
    ConexaoDireta::Pedido p;
    p.url = url;
    p.metodo = pedido.metodo;
    p.corpo = pedido.corpo;
    p.tls = pedido.requisicao.sslConfiguration();
    p.nomeDoCertificado = pedido.requisicao.peerVerifyName();
    for (const QByteArray& nome : pedido.requisicao.rawHeaderList()) {
        QByteArray valor = pedido.requisicao.rawHeader(nome);
        if (!ConexaoDireta::cabecalhoValido(nome, valor))
            throw LlmException(idioma::t(QStringLiteral(
                                   TEXTO_TRADUZIVEL("O pedido não foi enviado: um cabeçalho tem um caractere inválido."))),
                               std::nullopt, QString::fromUtf16(kTipoRede));
        p.cabecalhos.append({nome, std::move(valor)});
    }
    auto dona = std::make_unique<ConexaoDireta>(std::move(p));
    ConexaoDireta* conexao = dona.get();
    std::unique_ptr<RespostaHttp> resposta(new RespostaHttp(std::move(dona), url, host));
    if (auto rastro = pedido.rastro) {
        *rastro = RastroDoPedido{};
        QObject::connect(conexao, &ConexaoDireta::enviado, conexao, [rastro] { rastro->escrito = true; });
        QObject::connect(conexao, &ConexaoDireta::mudou, conexao, [rastro, conexao] {
            if (rastro->falha == QNetworkReply::NoError && conexao->terminou()) rastro->falha = conexao->erro();
        });
    }
    Despertador despertador;
    QObject::connect(conexao, &ConexaoDireta::mudou, &despertador, &Despertador::tocar);
    if (auto& c = pedido.cancelamento) {
        resposta->_cancelamento = c;
        QPointer<ConexaoDireta> fraca = conexao;
        resposta->_idOuvinte = c->ouvir([fraca] {
            if (fraca) fraca->abortar();
        });
        if (c->cancelado()) conexao->abortar();
    }
    Prazos prazos(despertador, pedido);
    QObject::connect(conexao, &ConexaoDireta::enviado, &prazos.daConexao(), &relogio::Temporizador::parar);
    QObject::connect(conexao, &ConexaoDireta::cifrado, &prazos.daConexao(), &relogio::Temporizador::parar);
    if (!conexao->terminou()) conexao->iniciar();
    while (true) {
        if (prazos.passou()) {
            resposta.reset();
            prazos.lancar();
        }
        if (conexao->temCabeca()) {
            resposta->_status = conexao->status();
            co_return resposta;
        }
        if (conexao->terminou()) _throwSocket(conexao->erro(), conexao->textoDoErro(), host);
        co_await despertador.esperar();
    }
}

bool vaiDireto(const PedidoHttp& pedido) {
    using Fabrica = std::unique_ptr<QNetworkAccessManager> (*)();
    const Fabrica* fabrica = clienteHttp().target<Fabrica>();
    if (!fabrica || *fabrica != &clientePadrao || pedido.certificadoFixado) return false;
    const QUrl url = pedido.url();
    const QString esquema = url.scheme().toLower();
    if ((esquema != u"http" && esquema != u"https") || url.host().isEmpty()) return false;
    // Whatever a proxy setting says, the platform's client reads it as it always did.
    for (const char* nome : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        if (!qEnvironmentVariableIsEmpty(nome)) return false;
    for (const QNetworkProxy& p : QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url)))
        if (p.type() != QNetworkProxy::NoProxy) return false;
    return true;
}

QCoro::Task<std::unique_ptr<RespostaHttp>> enviarFluxoOrThrow(PedidoHttp pedido) {
    if (vaiDireto(pedido)) {
        // Without a key the platform's client follows a redirect; the direct road does not, so
        // such an answer goes to it (the server acted on nothing it redirected).
        const bool seguiria = !levaChave(pedido);
        PedidoHttp outraVez = seguiria ? pedido : PedidoHttp{};
        auto r = co_await enviarDiretoOrThrow(std::move(pedido));
        const int s = r->status();
        if (!seguiria || !(s == 301 || s == 302 || s == 303 || s == 307 || s == 308)) co_return r;
        r.reset();
        pedido = std::move(outraVez);
    }
    auto cliente = newClient();
    auto r = co_await sendOrThrow(*cliente, std::move(pedido));
    r->_cliente = std::move(cliente);
    co_return r;
}

void DivisorDeLinhas::dividir(const QString& texto, QStringList& linhas) {
    const QStringView v(texto);
    qsizetype i = 0;
    if (_depoisDeCr && !v.isEmpty()) {
        _depoisDeCr = false;
        if (v.front() == u'\n') i = 1;
    }
    while (i < v.size()) {
        qsizetype fim = i;
        while (fim < v.size() && v[fim] != u'\n' && v[fim] != u'\r')
            ++fim;
        if (fim == v.size()) {
            _linha += v.mid(i);
            if (_linha.size() > kMaiorLinhaDeEventos) {
                _linha.clear();
                throw LlmException(QStringLiteral(TEXTO_TRADUZIVEL(
                    "O provedor mandou uma linha de eventos grande demais (mais de 64 MB).")));
            }
            return;
        }
        QString linha = std::exchange(_linha, {});
        linha += v.mid(i, fim - i);
        linhas << std::move(linha);
        if (v[fim] == u'\r') {
            if (fim + 1 == v.size()) {
                _depoisDeCr = true;
                return;
            }
            if (v[fim + 1] == u'\n') ++fim;
        }
        i = fim + 1;
    }
}

QStringList DivisorDeLinhas::alimentar(const QByteArray& pedaco) {
    QByteArray bytes = _bytesPendentes + pedaco;
    _bytesPendentes.clear();
    // Hold back a sequence cut at the end of the piece; the next piece completes it.
    const qsizetype n = bytes.size();
    for (qsizetype volta = 1; volta <= 3 && volta <= n; ++volta) {
        const auto b = uchar(bytes[n - volta]);
        if ((b & 0xC0) == 0x80) continue; // continuation byte
        const int precisa = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        if (precisa > volta) {
            _bytesPendentes = bytes.right(volta);
            bytes.chop(volta);
        }
        break;
    }
    QStringList linhas;
    dividir(QString::fromUtf8(bytes), linhas);
    return linhas;
}

QStringList DivisorDeLinhas::terminar() {
    QStringList linhas;
    // What is held back is one sequence cut short: one replacement character.
    if (!_bytesPendentes.isEmpty()) {
        _bytesPendentes.clear();
        dividir(QString(QChar::ReplacementCharacter), linhas);
    }
    if (!_linha.isEmpty()) linhas << std::exchange(_linha, {});
    _depoisDeCr = false;
    return linhas;
}

QCoro::AsyncGenerator<QString> sseLines(QCoro::AsyncGenerator<QByteArray> bytes) {
    DivisorDeLinhas divisor;
    QCORO_FOREACH(const QByteArray& pedaco, bytes) {
        for (QString linha : divisor.alimentar(pedaco))
            co_yield linha;
    }
    for (QString linha : divisor.terminar())
        co_yield linha;
}

QCoro::AsyncGenerator<QStringList> sseLinhasPorLeitura(QCoro::AsyncGenerator<QByteArray> bytes) {
    DivisorDeLinhas divisor;
    QCORO_FOREACH(const QByteArray& pedaco, bytes) {
        QStringList linhas = divisor.alimentar(pedaco);
        if (!linhas.isEmpty()) co_yield std::move(linhas);
    }
    QStringList ultimas = divisor.terminar();
    if (!ultimas.isEmpty()) co_yield std::move(ultimas);
}

void _throwSocket(QNetworkReply::NetworkError erro, const QString& mensagem, const QString& host) {
    const QString rede = QString::fromUtf16(kTipoRede);
    if (erro == QNetworkReply::SslHandshakeFailedError)
        throw LlmException(
            idioma::t(QStringLiteral("Falha de TLS ao conectar. Certificado inválido não é aceito.")),
            std::nullopt, rede);
    if (falhaDeSocket(erro)) {
        // Said in the person's language; callers that tell this failure apart read
        // `motivoDoSocket`, never the words.
        const QString quem = host.isEmpty() ? idioma::t(QStringLiteral("o servidor")) : host;
        LlmException falha(idioma::t(QStringLiteral("Sem conexão com")) + u' ' + quem + u": " + mensagem,
                           std::nullopt, rede);
        falha.motivoDoSocket = mensagem.isEmpty() ? falha.mensagem : mensagem;
        throw falha;
    }
    throw LlmException(host.isEmpty() ? mensagem : mensagem + u" (" + host + u")", std::nullopt, rede);
}

bool hostDeLoopback(const QString& hostBruto) {
    QString host = hostBruto.trimmed().toLower();
    if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
    if (host == u"localhost") return true;
    QHostAddress a;
    if (host.isEmpty() || !a.setAddress(host)) return false;
    bool ehV4 = false;
    const quint32 v4 = a.toIPv4Address(&ehV4); // also an IPv4-mapped IPv6 address
    if (ehV4) return v4 == 0 || (v4 >> 24) == 127;
    return a.protocol() == QAbstractSocket::IPv6Protocol && a.isLoopback();
}

bool hostLocal(const QString& hostBruto) {
    QString host = hostBruto.trimmed().toLower();
    if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
    if (host.isEmpty()) return false;
    if (host == u"localhost" || host == u"host.docker.internal") return true;
    QHostAddress a;
    if (!a.setAddress(host)) return false;
    bool ehV4 = false;
    const quint32 v4 = a.toIPv4Address(&ehV4); // also an IPv4-mapped IPv6 address
    if (ehV4) {
        const quint32 p1 = v4 >> 24, p2 = (v4 >> 16) & 0xFF;
        return v4 == 0 || p1 == 127 || p1 == 10 || (p1 == 192 && p2 == 168) ||
               (p1 == 172 && p2 >= 16 && p2 <= 31);
    }
    if (a.protocol() != QAbstractSocket::IPv6Protocol) return false;
    if (a.isLoopback()) return true;
    return (a.toIPv6Address()[0] & 0xFE) == 0xFC; // unique local, fc00::/7
}

} // namespace transport
