/*
 * Fetches a web page and turns it into plain text, refusing addresses that do not lead to the
 * public internet. A read checks the address text, resolves the name and checks the answers, then
 * sends one GET to the checked address, and a redirect goes through the same steps once more.
 * Failures reach the reader's caller as FalhaLeituraPagina with a message fit to show. The default
 * connector consults a process-wide test setting at each connection, so that setting must be in
 * place before a read begins.
 */
#include "core/ferramentas/leitor_de_pagina.h"

#include "core/base/espera_com_prazo.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/rede/transport_http.h"
#include "llm/registry.h"

#include <QCoro/QCoroFuture>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace {

LeitorDePagina::Rede& redeDeTeste() {
    static LeitorDePagina::Rede r;
    return r;
}

// The one message for failures that carry no text of their own for the user: lookup, connection,
// TLS, or a body that ran out of time.
const QString& textoDeFalhaDeRede() {
    static const QString t =
        u"Não consegui abrir a fonte. A rede ou o site pode estar indisponível; o conteúdo não foi conferido."_s;
    return t;
}

bool temCredenciais(const QUrl& url) {
    return !url.userName().isEmpty() || !url.password().isEmpty();
}

QCoro::Task<CercaDePagina::Destino> conectorPadrao(QUrl url) {
    CercaDePagina::Destino d = co_await CercaDePagina::conectar(url, redeDeTeste().resolver);
    // The diversion comes after the check, so a test name must still resolve to a public address
    // before its connection is sent elsewhere.
    if (redeDeTeste().desviar) {
        const auto [endereco, porta] = redeDeTeste().desviar(d.endereco, d.porta);
        d = {endereco, porta};
    }
    co_return d;
}

} // namespace

namespace CercaDePagina {

// Judges the text alone, without a lookup, so a public-looking name that points inside the network
// passes here and is left to `conectar`.
std::optional<QString> recusa(const QString& endereco) {
    // Strict mode makes a malformed address invalid instead of letting QUrl repair it into
    // something the user did not write.
    const QUrl url(endereco.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return u"Endereço inválido. Use algo como https://www.exemplo.com.br/pagina"_s;
    const QString esquema = url.scheme().toLower();
    if (esquema != u"https"_s && esquema != u"http"_s)
        return u"Só abro endereços https (ou http). Este é \""_s + esquema + u"\"."_s;
    const QString host = url.host().toLower();
    if (host == u"localhost"_s || host.endsWith(u".local"_s) || host.endsWith(u".internal"_s) ||
        host.endsWith(u".localhost"_s))
        return u"Não abro endereços da rede interna."_s;
    static const QRegularExpression ipv4(u"^\\d{1,3}(\\.\\d{1,3}){3}$"_s);
    if (ipv4.match(host).hasMatch() || host.contains(u':'))
        return u"Não abro endereços de IP direto, só nomes de site."_s;
    // These are anchored at the start only, so they also refuse names that begin like an internal
    // address, such as 10.exemplo.com.
    static const QList<QRegularExpression> faixasPrivadas = {
        QRegularExpression(u"^10\\."_s),
        QRegularExpression(u"^127\\."_s),
        QRegularExpression(u"^169\\.254\\."_s),
        QRegularExpression(u"^192\\.168\\."_s),
        QRegularExpression(u"^172\\.(1[6-9]|2\\d|3[01])\\."_s),
        QRegularExpression(u"^0\\."_s)};
    for (const QRegularExpression& faixa : faixasPrivadas)
        if (faixa.match(host).hasMatch()) return u"Não abro endereços da rede interna."_s;
    return std::nullopt;
}

bool enderecoPublico(const QHostAddress& endereco) {
    if (endereco.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 v = endereco.toIPv4Address();
        const quint32 a = v >> 24, b = (v >> 16) & 0xFF, c = (v >> 8) & 0xFF;
        // From 224 up lie multicast and the reserved block, including broadcast.
        if (a == 0 || a == 10 || a == 127 || a >= 224) return false;
        if (a == 100 && b >= 64 && b <= 127) return false;
        if (a == 169 && b == 254) return false;
        if (a == 172 && b >= 16 && b <= 31) return false;
        if (a == 192 && (b == 168 || b == 0)) return false;
        if (a == 198 && (b == 18 || b == 19)) return false;
        if (a == 198 && b == 51 && c == 100) return false;
        if (a == 203 && b == 0 && c == 113) return false;
        return true;
    }
    if (endereco.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR x = endereco.toIPv6Address();
        bool mapeado = x[10] == 0xFF && x[11] == 0xFF;
        for (int i = 0; i < 10 && mapeado; ++i)
            mapeado = x[i] == 0;
        if (mapeado)
            return enderecoPublico(QHostAddress(quint32(x[12]) << 24 | quint32(x[13]) << 16 |
                                                quint32(x[14]) << 8 | quint32(x[15])));
        // Global unicast is 2000::/3, so the top three bits must be 001. This rules out ::1,
        // fe80:: and fc00:: without listing them.
        if ((x[0] & 0xE0) != 0x20) return false;
        // 2001:db8::/32 is reserved for documentation.
        return !(x[0] == 0x20 && x[1] == 0x01 && x[2] == 0x0D && x[3] == 0xB8);
    }
    // A null address, or one of no definite protocol, counts as not public.
    return false;
}

QCoro::Task<Destino> conectar(QUrl url, Resolvedor resolver) {
    if (recusa(url.toString()) || temCredenciais(url)) throw json::ErroDeFormato("page_address_refused");
    const QString host = url.host();
    // The lookup blocks, so it runs on a pool thread. It copies the host and the resolver because
    // it may still be running after the wait below has given up.
    auto consulta = [host, resolver]() -> QList<QHostAddress> {
        if (resolver) return resolver(host);
        return QHostInfo::fromName(host).addresses();
    };
    // The future is a parameter and not a capture, so the coroutine's own frame keeps it alive
    // across the suspension.
    auto esperar = [](QFuture<QList<QHostAddress>> f) -> QCoro::Task<QList<QHostAddress>> { co_return co_await f; };
    QFuture<QList<QHostAddress>> futuro = QtConcurrent::run(consulta);
    // A lookup that runs out of time becomes an empty list, like a name without addresses, and
    // both end as "page_private_address".
    const auto respondidos = co_await espera_com_prazo::comPrazo(esperar(futuro), 5'000);
    const QList<QHostAddress> enderecos = respondidos.value_or(QList<QHostAddress>{});
    bool publicos = !enderecos.isEmpty();
    // One internal answer refuses the whole name, even among public ones, so the order of the
    // answers cannot change the verdict.
    for (const QHostAddress& e : enderecos)
        publicos = publicos && enderecoPublico(e);
    if (!publicos) throw json::ErroDeFormato("page_private_address");
    const quint16 porta = quint16(url.port(url.scheme().toLower() == u"https"_s ? 443 : 80));
    co_return Destino{enderecos.first(), porta};
}

} // namespace CercaDePagina

LeitorDePagina::LeitorDePagina(QString ua) : LeitorDePagina(std::move(ua), &conectorPadrao) {}

LeitorDePagina::LeitorDePagina(QString ua, Conector conectar)
    : userAgent(std::move(ua)), _conectar(std::move(conectar)) {}

QString LeitorDePagina::userAgentPadrao() {
    return u"ChatLumoraIA/"_s + registry::versaoDoApp() + u" (+lumora.app)"_s;
}

void LeitorDePagina::definirRedeParaTeste(Rede r) {
    redeDeTeste() = std::move(r);
}

QCoro::Task<QString> LeitorDePagina::ler(QString endereco) const {
    if (const auto r = CercaDePagina::recusa(endereco)) throw FalhaLeituraPagina(*r);
    co_return co_await _ler(QUrl(endereco.trimmed()), 0);
}

QCoro::Task<LeitorDePagina::Conexao> LeitorDePagina::enviar(QUrl url, qint64 limiteCabecalhoMs) const {
    const CercaDePagina::Destino destino = co_await _conectar(url);
    // The request goes to the checked address; the site still sees its own name, and
    // TLS verifies the certificate for that name.
    QUrl alvo = url;
    // With the address in the URL no second lookup takes place, so the name cannot resolve
    // differently between the check and the connection.
    alvo.setHost(destino.endereco.toString());
    alvo.setPort(destino.porta);
    transport::PedidoHttp pedido(alvo);
    const QString host = url.host();
    // The port appears only when the original URL names one: "exemplo.com", or "exemplo.com:8080".
    pedido.definirCabecalho("Host",
                            (url.port() < 0 ? host : host + u':' + QString::number(url.port())).toUtf8());
    pedido.definirCabecalho("User-Agent", userAgent.toUtf8());
    // Redirects come back as plain responses, so `_ler` can check the target before anything is
    // sent to it.
    pedido.requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                   QNetworkRequest::ManualRedirectPolicy);
    if (url.scheme().toLower() == u"https"_s) pedido.requisicao.setPeerVerifyName(host);
    pedido.limiteCabecalhoMs = limiteCabecalhoMs;
    Conexao conexao;
    conexao.cliente = transport::newClient();
    // Set explicitly so that an application-wide proxy does not apply; a proxy would open the
    // connection in our place.
    conexao.cliente->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    conexao.resposta = co_await transport::sendOrThrow(*conexao.cliente, std::move(pedido));
    co_return conexao;
}

// `profundidade` is 0 for the address asked for and 1 for the target of its redirect.
QCoro::Task<QString> LeitorDePagina::_ler(QUrl url, int profundidade) const {
    if (const auto r = CercaDePagina::recusa(url.toString())) throw FalhaLeituraPagina(*r);
    if (temCredenciais(url)) throw FalhaLeituraPagina(u"Não abro endereços com credenciais."_s);

    // The target is kept outside the try block so that the first connection is closed before the
    // next one opens.
    std::optional<QUrl> proximo;
    QString texto;
    std::exception_ptr erro;
    try {
        Conexao conexao = co_await enviar(url, 30'000);
        auto& resposta = conexao.resposta;
        const int status = resposta->status();
        if (status >= 300 && status <= 399) {
            const QString local = QString::fromUtf8(resposta->cabecalho("Location")).trimmed();
            // A redirect received at depth 1 is already the second in the chain and ends the read.
            if (local.isEmpty() || profundidade >= 1)
                throw FalhaLeituraPagina(
                    u"Não consegui conferir a fonte: redirecionamento sem destino ou em cadeia."_s);
            const QUrl seguinte = url.resolved(QUrl(local));
            if (CercaDePagina::recusa(seguinte.toString()) || temCredenciais(seguinte))
                throw FalhaLeituraPagina(u"Essa página redireciona para um endereço que eu não abro."_s);
            proximo = seguinte;
        } else {
            if (status < 200 || status > 299)
                throw FalhaLeituraPagina(u"Não consegui conferir a fonte: o site respondeu HTTP "_s +
                                         QString::number(status) + u'.');
            const QByteArray tipo = resposta->cabecalho("Content-Type");
            // A reply without a Content-Type is accepted and read as text. Parameters are cut off
            // first, so "text/html; charset=utf-8" is compared as "text/html".
            if (!tipo.isEmpty()) {
                const QString mime = QString::fromLatin1(tipo.split(';').first()).trimmed().toLower();
                if (!mime.startsWith(u"text/"_s) && mime != u"application/xhtml+xml"_s &&
                    mime != u"application/xml"_s && mime != u"application/json"_s)
                    throw FalhaLeituraPagina(
                        u"A fonte não devolveu uma página de texto. O conteúdo não foi conferido."_s);
            }
            // The body has 15 seconds of its own; running out aborts the reply, which reads
            // as a network failure.
            relogio::Temporizador prazo;
            // The raw pointer stays valid for the timer because `prazo` is declared after
            // `conexao` and so is destroyed before it.
            transport::RespostaHttp* r = resposta.get();
            QObject::connect(&prazo, &relogio::Temporizador::disparou, &prazo, [r] { r->abortar(); });
            prazo.iniciar(15'000);
            const QString corpo = co_await leitura_pagina::_corpo(*resposta);
            texto = leitura_pagina::_texto(corpo);
            if (texto.isEmpty())
                throw FalhaLeituraPagina(
                    u"A página não devolveu texto legível. O conteúdo não foi conferido."_s);
        }
    } catch (const FalhaLeituraPagina&) {
        // These already hold a message for the user and pass unchanged; what the connector or the
        // transport throws is replaced by the general one below.
        throw;
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro) throw FalhaLeituraPagina(textoDeFalhaDeRede());
    if (proximo) co_return co_await _ler(*proximo, profundidade + 1);
    co_return texto;
}
