#include "core/mcp/canal_mcp.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/processo.h"
#include "core/rede/canal_jsonrpc.h"
#include "core/rede/transport_cancelamento.h"
#include "core/rede/transport_http.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "llm/registry.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Deep nesting from a peer is refused before anything walks it.
constexpr std::size_t kProfundidadeMaxima = 128;

std::runtime_error falha(const QString& texto) {
    return std::runtime_error(texto.toStdString());
}

QString textoDe(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

QString textoDoTempo(qint64 ms) {
    return u"A ferramenta MCP excedeu "_s + QString::number(ms / 1000) + u" segundos."_s;
}

// Bytes that are not UTF-8 become replacement characters; valid text, the usual case, is
// passed on without the two copies of a round trip through UTF-16.
QByteArray utf8Valido(QByteArray bytes) {
    if (bytes.isValidUtf8()) return bytes;
    return QString::fromUtf8(bytes).toUtf8();
}

const QString& processoTerminou() {
    static const QString t = u"O processo MCP terminou."_s;
    return t;
}

// Of each burst of diagnostics, this much reaches the log; the rest is read and dropped.
constexpr qint64 kTetoDoDiagnostico = 4'000;

// A stop given up after this many rounds of this long each leaves the tree to the
// program's own end.
constexpr int kVoltasDaParada = 12;
constexpr qint64 kPrazoDaParadaMs = 5'000;

// The runner goes away from the event loop: a stop may end inside one of its own signals.
std::shared_ptr<nucleo::Processo> novoProcesso(nucleo::Pedido pedido) {
    return std::shared_ptr<nucleo::Processo>(new nucleo::Processo(std::move(pedido)),
                                             [](nucleo::Processo* p) { p->deleteLater(); });
}

// SIGKILL to the server's whole tree now, and no wait here for it to go: the stop goes on
// from the event loop and holds the runner until it has seen every member gone, so a member
// slow to die never holds the caller, and the runner's own destructor finds nothing left.
void encerrarSemEsperar(std::shared_ptr<nucleo::Processo> processo, const QString& slug) {
    auto parada = [](std::shared_ptr<nucleo::Processo> p) -> QCoro::Task<> {
        nucleo::ResultadoDaParada r;
        for (int volta = 0; volta < kVoltasDaParada; ++volta) {
            r = co_await p->parar(0, kPrazoDaParadaMs);
            if (r.todosEncerrados) co_return;
        }
        throw std::runtime_error(r.frase().toStdString());
    };
    assincrono::soltar(parada(std::move(processo)), u"[mcp "_s + slug + u"] "_s);
}

QString respostaGrandeDemais() {
    return idioma::t(u"A resposta do servidor MCP passou do limite de %1 MB e foi recusada."_s)
        .arg(mcp::kTetoDaResposta / 1'048'576);
}

QString linhaLongaDemais() {
    return idioma::t(
               u"O servidor MCP mandou uma linha maior que o limite de %1 MB; a sessão foi encerrada."_s)
        .arg(mcp::kTetoDaLinha / 1'048'576);
}

} // namespace

namespace mcp {

qint64 timeoutMcpPara(const QString& metodo, int segundosDoServidor) {
    if (metodo == u"tools/call" || metodo == u"resources/read" || metodo == u"prompts/get")
        return qint64(std::clamp(segundosDoServidor, 30, 1'800)) * 1000;
    return 30'000;
}

Json _paramsInitialize(const char* versao) {
    return Json{{"protocolVersion", versao},
                {"capabilities", Json::object()},
                {"clientInfo", {{"name", "Chat Lumora IA"}, {"version", "1.0"}}}};
}

bool recusouVersaoParaTeste(const QString& texto) {
    static const QRegularExpression padrao(u"protocol|version"_s, QRegularExpression::CaseInsensitiveOption);
    return padrao.match(texto).hasMatch();
}

} // namespace mcp

// ---- Shared steps

void CanalMcp::_guardarAperto(const Json& resposta) {
    const Json* c = json::campo(resposta, "capabilities");
    if (c && !c->is_object())
        throw falha(u"Resposta de initialize inválida: \"capabilities\" não é um objeto."_s);
    capacidades = c ? *c : Json::object();
    versaoProtocolo = textoDe(resposta, "protocolVersion");
}

Json CanalMcp::_resultadoDe(Json resposta) {
    if (const Json* erro = json::campo(resposta, "error"); erro && erro->is_object()) {
        const Json* mensagem = json::campo(*erro, "message");
        // A server's error text goes to the model and the screens: tokens it echoes are redacted.
        throw falha(
            RedatorDeSegredos::redigir(mensagem ? json::formaDeTexto(*mensagem) : json::texto(*erro)));
    }
    Json* resultado = resposta.is_object() ? &resposta : nullptr;
    if (resultado) {
        const auto onde = resposta.find("result");
        resultado = onde == resposta.end() ? nullptr : &*onde;
    }
    if (!resultado) return Json::object();
    if (!resultado->is_object()) throw falha(u"Resposta MCP inválida: \"result\" não é um objeto."_s);
    // Moved out: an answer may be megabytes.
    return std::move(*resultado);
}

// ---- Process channel

CanalProcessoMcp::CanalProcessoMcp(ServidorMcp servidor) : CanalMcp(std::move(servidor)) {
    jsonrpc::Opcoes opcoes;
    opcoes.enquadramento = jsonrpc::Enquadramento::Linhas;
    opcoes.tetoDaMensagem = mcp::kTetoDaLinha;
    opcoes.profundidadeMaxima = kProfundidadeMaxima;
    opcoes.origem = u"saída do servidor MCP"_s;
    opcoes.fraseDoExcesso = linhaLongaDemais();
    _rpc = std::make_unique<jsonrpc::Canal>(std::move(opcoes), [this](const QByteArray& bytes) {
        if (_processo && !_acabou) _processo->escrever(bytes);
    });
    _rpc->aoNotificar = [this](const Json& m) { _notificar(textoDe(m, "method")); };
    // A ping is answered; every other request of the server is refused by name.
    _rpc->aoPedido = [](const QString& metodo, const Json&) -> std::optional<Json> {
        if (metodo == u"ping") return Json::object();
        throw jsonrpc::ErroDoPedido(jsonrpc::kMetodoDesconhecido,
                                    u"Método não suportado por este cliente: "_s + metodo);
    };
    // A line past the ceiling is no answer: the server is cut off there, the rest unread.
    _rpc->aoQuebrar = [this](const QString& motivo) { _cortar(motivo); };
}

CanalProcessoMcp::~CanalProcessoMcp() {
    aoNotificar = nullptr;
    if (_processo) {
        _processo->disconnect(this);
        // The shell, the server under it and anything they started end with the channel.
        encerrarSemEsperar(std::move(_processo), _servidor.slug());
    }
    // Requests still waiting must end too, not hang with the channel gone.
    _terminou();
}

qint64 CanalProcessoMcp::pid() const {
    return _processo ? _processo->pid() : 0;
}

QCoro::Task<> CanalProcessoMcp::abrir() {
    nucleo::Pedido pedido;
    pedido.programa = u"/bin/sh"_s;
    pedido.argumentos = {u"-c"_s, _servidor.comando};
    // The server speaks on its standard input; it sees the base environment only (variables
    // it needs are set on its command line).
    pedido.entradaNula = false;
    _processo = novoProcesso(std::move(pedido));
    connect(_processo.get(), &nucleo::Processo::saidaPronta, this, &CanalProcessoMcp::_lerSaida);
    connect(_processo.get(), &nucleo::Processo::erroPronto, this, &CanalProcessoMcp::_lerErros);
    connect(_processo.get(), &nucleo::Processo::terminou, this, &CanalProcessoMcp::_terminou);
    QPointer<CanalProcessoMcp> eu(this);
    const bool iniciou = co_await _processo->iniciar();
    if (!eu) throw falha(processoTerminou());
    if (!iniciou) {
        _terminou();
        throw falha(processoTerminou());
    }

    Json resposta;
    bool recusou = false;
    try {
        const Json params = mcp::_paramsInitialize();
        resposta = co_await _chamarCru(u"initialize"_s, params);
    } catch (const mcp::TempoEsgotadoMcp&) {
        throw;
    } catch (const std::exception& e) {
        if (!mcp::recusouVersaoParaTeste(QString::fromUtf8(e.what()))) throw;
        recusou = true;
    }
    if (recusou && eu) {
        const Json params = mcp::_paramsInitialize(mcp::kVersaoAntiga);
        resposta = co_await _chamarCru(u"initialize"_s, params);
    }
    if (!eu) throw falha(processoTerminou());
    _guardarAperto(resposta);
    _rpc->notificar(u"notifications/initialized"_s);
}

QCoro::Task<Json> CanalProcessoMcp::_chamarCru(QString metodo, Json params) {
    if (_acabou || !_processo) throw falha(processoTerminou());
    const qint64 limite = mcp::timeoutMcpPara(metodo, _servidor.timeoutFerramentaSegundos);
    jsonrpc::Resposta r = co_await _rpc->pedir(metodo, std::move(params), limite);
    switch (r.fim) {
    case jsonrpc::Resposta::Fim::Respondido:
        break;
    case jsonrpc::Resposta::Fim::Prazo:
        throw mcp::TempoEsgotadoMcp(textoDoTempo(limite).toStdString());
    case jsonrpc::Resposta::Fim::Cancelado:
    case jsonrpc::Resposta::Fim::Fechado:
        throw falha(r.motivo.isEmpty() ? processoTerminou() : r.motivo);
    }
    co_return _resultadoDe(std::move(r.mensagem));
}

void CanalProcessoMcp::_lerSaida() {
    // Nothing more is read of a session that was cut.
    if (!_processo || _acabou || !_motivoDoFim.isEmpty()) return;
    _rpc->lerDe(*_processo);
}

void CanalProcessoMcp::_lerErros() {
    if (!_processo) return;
    const QByteArray bytes = _processo->ler(nucleo::CanalDoFilho::Erro, kTetoDoDiagnostico);
    _processo->descartar(nucleo::CanalDoFilho::Erro);
    // Servers print tokens in their diagnostics: redacted before they reach the log.
    const QString texto = QString::fromUtf8(bytes).trimmed();
    if (!texto.isEmpty())
        depuracao::escrever(u"[mcp "_s + _servidor.slug() + u"] "_s + RedatorDeSegredos::redigir(texto));
}

void CanalProcessoMcp::_terminou() {
    if (_acabou) return;
    if (_processo && !_processo->rodando()) _lerSaida();
    if (_acabou) return;
    _acabou = true;
    _rpc->fechar(_motivoDoFim.isEmpty() ? processoTerminou() : _motivoDoFim);
}

void CanalProcessoMcp::_cortar(const QString& motivo) {
    if (_acabou) return;
    _motivoDoFim = motivo;
    depuracao::escrever(u"[mcp "_s + _servidor.slug() + u"] "_s + motivo);
    _processo->disconnect(this);
    _terminou();
    // SIGKILL to the whole tree: a server that floods its output is not asked to end.
    encerrarSemEsperar(_processo, _servidor.slug());
}

QCoro::Task<> CanalProcessoMcp::fechar() {
    if (!_processo) co_return;
    disconnect(_processo.get(), &nucleo::Processo::saidaPronta, this, nullptr);
    QPointer<CanalProcessoMcp> eu(this);
    if (_processo->rodando()) {
        // The end of its input asks a server to leave; then the whole tree is stopped (the
        // shell under a "cd … &&", the server, anything they started).
        _processo->fecharEntrada();
        co_await _processo->esperarFim(300);
        if (!eu) co_return;
    }
    const nucleo::ResultadoDaParada parada = co_await _processo->parar(2'000, 3'000);
    if (!eu) co_return;
    if (!parada.todosEncerrados)
        depuracao::escrever(u"[mcp "_s + _servidor.slug() + u"] "_s + parada.frase());
    _terminou();
}

// ---- HTTP channel

CanalHttpMcp::CanalHttpMcp(ServidorMcp servidor)
    : CanalMcp(std::move(servidor)), _cliente(transport::newClient()),
      _todos(CancelamentoDaResposta::criar()) {}

CanalHttpMcp::~CanalHttpMcp() {
    _todos->cancelar();
}

QCoro::Task<> CanalHttpMcp::abrir() {
    Json resposta;
    bool recusou = false;
    try {
        const Json params = mcp::_paramsInitialize();
        resposta = co_await _post(u"initialize"_s, params);
    } catch (const mcp::TempoEsgotadoMcp&) {
        throw;
    } catch (const std::exception& e) {
        if (!mcp::recusouVersaoParaTeste(QString::fromUtf8(e.what()))) throw;
        recusou = true;
    }
    if (recusou) {
        _sessao.clear();
        const Json params = mcp::_paramsInitialize(mcp::kVersaoAntiga);
        resposta = co_await _post(u"initialize"_s, params);
    }
    _guardarAperto(resposta);
    try {
        const Json aviso = jsonrpc::notificacao(u"notifications/initialized"_s);
        co_await _mandar(aviso);
    } catch (...) {
        // A server that refuses the notification still serves.
    }
    if (!json::campo(resposta, "protocolVersion") && !json::campo(resposta, "capabilities"))
        throw falha(u"Isto não parece um servidor MCP."_s);
}

QCoro::Task<Json> CanalHttpMcp::_post(QString metodo, Json params) {
    const qint64 id = ++_ultimoId;
    const Json pedido = jsonrpc::pedido(id, metodo, params);
    Json resposta = co_await _mandar(pedido);
    co_return _resultadoDe(std::move(resposta));
}

QCoro::Task<Json> CanalHttpMcp::_mandar(Json mensagem) {
    if (_fechado) throw falha(u"O canal MCP foi fechado."_s);
    const qint64 limite =
        mcp::timeoutMcpPara(textoDe(mensagem, "method"), _servidor.timeoutFerramentaSegundos);
    auto cancelamento = CancelamentoDaResposta::criar(_todos);
    bool esgotou = false;
    relogio::Temporizador prazo;
    QObject::connect(&prazo, &relogio::Temporizador::disparou, cancelamento.get(), [&esgotou, cancelamento] {
        esgotou = true;
        cancelamento->cancelar();
    });
    prazo.iniciar(limite);
    QPointer<CanalHttpMcp> eu(this);
    std::exception_ptr erro;
    Json resultado;
    try {
        auto troca = _trocar(std::move(mensagem), cancelamento, limite);
        resultado = co_await std::move(troca);
    } catch (...) {
        erro = std::current_exception();
    }
    prazo.parar();
    if (esgotou) throw mcp::TempoEsgotadoMcp(textoDoTempo(limite).toStdString());
    if (erro && (!eu || eu->_fechado)) throw falha(u"O canal MCP foi fechado."_s);
    if (erro) std::rethrow_exception(erro);
    co_return resultado;
}

QCoro::Task<Json> CanalHttpMcp::_trocar(Json mensagem, std::shared_ptr<CancelamentoDaResposta> cancelamento,
                                        qint64 limite) {
    transport::PedidoHttp pedido(QUrl(_servidor.url.trimmed()), "POST");
    pedido.definirCabecalho("content-type", "application/json");
    pedido.definirCabecalho("accept", "application/json, text/event-stream");
    pedido.definirCabecalho(
        "user-agent", (u"ChatLumoraIA/"_s + registry::versaoDoApp() + u" (+https://lumora.app)"_s).toUtf8());
    if (!_servidor.token.isEmpty())
        pedido.definirCabecalho("authorization", "Bearer " + _servidor.token.toUtf8());
    if (!_sessao.isEmpty()) pedido.definirCabecalho("mcp-session-id", _sessao.toUtf8());
    if (!versaoProtocolo.isEmpty() && versaoProtocolo >= QLatin1String(mcp::kVersaoAtual))
        pedido.definirCabecalho("mcp-protocol-version", versaoProtocolo.toUtf8());
    pedido.corpo = json::bytes(mensagem);
    pedido.cancelamento = cancelamento;
    // The exchange's own limit decides; the head limit only stands behind it.
    pedido.limiteCabecalhoMs = limite + 1'000;
    const Json* idDoPedido = json::campo(mensagem, "id");
    const Json id = idDoPedido ? *idDoPedido : Json();

    QPointer<CanalHttpMcp> eu(this);
    auto envio = transport::sendOrThrow(*_cliente, std::move(pedido));
    std::unique_ptr<transport::RespostaHttp> resposta = co_await std::move(envio);
    if (!eu) throw falha(u"O canal MCP foi fechado."_s);
    if (const QByteArray s = resposta->cabecalho("mcp-session-id"); !s.isEmpty())
        _sessao = QString::fromUtf8(s);
    const int status = resposta->status();
    const bool fluxo = resposta->cabecalho("content-type").contains("event-stream");
    const bool notificacao = id.is_null();

    QByteArray corpo;
    qint64 lidos = 0;
    transport::DivisorDeLinhas divisor;
    std::optional<Json> achada;
    // An event stream is read as it comes and ends at the answer: servers may keep it open.
    auto examinar = [&](const QStringList& linhas) {
        for (const QString& crua : linhas) {
            const QString linha = crua.trimmed();
            if (!linha.startsWith(u"data:")) continue;
            auto m = json::tentarLer(linha.mid(5).trimmed().toUtf8(), kProfundidadeMaxima);
            if (!m || !m->is_object()) continue;
            const Json* metodo = json::campo(*m, "method");
            const Json* idDaLinha = json::campo(*m, "id");
            if (metodo && metodo->is_string()) {
                if (!idDaLinha && eu) eu->_notificar(json::qs(*metodo));
                continue;
            }
            if (idDaLinha && *idDaLinha == id) {
                achada = std::move(*m);
                return;
            }
        }
    };
    const bool lerComoFluxo = fluxo && status < 400 && !notificacao;
    if (!notificacao || status >= 400) {
        QCORO_FOREACH(const QByteArray& pedaco, resposta->pedacos()) {
            lidos += pedaco.size();
            if (lidos > mcp::kTetoDaResposta) throw falha(respostaGrandeDemais());
            if (lerComoFluxo) {
                examinar(divisor.alimentar(pedaco));
                if (achada) break;
            } else {
                corpo += pedaco;
            }
        }
    }
    if (!eu) throw falha(u"O canal MCP foi fechado."_s);
    if (status >= 400) {
        const QString texto = QString::fromUtf8(corpo);
        throw falha(u"HTTP "_s + QString::number(status) + u": "_s +
                    RedatorDeSegredos::redigir(texto.left(200)));
    }
    if (notificacao) co_return Json::object();
    if (lerComoFluxo) {
        if (!achada) examinar(divisor.terminar());
        if (!achada) throw falha(u"O servidor não devolveu resposta para o pedido."_s);
        co_return *achada;
    }
    const QByteArray texto = utf8Valido(std::move(corpo));
    if (texto.trimmed().isEmpty()) co_return Json::object();
    auto lida = json::tentarLer(texto, kProfundidadeMaxima);
    if (!lida || !lida->is_object()) throw falha(u"O servidor MCP não respondeu um objeto JSON."_s);
    co_return std::move(*lida);
}

QCoro::Task<> CanalHttpMcp::fechar() {
    _fechado = true;
    _todos->cancelar();
    co_return;
}
