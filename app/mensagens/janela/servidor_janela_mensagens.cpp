/*
 * Serves one child window over HTTP on the loopback address and runs its commands one after
 * another. A POST to "/comando" passes the token, origin, host and route checks in _atender, gets
 * an entry in _aceitar and is run later by _bombear, so the child first hears "emCurso" and then
 * fetches the outcome with GET "/resultado/N". Entries are kept by sequence number with their
 * answer already encoded, under limits of count, bytes and time, so a repeated command finds its
 * first outcome instead of running twice. The session's validity is asked again around waits and
 * before answers; once it lapses, _iniciarRevogacao ends the open entries and closes the port for
 * good.
 */
#include "mensagens/janela/servidor_janela_mensagens.h"

#include "core/base/assincrono.h"
#include "core/base/cifra.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/rede/servidor_http.h"

#include <QCoro/QCoroFuture>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtConcurrent/QtConcurrentRun>

namespace {

using Estado = EstadoRespostaJanelaMensagens;
using Codigo = CodigoJanelaMensagens;
namespace p = janela_mensagens_protocolo;

// A stored answer takes its status from its state alone, so fetching it twice gives the same
// status. A stored refusal therefore goes out as 409 whatever its code, even for a full queue or a
// passed deadline. The 400 after the switch serves a value outside the enumeration.
int statusDoEstado(Estado e) {
    switch (e) {
    case Estado::ok:
        return 200;
    case Estado::emCurso:
        return 202;
    case Estado::rejeitada:
        return 409;
    case Estado::incerta:
        return 504;
    case Estado::consumida:
        return 410;
    case Estado::revogada:
        return 403;
    }
    return 400;
}

// Used for refusals answered on the spot, which have no stored entry. Codes without a case of
// their own, such as protocolo and sequencia, fall to 400.
int statusDaRecusa(Codigo c) {
    switch (c) {
    case Codigo::autorizacao:
    case Codigo::origem:
        return 403;
    case Codigo::rota:
        return 404;
    case Codigo::metodo:
        return 405;
    case Codigo::tamanho:
        return 413;
    case Codigo::conflito:
        return 409;
    case Codigo::filaCheia:
        return 429;
    case Codigo::prazo:
        return 408;
    default:
        return 400;
    }
}

// Every value of a header, names compared without case.
QList<QByteArray> valores(const servidor_http::PedidoAoServidorHttp& pedido, QByteArrayView nome) {
    // Repeated headers are kept as separate values, so callers can insist on exactly one instead
    // of silently taking the first.
    QList<QByteArray> v;
    for (const auto& [n, valor] : pedido.cabecalhos)
        if (n.compare(nome, Qt::CaseInsensitive) == 0) v << valor;
    return v;
}

bool tem(const servidor_http::PedidoAoServidorHttp& pedido, QByteArrayView nome) {
    for (const auto& c : pedido.cabecalhos)
        if (c.first.compare(nome, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// All 64 code units compared and their differences gathered, with no early exit: the time
// taken tells nothing about how much of a guess was right.
bool tokenConfere(QByteArrayView recebido, const QByteArray& token) {
    // Different lengths end the comparison before the loop, which also keeps the index inside both
    // arrays.
    if (recebido.size() != token.size()) return false;
    unsigned diferenca = 0;
    for (qsizetype i = 0; i < token.size(); ++i)
        diferenca |= unsigned(quint8(recebido[i]) ^ quint8(token[i]));
    return diferenca == 0;
}

// Exactly one "Bearer <token>" of the exact length: the window's child.
bool doFilho(const servidor_http::PedidoAoServidorHttp& pedido, const QByteArray& token) {
    const QList<QByteArray> autorizacao = valores(pedido, "authorization");
    // The 7 is the length of "Bearer ". The size is tested before the slice, so sliced(7) stays in
    // range, and two Authorization headers are refused even if one of them holds the right token.
    return autorizacao.size() == 1 && autorizacao.first().size() == 7 + token.size() &&
           autorizacao.first().startsWith("Bearer ") &&
           tokenConfere(QByteArrayView(autorizacao.first()).sliced(7), token);
}

// The stored answer's bytes; empty when the answer cannot be written.
QByteArray codificar(qint64 seq, Estado estado, std::optional<Codigo> codigo, std::optional<Json> dados) {
    try {
        return p::bytesCanonicos(RespostaJanelaMensagens(seq, estado, codigo, std::move(dados)).paraJson());
    } catch (...) {
        // The empty result is a signal to _guardar, which replaces it with an "incerta" answer
        // carrying respostaGrande.
        return {};
    }
}

// About how many bytes the canonical text of `v` takes, counted without writing it; stops
// counting past `teto`.
qint64 tamanhoAproximado(const Json& v, qint64 teto) {
    // An explicit stack replaces recursion, so deep nesting does not use up the call stack. For
    // {"a":"bc"} the key counts 1 + 4 and the text 2 + 2, giving 9 against 10 real characters;
    // escapes are not counted, so this serves to choose a thread, not to enforce a limit.
    qint64 n = 0;
    std::vector<const Json*> pilha{&v};
    while (!pilha.empty() && n <= teto) {
        const Json* x = pilha.back();
        pilha.pop_back();
        if (x->is_string()) {
            n += qint64(x->get_ref<const std::string&>().size()) + 2;
        } else if (x->is_object()) {
            for (auto it = x->begin(); it != x->end(); ++it) {
                n += qint64(it.key().size()) + 4;
                pilha.push_back(&it.value());
            }
        } else if (x->is_array()) {
            for (const Json& e : *x)
                pilha.push_back(&e);
            n += 2;
        } else {
            // Numbers, booleans and null all count a flat 24.
            n += 24;
        }
    }
    return n;
}

// Results up to this size are written where they are answered; larger ones on a worker thread.
constexpr qint64 kResultadoPequeno = 262'144;

// Request frames up to this size are read where they arrive; larger ones on a worker thread.
constexpr qsizetype kQuadroPequeno = 65'536;

// A request frame decoded, with the digest of its content, or the code of its refusal.
ServidorJanelaMensagens::Lido lerComando(const QByteArray& corpo) {
    // Works on its argument alone and touches no server state, which is what lets it run on a
    // worker thread as well as in place.
    ServidorJanelaMensagens::Lido lido;
    try {
        lido.pedido.emplace(PedidoJanelaMensagens::deJson(p::decodificarQuadroJanelaMensagens(corpo)));
        lido.hash = cifra::sha256Hex(QByteArray::fromStdString(lido.pedido->conteudoCanonico())).toLatin1();
    } catch (const ErroProtocoloJanelaMensagens& e) {
        // The request may already be filled in when the digest throws. It is emptied because
        // _comandoLido takes a missing request as the sign of a refusal.
        lido.pedido.reset();
        lido.erro = e.codigo();
    } catch (...) {
        lido.pedido.reset();
        lido.erro = CodigoJanelaMensagens::protocolo;
    }
    return lido;
}

// Leading zeros are refused, so "/resultado/0" and "/resultado/07" match no route. Ten digits at
// most means the number fits a qint64, but it can still exceed p::maiorSeq, which _atender tests
// separately.
const QRegularExpression& padraoDoResultado() {
    static const QRegularExpression re(QStringLiteral("^/resultado/([1-9][0-9]{0,9})$"));
    return re;
}

} // namespace

ServidorJanelaMensagens::ServidorJanelaMensagens(ConfiguracaoJanelaMensagens configuracao, Validade valida,
                                                 AtividadeExterna emAtividadeExterna, Executor executar,
                                                 servidor_http::ServidorHttp* http)
    : _configuracao(std::move(configuracao)), _validaCb(std::move(valida)),
      _atividadeCb(std::move(emAtividadeExterna)), _executar(std::move(executar)), _http(http) {
    // From here the HTTP server belongs to this object; the raw pointer passed in must have no
    // other owner.
    http->setParent(this);
    servidor_http::LimitesDoServidorHttp limites;
    limites.corpoMaximo = p::maiorPedido;
    limites.conexoesMaximas = pedidosMaximos;
    limites.excessoSemResposta = true;
    // Attachment chunks come as POSTs of about 87 KB each, 256 for the largest attachment.
    limites.confirmarDeImediato = true;
    limites.prazoPedidoMs = prazoDoPedidoMs;
    limites.prazoOciosoMs = prazoDoPedidoMs;
    // Only a head with the window's token makes its connection trusted; the others (silent ones,
    // or a head without the token whose body crawls) give way to the child's when every slot is
    // taken. They are still answered in the window's own words ("autorizacao").
    limites.cabecaConfiavel =
        [token = _configuracao.token().toLatin1()](const servidor_http::PedidoAoServidorHttp& pedido) {
            return doFilho(pedido, token);
        };
    // Requests the HTTP layer turns down itself come through the same handler with their status,
    // so the token, origin and host checks still come first and the child gets its usual answer
    // format.
    limites.recusaDoPedido = [this](int status, const servidor_http::PedidoAoServidorHttp& pedido,
                                    servidor_http::RespostaDoServidorHttp* r) {
        _atender(pedido, r, status);
    };
    http->definirLimites(limites);
    // No path is registered with the HTTP server: _atender does the routing, so an unknown path
    // without the token is refused for the token and not for the path.
    http->rotaPadrao([this](const servidor_http::PedidoAoServidorHttp& pedido,
                            servidor_http::RespostaDoServidorHttp* r) { _atender(pedido, r, std::nullopt); });
}

QCoro::Task<std::unique_ptr<ServidorJanelaMensagens>>
ServidorJanelaMensagens::abrir(Validade valida, AtividadeExterna emAtividadeExterna, Executor executar) {
    // A missing validity function, or one that throws, counts as a session that is no longer
    // valid.
    const auto confere = [&valida] {
        try {
            return valida && valida();
        } catch (...) {
            return false;
        }
    };
    if (!confere()) throw ErroProtocoloJanelaMensagens(Codigo::sessaoRevogada);
    auto http = std::make_unique<servidor_http::ServidorHttp>();
    // Port 0 lets the system pick a free port, so the configuration can be made only after
    // listening has succeeded.
    if (!http->ouvir(QHostAddress(QHostAddress::LocalHost), 0))
        throw ErroDeEstado(QStringLiteral("janela_mensagens_porta"));
    // The bound server is dropped (its connections with it) by the unique_ptr on any failure below.
    if (!confere()) throw ErroProtocoloJanelaMensagens(Codigo::sessaoRevogada);
    ConfiguracaoJanelaMensagens configuracao = ConfiguracaoJanelaMensagens::nova(int(http->porta()));
    // release() hands the bound server to the constructor, which makes it a child of the new
    // object.
    std::unique_ptr<ServidorJanelaMensagens> s(
        new ServidorJanelaMensagens(std::move(configuracao), std::move(valida), std::move(emAtividadeExterna),
                                    std::move(executar), http.release()));
    co_return s;
}

// Revoking first gives unfinished entries their "revogada" answer and emits revogou if that has
// not happened yet. Deleting a null pointer does nothing, which covers a server already gone after
// an earlier revocation.
ServidorJanelaMensagens::~ServidorJanelaMensagens() {
    _iniciarRevogacao();
    // Pending deferred deletion or not, the server and its connections go now.
    delete _http.data();
}

// Once revoked, the answer stays false without asking the callback again, so a session cannot come
// back to life. Callers ask repeatedly because the callback's answer may change between two steps.
bool ServidorJanelaMensagens::_valida() const {
    if (_revogado) return false;
    try {
        return _validaCb && _validaCb();
    } catch (...) {
        return false;
    }
}

// A callback that throws counts as activity here, while in _valida it counts as invalid. Open
// connections count too, even when no command is queued.
bool ServidorJanelaMensagens::emAtividade() const {
    if (_bombeando || !_fila.empty() || (_http && _http->conexoesAbertas() > 0)) return true;
    try {
        return _atividadeCb && _atividadeCb();
    } catch (...) {
        return true;
    }
}

// ---- requests ----

void ServidorJanelaMensagens::_responderBytes(servidor_http::RespostaDoServidorHttp* r,
                                              const QByteArray& corpo, Estado estado, qint64 seq) {
    // Asked at the last moment, so a result stored while the session was valid is not handed out
    // after it lapses.
    if (!_valida()) {
        _responder(r, RespostaJanelaMensagens(seq, Estado::revogada, Codigo::sessaoRevogada), 403);
        return;
    }
    r->fecharAoTerminar();
    r->definirCabecalho("cache-control", "no-store");
    r->definirCabecalho("X-Content-Type-Options", "nosniff");
    r->responder(statusDoEstado(estado), corpo, "application/json; charset=utf-8");
}

// The caller's answer and status are both replaced when the session has lapsed, but the sequence
// number is kept so that the child can tell which request it belongs to.
void ServidorJanelaMensagens::_responder(servidor_http::RespostaDoServidorHttp* r,
                                         const RespostaJanelaMensagens& resposta, int status) {
    RespostaJanelaMensagens enviada = resposta;
    if (!_valida()) {
        enviada = RespostaJanelaMensagens(resposta.seq(), Estado::revogada, Codigo::sessaoRevogada);
        status = 403;
    }
    r->fecharAoTerminar();
    r->definirCabecalho("cache-control", "no-store");
    r->definirCabecalho("X-Content-Type-Options", "nosniff");
    r->responder(status, p::bytesCanonicos(enviada.paraJson()), "application/json; charset=utf-8");
}

void ServidorJanelaMensagens::_recusar(servidor_http::RespostaDoServidorHttp* r, Codigo codigo, qint64 seq) {
    _responder(r, RespostaJanelaMensagens(seq, Estado::rejeitada, codigo), statusDaRecusa(codigo));
}

// The response is closed before revoking, because revocation shuts the server that carries it.
// Callers return straight after this and touch nothing more.
void ServidorJanelaMensagens::_largarERevogar(servidor_http::RespostaDoServidorHttp* r) {
    r->fecharSemResposta();
    _iniciarRevogacao();
}

// `recusa` is the status with which the HTTP layer turned the request down, or empty for a request
// that arrived whole. The checks run from the caller's identity to the route, then the method, and
// only then to the content.
void ServidorJanelaMensagens::_atender(const servidor_http::PedidoAoServidorHttp& pedido,
                                       servidor_http::RespostaDoServidorHttp* r, std::optional<int> recusa) {
    qint64 seq = 0;
    try {
        if (_revogado) return r->fecharSemResposta();

        // Only the window's child.
        if (!doFilho(pedido, _configuracao.token().toLatin1())) return _recusar(r, Codigo::autorizacao, 0);

        // Any trace of a browser.
        for (const char* nome : {"origin", "referer", "sec-fetch-site", "sec-fetch-mode", "sec-fetch-dest"})
            if (tem(pedido, nome)) return _recusar(r, Codigo::origem, 0);

        const QList<QByteArray> host = valores(pedido, "host");
        // The Host must be the literal address and port: "localhost" with the right port is
        // refused, as is any other name that resolves to this machine.
        if (host.size() != 1 || host.first() != "127.0.0.1:" + QByteArray::number(_configuracao.porta()))
            return _recusar(r, Codigo::rota, 0);

        // The target taken whole: a query string matches no route.
        const QString alvo = QString::fromLatin1(pedido.alvo);
        enum class Rota { comando, resultado, pulso } rota;
        qint64 seqPedida = 0;
        if (alvo == u"/comando") {
            rota = Rota::comando;
        } else if (alvo == u"/pulso") {
            rota = Rota::pulso;
        } else if (const auto m = padraoDoResultado().match(alvo); m.hasMatch()) {
            rota = Rota::resultado;
            seqPedida = m.captured(1).toLongLong();
        } else {
            return _recusar(r, Codigo::rota, 0);
        }
        const QByteArray esperado = rota == Rota::comando ? QByteArray("POST") : QByteArray("GET");
        if (pedido.metodo != esperado) return _recusar(r, Codigo::metodo, 0);

        // A lapsed session is acted on only for a caller that passed the token, origin, host,
        // route and method checks, so a stray request cannot trigger the revocation from here.
        if (!_valida()) return _largarERevogar(r);
        // Pruning before the lookup makes an expired result answer "consumida" at once, whether or
        // not anything else has cleared it out.
        _podar();

        if (rota != Rota::comando) {
            // A number past 2^31 cannot be written in an answer: its refusal carries 0.
            if (rota == Rota::resultado && seqPedida <= p::maiorSeq) seq = seqPedida;
            // The two GET routes take no body. "Content-Length: 0" is accepted, but a repeated
            // length, another value or any transfer encoding is refused.
            const QList<QByteArray> tamanho = valores(pedido, "content-length");
            if (tem(pedido, "transfer-encoding") || tamanho.size() > 1 ||
                (tamanho.size() == 1 && tamanho.first().trimmed() != "0") || !pedido.corpo.isEmpty() ||
                recusa)
                return _recusar(r, Codigo::protocolo, seq);
            if (rota == Rota::pulso) {
                Json dados = Json::object();
                // The revision rises when a command is accepted, when an answer is stored and on
                // revocation, so two equal pulses mean that none of these happened in between.
                dados["revisao"] = _revisao;
                dados["valida"] = true;
                return _responder(r, RespostaJanelaMensagens(0, Estado::ok, std::nullopt, std::move(dados)),
                                  200);
            }
            // With 7 as the last number accepted, asking for 9 is a sequence error (400), while 3,
            // already pruned, is "consumida" (410). A number the child skipped also gives 410.
            if (seqPedida > p::maiorSeq || seqPedida > _ultimaSeq) return _recusar(r, Codigo::sequencia, seq);
            const auto it = _entradas.find(seqPedida);
            if (it == _entradas.end())
                return _responder(r, RespostaJanelaMensagens(seq, Estado::consumida, Codigo::consumida), 410);
            // The shared pointer is copied because answering may end the entry and prune the map,
            // which can erase this very entry.
            const EntradaPtr e = it->second;
            return _respostaDaEntrada(r, e);
        }

        // POST "/comando".
        const QList<QByteArray> tipos = valores(pedido, "content-type");
        // Parameters are cut off before comparing, so "application/json; charset=utf-8" is
        // accepted.
        if (tipos.size() != 1 ||
            tipos.first().split(';').first().trimmed().compare("application/json", Qt::CaseInsensitive) != 0)
            return _recusar(r, Codigo::protocolo, 0);
        if (recusa == 413) return _recusar(r, Codigo::tamanho, 0);
        if (recusa == 408) return _recusar(r, Codigo::prazo, 0);
        if (recusa) return _recusar(r, Codigo::protocolo, 0);
        if (pedido.corpo.size() > p::maiorPedido) return _recusar(r, Codigo::tamanho, 0);
        if (!_valida()) return _largarERevogar(r);

        // A large frame (an attachment chunk, a long text) is read off the interface thread;
        // the request goes on when it is read.
        if (pedido.corpo.size() > kQuadroPequeno) {
            // The window or its connection may go while the worker reads the frame, so both are
            // held weakly and tested after the wait.
            QPointer<ServidorJanelaMensagens> eu(this);
            QPointer<servidor_http::RespostaDoServidorHttp> resposta(r);
            // The coroutine takes its data as parameters, not captures: parameters live in the
            // coroutine's frame, while captures would die with the temporary lambda at the first
            // suspension.
            assincrono::soltar(
                [](QPointer<ServidorJanelaMensagens> eu,
                   QPointer<servidor_http::RespostaDoServidorHttp> resposta,
                   QByteArray corpo) -> QCoro::Task<> {
                    Lido lido = co_await QtConcurrent::run(lerComando, std::move(corpo));
                    if (!eu || !resposta) co_return;
                    eu->_comandoLido(resposta.data(), std::move(lido));
                }(eu, resposta, pedido.corpo),
                QStringLiteral("[mensagens] comando da janela falhou: "));
            return;
        }
        return _comandoLido(r, lerComando(pedido.corpo));
    } catch (...) {
        // Nothing may leave a request handler: the HTTP server runs it from its socket's signal.
        try {
            // An answer already sent must not be followed by another. The state is "incerta"
            // because the error may have struck after part of the work was done.
            if (!r->encerrada())
                _responder(r, RespostaJanelaMensagens(seq, Estado::incerta, Codigo::protocolo), 400);
        } catch (...) {
            r->fecharSemResposta();
        }
    }
}

// Both reading paths meet here. The revocation and validity tests are repeated because time may
// have passed on the worker thread since _atender made them.
void ServidorJanelaMensagens::_comandoLido(servidor_http::RespostaDoServidorHttp* r, Lido lido) {
    qint64 seq = 0;
    try {
        if (_revogado) return r->fecharSemResposta();
        if (!_valida()) return _largarERevogar(r);
        if (!lido.pedido) return _recusar(r, lido.erro, 0);
        seq = lido.pedido->seq();
        EntradaPtr entrada;
        // With 4 as the last number, 5 is new and is accepted. 4 again with the same digest
        // returns that entry's current state without a second run, 4 with other content is a
        // conflict (409), and 2, if already pruned, is "consumida" (410).
        if (seq > _ultimaSeq) {
            entrada = _aceitar(std::move(*lido.pedido), lido.hash);
        } else {
            const auto it = _entradas.find(seq);
            if (it == _entradas.end())
                return _responder(r, RespostaJanelaMensagens(seq, Estado::consumida, Codigo::consumida), 410);
            if (it->second->hash != lido.hash) return _recusar(r, Codigo::conflito, seq);
            entrada = it->second;
        }
        if (!_valida()) return _largarERevogar(r);
        _respostaDaEntrada(r, entrada);
    } catch (...) {
        try {
            if (!r->encerrada())
                _responder(r, RespostaJanelaMensagens(seq, Estado::incerta, Codigo::protocolo), 400);
        } catch (...) {
            r->fecharSemResposta();
        }
    }
}

// ---- entries ----

ServidorJanelaMensagens::EntradaPtr ServidorJanelaMensagens::_aceitar(PedidoJanelaMensagens pedido,
                                                                      QByteArray hash) {
    // The number is used up even if the command is refused below, so the child must send a fresh
    // one to try again.
    _ultimaSeq = pedido.seq();
    ++_revisao;
    const qint64 agora = relogio::agoraMs();
    auto e = std::make_shared<Entrada>(std::move(pedido));
    e->hash = std::move(hash);
    // The deadline runs from acceptance and covers the wait in the queue; a command that has
    // started is not cut off by it.
    e->prazoMs = agora + p::limiteEsperaComandoJanelaMensagens(e->pedido.comando()).count();
    e->custo = qint64(e->pedido.conteudoCanonico().size()) + 128;

    bool removeu = true;
    // Answered entries give way until the new one fits. Unanswered ones are never evicted, so the
    // loop can end with no room made. The count uses >= because one slot must be left free.
    while (removeu &&
           (e->custo + _bytesRetidos > bytesRetidosMaximos || int(_entradas.size()) >= entradasMaximas))
        _removerMaisAntigaRespondida(removeu);

    int semResposta = 0;
    for (const auto& [n, x] : _entradas)
        if (!x->respondida) ++semResposta;

    // A command that does not fit stays out of the map: its refusal reaches the request that
    // brought it, and a later "/resultado/N" finds nothing and answers "consumida".
    const bool admitida =
        e->custo + _bytesRetidos <= bytesRetidosMaximos && int(_entradas.size()) < entradasMaximas;
    if (admitida) {
        _entradas.emplace(e->pedido.seq(), e);
        _bytesRetidos += e->custo;
    }
    if (admitida && semResposta < semRespostaMaximos && int(_fila.size()) < filaMaxima) {
        _fila.push_back(e);
        // Started on the next turn of the event loop: the request that brought the command is
        // answered "emCurso" first, even when the command would finish without waiting.
        QMetaObject::invokeMethod(
            this,
            [this] { assincrono::soltar(_bombear(), QStringLiteral("[mensagens] fila da janela falhou: ")); },
            Qt::QueuedConnection);
    } else {
        _terminar(e, Estado::rejeitada, Codigo::filaCheia);
    }
    _podar();
    return e;
}

void ServidorJanelaMensagens::_respostaDaEntrada(servidor_http::RespostaDoServidorHttp* r,
                                                 const EntradaPtr& e) {
    // A command still waiting past its deadline is ended here, when the child asks, and _bombear
    // later skips it. A running one is left alone, since its result may still come.
    if (!e->executando && !e->respondida && relogio::agoraMs() >= e->prazoMs)
        _terminar(e, Estado::rejeitada, Codigo::prazo);
    if (e->respondida) return _responderBytes(r, e->resposta, e->estadoDaResposta, e->pedido.seq());
    _responder(r, RespostaJanelaMensagens(e->pedido.seq(), Estado::emCurso), 202);
}

// The first answer given to an entry stands and later ones are ignored. Under a lapsed session any
// outcome becomes "revogada" and its data is dropped.
void ServidorJanelaMensagens::_terminar(const EntradaPtr& e, Estado estado, std::optional<Codigo> codigo,
                                        std::optional<Json> dados) {
    if (e->respondida) return;
    if (!_valida()) {
        estado = Estado::revogada;
        codigo = Codigo::sessaoRevogada;
        dados.reset();
    }
    _guardar(e, estado, codificar(e->pedido.seq(), estado, codigo, std::move(dados)));
}

void ServidorJanelaMensagens::_guardar(const EntradaPtr& e, Estado estado, QByteArray bytes) {
    if (e->respondida) return;
    // Asked again because _bombear also comes here directly, with bytes written on a worker
    // thread.
    if (!_valida() && estado != Estado::revogada) {
        estado = Estado::revogada;
        bytes = codificar(e->pedido.seq(), estado, Codigo::sessaoRevogada, std::nullopt);
    }
    // The command may well have taken effect although its result cannot be delivered, so the state
    // is "incerta" and not "rejeitada".
    if (bytes.isEmpty() || bytes.size() > p::maiorResposta) {
        estado = Estado::incerta;
        bytes = codificar(e->pedido.seq(), estado, Codigo::respostaGrande, std::nullopt);
    }
    ++_revisao;
    e->resposta = bytes;
    e->estadoDaResposta = estado;
    e->expiraEmMs = relogio::agoraMs() + retencaoMs;
    const auto it = _entradas.find(e->pedido.seq());
    // Bytes are counted only for the entry that is really in the map, because only removal from
    // the map subtracts them again.
    if (it != _entradas.end() && it->second == e) _bytesRetidos += bytes.size();
    // Set after the bytes are counted and before pruning, which looks at this mark and subtracts
    // the request's cost together with the answer's size.
    e->respondida = true;
    if (!_revogado) _podar();
}

// Removes at most one answered entry and reports through `removeu` whether it did; callers loop on
// that, so a map with nothing answered ends their loop.
void ServidorJanelaMensagens::_removerMaisAntigaRespondida(bool& removeu) {
    removeu = false;
    for (auto it = _entradas.begin(); it != _entradas.end(); ++it) {
        if (!it->second->respondida) continue;
        _bytesRetidos -= it->second->custo + it->second->resposta.size();
        _entradas.erase(it);
        removeu = true;
        return;
    }
}

// Expired answers go first, then further answered ones while a limit is still exceeded. The entry
// just answered can be among them, so callers that still need it hold their own shared pointer.
void ServidorJanelaMensagens::_podar() {
    const qint64 agora = relogio::agoraMs();
    for (auto it = _entradas.begin(); it != _entradas.end();) {
        const Entrada& e = *it->second;
        if (e.respondida && e.expiraEmMs <= agora) {
            _bytesRetidos -= e.custo + e.resposta.size();
            it = _entradas.erase(it);
        } else {
            ++it;
        }
    }
    bool removeu = true;
    while (removeu && (int(_entradas.size()) > entradasMaximas || _bytesRetidos > bytesRetidosMaximos))
        _removerMaisAntigaRespondida(removeu);
}

QCoro::Task<> ServidorJanelaMensagens::_bombear() {
    // Accepting a command schedules a pump each time. If one is already running, the new one
    // leaves and the running one takes the entry from the queue, which keeps commands in order and
    // one at a time.
    if (_bombeando) co_return;
    _bombeando = true;
    QPointer<ServidorJanelaMensagens> eu(this);
    while (!_fila.empty() && !_revogado) {
        const EntradaPtr e = _fila.front();
        _fila.pop_front();
        // Already ended while it waited, for example by a request that found its deadline passed.
        if (e->respondida) continue;
        if (!_valida()) {
            _iniciarRevogacao();
            break;
        }
        if (relogio::agoraMs() >= e->prazoMs) {
            // The command never started, so "rejeitada" is certain: it had no effect.
            _terminar(e, Estado::rejeitada, Codigo::prazo);
            continue;
        }
        // Marks the entry so that _respostaDaEntrada no longer ends it for its deadline while the
        // command runs.
        e->executando = true;
        if (!_valida()) {
            _iniciarRevogacao();
            break;
        }
        std::optional<Json> dados;
        // The catch blocks only note the failure; the answer is stored after the wait, once this
        // object is known to exist still.
        std::optional<std::pair<Estado, Codigo>> falha;
        try {
            dados = co_await _executar(e->pedido.comando(), e->pedido.argumentos());
        } catch (const ComandoJanelaMensagensConsumido&) {
            falha = {Estado::consumida, Codigo::aceiteConfirmado};
        } catch (const ComandoJanelaMensagensRecusado& r) {
            falha = {Estado::rejeitada, r.codigo()};
        } catch (...) {
            // An unexpected error says nothing about how far the command got, hence "incerta".
            falha = {Estado::incerta, Codigo::falhaNoComando};
        }
        // The server may have gone while the command ran; the entry is then nobody's.
        if (!eu) co_return;
        // The command finished under a lapsed session: its result is dropped and the revocation
        // answers the entry as "revogada".
        if (!_valida()) {
            e->executando = false;
            _iniciarRevogacao();
            break;
        }
        if (falha) {
            _terminar(e, falha->first, falha->second);
        } else {
            // A result may be near 1 MiB (a media chunk, a page of messages): its text is
            // written off the interface thread, which every window and the main window share.
            const qint64 seq = e->pedido.seq();
            if (tamanhoAproximado(*dados, kResultadoPequeno) <= kResultadoPequeno) {
                _terminar(e, Estado::ok, std::nullopt, std::move(dados));
            } else {
                // The worker gets its own copy of the number and takes over the data, so it
                // touches neither the entry nor the server, and either may go meanwhile.
                QByteArray bytes = co_await QtConcurrent::run([seq, d = std::move(*dados)]() mutable {
                    return codificar(seq, Estado::ok, std::nullopt, std::move(d));
                });
                if (!eu) co_return;
                if (!_valida()) {
                    e->executando = false;
                    _iniciarRevogacao();
                    break;
                }
                _guardar(e, Estado::ok, std::move(bytes));
            }
        }
        e->executando = false;
    }
    _bombeando = false;
}

// ---- revocation ----

void ServidorJanelaMensagens::_iniciarRevogacao() {
    if (_revogado) return;
    // Set before the entries are ended: it makes _valida false, which forces their answers to
    // "revogada", and turns a nested call into a no-op.
    _revogado = true;
    ++_revisao;
    // A queued entry is usually in the map too and so appears twice here; _terminar ignores the
    // second time. The copies keep the entries alive while they are ended.
    std::vector<EntradaPtr> abertas(_fila.begin(), _fila.end());
    for (const auto& [n, e] : _entradas)
        abertas.push_back(e);
    for (const auto& e : abertas)
        _terminar(e, Estado::revogada, Codigo::sessaoRevogada);
    _entradas.clear();
    _fila.clear();
    _bytesRetidos = 0;
    if (_http) {
        // No new connection from now on; the open ones go with the server, after the handler
        // that may have called this has returned.
        _http->fechar();
        _http->deleteLater();
    }
    // Emitted last, when the entries are cleared and the port is closed, so listeners see the
    // finished state.
    Q_EMIT revogou();
}

// Completes when the HTTP server object is really destroyed, not merely scheduled for it, and at
// once if it is already gone. After the wait it uses nothing of this object, so the destructor may
// run meanwhile: deleting the HTTP server there ends the wait.
QCoro::Task<> ServidorJanelaMensagens::revogar() {
    _iniciarRevogacao();
    QPointer<servidor_http::ServidorHttp> http = _http;
    if (!http) co_return;
    espera_com_prazo::Gatilho fim;
    connect(http.data(), &QObject::destroyed, &fim, &espera_com_prazo::Gatilho::disparou);
    co_await espera_com_prazo::proximo(fim);
}
