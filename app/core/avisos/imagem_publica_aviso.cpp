#include "core/avisos/imagem_publica_aviso.h"

#include "core/base/espera_com_prazo.h"

#include <QHash>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringList>
#include <QUrl>

#include <http_parser.h>

#include <memory>

namespace {

constexpr int maiorEndereco = 2'048;
constexpr qint64 maiorImagem = 131'072;
// The socket is read a piece at a time; the reader holds the ceiling of the whole answer.
constexpr qint64 kPedacoDoSoquete = 65'536;
constexpr int maisNoCache = 48;
constexpr qint64 prazoResolverMs = 1'000;
constexpr qint64 prazoConectarMs = 3'000;
constexpr qint64 prazoTotalMs = 5'000;
constexpr quint16 portaHttps = 443;

struct Estado {
    QHash<QString, QByteArray> cache;
    QStringList ordem;
    qint64 geracao = 0;
    ImagensPublicasDosAvisos::Rede rede;
    int conexoes = 0;
};

Estado& estado() {
    static Estado e;
    return e;
}

// ---- Reading the answer with libhttp-parser.

struct Leitor {
    Leitor(qint64 maior, bool qualquerTipo) : maiorImagem(maior), qualquerTipo(qualquerTipo) { iniciar(); }
    const qint64 maiorImagem;
    const bool qualquerTipo;
    http_parser parser{};
    http_parser_settings cfg{};
    QByteArray campo, valor;
    bool emValor = false;
    QByteArray tipo;
    QByteArray local;
    int status = 0;
    bool redirecao = false;
    // A status that is neither 200 nor a redirection: the head is the answer, the body unread.
    bool soCabeca = false;
    std::optional<qint64> declarado;
    QByteArray corpo;
    bool fim = false;
    bool recusado = false;

    void iniciar() {
        http_parser_init(&parser, HTTP_RESPONSE);
        parser.data = this;
        http_parser_settings_init(&cfg);
        cfg.on_header_field = [](http_parser* p, const char* at, size_t n) {
            auto* l = static_cast<Leitor*>(p->data);
            if (l->emValor) l->guardar();
            l->campo.append(at, qsizetype(n));
            return 0;
        };
        cfg.on_header_value = [](http_parser* p, const char* at, size_t n) {
            auto* l = static_cast<Leitor*>(p->data);
            l->emValor = true;
            l->valor.append(at, qsizetype(n));
            return 0;
        };
        cfg.on_headers_complete = [](http_parser* p) {
            auto* l = static_cast<Leitor*>(p->data);
            if (l->emValor) l->guardar();
            const QByteArray mime = l->tipo.split(';').first().trimmed().toLower();
            l->status = int(p->status_code);
            // A redirection ends the exchange at its head; the caller decides whether to follow.
            if (l->status >= 300 && l->status < 400 && !l->local.isEmpty()) {
                l->redirecao = true;
                return 0;
            }
            if (p->status_code != 200 && (l->status < 300 || l->status >= 400)) {
                l->soCabeca = true;
                return 0;
            }
            if (p->status_code != 200 || (l->declarado && *l->declarado > l->maiorImagem) ||
                (!l->qualquerTipo && !mime.startsWith("image/")))
                l->recusado = true;
            return 0;
        };
        cfg.on_body = [](http_parser* p, const char* at, size_t n) {
            auto* l = static_cast<Leitor*>(p->data);
            if (l->redirecao || l->soCabeca) return 0;
            if (l->recusado || l->corpo.size() + qint64(n) > l->maiorImagem) {
                l->recusado = true;
                return -1;
            }
            l->corpo.append(at, qsizetype(n));
            return 0;
        };
        cfg.on_message_complete = [](http_parser* p) {
            static_cast<Leitor*>(p->data)->fim = true;
            return 0;
        };
    }

    void guardar() {
        const QByteArray nome = campo.trimmed().toLower();
        if (nome == "content-type") tipo = valor.trimmed();
        if (nome == "location") local = valor.trimmed();
        if (nome == "content-length") {
            bool ok = false;
            const qint64 n = valor.trimmed().toLongLong(&ok);
            declarado = ok ? n : maiorImagem + 1;
        }
        campo.clear();
        valor.clear();
        emValor = false;
    }

    // False when the answer is broken or refused.
    bool alimentar(const QByteArray& bytes) {
        const size_t lidos = http_parser_execute(&parser, &cfg, bytes.constData(), size_t(bytes.size()));
        return !recusado && parser.http_errno == HPE_OK && lidos == size_t(bytes.size());
    }
};

// ---- The connection, pinned to one checked address.

QCoro::Task<QList<QHostAddress>> resolverNoSistema(QString host) {
    espera_com_prazo::Gatilho pronto;
    QList<QHostAddress> achados;
    QHostInfo::lookupHost(host, &pronto, [&](const QHostInfo& info) {
        if (info.error() == QHostInfo::NoError) achados = info.addresses();
        Q_EMIT pronto.disparou();
    });
    co_await espera_com_prazo::proximo(pronto);
    co_return achados;
}

using Limites = ImagensPublicasDosAvisos::Limites;
using RespostaFixada = ImagensPublicasDosAvisos::RespostaFixada;

// Only ever the address's own host, directly, on port 443 unless another port is allowed.
bool origemValida(const QUrl& pedida, const QString& host, quint16 porta, const Limites& limites) {
    return pedida.scheme() == u"https" && !host.isEmpty() && pedida.host() == host &&
           pedida.userInfo().isEmpty() && (limites.qualquerPorta || porta == portaHttps);
}

QCoro::Task<std::optional<RespostaFixada>> trocar(std::shared_ptr<QSslSocket> socket, QUrl url,
                                                  Limites limites) {
    Estado& e = estado();
    const QString host = url.host();
    const quint16 porta = quint16(url.port(portaHttps));
    if (!origemValida(url, host, porta, limites)) co_return std::nullopt; // "origem inválida"

    QList<QHostAddress> enderecos;
    if (QHostAddress literal; literal.setAddress(host)) {
        enderecos = {literal};
    } else {
        auto resolver = e.rede.resolver ? e.rede.resolver : resolverNoSistema;
        auto achados = co_await espera_com_prazo::comPrazo(resolver(host), limites.prazoResolverMs);
        if (achados) enderecos = *achados;
    }
    if (enderecos.isEmpty()) co_return std::nullopt; // "endereço não público"
    for (const QHostAddress& a : enderecos)
        if (!ImagensPublicasDosAvisos::publico(a)) co_return std::nullopt; // "endereço não público"

    QPair<QHostAddress, quint16> destino{enderecos.first(), porta};
    if (e.rede.desviar) destino = e.rede.desviar(destino.first, destino.second);
    ++e.conexoes;

    espera_com_prazo::Gatilho mudou;
    auto* s = socket.get();
    QObject::connect(s, &QSslSocket::connected, &mudou, &espera_com_prazo::Gatilho::disparou);
    QObject::connect(s, &QSslSocket::encrypted, &mudou, &espera_com_prazo::Gatilho::disparou);
    QObject::connect(s, &QSslSocket::readyRead, &mudou, &espera_com_prazo::Gatilho::disparou);
    QObject::connect(s, &QSslSocket::disconnected, &mudou, &espera_com_prazo::Gatilho::disparou);
    QObject::connect(s, &QSslSocket::errorOccurred, &mudou, &espera_com_prazo::Gatilho::disparou);
    QObject::connect(s, &QSslSocket::sslErrors, &mudou, &espera_com_prazo::Gatilho::disparou);
    relogio::Temporizador prazoDeConexao;
    bool conexaoEsgotada = false;
    QObject::connect(&prazoDeConexao, &relogio::Temporizador::disparou, &mudou, [&] {
        conexaoEsgotada = true;
        Q_EMIT mudou.disparou();
    });

    s->setProxy(QNetworkProxy::NoProxy);
    QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
    if (!e.rede.autoridades.isEmpty()) cfg.addCaCertificates(e.rede.autoridades);
    s->setSslConfiguration(cfg);
    prazoDeConexao.iniciar(limites.prazoConectarMs);
    // The socket goes to the checked address; the certificate is still checked for the host name.
    s->connectToHostEncrypted(destino.first.toString(), destino.second, host);
    while (!s->isEncrypted()) {
        if (s->state() == QAbstractSocket::UnconnectedState) co_return std::nullopt;
        if (conexaoEsgotada && s->state() != QAbstractSocket::ConnectedState) {
            s->abort();
            co_return std::nullopt;
        }
        co_await espera_com_prazo::proximo(mudou);
    }
    prazoDeConexao.parar();

    QByteArray alvo = url.path(QUrl::FullyEncoded).toUtf8();
    if (alvo.isEmpty()) alvo = "/";
    if (url.hasQuery()) alvo += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    const QByteArray aceita = limites.qualquerTipo ? "*/*" : "image/*";
    s->write("GET " + alvo + " HTTP/1.1\r\nHost: " + QUrl::toAce(host) + "\r\naccept: " + aceita + "\r\n" +
             "accept-encoding: identity\r\nconnection: close\r\n\r\n");

    Leitor leitor(limites.maiorCorpo, limites.qualquerTipo);
    while (!leitor.fim && !leitor.redirecao && !leitor.soCabeca) {
        if (s->bytesAvailable() > 0) {
            if (!leitor.alimentar(s->read(kPedacoDoSoquete)) && !leitor.redirecao && !leitor.soCabeca)
                co_return std::nullopt;
            continue;
        }
        if (s->state() != QAbstractSocket::ConnectedState) {
            // The end of the connection ends a body of undeclared length.
            if (!leitor.alimentar({}) || !leitor.fim) co_return std::nullopt;
            break;
        }
        co_await espera_com_prazo::proximo(mudou);
    }
    if (leitor.recusado) co_return std::nullopt;
    co_return RespostaFixada{leitor.status, leitor.tipo.split(';').first().trimmed().toLower(), leitor.local,
                             leitor.corpo};
}

} // namespace

bool ImagensPublicasDosAvisos::publico(const QHostAddress& endereco) {
    if (endereco.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 a = endereco.toIPv4Address();
        const quint32 b0 = a >> 24;
        auto em = [a](quint32 rede, int prefixo) {
            return (a >> (32 - prefixo)) == (rede >> (32 - prefixo));
        };
        if (b0 == 0 || b0 == 10 || b0 == 127 || b0 >= 224) return false;
        if (em(0x64400000, 10) || em(0xA9FE0000, 16) || em(0xAC100000, 12) || em(0xC0A80000, 16) ||
            em(0xC0000000, 16) || em(0xC6120000, 15))
            return false;
        return true;
    }
    if (endereco.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR b = endereco.toIPv6Address();
        if (b[0] < 0x20 || b[0] > 0x3F) return false;
        if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x00) return false;
        if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0d && b[3] == 0xb8) return false;
        if (b[0] == 0x20 && b[1] == 0x02) return false;
        return true;
    }
    return false;
}

QCoro::Task<std::optional<QByteArray>> ImagensPublicasDosAvisos::baixar(QString endereco) {
    if (endereco.size() > maiorEndereco) co_return std::nullopt;
    const QUrl url(endereco, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        url.hasFragment() || url.port(portaHttps) != portaHttps)
        co_return std::nullopt;
    Estado& e = estado();
    if (auto it = e.cache.constFind(endereco); it != e.cache.constEnd()) co_return *it;

    const qint64 geracao = e.geracao;
    Limites limites;
    limites.maiorCorpo = maiorImagem;
    limites.prazoResolverMs = prazoResolverMs;
    limites.prazoConectarMs = prazoConectarMs;
    limites.prazoTotalMs = prazoTotalMs;
    const auto resposta = co_await buscarFixado(url, limites);
    // No redirects at all for notice pictures.
    std::optional<QByteArray> bytes;
    if (resposta && resposta->status == 200) bytes = resposta->corpo;
    if (geracao != e.geracao || !bytes) co_return std::nullopt;
    e.cache.insert(endereco, *bytes);
    e.ordem.append(endereco);
    while (e.ordem.size() > maisNoCache)
        e.cache.remove(e.ordem.takeFirst());
    co_return bytes;
}

QCoro::Task<std::optional<ImagensPublicasDosAvisos::RespostaFixada>>
ImagensPublicasDosAvisos::buscarFixado(QUrl url, Limites limites) {
    auto socket = std::shared_ptr<QSslSocket>(new QSslSocket(), [](QSslSocket* s) { s->deleteLater(); });
    std::optional<RespostaFixada> resposta;
    try {
        if (auto veio =
                co_await espera_com_prazo::comPrazo(trocar(socket, url, limites), limites.prazoTotalMs))
            resposta = *veio;
    } catch (...) {
        resposta.reset();
    }
    socket->abort();
    co_return resposta;
}

void ImagensPublicasDosAvisos::limpar() {
    Estado& e = estado();
    ++e.geracao;
    e.cache.clear();
    e.ordem.clear();
}

void ImagensPublicasDosAvisos::definirRedeParaTeste(Rede rede) {
    estado().rede = std::move(rede);
}

int ImagensPublicasDosAvisos::tamanhoDoCacheParaTeste() {
    return int(estado().cache.size());
}

int ImagensPublicasDosAvisos::conexoesTentadasParaTeste() {
    return std::exchange(estado().conexoes, 0);
}
