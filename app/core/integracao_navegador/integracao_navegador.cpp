/*
 * Runs a WebSocket bridge on the loopback address through which browser extensions pair, log in
 * with a stored token and carry out commands. Frames enter through _receber, which keeps their
 * order while large ones are parsed on a worker, and _mensagem acts on them. Both ways of pairing
 * end in _concluirPareamento, which saves the token that a later "hello" must present. Commands go
 * out through _pedir, which waits until an answer, a lost connection, a time-out or a shutdown
 * ends its Pendente. State is keyed by socket pointer, so _desconectar and _fecharTudo have to
 * clear the maps together.
 */
#include "core/integracao_navegador/integracao_navegador.h"

#include "core/base/assincrono.h"
#include "core/base/cifra.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/documentos/imagem_compacta.h"
#include "core/documentos/servidor_previa.h"
#include "core/ferramentas/abertura_de_pagina.h"
#include "core/ferramentas/ferramentas.h"
#include "core/nucleo/trabalho.h"
#include "core/rede/servidor_http.h"
#include "data/store.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QFuture>
#include <QPromise>
#include <QWebSocket>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// Reads four random bytes as one number in a fixed byte order; callers reduce it to their range
// with a remainder.
quint32 aleatorio32() {
    const QByteArray b = cifra::aleatorios(4);
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(b.constData()));
}

// A missing field and an empty one both come back as an empty string, and a value that is not text
// is given its text form, so callers test for emptiness alone.
QString textoDe(const Json& mensagem, const char* chave) {
    const Json* v = json::campo(mensagem, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// Strict on purpose: the text "true", the number 1 and a missing field all count as false.
bool verdadeiro(const Json& mensagem, const char* chave) {
    const Json* v = json::campo(mensagem, chave);
    return v && v->is_boolean() && v->get<bool>();
}

// The answers' contents, read on a worker: each may be most of a 16 MiB frame.

std::optional<QString> textoDaAba(const Json& r) {
    const QString texto = textoDe(r, "text").trimmed();
    const Json* visual = json::campo(r, "visual");
    const bool temVisual = visual && visual->is_object();
    // A page without text still counts if it brings a "visual" object; with neither, there is
    // nothing to hand on.
    if (!verdadeiro(r, "ok") || (texto.isEmpty() && !temVisual)) return std::nullopt;
    Json saida = Json::object();
    // Title and address are left out when blank, while "text" is written even when empty, so a
    // reader of the result can rely on that key.
    if (const QString t = textoDe(r, "title").trimmed(); !t.isEmpty()) saida["title"] = json::utf8(t);
    if (const QString u = textoDe(r, "url").trimmed(); !u.isEmpty()) saida["url"] = json::utf8(u);
    saida["text"] = json::utf8(texto);
    if (temVisual) saida["visual"] = *visual;
    if (const Json* rede = json::campo(r, "rede"); rede && rede->is_object()) saida["rede"] = *rede;
    return QString::fromStdString(json::compacto(saida));
}

std::optional<QByteArray> bytesDaCaptura(const Json& r) {
    const Json* dados = json::campo(r, "dataUrl");
    if (!verdadeiro(r, "ok") || !dados || !dados->is_string()) return std::nullopt;
    // Taken by reference because the text can be many megabytes.
    const std::string& texto = dados->get_ref<const std::string&>();
    static constexpr std::string_view prefixo = "data:image/png;base64,";
    if (!texto.starts_with(prefixo)) return std::nullopt;
    // Wraps the characters after the prefix without copying them, so it is valid only while the
    // answer lives. The decoding below produces bytes of its own.
    const QByteArray base64 =
        QByteArray::fromRawData(texto.data() + prefixo.size(), qsizetype(texto.size() - prefixo.size()));
    // The decoded size is known before decoding: a capture over the ceiling is never decoded.
    if (base64.size() / 4 * 3 > IntegracaoNavegador::kMaximoDaCaptura + 3) return std::nullopt;
    QByteArray bytes = QByteArray::fromBase64(base64);
    // The test before decoding is an estimate with three bytes of slack: "QQ==" counts there as 3
    // bytes but decodes to 1. This one applies the exact limit, and also drops data that decodes
    // to nothing.
    if (bytes.isEmpty() || bytes.size() > IntegracaoNavegador::kMaximoDaCaptura) return std::nullopt;
    return bytes;
}

std::optional<QList<ItemDoHistorico>> itensDoHistorico(const Json& r) {
    // No value means that the extension refused, while an answer without a list gives an empty
    // list. lerHistorico turns the first case alone into an error.
    if (!verdadeiro(r, "ok")) return std::nullopt;
    QList<ItemDoHistorico> itens;
    const Json* lista = json::campo(r, "items");
    if (!lista || !lista->is_array()) return itens;
    // Counts entries looked at, not entries kept, so malformed ones also use up the limit and a
    // huge list is not walked to its end.
    int vistos = 0;
    for (const Json& e : *lista) {
        if (vistos++ >= IntegracaoNavegador::kMaximoDoHistorico) break;
        if (!e.is_object()) continue;
        const Json* hora = json::campo(e, "time");
        // The time is passed on as the JSON value received, or null when absent, with no reading
        // of its format.
        itens << ItemDoHistorico{textoDe(e, "title"), textoDe(e, "domain"), hora ? *hora : Json()};
    }
    return itens;
}

} // namespace

// The state of one command in flight, shared between the _pendentes map and the coroutine waiting
// in _pedir. Once ended, it holds either an answer or the reason there is none.
struct IntegracaoNavegador::Pendente {
    QPointer<QWebSocket> conexao;
    // Signals the end and nothing more; the answer itself travels in resposta.
    QPromise<void> promessa;
    QFuture<void> futuro;
    std::optional<Json> resposta;
    QString falha;
    bool acabou = false;

    // Several events can end the same command, such as an answer followed by its time-out. The
    // first one wins and later calls do nothing.
    void terminar(std::optional<Json> r, const QString& f) {
        if (acabou) return;
        acabou = true;
        resposta = std::move(r);
        falha = f;
        // Comes last because finishing wakes the waiter, which then reads resposta and falha.
        promessa.finish();
    }
};

IntegracaoNavegador::IntegracaoNavegador(AnfitriaoDaIntegracaoNavegador& anfitriao) : _anfitriao(anfitriao) {}

IntegracaoNavegador::~IntegracaoNavegador() {
    // Waiting commands are failed first so that their coroutines are released rather than left
    // hanging.
    for (const auto& p : std::as_const(_pendentes)) p->terminar(std::nullopt, u"integração encerrada"_s);
    for (QWebSocket* ws : std::as_const(_conexoes)) {
        // The signals are cut before the abort; otherwise closing the socket would call back into
        // an object that is being destroyed.
        ws->disconnect(this);
        ws->abort();
        ws->deleteLater();
    }
}

// Zero means that the bridge is not listening.
quint16 IntegracaoNavegador::portaAtual() const {
    return _servidor ? _servidor->porta() : 0;
}

// The order of the tests decides mixed names: one with both "edg" and "chrome" is taken as
// Microsoft Edge. An unknown name keeps its own spelling, trimmed, and a blank one becomes
// "Navegador".
QString IntegracaoNavegador::normalizarNavegadorParaTeste(const QString& nome) {
    const QString n = nome.toLower();
    if (n.contains(u"edg"_s)) return u"Microsoft Edge"_s;
    if (n.contains(u"safari"_s)) return u"Safari"_s;
    if (n.contains(u"chrome"_s)) return u"Google Chrome"_s;
    const QString limpo = nome.trimmed();
    return limpo.isEmpty() ? u"Navegador"_s : limpo;
}

// Looks at the scheme alone. Browsers set this header themselves, so a page's script cannot choose
// it, and an ordinary page has an http or https origin. A missing header is empty and matches
// nothing.
bool IntegracaoNavegador::_origemAceita(const QByteArray& origem) {
    return origem.startsWith("chrome-extension://") || origem.startsWith("safari-web-extension://") ||
           origem.startsWith("moz-extension://");
}

QString IntegracaoNavegador::idDoClienteParaTeste(const QString& token) {
    // Sixteen hexadecimal digits are the first 64 bits of the hash. The same token always gives
    // the same id, and the id can be shown or used as a key without showing the token.
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

QCoro::Task<> IntegracaoNavegador::iniciar() {
    if (_servidor || !_anfitriao.store().integracaoNavegadorAtiva()) co_return;
    // The tokens are loaded before the server listens, so the first "hello" and the first /health
    // answer already know the pairings.
    _tokens = co_await _anfitriao.store().tokensNavegador();
    // Another call may have finished starting during the wait; a second server would then compete
    // for the same port.
    if (_servidor) co_return;
    auto servidor = std::make_unique<servidor_http::ServidorHttp>();
    servidor_http::LimitesDoServidorHttp limites;
    limites.corpoMaximo = 64 * 1024;
    limites.conexoesMaximas = 32;
    servidor->definirLimites(limites);
    servidor->rota(
        "*", u"/health"_s,
        [this](const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
            const QByteArray origem = p.cabecalho("origin");
            if (!_origemAceita(origem)) return r->responder(403, "", "text/plain");
            // Echoes the caller's origin instead of allowing all of them, and forbids caching
            // because "paired" changes over time.
            r->definirCabecalho("Access-Control-Allow-Origin", origem);
            r->definirCabecalho("Cache-Control", "no-store");
            r->responder(
                200,
                QByteArray::fromStdString(json::compacto(Json{{"ok", true}, {"paired", !_tokens.isEmpty()}})),
                "application/json; charset=utf-8");
        });
    servidor->rotaPadrao(
        [](const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
            r->responder(_origemAceita(p.cabecalho("origin")) ? 404 : 403, "", "text/plain");
        });
    servidor->rotaWebSocket(u"/ws"_s, [this](QWebSocket* ws) { _aceitar(ws); });
    // Binding to the loopback address keeps the port out of reach of other machines. On failure
    // the local server object dies with this coroutine and _servidor stays empty, so iniciar can
    // be called again.
    if (!servidor->ouvir(QHostAddress::LocalHost, porta)) {
        depuracao::escrever(u"[navegador] ponte local indisponível: a porta "_s + QString::number(porta) +
                            u" está ocupada"_s);
        co_return;
    }
    // Assigned after listening has succeeded, which is why the rest of the class can read a
    // non-null _servidor as "running".
    _servidor = std::move(servidor);
    Q_EMIT mudou();
}

void IntegracaoNavegador::_aceitar(QWebSocket* ws) {
    // The upgrade carries the origin too: a page of the web is turned away here.
    if (!_origemAceita(ws->origin().toUtf8())) {
        ws->close(QWebSocketProtocol::CloseCodePolicyViolated, u"origem recusada"_s);
        ws->deleteLater();
        return;
    }
    // A screenshot is the largest message: 9 MiB of PNG as Base64 text, with room for its JSON.
    ws->setMaxAllowedIncomingMessageSize(16 * 1024 * 1024);
    // Takes the socket away from its former parent, so that its end is decided here, through
    // deleteLater.
    ws->setParent(nullptr);
    _conexoes << ws;
    // The socket is connected but not logged in: it appears in _conexoes alone until a "hello"
    // with a known token puts it in _clientes.
    connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString& t) { _receber(ws, t); });
    connect(ws, &QWebSocket::disconnected, this, [this, ws] { _aoFechar(ws); });
}

void IntegracaoNavegador::_receber(QWebSocket* ws, const QString& texto) {
    // A queue for this socket means that a reader is at work. Even a small frame then has to wait
    // behind it, or it would overtake a large one sent earlier.
    auto it = _filas.find(ws);
    if (it != _filas.end()) {
        // Sizes are counted in characters of the text. A frame that does not fit is dropped with
        // "busy", while those already waiting are kept.
        if (it->espera + texto.size() > kEsperaMaxima)
            return _enviar(ws, Json{{"type", "error"}, {"message", "busy"}});
        it->espera += texto.size();
        it->quadros.append(Quadro{texto, false});
        return;
    }
    // Small frames are parsed on the spot, which spares them a trip to the worker.
    if (texto.size() <= kQuadroPequeno) return _mensagem(ws, json::tentarLer(texto));
    // The reader starts at once and takes this frame to a worker; frames that come meanwhile
    // wait behind it.
    _filas.insert(ws, Fila{{Quadro{texto, false}}, texto.size()});
    // The queue has to exist before this call, because the reader starts at once and ends if it
    // finds none.
    assincrono::soltar(_lerFila(QPointer<QWebSocket>(ws)), u"[navegador] "_s);
}

void IntegracaoNavegador::_aoFechar(QWebSocket* ws) {
    // Frames that came before the closing are still read, an answer among them.
    if (auto it = _filas.find(ws); it != _filas.end()) {
        // The closing joins the queue as an empty frame with its flag set, so the reader
        // disconnects after it has handled what came before.
        it->quadros.append(Quadro{QString(), true});
        return;
    }
    _desconectar(ws);
}

QCoro::Task<> IntegracaoNavegador::_lerFila(QPointer<QWebSocket> ws) {
    // Kept apart from the guarded pointer, which turns null when the socket is destroyed. Here it
    // serves as the key in the maps.
    QWebSocket* chave = ws.data();
    while (ws) {
        // Looked up again on each round, because the map may have changed during the wait and an
        // old iterator would no longer be valid.
        auto it = _filas.find(chave);
        // The bridge stopped or the connection went: nothing more of it is read.
        if (it == _filas.end()) co_return;
        if (it->quadros.isEmpty()) {
            // Nothing is awaited between the test and the removal, so no frame can slip in
            // between. From here on small frames are parsed directly again.
            _filas.erase(it);
            co_return;
        }
        Quadro quadro = it->quadros.takeFirst();
        // The frame now being parsed no longer counts towards the limit; what counts is what waits
        // behind it.
        it->espera -= quadro.texto.size();
        if (quadro.fim) {
            _filas.erase(it);
            _desconectar(chave);
            co_return;
        }
        std::optional<Json> lido;
        try {
            // The job belongs to this object, so its destruction cancels the job. The cancelled
            // path returns without touching a member.
            lido = co_await nucleo::executar(
                [texto = std::move(quadro.texto)](nucleo::Andamento&) { return json::tentarLer(texto); },
                nucleo::OpcoesDoTrabalho{.dono = this});
        } catch (const nucleo::TrabalhoCancelado&) {
            // The bridge itself is gone.
            co_return;
        }
        // A stop or a disconnection during the parsing removes the queue, and the parsed message
        // is then dropped.
        if (!ws || !_filas.contains(chave)) co_return;
        _mensagem(chave, std::move(lido));
    }
}

void IntegracaoNavegador::_desconectar(QWebSocket* ws) {
    // The sum makes both removals run; a logical "or" would skip the second when the first had
    // removed something. The result tells whether anything visible to the person changed.
    const bool estava = _clientes.remove(ws) + _pedidos.remove(ws) > 0;
    _ordemDosClientes.remove(ws);
    _filas.remove(ws);
    _conexoes.removeAll(ws);
    // A command sent over this connection will never be answered: it fails now.
    for (const auto& p : std::as_const(_pendentes))
        if (p->conexao == ws || !p->conexao) p->terminar(std::nullopt, u"browser_not_connected"_s);
    // The socket may still emit signals before its delayed deletion, and they must not reach this
    // object again.
    ws->disconnect(this);
    ws->deleteLater();
    if (estava) Q_EMIT mudou();
}

void IntegracaoNavegador::_enviar(QWebSocket* ws, const Json& mensagem) {
    if (!ws) return;
    // A failed send is swallowed. A command lost this way still ends, through its time-out or the
    // closing of the connection.
    try {
        ws->sendTextMessage(QString::fromStdString(json::compacto(mensagem)));
    } catch (...) {
    }
}

void IntegracaoNavegador::_mensagem(QWebSocket* ws, std::optional<Json> lido) {
    if (!lido || !lido->is_object()) return _enviar(ws, Json{{"type", "error"}, {"message", "invalid_json"}});
    Json& m = *lido;
    // Three types are handled before the login test further down: "request_pair", "pair" and
    // "hello". The others need a client already logged in, and an unknown type from such a client
    // is ignored.
    const QString tipo = textoDe(m, "type");
    const qint64 agora = relogio::agoraMs();
    if (tipo == u"request_pair"_s) {
        // Expired requests are cleared first so that they do not take up the few places.
        for (auto it = _pedidos.begin(); it != _pedidos.end();) {
            if (it->expira <= agora) it = _pedidos.erase(it);
            else ++it;
        }
        // One request per connection, a few in all; each waits for the person with a code of
        // its own, which its extension shows.
        if (_pedidos.contains(ws) || _pedidos.size() >= kMaisPedidos)
            return _enviar(ws, Json{{"type", "pair_result"}, {"ok", false}, {"error", "pair_busy"}});
        QString codigo;
        // The code must differ from the bridge's own current code and from those of the other
        // requests, since confirmarPareamento finds the request by its code alone.
        auto emUso = [this, &codigo] {
            if (_codigo == codigo) return true;
            for (const Pedido& p : std::as_const(_pedidos))
                if (p.codigo == codigo) return true;
            return false;
        };
        do {
            codigo = QString::number(100'000 + aleatorio32() % 900'000);
        } while (emUso());
        _pedidos.insert(ws,
                        Pedido{agora + kValidadeDoPedidoMs,
                               normalizarNavegadorParaTeste(textoDe(m, "browser")), _proximaOrdem++, codigo});
        _enviar(ws, Json{{"type", "pair_pending"},
                         {"code", json::utf8(codigo)},
                         {"expires_in_ms", kValidadeDoPedidoMs}});
        Q_EMIT mudou();
        return;
    }
    if (tipo == u"pair"_s) {
        // The code must exist, be unexpired and match. The comparison takes the same time wherever
        // the texts differ, so timing does not reveal how much of a guess was right.
        const bool vale = _codigo && _codigoExpira > agora &&
                          servidor_previa::iguaisEmTempoConstante(textoDe(m, "code").toUtf8(), _codigo->toUtf8());
        if (!vale) {
            // A code takes only a few wrong guesses; then a new one must be made.
            if (_codigo && ++_errosDoCodigo >= kTentativasDoCodigo) {
                // The counter starts again at zero with a new code from novoCodigoPareamento. The
                // change is announced so that the old code can leave the screen.
                _codigo.reset();
                Q_EMIT mudou();
            }
            return _enviar(ws, Json{{"type", "pair_result"}, {"ok", false}, {"error", "invalid_code"}});
        }
        // Spent before the save begins, so a second "pair" arriving during the write cannot use
        // the same code.
        _codigo.reset();
        assincrono::soltar(_concluirPareamento(QPointer<QWebSocket>(ws),
                                               normalizarNavegadorParaTeste(textoDe(m, "browser"))),
                           u"[navegador] "_s);
        return;
    }
    if (tipo == u"hello"_s) {
        const QByteArray dado = textoDe(m, "token").toUtf8();
        QString id;
        // Goes through all tokens without stopping at a match, so the time taken does not tell
        // which one matched. An empty token never logs in.
        for (auto it = _tokens.cbegin(); it != _tokens.cend(); ++it)
            if (servidor_previa::iguaisEmTempoConstante(it.value().toUtf8(), dado) && !dado.isEmpty()) id = it.key();
        if (id.isEmpty())
            return _enviar(ws, Json{{"type", "hello_result"}, {"ok", false}, {"error", "invalid_token"}});
        // Replaces an earlier entry of the same socket, so a repeated "hello" forgets the tab's
        // title and address until they are sent again.
        _clientes.insert(ws,
                         ClienteDoNavegador{agora, id, normalizarNavegadorParaTeste(textoDe(m, "browser")),
                                            std::nullopt, std::nullopt, textoDe(m, "version")});
        // The place in the order is kept on a repeated "hello"; it decides which client receives
        // the commands.
        if (!_ordemDosClientes.contains(ws)) _ordemDosClientes.insert(ws, _proximaOrdem++);
        _enviar(ws, Json{{"type", "hello_result"}, {"ok", true}, {"config", configuracaoDeSites()}});
        Q_EMIT mudou();
        return;
    }
    if (!_clientes.contains(ws)) return _enviar(ws, Json{{"type", "error"}, {"message", "not_authenticated"}});
    if (tipo == u"site_policy"_s) {
        // An extension may ask for more care, never for less: opening every site to the
        // assistant is the person's choice in the settings.
        if (textoDe(m, "policy") != u"perguntar"_s) return;
        assincrono::soltar(
            // The host is the root's: it outlives the bridge, which may be gone when the
            // write ends.
            [](QPointer<IntegracaoNavegador> eu, AnfitriaoDaIntegracaoNavegador* anfitriao) -> QCoro::Task<> {
                co_await anfitriao->store().setPoliticaSitesNavegador(u"perguntar"_s);
                if (!eu) co_return;
                eu->sincronizarConfiguracao();
                Q_EMIT eu->mudou();
            }(this, &_anfitriao),
            u"[navegador] "_s);
        return;
    }
    if (tipo == u"revoke"_s) {
        // The id comes from the login and not from the message, so an extension can revoke its own
        // pairing but cannot name another.
        assincrono::soltar(revogar(_clientes.value(ws).id), u"[navegador] "_s);
        return;
    }
    if (tipo == u"result"_s) return _aoResultado(ws, std::move(m));
    if (tipo == u"tab"_s) {
        _atualizarAba(ws, m);
        Q_EMIT mudou();
    }
}

void IntegracaoNavegador::_atualizarAba(QWebSocket* ws, const Json& m) {
    auto it = _clientes.find(ws);
    if (it == _clientes.end()) return;
    const QString titulo = textoDe(m, "title");
    const QString url = textoDe(m, "url");
    // A blank title or address leaves the last known one in place.
    if (!titulo.trimmed().isEmpty()) it->titulo = titulo;
    if (!url.trimmed().isEmpty()) it->url = url;
}

void IntegracaoNavegador::_aoResultado(QWebSocket* ws, Json m) {
    const QString id = textoDe(m, "id");
    // Has to come before the next statement, which moves the message away.
    _atualizarAba(ws, m);
    // An answer counts only from the connection that was sent the command. One with an unknown id,
    // such as an answer after the time-out, ends nothing.
    if (const auto p = _pendentes.value(id); p && p->conexao == ws) p->terminar(std::move(m), QString());
    Q_EMIT mudou();
}

QCoro::Task<> IntegracaoNavegador::_concluirPareamento(QPointer<QWebSocket> ws, QString nome) {
    // Sixteen random bytes become 22 characters, in an alphabet that needs no escaping in an
    // address.
    const QString token = QString::fromLatin1(
        cifra::aleatorios(16).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const QString id = idDoClienteParaTeste(token);
    // Works on a copy and swaps it in after the save, so a failed write leaves memory and storage
    // with the same pairings.
    QMap<QString, QString> tokens = _tokens;
    tokens.insert(id, token);
    try {
        co_await _anfitriao.store().salvarTokensNavegador(tokens);
    } catch (const std::exception& e) {
        depuracao::escrever(u"[navegador] não guardei o pareamento: "_s + QString::fromUtf8(e.what()));
        co_return;
    }
    _tokens = tokens;
    _codigo.reset();
    // The connection may have closed during the write, hence the guarded pointer.
    if (ws)
        _enviar(ws, Json{{"type", "pair_result"},
                         {"ok", true},
                         {"token", json::utf8(token)},
                         {"clientId", json::utf8(id)},
                         {"browser", json::utf8(nome)}});
    Q_EMIT mudou();
}

// Nothing is awaited here, so everything is closed by the time the caller holds the task. After
// this iniciar can open the bridge again.
QCoro::Task<> IntegracaoNavegador::parar() {
    _fecharTudo();
    Q_EMIT mudou();
    co_return;
}

void IntegracaoNavegador::_fecharTudo() {
    const QList<QWebSocket*> comPedido = _pedidos.keys();
    const QList<QWebSocket*> clientes = _clientesEmOrdem();
    _pedidos.clear();
    _clientes.clear();
    _ordemDosClientes.clear();
    // Readers still waiting on a worker find their queue gone and end without handling their
    // frame.
    _filas.clear();
    // The commands are ended before the map is cleared, since the map is how they are reached from
    // here.
    for (const auto& p : std::as_const(_pendentes)) p->terminar(std::nullopt, u"integração encerrada"_s);
    _pendentes.clear();
    for (QWebSocket* ws : std::as_const(_conexoes)) {
        // Cut before closing, because the "disconnected" handler would otherwise remove entries
        // from _conexoes during this loop.
        ws->disconnect(this);
        ws->close(QWebSocketProtocol::CloseCodeGoingAway, u"Lumora encerrado"_s);
        ws->deleteLater();
    }
    Q_UNUSED(comPedido);
    Q_UNUSED(clientes);
    _conexoes.clear();
    if (_servidor) {
        _servidor->fechar();
        // The event loop deletes the server later, as this may run inside a call that the server
        // itself made. Releasing the pointer marks the bridge as stopped at once.
        _servidor.release()->deleteLater();
    }
}

QList<QWebSocket*> IntegracaoNavegador::_clientesEmOrdem() const {
    QList<QWebSocket*> c = _clientes.keys();
    // The map's keys are pointers, whose own order means nothing. Sorting by login number makes
    // the earliest client come first, the one _pedir uses.
    std::sort(c.begin(), c.end(),
              [this](QWebSocket* a, QWebSocket* b) { return _ordemDosClientes.value(a) < _ordemDosClientes.value(b); });
    return c;
}

QList<ClienteDoNavegador> IntegracaoNavegador::clientes() const {
    QList<ClienteDoNavegador> c;
    for (QWebSocket* ws : _clientesEmOrdem()) c << _clientes.value(ws);
    return c;
}

QList<PedidoDePareamento> IntegracaoNavegador::pedidosDePareamento() const {
    const qint64 agora = relogio::agoraMs();
    QList<Pedido> validos;
    // Expired requests are hidden here but not erased, because this method is const; the next
    // "request_pair" clears them.
    for (const Pedido& p : _pedidos)
        if (p.expira > agora) validos << p;
    std::sort(validos.begin(), validos.end(), [](const Pedido& a, const Pedido& b) { return a.ordem < b.ordem; });
    QList<PedidoDePareamento> pedidos;
    for (const Pedido& p : validos)
        pedidos << PedidoDePareamento{p.codigo, p.nome};
    return pedidos;
}

QString IntegracaoNavegador::novoCodigoPareamento() {
    // The remainder lies between 0 and 899999, so the code always has six digits and no leading
    // zero: 900005 leaves 5 and gives 100005. A new code replaces the previous one.
    _codigo = QString::number(100'000 + aleatorio32() % 900'000);
    _codigoExpira = relogio::agoraMs() + kValidadeDoCodigoMs;
    _errosDoCodigo = 0;
    Q_EMIT mudou();
    return *_codigo;
}

QCoro::Task<bool> IntegracaoNavegador::confirmarPareamento(QString codigo) {
    const qint64 agora = relogio::agoraMs();
    QWebSocket* escolhido = nullptr;
    // As with the tokens, the loop does not stop at a match. Codes are unique among waiting
    // requests, so at most one is chosen.
    for (auto it = _pedidos.cbegin(); it != _pedidos.cend(); ++it)
        if (it->expira > agora && !codigo.isEmpty() &&
            servidor_previa::iguaisEmTempoConstante(it->codigo.toUtf8(), codigo.toUtf8()))
            escolhido = it.key();
    if (!escolhido) co_return false;
    // Removed before the save is awaited, so confirming the same code twice finds nothing the
    // second time.
    const Pedido pedido = _pedidos.take(escolhido);
    QPointer<QWebSocket> ws(escolhido);
    co_await _concluirPareamento(ws, pedido.nome);
    Q_EMIT mudou();
    co_return true;
}

QCoro::Task<> IntegracaoNavegador::revogar(QString clienteId) {
    QMap<QString, QString> tokens = _tokens;
    tokens.remove(clienteId);
    // If the save fails, the exception leaves here with the tokens in memory and the open
    // connections unchanged.
    co_await _anfitriao.store().salvarTokensNavegador(tokens);
    _tokens = tokens;
    // keys() returns a copy, which allows removal inside the loop. More than one connection may
    // have logged in with the same token, so it does not stop at the first.
    for (QWebSocket* ws : _clientes.keys()) {
        if (_clientes.value(ws).id != clienteId) continue;
        _clientes.remove(ws);
        _ordemDosClientes.remove(ws);
        ws->close(QWebSocketProtocol::CloseCodePolicyViolated, u"Pareamento revogado"_s);
    }
    Q_EMIT mudou();
}

Json IntegracaoNavegador::configuracaoDeSites() const {
    const QString politica = _anfitriao.store().politicaSitesNavegador();
    Json bloqueados = Json::array();
    for (const QString& s : _anfitriao.store().sitesBloqueadosNavegador())
        bloqueados.push_back(json::utf8(s));
    // With no policy stored, the extension is told to ask.
    return Json{{"policy", json::utf8(politica.isEmpty() ? u"perguntar"_s : politica)}, {"blocked", bloqueados}};
}

void IntegracaoNavegador::sincronizarConfiguracao() {
    const Json m{{"type", "config"}, {"config", configuracaoDeSites()}};
    // Reaches the clients already logged in; one that logs in later receives the same settings in
    // its "hello_result".
    for (QWebSocket* ws : _clientes.keys()) _enviar(ws, m);
}

// Sends one command and returns the extension's answer as it came, even one that says it failed:
// judging "ok" is left to the callers. It throws when there is no client or the command ends
// without an answer.
QCoro::Task<Json> IntegracaoNavegador::_pedir(QString acao, Json campos) {
    const QList<QWebSocket*> ordem = _clientesEmOrdem();
    if (ordem.isEmpty()) throw FalhaDoNavegador(u"browser_not_connected"_s);
    QWebSocket* ws = ordem.first();
    // The random part tells apart commands created in the same microsecond.
    const QString id = QString::number(relogio::agoraUs()) + u'-' + QString::number(aleatorio32() % 9'999);
    auto pendente = std::make_shared<Pendente>();
    pendente->conexao = ws;
    pendente->futuro = pendente->promessa.future();
    // The promise has to be started and the entry registered before sending, so that an answer or
    // a disconnection finds a command it can finish.
    pendente->promessa.start();
    _pendentes.insert(id, pendente);
    Json mensagem = campos.is_object() ? campos : Json::object();
    // Written over the copied fields, so a field of the same name in campos cannot change the
    // type, id or action.
    mensagem["type"] = "command";
    mensagem["id"] = json::utf8(id);
    mensagem["action"] = json::utf8(acao);
    _enviar(ws, mensagem);
    // The timer holds a weak reference, so a command answered early does not keep its answer in
    // memory until the deadline.
    std::weak_ptr<Pendente> fraco = pendente;
    relogio::depois(kPrazoDoComandoMs, this, [fraco] {
        if (const auto p = fraco.lock()) p->terminar(std::nullopt, u"timeout"_s);
    });
    QFuture<void> futuro = pendente->futuro;
    // The bridge may be gone by the time the wait ends (its end fails every waiting command).
    QPointer<IntegracaoNavegador> eu = this;
    co_await futuro;
    if (!eu) throw FalhaDoNavegador(u"integração encerrada"_s);
    // Removes the entry only if it is still this command's; a shutdown may have cleared the map
    // during the wait.
    if (_pendentes.value(id) == pendente) _pendentes.remove(id);
    if (!pendente->resposta) throw FalhaDoNavegador(pendente->falha);
    co_return std::move(*pendente->resposta);
}

QCoro::Task<std::optional<QString>> IntegracaoNavegador::lerAbaAtiva() {
    if (!conectado()) co_return std::nullopt;
    Json r;
    try {
        // Any failure, from a time-out to a closed bridge, becomes "no value": the caller learns
        // that there is no page, not why.
        r = co_await _pedir(u"read_active_tab"_s, Json::object());
    } catch (...) {
        co_return std::nullopt;
    }
    try {
        co_return co_await nucleo::executar([r = std::move(r)](nucleo::Andamento&) { return textoDaAba(r); },
                                            nucleo::OpcoesDoTrabalho{.dono = this});
    } catch (const nucleo::TrabalhoCancelado&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QByteArray>> IntegracaoNavegador::capturarAbaAtiva() {
    if (!conectado()) co_return std::nullopt;
    Json r;
    try {
        // The same path as lerAbaAtiva, with the decoding of the image done on the worker.
        r = co_await _pedir(u"capture_screenshot"_s, Json::object());
    } catch (...) {
        co_return std::nullopt;
    }
    try {
        co_return co_await nucleo::executar(
            [r = std::move(r)](nucleo::Andamento&) { return bytesDaCaptura(r); },
            nucleo::OpcoesDoTrabalho{.dono = this});
    } catch (const nucleo::TrabalhoCancelado&) {
        co_return std::nullopt;
    }
}

QCoro::Task<QString> IntegracaoNavegador::agir(QString acao, Json campos) {
    static const QStringList acoes = {u"open_url"_s, u"click"_s, u"type"_s, u"scroll"_s};
    // A name outside the list is refused before anything is sent.
    if (!acoes.contains(acao)) throw FalhaDoNavegador(u"Ação de navegador desconhecida."_s);
    Json enviados = Json::object();
    // Copies the four known fields and leaves out the rest, so what the caller adds beyond them
    // does not reach the extension.
    for (const char* chave : {"url", "selector", "text", "y"})
        if (campos.is_object() && campos.contains(chave)) enviados[chave] = campos[chave];
    // A failure to get an answer is thrown to the caller, while an action that the extension
    // reports as failed comes back as a sentence below.
    const Json r = co_await _pedir(acao, enviados);
    if (verdadeiro(r, "ok")) {
        const Json* m = json::campo(r, "message");
        co_return m ? json::formaDeTexto(*m) : u"Ação concluída."_s;
    }
    const Json* e = json::campo(r, "error");
    co_return u"Não foi possível agir no navegador: "_s +
        AberturaDePagina::erroDaExtensao(e ? json::formaDeTexto(*e) : u"falha desconhecida"_s);
}

QCoro::Task<QList<ItemDoHistorico>> IntegracaoNavegador::lerHistorico(int dias) {
    // Zero or a negative number of days becomes 7; 30 stays 30.
    Json campos{{"days", dias < 1 ? 7 : dias}};
    Json r = co_await _pedir(u"read_history"_s, std::move(campos));
    std::optional<QList<ItemDoHistorico>> itens;
    try {
        itens =
            co_await nucleo::executar([r = std::move(r)](nucleo::Andamento&) { return itensDoHistorico(r); },
                                      nucleo::OpcoesDoTrabalho{.dono = this});
    } catch (const nucleo::TrabalhoCancelado&) {
        // A cancelled job means that the bridge is gone, so it is reported with the same text that
        // a shutdown gives to waiting commands.
        throw FalhaDoNavegador(u"integração encerrada"_s);
    }
    if (!itens) throw FalhaDoNavegador(u"history_permission_required"_s);
    co_return std::move(*itens);
}

QCoro::Task<bool> IntegracaoNavegador::permiteHistorico() {
    if (!conectado()) co_return false;
    try {
        const Json r = co_await _pedir(u"history_permission"_s, Json::object());
        co_return verdadeiro(r, "allowed");
    } catch (...) {
        // Not knowing counts as not allowed.
        co_return false;
    }
}

namespace integracao_navegador {

QCoro::Task<std::optional<QString>> guardarCaptura(std::optional<QByteArray> captura) {
    // An absent capture and an empty one are treated alike, and nothing is written.
    if (!captura || captura->isEmpty()) co_return std::nullopt;
    imagem_compacta::ImagemGuardada guardada;
    try {
        guardada = co_await imagem_compacta::guardarImagemAnexada(std::move(*captura));
    } catch (const std::exception& e) {
        depuracao::escrever(QStringLiteral("[navegador] captura não guardada: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
    // The result describes the stored image by path, type and size; the image bytes are not part
    // of it.
    const Json resposta{{"path", json::utf8(guardada.path)}, {"mime", json::utf8(guardada.mime)}, {"bytes", guardada.tamanho}};
    co_return QString::fromStdString(json::compacto(resposta));
}

void ligarAoExecutor(Ferramentas& executor, IntegracaoNavegador& ponte) {
    // The functions below keep this raw pointer, so the bridge has to outlive their last use by
    // the executor.
    IntegracaoNavegador* p = &ponte;
    executor.lerAbaAtiva = [p](QString) { return p->lerAbaAtiva(); };
    executor.agirNoNavegador = [p](QString acao, Json campos) { return p->agir(std::move(acao), std::move(campos)); };
    // Chains two steps that may each give no value: a failed capture passes through guardarCaptura
    // and comes out as no value too.
    executor.capturarAbaAtiva = [p]() -> QCoro::Task<std::optional<QString>> {
        co_return co_await guardarCaptura(co_await p->capturarAbaAtiva());
    };
}

} // namespace integracao_navegador
