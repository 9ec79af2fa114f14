/*
 * Runs a single MCP request against a server started as a child process, exchanging one JSON
 * message per line over its standard input and output. pedir makes a private object for the call,
 * starts the program, does the opening handshake, sends the request and shuts the process down.
 * The process signals file answers by id or set an end flag and then emit mudou, which wakes
 * _resposta to look again.
 */
#include "core/mcp/mcp_stdio.h"

#include "core/base/relogio.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

constexpr char kVersaoDoProtocolo[] = "2025-03-26";

std::runtime_error erro(const QString& texto) {
    return std::runtime_error(texto.toStdString());
}

} // namespace

ChamadaStdioMcp::ChamadaStdioMcp(QObject* pai) : QObject(pai) {
    _processo.setProcessChannelMode(QProcess::SeparateChannels);
    connect(&_processo, &QProcess::readyReadStandardOutput, this, [this] {
        // The lines are filed before the signal, so the waiter that wakes finds the answer already
        // there.
        _lerLinhas();
        Q_EMIT mudou();
    });
    // Its diagnostics are not ours to keep; reading them keeps the pipe from filling.
    connect(&_processo, &QProcess::readyReadStandardError, this,
            [this] { _processo.readAllStandardError(); });
    connect(&_processo, &QProcess::finished, this, [this] {
        // Output left in the pipe is read before the end is flagged, so an answer written just
        // before the exit is still delivered.
        _lerLinhas();
        _terminou = true;
        Q_EMIT mudou();
    });
    connect(&_processo, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        // A program that fails to start emits no finished signal; without this the waiter would
        // sleep until the deadline. Other errors, such as a failed write, do not mean the process
        // is gone.
        if (e != QProcess::FailedToStart && e != QProcess::Crashed) return;
        _terminou = true;
        Q_EMIT mudou();
    });
}

void ChamadaStdioMcp::_lerLinhas() {
    _buffer += _processo.readAllStandardOutput();
    qsizetype fim;
    // Output arrives in arbitrary pieces: a chunk without its newline stays in the buffer until
    // the rest comes.
    while ((fim = _buffer.indexOf('\n')) >= 0) {
        const QByteArray linha = _buffer.left(fim).trimmed();
        // Removed before parsing, so a line skipped below is not met again. Text that is not JSON,
        // such as a log line, is simply passed over.
        _buffer.remove(0, fim + 1);
        const auto mensagem = json::tentarLer(linha);
        if (!mensagem || !mensagem->is_object()) continue;
        const Json* id = json::campo(*mensagem, "id");
        // Requests and notifications of the server carry a method; only answers are kept.
        if (!id || !id->is_number_integer() || mensagem->contains("method")) continue;
        _respostas.insert(id->get<qint64>(), *mensagem);
    }
}

void ChamadaStdioMcp::_enviar(const Json& mensagem) {
    _processo.write(json::bytes(mensagem) + '\n');
}

QCoro::Task<Json> ChamadaStdioMcp::_resposta(qint64 id) {
    QPointer<ChamadaStdioMcp> self(this);
    while (true) {
        // The object can be destroyed while this is suspended, so the guard is checked before any
        // member is touched.
        if (!self) throw erro(u"a chamada MCP foi encerrada"_s);
        // Looked for before the two end flags: an answer that arrived together with the exit or
        // the deadline still counts.
        if (_respostas.contains(id)) break;
        if (_esgotou) throw erro(u"o servidor MCP não respondeu a tempo"_s);
        if (_terminou) throw erro(u"o servidor MCP encerrou antes de responder"_s);
        // The signal only says that something changed, perhaps another id's answer, so the loop
        // checks everything again.
        co_await qCoro(this, &ChamadaStdioMcp::mudou);
    }
    const Json resposta = _respostas.take(id);
    if (const Json* falha = json::campo(resposta, "error")) {
        const Json* mensagem = json::campo(*falha, "message");
        throw erro(mensagem ? json::formaDeTexto(*mensagem) : json::texto(*falha));
    }
    const Json* resultado = json::campo(resposta, "result");
    // An answer with neither error nor result is taken as an empty object.
    Json saida = resultado ? *resultado : Json::object();
    co_return saida;
}

QCoro::Task<Json> ChamadaStdioMcp::chamarFerramenta(QString comando, QString ferramenta, Json argumentos,
                                                    qint64 limiteMs) {
    Json params{{"name", json::utf8(ferramenta)}, {"arguments", std::move(argumentos)}};
    // Named before the await: see core/base/gcc12.h.
    auto pedido = pedir(std::move(comando), u"tools/call"_s, std::move(params), limiteMs);
    Json resultado = co_await std::move(pedido);
    co_return resultado;
}

QCoro::Task<Json> ChamadaStdioMcp::listarFerramentas(QString comando, qint64 limiteMs) {
    auto pedido = pedir(std::move(comando), u"tools/list"_s, Json::object(), limiteMs);
    const Json resultado = co_await std::move(pedido);
    const Json* ferramentas = json::campo(resultado, "tools");
    // A result without a "tools" list gives an empty list, not an error.
    co_return ferramentas && ferramentas->is_array() ? *ferramentas : Json::array();
}

QCoro::Task<Json> ChamadaStdioMcp::pedir(QString comando, QString metodo, Json params, qint64 limiteMs) {
    // Splits on spaces and honours quotes: npx "a b" gives the program npx and the one argument a
    // b. No shell is involved, so pipes and variables are not interpreted.
    QStringList partes = QProcess::splitCommand(comando);
    if (partes.isEmpty()) throw erro(u"o servidor MCP não tem comando"_s);
    const std::unique_ptr<ChamadaStdioMcp> chamada(new ChamadaStdioMcp);
    ChamadaStdioMcp& c = *chamada;
    relogio::Temporizador prazo;
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &c, [&c] {
        c._esgotou = true;
        Q_EMIT c.mudou();
    });
    // One deadline covers start, handshake and request: of 10000 ms, a handshake of 4000 leaves
    // 6000.
    prazo.iniciar(limiteMs);
    const QString programa = partes.takeFirst();
    c._processo.start(programa, partes);

    // The failure is held back so that the shutdown below runs on both paths.
    std::exception_ptr falha;
    Json resultado;
    try {
        c._enviar(Json{{"jsonrpc", "2.0"},
                       {"id", 1},
                       {"method", "initialize"},
                       {"params",
                        {{"protocolVersion", kVersaoDoProtocolo},
                         {"capabilities", Json::object()},
                         {"clientInfo", {{"name", "Lumora"}, {"version", "1"}}}}}});
        // Named results: see core/base/gcc12.h.
        const Json inicio = co_await c._resposta(1);
        // The content is not used, but the wait is needed: a refused handshake throws here, before
        // the request is sent.
        Q_UNUSED(inicio);
        c._enviar(Json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
        c._enviar(Json{{"jsonrpc", "2.0"}, {"id", 2}, {"method", json::utf8(metodo)}, {"params", params}});
        const Json resposta = co_await c._resposta(2);
        resultado = resposta;
    } catch (...) {
        falha = std::current_exception();
    }
    prazo.parar();
    c._processo.closeWriteChannel();
    if (c._processo.state() != QProcess::NotRunning) {
        c._processo.kill();
        // Blocks this thread for up to two seconds so that the killed process can be collected
        // before its QProcess is destroyed.
        c._processo.waitForFinished(2'000);
    }
    if (falha) std::rethrow_exception(falha);
    co_return resultado;
}
