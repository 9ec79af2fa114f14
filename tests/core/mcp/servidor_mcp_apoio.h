#pragma once

// Real MCP servers for the client's tests: a Python program that speaks JSON-RPC lines on its
// standard streams (started through the shell, as configured servers are) and a loopback HTTP
// server whose answers each test writes. Both keep what they received.

#include "core/base/json.h"
#include "core/rede/servidor_http.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <functional>

namespace apoio_mcp {

// Modes are words on the command line: "sair_no_aperto" exits on initialize, "paginas"
// serves 90, 90 and 70 resources with more behind. Besides the listed tools, "sem_fim" writes
// one line that never ends, "neto" starts a grandchild in a session of its own and answers
// its pid, "ambiente" answers the server's environment as a JSON object, "id_nulo" sends
// requests whose ids are null or an object before its answer, "oito_megas" answers a text
// of almost 8 MiB, "medida" answers a text of {"texto": n} characters or a line of exactly
// {"linha": n} bytes. Every message
// received is appended to the log file, one JSON object per line.
inline constexpr char kServidorStdio[] = R"PY(import json, os, subprocess, sys, time
log = open(sys.argv[1], "a")
modos = set(sys.argv[2:])
print("servidor de teste pronto", flush=True)
def enviar(m):
    print(json.dumps(m), flush=True)
def responder(i, r):
    enviar({"jsonrpc": "2.0", "id": i, "result": r})
png = "iVBORw0KGgo="
ferramentas = [
    {"name": "eco", "description": "Repete", "inputSchema": {"type": "object"}},
    {"name": "a__b", "title": " Duplo ", "inputSchema": {"type": "object"}},
    {"name": "apagar", "annotations": {"destructiveHint": True}},
    {"name": "imagens"}, {"name": "sumida"}, {"name": "pingar"}, {"name": "enorme"},
    {"name": "lixo"}, {"name": "nunca"}, {"name": "morrer"}, {"name": "segredo"}, {"name": "vazia"},
]
pendente = None
for linha in sys.stdin:
    m = json.loads(linha)
    log.write(json.dumps(m) + "\n"); log.flush()
    metodo = m.get("method")
    i = m.get("id")
    if metodo is None:
        if pendente is not None and i in ("s1", "s2"):
            if i == "s2":
                responder(pendente, {"content": [{"type": "text", "text": "pingado"}]})
                pendente = None
        continue
    if i is None:
        continue
    if metodo == "initialize":
        if "sair_no_aperto" in modos:
            sys.exit(3)
        responder(i, {"protocolVersion": m["params"]["protocolVersion"],
                      "capabilities": {"tools": {}, "resources": {}, "prompts": {}},
                      "serverInfo": {"name": "teste", "version": "1"}})
    elif metodo == "tools/list":
        cursor = m["params"].get("cursor")
        if cursor is None:
            responder(i, {"tools": ferramentas[:6], "nextCursor": "p2"})
        else:
            responder(i, {"tools": ferramentas[6:]})
    elif metodo == "tools/call":
        nome = m["params"]["name"]
        args = m["params"].get("arguments", {})
        if nome == "eco":
            responder(i, {"content": [{"type": "text", "text": "<b>" + json.dumps(args) + "</b>"}]})
        elif nome == "a__b":
            responder(i, {"content": [{"type": "text", "text": "ab"}]})
        elif nome == "apagar":
            responder(i, {"content": [{"type": "text", "text": "apagado"}]})
        elif nome == "imagens":
            responder(i, {"content": [{"type": "image", "mimeType": "image/png", "data": png}] * 5})
        elif nome == "sumida":
            responder(i, {"content": [{"type": "text", "text": "Unknown tool: sumida"}], "isError": True})
        elif nome == "pingar":
            pendente = i
            enviar({"jsonrpc": "2.0", "id": "s1", "method": "ping"})
            enviar({"jsonrpc": "2.0", "id": "s2", "method": "sampling/createMessage", "params": {}})
        elif nome == "enorme":
            sys.stdout.write("x" * 20000000 + "\n"); sys.stdout.flush()
            responder(i, {"content": [{"type": "text", "text": "depois da linha enorme"}]})
        elif nome == "sem_fim":
            while True:
                sys.stdout.write("y" * 65536)
        elif nome == "neto":
            # A grandchild in a session of its own, out of the server's process group.
            neto = subprocess.Popen(["sleep", "300"], start_new_session=True)
            responder(i, {"content": [{"type": "text", "text": str(neto.pid)}]})
        elif nome == "ambiente":
            responder(i, {"content": [{"type": "text", "text": json.dumps(dict(os.environ))}]})
        elif nome == "lixo":
            print('{"jsonrpc": "2.0", "id": ' + str(i) + ', "result": {', flush=True)
            print("[1, 2", flush=True)
            responder(i, {"content": [{"type": "text", "text": "depois do lixo"}]})
        elif nome == "nunca":
            pass
        elif nome == "morrer":
            sys.exit(1)
        elif nome == "segredo":
            sys.stderr.write("Authorization: Bearer sk-segredo-muito-longo-1234567890\n"); sys.stderr.flush()
            enviar({"jsonrpc": "2.0", "id": i, "error": {"code": -1,
                    "message": "falhou com Authorization: Bearer sk-segredo-muito-longo-1234567890"}})
        elif nome == "mudar":
            ferramentas.append({"name": "nova"})
            enviar({"jsonrpc": "2.0", "method": "notifications/tools/list_changed"})
            responder(i, {"content": [{"type": "text", "text": "mudou"}]})
        elif nome == "oito_megas":
            # A text just under the line ceiling once written as JSON.
            responder(i, {"content": [{"type": "text", "text": "inicio" + "x" * (8 * 1024 * 1024 - 300) + "fim"}]})
        elif nome == "medida":
            # "inicio", x's and "fim": a text of args["texto"] characters, or as long as makes
            # the answer's line exactly args["linha"] bytes.
            vazia = json.dumps({"jsonrpc": "2.0", "id": i, "result": {"content": [{"type": "text", "text": ""}]}})
            n = args["texto"] if "texto" in args else args["linha"] - len(vazia)
            responder(i, {"content": [{"type": "text", "text": "inicio" + "x" * (n - 9) + "fim"}]})
        elif nome == "id_nulo":
            # Requests with an id no request may carry: nothing is owed to them.
            enviar({"jsonrpc": "2.0", "id": None, "method": "ping"})
            enviar({"jsonrpc": "2.0", "id": None, "method": "sampling/createMessage", "params": {}})
            enviar({"jsonrpc": "2.0", "id": {"x": 1}, "method": "ping"})
            responder(i, {"content": [{"type": "text", "text": "nulos enviados"}]})
        elif nome == "vazia":
            responder(i, {"content": [], "structuredContent": {"n": 1}})
        else:
            responder(i, {"content": [{"type": "text", "text": "Unknown tool: " + nome}], "isError": True})
    elif metodo == "resources/list":
        cursor = m["params"].get("cursor")
        if "paginas" in modos:
            n = {None: 90, "2": 90, "3": 70, "4": 50}[cursor]
            prox = {None: "2", "2": "3", "3": "4", "4": "5"}[cursor]
            base = {None: 0, "2": 90, "3": 180, "4": 250}[cursor]
            responder(i, {"resources": [{"uri": "file:///r%d" % (base + k), "name": "r"} for k in range(n)],
                          "nextCursor": prox})
        else:
            responder(i, {"resources": [{"uri": "file:///a.txt", "name": "a", "mimeType": "text/plain", "size": 3}]})
    elif metodo == "resources/templates/list":
        enviar({"jsonrpc": "2.0", "id": i, "error": {"code": -32601, "message": "Method not found"}})
    elif metodo == "resources/read":
        responder(i, {"contents": [{"uri": m["params"]["uri"], "text": "abc"}]})
    elif metodo == "prompts/list":
        responder(i, {"prompts": [{"name": "resumo", "description": "Resume",
                                    "arguments": [{"name": "n", "required": True, "description": "quantos"}]}]})
    elif metodo == "prompts/get":
        responder(i, {"description": "d", "messages": [
            {"role": "user", "content": {"type": "text", "text": json.dumps(m["params"].get("arguments"))}}]})
    else:
        enviar({"jsonrpc": "2.0", "id": i, "error": {"code": -32601, "message": "Method not found"}})
)PY";

// The script written into `pasta`, and the shell command that starts it with its log and modes.
inline QString comandoStdio(const QString& pasta, const QString& modos = {}) {
    const QString script = QDir(pasta).filePath(QStringLiteral("servidor_mcp.py"));
    QFile f(script);
    if (f.open(QIODevice::WriteOnly)) f.write(kServidorStdio);
    f.close();
    // A pipeline and a "cd": ending the shell alone would leave the server running.
    return QStringLiteral("cd '") + pasta + QStringLiteral("' && python3 '") + script + QStringLiteral("' '") +
           QDir(pasta).filePath(QStringLiteral("recebidas.jsonl")) + QStringLiteral("' ") + modos;
}

// What the stdio server received.
inline QList<Json> recebidas(const QString& pasta) {
    QList<Json> lista;
    QFile f(QDir(pasta).filePath(QStringLiteral("recebidas.jsonl")));
    if (!f.open(QIODevice::ReadOnly)) return lista;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (auto j = json::tentarLer(linha)) lista << *j;
    return lista;
}

// A loopback HTTP MCP server: every POST to "/mcp" is kept and handed to `responder`.
struct ServidorHttpMcp {
    servidor_http::ServidorHttp http;
    struct Recebido {
        Json corpo;
        servidor_http::Cabecalhos cabecalhos;
        QByteArray cabecalho(QByteArrayView nome) const {
            for (const auto& [n, v] : cabecalhos)
                if (QByteArrayView(n).compare(nome, Qt::CaseInsensitive) == 0) return v;
            return {};
        }
        bool tem(QByteArrayView nome) const {
            for (const auto& [n, v] : cabecalhos)
                if (QByteArrayView(n).compare(nome, Qt::CaseInsensitive) == 0) return true;
            return false;
        }
    };
    QList<Recebido> recebidos;
    std::function<void(const Json&, servidor_http::RespostaDoServidorHttp*)> responder;

    ServidorHttpMcp() {
        http.rota(
            "POST", QStringLiteral("/mcp"),
            [this](const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
                const Json corpo = json::tentarLer(p.corpo).value_or(Json());
                recebidos << Recebido{corpo, p.cabecalhos};
                if (responder) responder(corpo, r);
            });
        http.ouvir();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:") + QString::number(http.porta()) + QStringLiteral("/mcp"); }

    // The usual answer: initialize with the version asked, notifications with 202, the rest
    // with `resultado`.
    static void padrao(const Json& m, servidor_http::RespostaDoServidorHttp* r,
                       const Json& resultado = Json::object()) {
        if (!m.contains("id")) {
            r->responder(202, {});
            return;
        }
        Json res = resultado;
        if (m.value("method", "") == "initialize")
            res = Json{{"protocolVersion", m["params"]["protocolVersion"]}, {"capabilities", {{"tools", Json::object()}}}};
        r->responder(200, json::bytes(Json{{"jsonrpc", "2.0"}, {"id", m["id"]}, {"result", res}}));
    }
};

} // namespace apoio_mcp
