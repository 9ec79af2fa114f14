#include "ia_local/servidor_local/servidor_api_local.h"
#include "ia_local/servidor_local/troca_do_modelo.h"

#include "core/base/assincrono.h"
#include "core/base/despertador.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/rede/servidor_http.h"
#include "core/rede/transport_cancelamento.h"
#include "core/rede/transport_erro.h"
#include "core/rede/transport_http.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QStringList& rotas() {
    static const QStringList r{u"/v1/models"_s, u"/v1/chat/completions"_s, u"/v1/completions"_s,
                               u"/v1/embeddings"_s};
    return r;
}

// Bodies nest no deeper than this; a deeper one is no request.
constexpr std::size_t kProfundidadeDoJson = 1024;

// The value with every object's keys in the order of their names: the engine has always been
// handed the request that way.
Json chavesEmOrdem(const Json& valor) {
    if (valor.is_array()) {
        Json lista = Json::array();
        for (const Json& v : valor)
            lista.push_back(chavesEmOrdem(v));
        return lista;
    }
    if (!valor.is_object()) return valor;
    // The members are walked once and appended in their new order: their keys are already
    // distinct, and a search per key would cost the square of a large object.
    const Json::object_t& antes = valor.get_ref<const Json::object_t&>();
    std::vector<const Json::object_t::value_type*> membros;
    membros.reserve(antes.size());
    for (const auto& membro : antes)
        membros.push_back(&membro);
    std::sort(membros.begin(), membros.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    Json objeto = Json::object();
    auto& depois = static_cast<Json::object_t::Container&>(objeto.get_ref<Json::object_t&>());
    depois.reserve(membros.size());
    for (const auto* membro : membros)
        depois.emplace_back(membro->first, chavesEmOrdem(membro->second));
    return objeto;
}

// A timeout of the body, of the engine's head or of the engine's silence: 408.
struct Esgotado {};
// The caller went away before its answer was whole.
struct ClienteSaiu {};

FalhaApiLocal falha(int status, const char16_t* codigo, const char16_t* mensagem) {
    return FalhaApiLocal(status, QString::fromUtf16(codigo), QString::fromUtf16(mensagem));
}

QByteArray corpoDeErro(const FalhaApiLocal& f) {
    // Keys in this order: message, type, param, code.
    return "{\"error\":{\"message\":" + json::bytes(json::js(f.mensagem)) +
           ",\"type\":\"invalid_request_error\",\"param\":null,\"code\":" + json::bytes(json::js(f.codigo)) +
           "}}";
}

// A whole error answer as bytes on the wire, for a connection refused before it is read.
QByteArray respostaCrua(const FalhaApiLocal& f) {
    const QByteArray corpo = corpoDeErro(f);
    return "HTTP/1.1 " + QByteArray::number(f.status) + ' ' + servidor_http::frase(f.status) +
           "\r\nContent-Type: application/json; charset=utf-8\r\nCache-Control: "
           "no-store\r\nContent-Length: " +
           QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo;
}

QByteArray tipoDeMidia(const QByteArray& valor) {
    const qsizetype ponto = valor.indexOf(';');
    return (ponto < 0 ? valor : valor.left(ponto)).trimmed().toLower();
}

std::optional<QHostAddress> enderecoLiteral(const QString& texto) {
    QHostAddress a;
    if (texto.isEmpty() || !a.setAddress(texto)) return std::nullopt;
    return a;
}

// An engine's 4xx or 5xx answer is relayed as it is; only a failure of the connection (or an
// abort) cuts the relay. Qt reports a 400 answer as ProtocolInvalidOperationError.
bool falhaDaConexao(QNetworkReply::NetworkError e) {
    if (e == QNetworkReply::NoError || e == QNetworkReply::ProtocolInvalidOperationError) return false;
    const int c = int(e);
    return !((c >= 201 && c <= 299) || (c >= 401 && c <= 499));
}

} // namespace

QString normalizarIp(const QString& endereco) {
    if (endereco.startsWith(u"::ffff:"_s, Qt::CaseInsensitive)) return endereco.mid(7);
    return endereco;
}

bool ipPrivado(const QString& endereco) {
    const auto a = enderecoLiteral(normalizarIp(endereco));
    if (!a) return false;
    if (a->isLoopback()) return true;
    if (a->protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 v = a->toIPv4Address();
        return (v >> 24) == 10 || (v >> 20) == ((172u << 4) | 1u) || (v >> 16) == ((192u << 8) | 168u);
    }
    if (a->protocol() == QAbstractSocket::IPv6Protocol) return (a->toIPv6Address()[0] & 0xFE) == 0xFC;
    return false;
}

ConfigServidorApi ConfigServidorApi::criar(const QList<QString>& ips, int porta, bool redeLocal) {
    ConfigServidorApi c;
    for (const QString& bruto : ips) {
        const auto a = enderecoLiteral(bruto.trimmed());
        if (!a || a->protocol() != QAbstractSocket::IPv4Protocol || !ipPrivado(a->toString()) ||
            a->isLoopback())
            throw std::invalid_argument("Only private literal IPs are allowed");
        c.ipsPermitidos.insert(normalizarIp(a->toString()));
    }
    if (porta < 0 || porta > 65535 || (redeLocal && c.ipsPermitidos.isEmpty()))
        throw std::invalid_argument("Invalid port or empty LAN allowlist");
    c.porta = porta;
    c.redeLocal = redeLocal;
    return c;
}

// --- The usage meter -------------------------------------------------------------------------

void MedidorApiLocal::adicionar(const QByteArray& bytes, bool emFluxo) {
    if (_transbordou) return;
    // Malformed sequences become U+FFFD; one cut at the end of a chunk waits for the next.
    QByteArray tudo = _bytesIncompletos + bytes;
    qsizetype fim = tudo.size();
    for (qsizetype voltar = 1; voltar <= 3 && voltar <= tudo.size(); ++voltar) {
        const uchar c = uchar(tudo.at(tudo.size() - voltar));
        if ((c & 0xC0) == 0x80) continue;
        const int precisa = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        if (precisa > voltar) fim = tudo.size() - voltar;
        break;
    }
    _bytesIncompletos = tudo.mid(fim);
    _pendente += QString::fromUtf8(tudo.left(fim));
    if (_pendente.size() > kLimite) {
        _pendente.clear();
        _bytesIncompletos.clear();
        _transbordou = true;
        return;
    }
    if (!emFluxo) return;
    for (qsizetype quebra = _pendente.indexOf(u'\n'); quebra >= 0; quebra = _pendente.indexOf(u'\n')) {
        const QString linha = _pendente.left(quebra).trimmed();
        _pendente.remove(0, quebra + 1);
        if (linha.startsWith(u"data:"_s)) _medir(linha.mid(5));
    }
}

void MedidorApiLocal::terminar() {
    if (_transbordou) return;
    _pendente += QString::fromUtf8(_bytesIncompletos);
    _bytesIncompletos.clear();
    _medir(_pendente);
    _pendente.clear();
}

void MedidorApiLocal::_medir(const QString& texto) {
    const std::optional<Json> d = json::tentarLer(texto.trimmed().toUtf8(), kProfundidadeDoJson);
    if (!d || !d->is_object()) return;
    const Json* uso = json::campo(*d, "usage");
    const Json* t = uso ? json::campo(*uso, "completion_tokens") : nullptr;
    if (t && t->is_number()) {
        const double n = t->get<double>();
        if (std::floor(n) == n && std::isfinite(n)) _tokens = qint64(n);
    }
    const Json* tempos = json::campo(*d, "timings");
    const Json* v = tempos ? json::campo(*tempos, "predicted_per_second") : nullptr;
    if (v && v->is_number()) {
        const double porSegundo = v->get<double>();
        if (std::isfinite(porSegundo) && porSegundo >= 0) _velocidade = porSegundo;
    }
}

// --- The server ------------------------------------------------------------------------------

struct ServidorApiLocal::Atendimento {
    servidor_http::PedidoAoServidorHttp pedido;
    QPointer<servidor_http::RespostaDoServidorHttp> resposta;
    std::optional<int> recusa;
    qint64 inicioMs = 0;
    MedidorApiLocal medidor;
    QString rota;
    int status = 0;
    bool iniciada = false;
    bool contou = false;
    bool ipNegado = false;
    bool saiu = false;
    std::optional<UsoModeloApi> uso;
    QByteArray corpoParaMotor;
    // The engine's answer names the profile the caller asked for, not the engine's alias.
    std::optional<TrocaDoModelo> trocaDoModelo;
    std::shared_ptr<CancelamentoDaResposta> cancelamento;
    std::unique_ptr<relogio::Temporizador> vida;
    // The response must go before its client.
    std::unique_ptr<QNetworkAccessManager> cliente;
    std::unique_ptr<transport::RespostaHttp> doMotor;
    ~Atendimento() {
        doMotor.reset();
        cliente.reset();
    }
};

ServidorApiLocal::ServidorApiLocal(Autorizar autorizar, AoDesligar aoDesligar,
                                   std::shared_ptr<ModelosApiLocal> modelos, QObject* pai)
    : QObject(pai), _autorizar(std::move(autorizar)), _aoDesligar(std::move(aoDesligar)),
      _modelos(std::move(modelos)) {}

ServidorApiLocal::~ServidorApiLocal() {
    if (_http) delete _http.data();
}

QString ServidorApiLocal::gerarChave() {
    QByteArray bytes(16, '\0');
    for (char& b : bytes)
        b = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

QString ServidorApiLocal::baseUrl() const {
    return u"http://127.0.0.1:"_s + QString::number(_http ? _porta : 0) + u"/v1"_s;
}

bool ServidorApiLocal::_chaveConfere(const QByteArray& autorizacao) const {
    // Constant time over the expected text whatever was given: the lengths, then every code
    // unit of the expected text against the given one at that place (0 past its end).
    const QString esperado = u"Bearer "_s + _chave;
    const QString dado = QString::fromLatin1(autorizacao);
    quint32 acumulado = quint32(dado.size()) ^ quint32(esperado.size());
    for (qsizetype i = 0; i < esperado.size(); ++i) {
        const char16_t d = i < dado.size() ? dado.at(i).unicode() : char16_t(0);
        acumulado |= quint32(esperado.at(i).unicode() ^ d);
    }
    return acumulado == 0 && !_chave.isEmpty();
}

QCoro::Task<> ServidorApiLocal::ligar(ConfigServidorApi config) {
    if (_http || _parado || _ligando) throw std::logic_error("Server already used");
    _ligando = true;
    try {
        co_await _autorizar();
        if (_parado) throw std::logic_error("Server stopped");
        auto* http = new servidor_http::ServidorHttp(this);
        servidor_http::LimitesDoServidorHttp limites;
        limites.corpoMaximo = kCorpoMaximo;
        limites.prazoPedidoMs = kPrazoDoCorpoMs;
        limites.prazoOciosoMs = 60'000;
        limites.conexoesPorPar = kConexoesPorEndereco;
        // "ip_denied" comes before any other check: at the door, nothing of the peer read.
        limites.parAdmitido = [config](const QHostAddress& par) { return enderecoAdmitido(par, config); };
        limites.respostaAoParRecusado = respostaCrua(falha(403, u"ip_denied", u"Address not allowed."));
        QPointer<ServidorApiLocal> eu = this;
        limites.cabecaAceita = [eu](const servidor_http::PedidoAoServidorHttp& p) {
            if (!eu) return false;
            try {
                eu->_verificarCabeca(p);
                return true;
            } catch (const FalhaApiLocal&) {
                return false;
            }
        };
        limites.recusaDoPedido = [eu](int status, const servidor_http::PedidoAoServidorHttp& p,
                                      servidor_http::RespostaDoServidorHttp* r) {
            if (eu) eu->_receber(p, r, status);
        };
        http->definirLimites(limites);
        http->rotaPadrao(
            [eu](const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
                if (eu) eu->_receber(p, r, std::nullopt);
            });
        const QHostAddress onde =
            config.redeLocal ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(QHostAddress::LocalHost);
        if (!http->ouvir(onde, quint16(config.porta))) {
            delete http;
            throw std::runtime_error("Could not bind the local API port");
        }
        if (_parado) {
            delete http;
            _ligando = false;
            co_return;
        }
        _config = config;
        _chave = gerarChave();
        _porta = http->porta();
        _http = http;
        Q_EMIT mudancas();
        _ligando = false;
    } catch (...) {
        _ligando = false;
        throw;
    }
}

QCoro::Task<> ServidorApiLocal::desligar() {
    if (!_parada) {
        _parada = std::make_shared<SinalDeFim>();
        assincrono::soltar(_desligarAgora(), u"[ia-local] servidor local: "_s);
    }
    const std::shared_ptr<SinalDeFim> parada = _parada;
    co_await parada->aguardar();
}

QCoro::Task<> ServidorApiLocal::_desligarAgora() {
    QPointer<ServidorApiLocal> eu = this;
    const std::shared_ptr<SinalDeFim> parada = _parada;
    struct Fim {
        std::shared_ptr<SinalDeFim> p;
        ~Fim() { p->completar(); }
    } fim{parada};
    _parado = true;
    QPointer<servidor_http::ServidorHttp> http = _http;
    _http.clear();
    _chave.clear();
    const auto fluxos = _fluxos;
    for (servidor_http::RespostaDoServidorHttp* r : fluxos)
        r->fecharSemResposta();
    const auto clientes = _clientesDoMotor;
    for (const auto& fraco : clientes)
        if (const auto c = fraco.lock()) c->cancelar();
    if (http) delete http.data();
    if (_aoDesligar) co_await _aoDesligar();
    if (!eu) co_return;
    if (_modelos) co_await _modelos->fechar();
    if (!eu) co_return;
    _registros.clear();
    if (!_mudancasFechadas) {
        Q_EMIT mudancas();
        _mudancasFechadas = true;
    }
}

void ServidorApiLocal::_receber(const servidor_http::PedidoAoServidorHttp& pedido,
                                servidor_http::RespostaDoServidorHttp* resposta, std::optional<int> recusa) {
    auto a = std::make_shared<Atendimento>();
    a->pedido = pedido;
    a->resposta = resposta;
    a->recusa = recusa;
    a->inicioMs = relogio::agoraMs();
    a->rota = rotas().contains(pedido.caminho) ? pedido.caminho : u"other"_s;
    assincrono::soltar(_atender(std::move(a)), u"[ia-local] servidor local: "_s);
}

namespace {

std::function<bool(const QHostAddress&)>& desteComputador() {
    static std::function<bool(const QHostAddress&)> f = [](const QHostAddress& a) { return a.isLoopback(); };
    return f;
}

} // namespace

void ServidorApiLocal::definirDesteComputadorParaTeste(std::function<bool(const QHostAddress&)> f) {
    desteComputador() = std::move(f);
}

bool ServidorApiLocal::enderecoAdmitido(const QHostAddress& origem, const ConfigServidorApi& config) {
    if (origem.isNull()) return false;
    const QString texto = normalizarIp(origem.toString());
    const auto endereco = enderecoLiteral(texto);
    if (!endereco) return false;
    if (desteComputador()(*endereco)) return true;
    return config.redeLocal && config.ipsPermitidos.contains(texto);
}

void ServidorApiLocal::_verificarCabeca(const servidor_http::PedidoAoServidorHttp& p) const {
    // Address.
    if (!_http || !_config || !enderecoAdmitido(p.origem, *_config))
        throw falha(403, u"ip_denied", u"Address not allowed.");
    // Browser guard: no Origin, and a Host naming this computer at the bound port.
    bool temOrigin = false;
    for (const auto& [n, v] : p.cabecalhos)
        temOrigin |= n.compare("origin", Qt::CaseInsensitive) == 0;
    const QUrl host(u"http://"_s + QString::fromLatin1(p.cabecalho("host")), QUrl::StrictMode);
    bool hostAceito = false;
    if (!temOrigin && host.isValid() && !host.host().isEmpty() && host.userInfo().isEmpty() &&
        host.path().isEmpty() && !host.hasQuery() && !host.hasFragment() && host.port(80) == _porta) {
        const QString nome = host.host();
        const auto literal = enderecoLiteral(nome);
        hostAceito = nome == u"localhost"_s || (literal && literal->isLoopback()) ||
                     (literal && _config && _config->redeLocal && ipPrivado(nome));
    }
    if (!hostAceito) throw falha(403, u"origin_denied", u"Browser access is disabled.");
    if (!_chaveConfere(p.cabecalho("authorization")))
        throw falha(401, u"invalid_api_key", u"Invalid API key.");
    if (!rotas().contains(p.caminho) || !p.consultaBruta.isEmpty() || p.alvo.contains('?'))
        throw falha(404, u"not_found", u"Unknown endpoint.");
    const QByteArray esperado = p.caminho == u"/v1/models"_s ? QByteArray("GET") : QByteArray("POST");
    if (p.metodo != esperado) throw falha(405, u"method_not_allowed", u"Method not allowed.");
}

QCoro::Task<> ServidorApiLocal::_atender(std::shared_ptr<Atendimento> a) {
    // A server gone at a wait ends the request through the end step, which gives the model back.
    QPointer<ServidorApiLocal> eu = this;
    // A caller that leaves at any point, the model's load included, cuts its request: the
    // engine never gets (or stops making) an answer nobody reads.
    if (a->resposta) {
        const auto saiu = [fraco = std::weak_ptr<Atendimento>(a)] {
            const auto a = fraco.lock();
            if (!a) return;
            a->saiu = true;
            if (a->cancelamento) a->cancelamento->cancelar();
        };
        QObject::connect(a->resposta, &servidor_http::RespostaDoServidorHttp::clienteSaiu, a->resposta, saiu);
        QObject::connect(a->resposta, &QObject::destroyed, a->resposta, saiu);
    }
    try {
        _verificarCabeca(a->pedido);
        if (a->recusa == 401) throw falha(401, u"invalid_api_key", u"Invalid API key.");
        // A head the HTTP layer found malformed (two Host headers) is refused whatever its route.
        if (a->recusa == 400) throw falha(400, u"invalid_request", u"Malformed request.");
        if (_ativos >= kMaximoAtivos) throw falha(429, u"server_busy", u"Too many active requests.");
        ++_ativos;
        a->contou = true;
        co_await _autorizar();
        if (!eu) throw std::runtime_error("server gone");
        if (!_http) throw falha(503, u"server_stopped", u"Server stopped.");
        const servidor_http::PedidoAoServidorHttp& p = a->pedido;
        if (p.caminho == u"/v1/models"_s) {
            // Each model's keys in the order of their names, as the clients have always read them.
            Json dados = Json::array();
            for (const ModeloApiLocal& m : _modelos->modelos())
                dados.push_back(Json{{"created", 0},
                                     {"id", json::js(m.id)},
                                     {"object", "model"},
                                     {"owned_by", "lumora-local"}});
            const QByteArray corpo = "{\"object\":\"list\",\"data\":" + json::bytes(dados) + "}";
            a->status = 200;
            if (a->resposta) a->resposta->responder(200, corpo, "application/json; charset=utf-8");
        } else {
            if (tipoDeMidia(p.cabecalho("content-type")) != "application/json")
                throw falha(415, u"invalid_content_type", u"Use application/json.");
            if (a->recusa == 413) throw falha(413, u"body_too_large", u"Request too large.");
            if (a->recusa) throw Esgotado{};
            auto decodificador = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString texto = decodificador.decode(p.corpo);
            if (decodificador.hasError()) throw falha(400, u"invalid_json", u"Invalid JSON object.");
            std::optional<Json> doc = json::tentarLer(texto.toUtf8(), kProfundidadeDoJson);
            if (!doc || !doc->is_object()) throw falha(400, u"invalid_json", u"Invalid JSON object.");
            Json corpo = std::move(*doc);
            const Json* modelo = json::campo(corpo, "model");
            if (!modelo || !modelo->is_string() || json::qs(*modelo).isEmpty())
                throw falha(400, u"invalid_model", u"The model field is required.");
            const QString id = json::qs(*modelo);
            const bool rotaDeEmbeddings = p.caminho == u"/v1/embeddings"_s;
            for (const ModeloApiLocal& m : _modelos->modelos())
                if (m.id == id && m.embedding != rotaDeEmbeddings)
                    throw falha(400, u"model_endpoint_mismatch",
                                u"Choose the matching generation or embedding profile from GET /v1/models.");
            const std::shared_ptr<ModelosApiLocal> modelos = _modelos;
            UsoModeloApi uso = co_await modelos->adquirir(id);
            a->uso = uso;
            if (!eu) throw std::runtime_error("server gone");
            if (a->saiu) throw ClienteSaiu{};
            if (!_http) throw falha(503, u"server_stopped", u"Server stopped.");
            if (uso.destino.disponivel && !uso.destino.disponivel())
                throw falha(503, u"model_changed", u"The shared model changed. Restart the local server.");
            if (uso.destino.modelo) {
                corpo["model"] = json::js(*uso.destino.modelo);
                a->trocaDoModelo.emplace(*uso.destino.modelo, id);
            }
            a->corpoParaMotor = json::bytes(chavesEmOrdem(corpo));
            co_await _retransmitir(a);
            if (!eu) throw std::runtime_error("server gone");
        }
    } catch (const FalhaApiLocal& f) {
        a->status = f.status;
        if (!a->iniciada && a->resposta) {
            a->resposta->fecharAoTerminar();
            a->resposta->definirCabecalho("cache-control", "no-store");
            a->resposta->responder(f.status, corpoDeErro(f), "application/json; charset=utf-8");
        }
    } catch (const ClienteSaiu&) {
        a->status = kClienteSaiu;
    } catch (const Esgotado&) {
        a->status = 408;
        if (!a->iniciada && a->resposta) {
            a->resposta->fecharAoTerminar();
            a->resposta->definirCabecalho("cache-control", "no-store");
            a->resposta->responder(408, corpoDeErro(falha(408, u"timeout", u"Request timed out.")),
                                   "application/json; charset=utf-8");
        }
    } catch (...) {
        a->status = 502;
        if (!a->iniciada && a->resposta) {
            a->resposta->fecharAoTerminar();
            a->resposta->definirCabecalho("cache-control", "no-store");
            a->resposta->responder(
                502, corpoDeErro(falha(502, u"backend_unavailable", u"Local backend unavailable.")),
                "application/json; charset=utf-8");
        }
    }
    // The end of every request.
    if (a->vida) a->vida->parar();
    if (a->cancelamento) a->cancelamento->cancelar();
    a->doMotor.reset();
    a->cliente.reset();
    if (a->uso) a->uso->liberar();
    if (!eu) co_return;
    if (a->contou) --_ativos;
    if (a->resposta && !a->resposta->encerrada()) {
        if (a->iniciada)
            a->resposta->fecharSemResposta();
        else
            a->resposta->responder(a->status ? a->status : 500, {});
    }
    if (_parado) co_return;
    RegistroApiLocal r;
    r.rota = a->rota;
    r.status = a->status;
    r.duracaoMs = relogio::agoraMs() - a->inicioMs;
    r.tokens = a->medidor.tokens();
    r.tokensPorSegundo = a->medidor.velocidade();
    _registros.append(r);
    while (_registros.size() > kRegistrosMaximos)
        _registros.removeFirst();
    if (!_mudancasFechadas) Q_EMIT mudancas();
}

QCoro::Task<> ServidorApiLocal::_retransmitir(std::shared_ptr<Atendimento> a) {
    QPointer<ServidorApiLocal> eu = this;
    a->cliente = transport::newClient();
    a->cliente->setProxy(QNetworkProxy::NoProxy);
    a->cancelamento = CancelamentoDaResposta::criar();
    std::erase_if(_clientesDoMotor, [](const auto& c) { return c.expired(); });
    _clientesDoMotor.push_back(a->cancelamento);
    QUrl url = a->uso->destino.uri;
    url.setPath(a->pedido.caminho);
    transport::PedidoHttp pedido(url, "POST");
    pedido.corpo = a->corpoParaMotor;
    pedido.requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                   QNetworkRequest::ManualRedirectPolicy);
    pedido.definirCabecalho("content-type", "application/json; charset=utf-8");
    pedido.definirCabecalho("authorization", "Bearer " + a->uso->destino.chave.toUtf8());
    pedido.limiteCabecalhoMs = kSilencioDoMotorMs;
    pedido.limiteConexaoMs = 10'000;
    pedido.cancelamento = a->cancelamento;
    // The whole forwarded request lives at most 600 s.
    a->vida = std::make_unique<relogio::Temporizador>();
    const std::weak_ptr<CancelamentoDaResposta> cancelar = a->cancelamento;
    QObject::connect(a->vida.get(), &relogio::Temporizador::disparou, a->vida.get(), [cancelar] {
        if (const auto c = cancelar.lock()) c->cancelar();
    });
    a->vida->iniciar(kVidaDoPedidoMs);
    // A caller that left while the model loaded never reaches the engine.
    if (a->saiu || !a->resposta) throw ClienteSaiu{};
    try {
        a->doMotor = co_await transport::sendOrThrow(*a->cliente, std::move(pedido));
    } catch (const LlmException& e) {
        if (a->saiu) throw ClienteSaiu{};
        if (!e.status && !e.tipo && e.mensagem == QString::fromUtf16(transport::kTextoDemorouDemais))
            throw Esgotado{};
        throw;
    }
    if (!eu) co_return;
    // No more of the engine's answer waits here than a slow caller's socket may hold.
    if (QNetworkReply* r = a->doMotor->reply()) r->setReadBufferSize(kPendentesMaximos);
    const int status = a->doMotor->status();
    if (status >= 300 && status <= 399) throw falha(502, u"backend_redirect", u"Backend redirect refused.");
    if (a->saiu || !a->resposta) throw ClienteSaiu{};
    a->status = status;
    if (tipoDeMidia(a->doMotor->cabecalho("content-type")) == "text/event-stream") {
        // The caller's connection is taken over: the head is written as it stands here.
        if (!_http) {
            a->resposta->fecharSemResposta();
            throw falha(503, u"server_stopped", u"Server stopped.");
        }
        _fluxos.removeAll(nullptr);
        _fluxos.append(a->resposta);
        a->resposta->iniciarFluxoComCabeca("HTTP/1.1 " + QByteArray::number(status) +
                                           " Response\r\n"
                                           "Content-Type: text/event-stream; charset=utf-8\r\n"
                                           "Cache-Control: no-store\r\n"
                                           "X-Content-Type-Options: nosniff\r\n"
                                           "Transfer-Encoding: chunked\r\n"
                                           "Connection: close\r\n\r\n");
        a->iniciada = true;
        const bool terminou = co_await _bombear(a, true);
        if (!eu) co_return;
        _fluxos.removeAll(a->resposta);
        _fluxos.removeAll(nullptr);
        if (terminou && a->resposta) a->resposta->terminar();
    } else {
        a->resposta->definirCabecalho("cache-control", "no-store");
        a->resposta->definirCabecalho("x-content-type-options", "nosniff");
        a->resposta->iniciarFluxo(status, "application/json; charset=utf-8");
        a->iniciada = true;
        const bool terminou = co_await _bombear(a, false);
        if (!eu) co_return;
        if (terminou && a->resposta) a->resposta->terminar();
    }
    a->medidor.terminar();
    if (a->vida) a->vida->parar();
}

QCoro::Task<bool> ServidorApiLocal::_bombear(std::shared_ptr<Atendimento> a, bool emFluxo) {
    QPointer<QNetworkReply> reply = a->doMotor->reply();
    QPointer<servidor_http::RespostaDoServidorHttp> resposta = a->resposta;
    Despertador despertador;
    relogio::Temporizador silencio;
    bool silenciou = false;
    bool saiu = false;
    if (reply) {
        QObject::connect(reply, &QNetworkReply::readyRead, &despertador, &Despertador::tocar);
        QObject::connect(reply, &QNetworkReply::finished, &despertador, &Despertador::tocar);
    }
    if (resposta) {
        // The caller went away: the engine request is cut at once.
        QObject::connect(resposta, &servidor_http::RespostaDoServidorHttp::clienteSaiu, &despertador, [&] {
            saiu = true;
            if (a->cancelamento) a->cancelamento->cancelar();
            despertador.tocar();
        });
        QObject::connect(resposta, &QObject::destroyed, &despertador, [&] {
            saiu = true;
            if (a->cancelamento) a->cancelamento->cancelar();
            despertador.tocar();
        });
        QObject::connect(resposta, &servidor_http::RespostaDoServidorHttp::enviou, &despertador,
                         &Despertador::tocar);
    }
    QObject::connect(&silencio, &relogio::Temporizador::disparou, &despertador, [&] {
        silenciou = true;
        despertador.tocar();
    });
    silencio.iniciar(kSilencioDoMotorMs);
    while (true) {
        if (saiu || !resposta || resposta->encerrada()) co_return false;
        if (resposta->pendentes() > kPendentesMaximos) {
            // A slow caller: no more is handed to its socket until some of it went out.
            silencio.parar();
            co_await despertador.esperar();
            continue;
        }
        if (!silencio.ativo()) silencio.iniciar(kSilencioDoMotorMs);
        if (reply && reply->isOpen() && reply->bytesAvailable() > 0) {
            const QByteArray pedaco = reply->read(64 * 1024);
            if (pedaco.isEmpty()) continue;
            a->medidor.adicionar(pedaco, emFluxo);
            resposta->escrever(a->trocaDoModelo ? a->trocaDoModelo->alimentar(pedaco) : pedaco);
            silencio.iniciar(kSilencioDoMotorMs);
            continue;
        }
        if (!reply) throw std::runtime_error("engine request gone");
        if (reply->isFinished()) {
            if (falhaDaConexao(reply->error())) throw std::runtime_error("engine request failed");
            if (a->trocaDoModelo) resposta->escrever(a->trocaDoModelo->terminar());
            co_return true;
        }
        if (silenciou) throw Esgotado{};
        co_await despertador.esperar();
    }
}
