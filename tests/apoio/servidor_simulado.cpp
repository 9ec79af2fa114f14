/*
 * Answers HTTP requests on the loopback from scripts that a test registers by method and path. A
 * request enters through the default route into atender, which records it, picks a script, lets
 * its generator build a Roteiro and hands that to enviar. From there the answer goes out whole, in
 * chunks or cut short, partly from timers and gate signals that fire after atender has returned,
 * so the response is held by QPointer. The pairing boxes answer where no script matches, and
 * McpsDaConta is an ordinary pair of scripts over its own public list and revision.
 */
#include "apoio/servidor_simulado.h"

#include "core/base/json.h"
#include "core/base/relogio.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace apoio {

QByteArray PedidoGravado::cabecalho(QByteArrayView nome) const {
    // The first header of that name wins, whatever its case. An absent header and an empty one
    // both give an empty array.
    for (const auto& [n, v] : cabecalhos)
        if (n.compare(nome, Qt::CaseInsensitive) == 0) return v;
    return {};
}

void Comporta::abrir() {
    // The flag is set before the signal, so a slot that asks aberta() already sees the gate open,
    // and a second call emits nothing.
    if (_aberta) return;
    _aberta = true;
    Q_EMIT abriu();
}

Roteiro Roteiro::json(int status, const QByteArray& corpo) {
    Roteiro r;
    r.status = status;
    r.corpo = corpo;
    return r;
}

Roteiro Roteiro::eventos(const QList<QByteArray>& dados, qint64 intervaloMs) {
    Roteiro r;
    r.tipo = "text/event-stream";
    // The interval comes before the first event too: three events at 100 ms leave about 100, 200
    // and 300 ms after the head.
    for (const QByteArray& d : dados)
        r.pedacos.append({intervaloMs, "data: " + d + "\n\n"});
    return r;
}

ServidorSimulado::ServidorSimulado(quint16 porta)
    : _servidor(std::make_unique<servidor_http::ServidorHttp>()) {
    // The route is set before listening starts, so no request can arrive without a handler. A port
    // that does not open ends the whole test program.
    _servidor->rotaPadrao([this](const servidor_http::PedidoAoServidorHttp& p,
                                 servidor_http::RespostaDoServidorHttp* r) { atender(p, r); });
    if (!_servidor->ouvir(QHostAddress::LocalHost, porta)) qFatal("o servidor simulado não abriu a porta");
}

ServidorSimulado::~ServidorSimulado() = default;

void ServidorSimulado::roteirizar(const QByteArray& metodo, const QString& caminho, Roteiro roteiro) {
    roteirizar(metodo, caminho, [roteiro](const PedidoGravado&) { return roteiro; });
}

void ServidorSimulado::roteirizarEmSequencia(const QByteArray& metodo, const QString& caminho,
                                             QList<Roteiro> roteiros) {
    // Copies of a std::function must share one queue, hence the shared pointer.
    auto fila = std::make_shared<QList<Roteiro>>(std::move(roteiros));
    roteirizar(metodo, caminho, [fila](const PedidoGravado&) {
        // The last script stays in the queue: with A and B the calls get A, B, B. An empty list
        // answers 404.
        if (fila->size() > 1) return fila->takeFirst();
        return fila->isEmpty() ? Roteiro::json(404, {}) : fila->first();
    });
}

void ServidorSimulado::roteirizar(const QByteArray& metodo, const QString& caminho,
                                  std::function<Roteiro(const PedidoGravado&)> gerar) {
    // A later script for the same route replaces the earlier one.
    _entradas.removeIf([&](const Entrada& e) { return e.metodo == metodo && e.caminho == caminho; });
    // The place in the list matters: atender takes the last entry that matches, so a script added
    // later also beats an earlier one whose pattern overlaps it.
    _entradas.append({metodo, caminho, std::move(gerar)});
}

QString ServidorSimulado::url() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(porta());
}

quint16 ServidorSimulado::porta() const {
    return _servidor->porta();
}

QList<PedidoGravado> ServidorSimulado::pedidosEm(const QString& caminho) const {
    QList<PedidoGravado> r;
    for (const auto& p : _pedidos)
        if (p.caminho == caminho) r.append(p);
    return r;
}

namespace {

// Sends the chunks one after another on the system clock.
void enviarPedacos(QPointer<servidor_http::RespostaDoServidorHttp> resposta, QList<Pedaco> pedacos,
                   bool derrubar) {
    // The response may be gone by the time a timer calls back; the remaining chunks are then
    // dropped.
    if (!resposta) return;
    if (pedacos.isEmpty()) {
        if (derrubar)
            resposta->fecharSemResposta();
        else
            resposta->terminar();
        return;
    }
    const Pedaco p = pedacos.takeFirst();
    // The closure owns copies of this chunk and of the rest, since it may run long after this call
    // has returned. It looks at the gate when the delay is over, not when the chunk is queued, so
    // a gate opened during the delay holds nothing back.
    auto seguir = [resposta, p, pedacos, derrubar] {
        if (!resposta) return;
        if (p.comporta && !p.comporta->aberta()) {
            // A gate opens once, so this fires at most once; the connection ends with the
            // response, and a dropped one sends nothing.
            QObject::connect(p.comporta.get(), &Comporta::abriu, resposta.data(),
                             [resposta, p, pedacos, derrubar] {
                                 if (!resposta) return;
                                 resposta->escrever(p.dados);
                                 enviarPedacos(resposta, pedacos, derrubar);
                             });
            return;
        }
        resposta->escrever(p.dados);
        enviarPedacos(resposta, pedacos, derrubar);
    };
    if (p.atrasoMs <= 0)
        seguir();
    else
        relogio::depois(p.atrasoMs, resposta, seguir);
}

void enviar(QPointer<servidor_http::RespostaDoServidorHttp> resposta, const Roteiro& r) {
    if (!resposta) return;
    // This case comes before the others, so the script's headers, chunks and body are not used
    // when cortar is set.
    if (r.cortar) {
        // A head that promises a body which never comes: the client sees the connection end
        // in the middle of the answer (one closed before any byte looks like a stale kept-alive
        // connection, and an HTTP client quietly sends the request again).
        resposta->iniciarCorpo(r.status, 1024, r.tipo);
        // Closing waits for the next turn of the event loop, and it uses a Qt timer rather than
        // relogio, so no clock has to be advanced for it.
        QTimer::singleShot(0, resposta.data(), [resposta] {
            if (resposta) resposta->fecharSemResposta();
        });
        return;
    }
    for (const auto& [n, v] : r.cabecalhos)
        resposta->definirCabecalho(n, v);
    if (!r.pedacos.isEmpty()) {
        if (r.derrubarNoMeio) {
            // A stream that drops promises one byte more than its chunks: a chunked body closed
            // between two chunks can pass for a whole one (a client that reads the last chunk
            // and the close together takes the close for the end), a short one never does.
            qint64 total = 0;
            // Chunks of 10 and 20 bytes promise 31, so the client is still waiting for one byte
            // when the connection drops.
            for (const Pedaco& p : r.pedacos)
                total += p.dados.size();
            resposta->iniciarCorpo(r.status, total + 1, r.tipo);
        } else {
            resposta->iniciarFluxo(r.status, r.tipo);
        }
        enviarPedacos(resposta, r.pedacos, r.derrubarNoMeio);
        return;
    }
    if (r.derrubarNoMeio) {
        // Promise the whole body, send half of it, then drop the connection.
        resposta->iniciarCorpo(r.status, r.corpo.size(), r.tipo);
        // A body of 9 bytes is announced as 9 and 4 of them are sent.
        resposta->escrever(r.corpo.left(std::max<qsizetype>(1, r.corpo.size() / 2)));
        relogio::depois(0, resposta, [resposta] {
            if (resposta) resposta->fecharSemResposta();
        });
        return;
    }
    resposta->responder(r.status, r.corpo, r.tipo);
}

} // namespace

void ServidorSimulado::servirPareamento(const QString& prefixo) {
    // Having a value is what turns the rendezvous on, even when the prefix given is empty.
    _prefixoDoPareamento = prefixo + u"/zu/pareamento";
}

Roteiro ServidorSimulado::atenderPareamento(const PedidoGravado& pedido, const QString& resto) {
    auto erro = [](int status, const char* tipo) {
        return Roteiro::json(status,
                             QByteArray(R"({"error":{"type":")") + tipo + R"(","message":")" + tipo + "\"}}");
    };
    if (pedido.metodo == "POST" && resto.isEmpty()) {
        // A body that tentarLer cannot read counts as an empty object, so it ends in the 400 below
        // like a missing id.
        const Json corpo = json::tentarLer(pedido.corpo).value_or(Json::object());
        const QString id = json::qs(corpo.value("id", Json()));
        if (id.isEmpty()) return erro(400, "pairing_bad_request");
        if (caixasDePareamento.contains(id)) return erro(409, "pairing_id_taken");
        caixasDePareamento.insert(id, json::qs(corpo.value("token", Json())));
        return Roteiro::json(200, R"({"ok":true,"expira_em":4102444800})");
    }
    // The caller matches by prefix alone, so a path such as "/zu/pareamentox" gets here with "x"
    // left over and must be refused.
    if (!resto.startsWith(u'/')) return erro(404, "pairing_not_found");
    const QString id = resto.mid(1);
    if (pedido.metodo == "GET") {
        if (!caixasDePareamento.contains(id)) return erro(404, "pairing_not_found");
        return Roteiro::json(200, json::bytes(Json{{"token", json::js(caixasDePareamento.value(id))}}));
    }
    if (pedido.metodo == "DELETE") {
        // remove returns how many boxes went, so deleting the same id twice gives 200 and then
        // 404.
        if (!caixasDePareamento.remove(id)) return erro(404, "pairing_not_found");
        return Roteiro::json(200, R"({"ok":true})");
    }
    return erro(405, "pairing_method");
}

void ServidorSimulado::atender(const servidor_http::PedidoAoServidorHttp& pedido,
                               servidor_http::RespostaDoServidorHttp* resposta) {
    PedidoGravado g{pedido.metodo,     pedido.caminho, QString::fromUtf8(pedido.consultaBruta),
                    pedido.cabecalhos, pedido.corpo,   pedido.alvo};
    // Recorded before a script is looked for, so requests that end in 404 are kept as well.
    _pedidos.append(g);
    const Entrada* escolhida = nullptr;
    for (const Entrada& e : std::as_const(_entradas))
        if ((e.metodo == "*" || e.metodo == pedido.metodo) &&
            (e.caminho == pedido.caminho ||
             (e.caminho.endsWith(u'*') && pedido.caminho.startsWith(QStringView(e.caminho).chopped(1)))))
            escolhida = &e;
    if (!escolhida && _prefixoDoPareamento && pedido.caminho.startsWith(*_prefixoDoPareamento)) {
        const Roteiro r = atenderPareamento(g, pedido.caminho.mid(_prefixoDoPareamento->size()));
        resposta->responder(r.status, r.corpo, r.tipo);
        return;
    }
    if (!escolhida) {
        resposta->responder(404, R"({"error":"sem roteiro"})");
        return;
    }
    const Roteiro r = escolhida->gerar(g);
    QPointer<servidor_http::RespostaDoServidorHttp> alvo(resposta);
    if (r.segurarCabecaMs <= 0) {
        enviar(alvo, r);
        return;
    }
    // The held head goes once: when the time is up or when the gate opens, whichever first.
    auto foi = std::make_shared<bool>(false);
    // The timer and the gate hold copies of this closure that share one flag. With refazer the
    // answer is built at sending time, and a hold set in that new answer is ignored, because
    // enviar does not look at it.
    auto mandar = [alvo, r, foi] {
        if (*foi) return;
        *foi = true;
        enviar(alvo, r.refazer ? r.refazer() : r);
    };
    relogio::depois(r.segurarCabecaMs, resposta, mandar);
    if (r.acordar) {
        // abriu will not fire again for a gate already open, so the answer goes now and the timer
        // later finds the flag set.
        if (r.acordar->aberta())
            mandar();
        else
            QObject::connect(r.acordar.get(), &Comporta::abriu, resposta, mandar);
    }
}

} // namespace apoio

namespace apoio {

// The routes keep a pointer to this object, so it must stay alive and in place while the server
// can still receive requests for them.
McpsDaConta::McpsDaConta(ServidorSimulado& servidor, const QString& prefixo) {
    // Reads the list and the revision at each call, so what a test changes in those fields shows
    // in the next answer.
    auto resposta = [this] {
        Json r = Json::object();
        r["data"] = lista;
        r["revision"] = revisao;
        return Roteiro::json(200, json::bytes(r));
    };
    servidor.roteirizar("GET", prefixo + u"/mcps", [resposta](const PedidoGravado&) { return resposta(); });
    servidor.roteirizar("*", prefixo + u"/mcps/*", [this, prefixo, resposta](const PedidoGravado& p) {
        // Six is the length of "/mcps/": with prefix "/zu", the slug of "/zu/mcps/a%20b" starts at
        // 9 and decodes to "a b".
        const QString slug = QUrl::fromPercentEncoding(p.caminho.mid(prefixo.size() + 6).toUtf8());
        // A forced conflict is used up even if If-Match was wrong as well. Neither kind of 409
        // touches the list or the revision.
        if (conflitos > 0 || p.cabecalho("If-Match") != QByteArray::number(revisao)) {
            if (conflitos > 0) --conflitos;
            return Roteiro::json(409, R"({"error":"revisao"})");
        }
        // The old entry goes first and PUT then appends the new one, so a replaced entry moves to
        // the end. Deleting an unknown slug still counts as a write.
        Json nova = Json::array();
        for (const Json& e : lista)
            if (json::qs(e.value("slug", Json(""))) != slug) nova.push_back(e);
        if (p.metodo == "PUT") nova.push_back(json::ler(p.corpo));
        lista = nova;
        // A PUT with If-Match 1 takes the revision from 1 to 2; repeated with 1, it gets 409.
        ++revisao;
        // Runs before the answer is built, so what the callback changes in the list or revision is
        // already in this answer.
        if (aoEscrever) aoEscrever(++_escritas);
        return resposta();
    });
}

} // namespace apoio
