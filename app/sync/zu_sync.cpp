#include "sync/zu_sync.h"

#include "core/base/atividade.h"
#include "core/base/json_fora.h"
#include "core/base/relogio.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/rede/transport_erro.h"
#include "core/rede/transport_http.h"
#include "core/texto/idioma.h"

#include <QNetworkAccessManager>
#include <QPointer>

namespace {

constexpr qint64 limiteDaEntradaMs = 20'000;

QString baseSemBarras(const QString& baseUrl) {
    QString base = baseUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

// The base's scheme, host and port (the port only when the base names one) with this path.
QUrl naOrigemDaBase(const QString& baseUrl, const QString& caminho) {
    const QUrl base(baseUrl.trimmed());
    QUrl u;
    u.setScheme(base.scheme());
    u.setHost(base.host());
    if (base.port() != -1) u.setPort(base.port());
    u.setPath(caminho);
    return u;
}

CabecalhosZu cabecalhosDoCliente() {
    return {{"Content-Type", "application/json"},
            {"Accept", "application/json"},
            {"User-Agent", "ChatLumoraIA/1.1.0"},
            {"X-Lumora-Client", "parlatro-zu"}};
}

// A header of the caller replaces the client's of the same name, where it stood.
CabecalhosZu mesclar(CabecalhosZu base, const CabecalhosZu& extras) {
    for (const auto& [nome, valor] : extras) {
        bool trocou = false;
        for (auto& [n, v] : base)
            if (n.compare(nome, Qt::CaseInsensitive) == 0) {
                v = valor;
                trocou = true;
            }
        if (!trocou) base.append({nome, valor});
    }
    return base;
}

transport::PedidoHttp pedidoCom(const QUrl& url, const QByteArray& verbo, const CabecalhosZu& cabecalhos) {
    transport::PedidoHttp p(url, verbo);
    for (const auto& [nome, valor] : cabecalhos)
        p.definirCabecalho(nome, valor);
    return p;
}

// The client of one request: the instance's, or a fresh one closed when the request ends.
struct ClienteDoPedido {
    explicit ClienteDoPedido(QNetworkAccessManager* dado) : cliente(dado) {
        if (!cliente) {
            proprio = transport::newClient();
            cliente = proprio.get();
        }
    }
    QNetworkAccessManager* cliente;
    std::unique_ptr<QNetworkAccessManager> proprio;
};

// Large bodies are encoded and decoded off the interface thread.
QCoro::Task<QByteArray> codificar(Json corpo) {
    return json_fora::jsonBytesFora(std::move(corpo));
}

QCoro::Task<Json> decodificar(QByteArray corpo) {
    // A named local (see core/base/gcc12.h).
    const QString texto = corpo.isEmpty() ? u"{}"_qs : QString::fromUtf8(corpo);
    co_return co_await json_fora::jsonDecodeFora(texto);
}

// Bodies are built outside co_await expressions (see core/base/gcc12.h).
Json objeto(std::initializer_list<std::pair<const char*, Json>> campos) {
    Json o = Json::object();
    for (const auto& [chave, valor] : campos)
        o[chave] = valor;
    return o;
}

EnvioZu comCorpo(Json corpo, std::optional<QString> ifMatch = std::nullopt) {
    EnvioZu e;
    e.body = std::move(corpo);
    e.ifMatch = std::move(ifMatch);
    return e;
}

std::optional<QString> revisao(const std::optional<qint64>& r) {
    if (!r) return std::nullopt;
    return QString::number(*r);
}

} // namespace

namespace zu_sync {

QString textoDoConflito(const QString& caminho, const QString& mensagem) {
    if (!caminho.contains(u"/conversations/") && !caminho.contains(u"/zu/equipe/") &&
        !mensagem.trimmed().isEmpty() && !mensagem.startsWith(u"Falha HTTP 409"))
        return mensagem;
    return idioma::t(QStringLiteral("Isso mudou em outro aparelho agora há pouco. Tente de novo."));
}

} // namespace zu_sync

QCoro::Task<std::pair<int, QByteArray>> zu_sync::pedirComLimite(QNetworkAccessManager& cliente,
                                                                transport::PedidoHttp pedido, qint64 limiteMs,
                                                                QString textoDoLimite, qint64 teto) {
    // Under the caller's own handle (`pedido.cancelamento`): cancelling it aborts the
    // request as the limit does.
    auto cancelamento = CancelamentoDaResposta::criar(pedido.cancelamento);
    pedido.cancelamento = cancelamento;
    // This request's own limit governs: the transport's head limit would cut a longer one
    // short (an agent's test run may take 150 s to answer).
    pedido.limiteCabecalhoMs = std::max(pedido.limiteCabecalhoMs, limiteMs);
    auto estourou = std::make_shared<bool>(false);
    relogio::Temporizador limite;
    QObject::connect(&limite, &relogio::Temporizador::disparou, [estourou, cancelamento] {
        *estourou = true;
        cancelamento->cancelar();
    });
    limite.iniciar(limiteMs);
    try {
        auto resposta = co_await transport::sendOrThrow(cliente, std::move(pedido));
        const int status = resposta->status();
        if (status >= 300 && status <= 399) falharRedirecionamento(status);
        // An error's body only says why: a small part of the ceiling is enough for it.
        QByteArray corpo = co_await resposta->corpo(status >= 400 ? std::min(teto, kTetoDoErro) : teto);
        if (*estourou) throw LlmException(textoDoLimite, std::nullopt, QStringLiteral("rede"));
        co_return std::pair{status, std::move(corpo)};
    } catch (const nucleo::LeituraExcedida& e) {
        if (*estourou) throw LlmException(textoDoLimite, std::nullopt, QStringLiteral("rede"));
        throw json::ErroDeFormato("a resposta do servidor passa de " + std::to_string(e.teto()) + " bytes");
    } catch (...) {
        if (*estourou) throw LlmException(textoDoLimite, std::nullopt, QStringLiteral("rede"));
        throw;
    }
}

void zu_sync::falharRedirecionamento(int status) {
    throw LlmException(
        idioma::t(
            QStringLiteral("O servidor da conta respondeu com um redirecionamento (%1), que não é seguido."))
            .arg(status),
        status, QStringLiteral("rede"));
}

// ---- The client core

ZuSync::ZuSync(QString baseUrl, QString key, qint64 limiteMs, QNetworkAccessManager* cliente, qint64 teto)
    : _baseUrl(std::move(baseUrl)), _key(std::move(key)), _limiteMs(limiteMs), _cliente(cliente),
      _teto(teto) {}

QString ZuSync::segmento(const QString& id) {
    // "." and ".." survive encoding (they are unreserved) and would climb the path.
    if (id.isEmpty() || id == u"." || id == u"..")
        throw std::invalid_argument("identificador inválido para um caminho do servidor: \"" +
                                    id.toStdString() + "\"");
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QUrl ZuSync::_url(const QString& caminho, const std::optional<ConsultaZu>& consulta) const {
    QUrl url(baseSemBarras(_baseUrl) + u"/zu" + caminho);
    if (consulta) {
        QStringList partes;
        for (const auto& [chave, valor] : *consulta)
            partes.append(
                QString::fromLatin1(QUrl::toPercentEncoding(chave) + '=' + QUrl::toPercentEncoding(valor)));
        url.setQuery(partes.isEmpty() ? QString() : partes.join(u'&'));
    }
    return url;
}

QUrl ZuSync::urlNuvemParaTeste(const QString& sufixo) const {
    return naOrigemDaBase(_baseUrl, u"/ssh-nuvem" + sufixo);
}

CabecalhosZu ZuSync::headersParaTeste(const std::optional<QString>& ifMatch) const {
    CabecalhosZu h;
    if (!_key.isEmpty()) h.append({"Authorization", "Bearer " + _key.toUtf8()});
    h += cabecalhosDoCliente();
    if (ifMatch) h.append({"If-Match", ifMatch->toUtf8()});
    return h;
}

QCoro::Task<Json> ZuSync::send(QByteArray verbo, QUrl url, EnvioZu envio) const {
    ClienteDoPedido cliente(_cliente);
    transport::PedidoHttp pedido =
        pedidoCom(url, verbo, mesclar(headersParaTeste(envio.ifMatch), envio.cabecalhos));
    pedido.cancelamento = std::move(envio.cancelamento);
    atividade::marcar(QStringLiteral("sync"));
    if (envio.corpoEmBytes) {
        pedido.corpo = std::move(*envio.corpoEmBytes);
        envio.corpoEmBytes.reset();
    } else if (envio.corpoSerializado)
        pedido.corpo = envio.corpoSerializado->toUtf8();
    else if (envio.body) {
        // The body is written once and let go: an upload of files is not held twice more.
        Json corpo = std::move(*envio.body);
        envio.body.reset();
        pedido.corpo = co_await codificar(std::move(corpo));
    }

    const auto [status, corpo] =
        co_await zu_sync::pedirComLimite(*cliente.cliente, std::move(pedido), _limiteMs,
                                         QString::fromUtf16(zu_sync::kDemorouNaSincronia), _teto);
    if (status == 409) {
        const LlmException servidor = LlmException::http(409, QString::fromUtf8(corpo));
        throw LlmException(zu_sync::textoDoConflito(url.path(), servidor.mensagem), 409, servidor.tipo,
                           servidor.detalhes);
    }
    if (status >= 400) throw LlmException::http(status, QString::fromUtf8(corpo));
    Json valor = co_await decodificar(corpo);
    if (valor.is_object()) co_return valor;
    co_return objeto({{"data", std::move(valor)}});
}

QCoro::Task<ZuSessao> ZuSync::conta(QString baseUrl, Json body, QString tipo) {
    auto cliente = transport::newClient();
    transport::PedidoHttp pedido = pedidoCom(QUrl(baseSemBarras(baseUrl) + u"/zu/auth/" + segmento(tipo)),
                                             "POST", cabecalhosDoCliente());
    pedido.corpo = json::bytes(body);
    pedido.levaSegredo = true; // a password never goes over clear http to a public host
    const auto [status, corpo] = co_await zu_sync::pedirComLimite(
        *cliente, std::move(pedido), limiteDaEntradaMs, QString::fromUtf16(zu_sync::kDemorouNaEntrada));
    if (status >= 400)
        throw LlmException(transport::textoHumanoDoErro(status, QString::fromUtf8(corpo)), status);
    const Json valor = json::ler(corpo);
    if (!valor.is_object())
        throw Json::type_error::create(
            302, std::string("sign-in answer must be an object, but is ") + valor.type_name(), nullptr);
    co_return ZuSessao::fromJson(valor);
}

QCoro::Task<ZuSessao> ZuSync::dispositivo(QString baseUrl, QString idAparelho) {
    Json corpo = objeto({{"device_id", json::js(idAparelho)}});
    co_return co_await conta(std::move(baseUrl), std::move(corpo), QStringLiteral("dispositivo"));
}

QCoro::Task<> ZuSync::esqueciSenha(QString baseUrl, QString email) {
    auto cliente = transport::newClient();
    transport::PedidoHttp pedido(naOrigemDaBase(baseUrl, QStringLiteral("/v1/zu/senha/esqueci")), "POST");
    pedido.definirCabecalho("content-type", "application/json");
    // The address typed goes to the account's server only, never where an answer points.
    pedido.requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                   QNetworkRequest::ManualRedirectPolicy);
    pedido.corpo = json::bytes(objeto({{"email", json::js(email)}}));
    // Any answer counts as done; only failing to reach the server goes on.
    auto resposta = co_await transport::sendOrThrow(*cliente, std::move(pedido));
    resposta.reset();
}

QCoro::Task<ZuAccount> ZuSync::me() const {
    co_return ZuAccount::fromJson(co_await send("GET", _url(QStringLiteral("/me"))));
}

QCoro::Task<ZuContaDisponibilidade> ZuSync::sondarConta() const {
    try {
        co_await me();
        co_return ZuContaDisponibilidade::disponivel;
    } catch (const LlmException& e) {
        if (e.status == 401 || e.status == 403 || e.status == 404) co_return ZuContaDisponibilidade::recusada;
    } catch (...) {
    }
    co_return ZuContaDisponibilidade::indisponivel;
}

// ---- The events stream

std::unique_ptr<FluxoDeEventosZu> ZuSync::eventos(qint64 cursor) const {
    CabecalhosZu h = mesclar(headersParaTeste(), {{"Accept", "text/event-stream"}});
    return std::unique_ptr<FluxoDeEventosZu>(
        new FluxoDeEventosZu(_url(QStringLiteral("/conversations/events"),
                                  ConsultaZu{{QStringLiteral("cursor"), QString::number(cursor)}}),
                             std::move(h)));
}

FluxoDeEventosZu::FluxoDeEventosZu(QUrl url, CabecalhosZu cabecalhos)
    : _url(std::move(url)), _cabecalhos(std::move(cabecalhos)) {}

FluxoDeEventosZu::~FluxoDeEventosZu() {
    _cancelado = true;
    if (_cancelamento) _cancelamento->cancelar();
}

void FluxoDeEventosZu::ouvir() {
    if (_ativo || _cancelado || _cancelamento) return;
    _ativo = true;
    _cancelamento = CancelamentoDaResposta::criar();
    [[maybe_unused]] auto leitura = _ler(); // catches everything itself
}

QCoro::Task<> FluxoDeEventosZu::cancelar() {
    _cancelado = true;
    _ativo = false;
    if (_cancelamento) _cancelamento->cancelar();
    co_return;
}

QCoro::Task<> FluxoDeEventosZu::_ler() {
    QPointer<FluxoDeEventosZu> eu(this);
    auto fim = [&eu] { return !eu || eu->_cancelado; };
    auto cliente = transport::newClient();
    std::exception_ptr erro;
    try {
        transport::PedidoHttp pedido = pedidoCom(_url, "GET", _cabecalhos);
        pedido.cancelamento = _cancelamento;
        auto resposta = co_await transport::sendOrThrow(*cliente, std::move(pedido));
        if (fim()) co_return;
        if (resposta->status() >= 300 && resposta->status() <= 399)
            zu_sync::falharRedirecionamento(resposta->status());
        if (resposta->status() >= 400) {
            const int status = resposta->status();
            const QByteArray corpo = co_await resposta->corpo(zu_sync::kTetoDoErro);
            throw LlmException(transport::textoHumanoDoErro(status, QString::fromUtf8(corpo)), status);
        }
        // The event name holds for every following "data:" line until the next "event:".
        QString nome;
        auto linhas = transport::sseLines(resposta->pedacos());
        for (auto it = co_await linhas.begin(); it != linhas.end(); co_await ++it) {
            if (fim()) co_return;
            const QString& linha = *it;
            if (linha.startsWith(u"event:")) {
                nome = linha.mid(6).trimmed();
            } else if (linha.startsWith(u"data:")) {
                const QString dados = linha.mid(5).trimmed();
                if (dados.isEmpty()) continue;
                auto valor = json::tentarLer(dados);
                if (!valor || !valor->is_object()) continue;
                Q_EMIT eu->evento(ZuEvent{nome, std::move(*valor)});
            }
        }
    } catch (...) {
        erro = std::current_exception();
    }
    if (fim()) co_return;
    _ativo = false;
    if (erro)
        Q_EMIT falhou(erro);
    else
        Q_EMIT terminou();
}

// ---- Conversations

QCoro::Task<ZuPage> ZuSync::list(std::optional<QString> cursor) const {
    ConsultaZu q{{QStringLiteral("limit"), QStringLiteral("50")}};
    if (cursor && !cursor->isEmpty()) q.append({QStringLiteral("cursor"), *cursor});
    co_return ZuPage::fromJson(co_await send("GET", _url(QStringLiteral("/conversations"), q)));
}

QCoro::Task<ZuConversation> ZuSync::get(QString id) const {
    co_return ZuConversation::fromJson(co_await send("GET", _url(u"/conversations/" + segmento(id))));
}

QCoro::Task<ZuConversation> ZuSync::rename(QString id, QString title, std::optional<qint64> revision) const {
    EnvioZu envio = comCorpo(objeto({{"title", json::js(title)}}), revisao(revision));
    co_return ZuConversation::fromJson(
        co_await send("PATCH", _url(u"/conversations/" + segmento(id)), envio));
}

QCoro::Task<ZuConversation> ZuSync::patchModel(QString id, QString model,
                                               std::optional<qint64> revision) const {
    EnvioZu envio = comCorpo(objeto({{"model", json::js(model)}}), revisao(revision));
    co_return ZuConversation::fromJson(
        co_await send("PATCH", _url(u"/conversations/" + segmento(id)), envio));
}

QCoro::Task<Json> ZuSync::delete_(QString id, std::optional<qint64> revision) const {
    EnvioZu envio;
    envio.ifMatch = revisao(revision);
    co_return co_await send("DELETE", _url(u"/conversations/" + segmento(id)), envio);
}

QCoro::Task<std::optional<QString>> ZuSync::vinculo(QString idLocal) const {
    try {
        co_return co_await vinculoConfirmado(std::move(idLocal));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> ZuSync::vinculoConfirmado(QString idLocal) const {
    try {
        const QUrl url = _url(QStringLiteral("/link"), ConsultaZu{{QStringLiteral("client_id"), idLocal}});
        const Json r = co_await send("GET", url);
        const Json* v = json::campo(r, "conversation_id");
        const QString id = v ? json::formaDeTexto(*v) : QString();
        if (id.isEmpty()) co_return std::nullopt;
        co_return id;
    } catch (const LlmException& e) {
        if (e.status == 404) co_return std::nullopt;
        throw;
    }
}

// ---- Files and images of a conversation

QCoro::Task<Json> ZuSync::attachFiles(QString id, EscritaDeArquivos escreverArquivos, QString idMensagem,
                                      QString papelAlvo, std::optional<qint64> revision) const {
    // The fields in the order a serialised object gives them.
    QByteArray resto;
    if (!idMensagem.isEmpty()) resto += ",\"message_id\":" + json::bytes(json::js(idMensagem));
    resto += ",\"target_role\":" + json::bytes(json::js(papelAlvo)) + '}';
    QByteArray corpo = "{\"files\":";
    QString falha;
    co_await json_fora::_fora(QStringLiteral("anexos"), [&] {
        falha = escreverArquivos(corpo);
        if (falha.isEmpty()) corpo += resto;
    });
    if (!falha.isEmpty()) throw std::runtime_error(json::utf8(falha));
    EnvioZu envio;
    envio.corpoEmBytes = std::move(corpo);
    envio.ifMatch = revisao(revision);
    co_return co_await send("PUT", _url(u"/conversations/" + segmento(id) + u"/files"), std::move(envio));
}

QCoro::Task<ZuConversation> ZuSync::attachImages(QString id, QStringList dataUrls,
                                                 QList<bool> sensiveis) const {
    Json imagens = Json::array();
    for (qsizetype i = 0; i < dataUrls.size(); ++i) {
        Json imagem = objeto({{"data", json::js(dataUrls[i])}});
        if (i < sensiveis.size() && sensiveis[i]) imagem["sensitive"] = true;
        imagens.push_back(std::move(imagem));
    }
    EnvioZu envio = comCorpo(objeto({{"images", std::move(imagens)}}));
    co_return ZuConversation::fromJson(
        co_await send("PUT", _url(u"/conversations/" + segmento(id) + u"/media"), envio));
}

QCoro::Task<Json> ZuSync::deleteMedia(QString id, Json itens, std::optional<qint64> revision) const {
    EnvioZu envio = comCorpo(objeto({{"items", std::move(itens)}}), revisao(revision));
    co_return co_await send("DELETE", _url(u"/conversations/" + segmento(id) + u"/media"), envio);
}

QCoro::Task<QByteArray> ZuSync::downloadFile(QString id) const {
    auto cliente = transport::newClient();
    auto resposta = co_await transport::sendOrThrow(
        *cliente, pedidoCom(_url(u"/library/files/" + segmento(id)), "GET", headersParaTeste()));
    const int status = resposta->status();
    if (status >= 300 && status <= 399) zu_sync::falharRedirecionamento(status);
    QByteArray corpo;
    try {
        corpo = co_await resposta->corpo(status >= 400 ? std::min(_teto, zu_sync::kTetoDoErro) : _teto);
    } catch (const nucleo::LeituraExcedida& e) {
        throw json::ErroDeFormato("o arquivo do servidor passa de " + std::to_string(e.teto()) + " bytes");
    }
    resposta.reset();
    if (status >= 400)
        throw LlmException(transport::textoHumanoDoErro(status, QString::fromUtf8(corpo)), status);
    co_return corpo;
}

// ---- Memories of the account

QCoro::Task<QList<ZuMemory>> ZuSync::memorias() const {
    const MemoriasDaConta lidas = co_await memoriasDaConta();
    co_return lidas.memorias;
}

QCoro::Task<ZuSync::MemoriasDaConta> ZuSync::memoriasDaConta() const {
    const Json r = co_await send("GET", _url(QStringLiteral("/memories")));
    const Json* dados = json::campo(r, "data");
    if (dados && !dados->is_array())
        throw Json::type_error::create(
            302, std::string("\"data\" must be a list, but is ") + dados->type_name(), nullptr);
    MemoriasDaConta lidas;
    const Json* mais = json::campo(r, "has_more");
    const Json* cursor = json::campo(r, "next_cursor");
    lidas.completa = !(mais && mais->is_boolean() && mais->get<bool>()) &&
                     !(cursor && !json::formaDeTexto(*cursor).isEmpty());
    if (!dados) co_return lidas;
    for (const Json& e : *dados) {
        if (!e.is_object())
            throw Json::type_error::create(
                302, std::string("a memory must be an object, but is ") + e.type_name(), nullptr);
        ZuMemory m = ZuMemory::fromJson(e);
        if (!m.texto.trimmed().isEmpty()) lidas.memorias.append(std::move(m));
    }
    co_return lidas;
}

namespace {
Json corpoDaMemoria(bool ativa, bool automatica, const QString& origem, const QString& texto) {
    return objeto({{"texto", json::js(texto)},
                   {"ativa", ativa},
                   {"automatica", automatica},
                   {"origem", json::js(origem)}});
}
} // namespace

QCoro::Task<ZuMemory> ZuSync::criarMemoria(bool ativa, bool automatica, QString origem, QString texto) const {
    EnvioZu envio = comCorpo(corpoDaMemoria(ativa, automatica, origem, texto));
    co_return ZuMemory::fromJson(co_await send("POST", _url(QStringLiteral("/memories")), envio));
}

QCoro::Task<ZuMemory> ZuSync::atualizarMemoria(bool ativa, bool automatica, QString id, QString origem,
                                               qint64 revisaoAtual, QString texto) const {
    EnvioZu envio = comCorpo(corpoDaMemoria(ativa, automatica, origem, texto), QString::number(revisaoAtual));
    co_return ZuMemory::fromJson(co_await send("PATCH", _url(u"/memories/" + segmento(id)), envio));
}

QCoro::Task<Json> ZuSync::apagarMemoria(QString id) const {
    co_return co_await send("DELETE", _url(u"/memories/" + segmento(id)));
}

// ---- Plan of a turn (the expected revision travels in the body)

QCoro::Task<Json> ZuSync::lerPlanoDoTurno(QString id, QString turno) const {
    co_return co_await send("GET", _url(u"/conversations/" + segmento(id) + u"/plano/" + segmento(turno)));
}

QCoro::Task<Json> ZuSync::salvarPlanoDoTurno(QString id, QString turno, QString texto,
                                             QString revisaoEsperada) const {
    EnvioZu envio =
        comCorpo(objeto({{"texto", json::js(texto)}, {"expected_revision", json::js(revisaoEsperada)}}));
    co_return co_await send("PUT", _url(u"/conversations/" + segmento(id) + u"/plano/" + segmento(turno)),
                            envio);
}

QCoro::Task<Json> ZuSync::aprovarPlanoDoTurno(QString id, QString turno, QString revisaoEsperada,
                                              QString idAparelho) const {
    EnvioZu envio = comCorpo(
        objeto({{"expected_revision", json::js(revisaoEsperada)}, {"aparelho_id", json::js(idAparelho)}}));
    co_return co_await send(
        "POST", _url(u"/conversations/" + segmento(id) + u"/plano/" + segmento(turno) + u"/aprovar"), envio);
}

QCoro::Task<Json> ZuSync::garantirConversaDoPlano(Json corpo) const {
    EnvioZu envio = comCorpo(std::move(corpo));
    co_return co_await send("POST", _url(QStringLiteral("/plano/conversa")), envio);
}

// ---- Workspace structure, MCP servers and automations

QCoro::Task<Json> ZuSync::espaco() const {
    co_return co_await send("GET", _url(QStringLiteral("/espaco")));
}

QCoro::Task<Json> ZuSync::salvarEspaco(EspacoZu e) const {
    Json corpo = Json::object();
    corpo["pastas"] = std::move(e.pastas);
    corpo["projetos"] = std::move(e.projetos);
    if (e.ordemPastas) {
        corpo["ordem_pastas"] = std::move(*e.ordemPastas);
        corpo["ordem_pastas_em"] = e.ordemPastasEm;
    }
    corpo["pastas_em"] = std::move(e.pastasEm);
    corpo["pastas_apagadas"] = std::move(e.pastasApagadas);
    corpo["projetos_em"] = std::move(e.projetosEm);
    corpo["projetos_apagados"] = std::move(e.projetosApagados);
    if (e.chats) corpo["chats"] = std::move(*e.chats);
    EnvioZu envio = comCorpo(std::move(corpo));
    co_return co_await send("PUT", _url(QStringLiteral("/espaco")), envio);
}

QCoro::Task<Json> ZuSync::mcps() const {
    co_return co_await send("GET", _url(QStringLiteral("/mcps")));
}

QCoro::Task<Json> ZuSync::sincronizarAutomacoes(QString idAparelho, Json automacoes) const {
    EnvioZu envio =
        comCorpo(objeto({{"aparelho_id", json::js(idAparelho)}, {"automacoes", std::move(automacoes)}}));
    co_return co_await send("POST", _url(QStringLiteral("/automacoes/sync")), envio);
}
