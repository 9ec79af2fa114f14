// One language-server session: the process, the JSON-RPC channel over its standard streams,
// the published diagnostics and the orderly end.

#include "core/lsp/lsp.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/nucleo/processo.h"
#include "core/rede/canal_jsonrpc.h"
#include "core/texto/idioma.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

// Deeper answers are refused rather than walked.
constexpr std::size_t kProfundidadeMaxima = 512;

QString naoRespondeu(const QString& metodo) {
    return idioma::t(u"O servidor de linguagem não respondeu a %1."_s).arg(metodo);
}

// The limit is shown in whole units of 1,048,576 bytes. The text is built once in the constructor
// and handed to the channel as its reason for breaking.
QString mensagemLongaDemais() {
    return idioma::
        t(u"O servidor de linguagem mandou uma mensagem maior que o limite de %1 MB; a sessão foi encerrada."_s)
            .arg(lsp::kMaiorMensagem / 1'048'576);
}

// Of each burst of the server's diagnostics, this much is kept; the rest is read and dropped.
constexpr qint64 kTetoDoErro = 4'000;

} // namespace

// A wait for a document's diagnostics.
struct _SessaoLsp::Espera {
    // Stays null when the wait ends by timeout; esperarDiagnosticos then returns an empty list.
    Json resultado;
    bool fim = false;
    espera_com_prazo::Gatilho gatilho;

    // Ends the wait once, whether the server or the timer comes first. `fim` is set before the
    // signal because a waiter may resume during it, and `resultado` must be filled before this
    // call.
    void concluir() {
        if (fim) return;
        fim = true;
        Q_EMIT gatilho.disparou();
    }
};

// Sets up the channel before any process exists, so the write callback tests `_processo`. The
// callbacks hold a bare `this`, which works because the session owns the channel.
_SessaoLsp::_SessaoLsp() {
    jsonrpc::Opcoes opcoes;
    opcoes.enquadramento = jsonrpc::Enquadramento::ContentLength;
    opcoes.tetoDaMensagem = lsp::kMaiorMensagem;
    opcoes.profundidadeMaxima = kProfundidadeMaxima;
    opcoes.origem = idioma::t(u"saída do servidor de linguagem"_s);
    opcoes.fraseDoExcesso = mensagemLongaDemais();
    _rpc = std::make_unique<jsonrpc::Canal>(std::move(opcoes), [this](const QByteArray& bytes) {
        if (_processo) _processo->escrever(bytes);
    });
    _rpc->aoNotificar = [this](const Json& m) { _diagnosticosPublicados(m); };
    // A one-query session serves none of the server's own requests; it is not answered, and
    // the server goes on without.
    _rpc->aoPedido = [](const QString&, const Json&) -> std::optional<Json> { return std::nullopt; };
    // A broken channel, for example after an oversized message, ends the server too instead of
    // leaving it running unheard.
    _rpc->aoQuebrar = [this](const QString& motivo) { _cortar(motivo); };
}

_SessaoLsp::~_SessaoLsp() {
    if (_processo) {
        // Signals are cut first so that stopping the process can't call back into an object being
        // destroyed. That also silences `terminou`, so _terminou is called by hand below.
        _processo->disconnect(this);
        // The server and whatever it started end with the session.
        _processo->pararJa(2'000);
    }
    _terminou();
}

// Picks the language identifier sent in didOpen from the extension, ignoring case. Headers ending
// in h are announced as C++, and unlisted extensions as plaintext.
QString _SessaoLsp::_linguagem(const QString& caminho) {
    static const QHash<QString, QString> ids = {
        {u"dart"_s, u"dart"_s},
        {u"js"_s, u"javascript"_s},
        {u"jsx"_s, u"javascriptreact"_s},
        {u"ts"_s, u"typescript"_s},
        {u"tsx"_s, u"typescriptreact"_s},
        {u"py"_s, u"python"_s},
        {u"go"_s, u"go"_s},
        {u"rs"_s, u"rust"_s},
        {u"c"_s, u"c"_s},
        {u"cc"_s, u"cpp"_s},
        {u"cpp"_s, u"cpp"_s},
        {u"h"_s, u"cpp"_s},
        {u"hpp"_s, u"cpp"_s},
        {u"php"_s, u"php"_s},
        {u"java"_s, u"java"_s},
        {u"kt"_s, u"kotlin"_s},
        {u"kts"_s, u"kotlin"_s},
        {u"cs"_s, u"csharp"_s},
        {u"rb"_s, u"ruby"_s},
        {u"swift"_s, u"swift"_s},
    };
    const QString base = caminho.mid(caminho.lastIndexOf(u'/') + 1);
    const qsizetype ponto = base.lastIndexOf(u'.');
    // Position 0 is refused as well, so a dotfile such as ".py" is plaintext and isn't taken for a
    // Python source.
    if (ponto <= 0) return u"plaintext"_s;
    return ids.value(base.mid(ponto + 1).toLower(), u"plaintext"_s);
}

// Writes an error reply as compact text, recursing through objects and arrays. Strings appear
// without quotes, so a code and a message read as {code: -32601, message: x}.
QString _SessaoLsp::textoDoErroParaTeste(const Json& erro) {
    if (erro.is_string()) return json::qs(erro);
    if (erro.is_object()) {
        QStringList partes;
        for (auto it = erro.begin(); it != erro.end(); ++it)
            partes << QString::fromStdString(it.key()) + u": "_s + textoDoErroParaTeste(it.value());
        return u'{' + partes.join(u", "_s) + u'}';
    }
    if (erro.is_array()) {
        QStringList partes;
        for (const Json& e : erro)
            partes << textoDoErroParaTeste(e);
        return u'[' + partes.join(u", "_s) + u']';
    }
    if (erro.is_null()) return u"null"_s;
    return json::formaDeTexto(erro);
}

// Starts the process, performs the handshake and hands over a session ready for requests.
// Arguments are taken by value because the coroutine suspends and may outlive the caller's
// variables. A failure leaves as an exception, never as a null session.
QCoro::Task<std::shared_ptr<_SessaoLsp>> _SessaoLsp::iniciar(ServidorLsp servidor, QString raiz,
                                                             qint64 limiteMs) {
    std::shared_ptr<_SessaoLsp> s(new _SessaoLsp());
    // Set before the handshake because "initialize" goes through pedir and obeys the same limit.
    s->_limiteMs = limiteMs;
    nucleo::Pedido pedido;
    pedido.programa = servidor.executavel;
    pedido.argumentos = servidor.argumentos;
    pedido.pasta = raiz;
    // The server speaks on its standard input; it sees the base environment (its PATH
    // included) and nothing of this program's secrets.
    pedido.entradaNula = false;
    s->_processo = std::make_unique<nucleo::Processo>(std::move(pedido));
    // The connections use a raw pointer: capturing the shared_ptr would make the session own a
    // process whose connection owns the session, and neither would be released.
    _SessaoLsp* eu = s.get();
    connect(s->_processo.get(), &nucleo::Processo::saidaPronta, eu, &_SessaoLsp::_lerSaida);
    connect(s->_processo.get(), &nucleo::Processo::erroPronto, eu, &_SessaoLsp::_lerErros);
    connect(s->_processo.get(), &nucleo::Processo::terminou, eu, [eu] {
        // The error stream is read first, so the server's last words become the reason _terminou
        // gives to requests still waiting.
        eu->_lerErros();
        eu->_terminou();
    });
    if (!co_await s->_processo->iniciar()) {
        const QString motivo = s->_processo->erroDeInicio();
        // The channel is closed along with the throw, so the session doesn't look open while it is
        // being dropped.
        s->_rpc->fechar(motivo);
        throw ErroDeEstado(motivo);
    }

    Json capacidades = Json::object();
    capacidades["textDocument"] =
        Json{{"publishDiagnostics", Json::object()},
             {"documentSymbol", Json::object()},
             {"references", Json::object()},
             {"definition", Json::object()},
             {"hover", Json{{"contentFormat", Json::array({"markdown", "plaintext"})}}},
             {"completion", Json{{"completionItem", Json::object()}}},
             {"codeAction", Json::object()},
             {"formatting", Json::object()},
             {"callHierarchy", Json::object()},
             {"rename", Json{{"prepareSupport", false}}}};
    capacidades["workspace"] =
        Json{{"workspaceEdit", Json{{"documentChanges", true}}}, {"symbol", Json::object()}};
    Json params = Json::object();
    // The protocol passes the parent's process id so that a server can end itself if this program
    // dies.
    params["processId"] = QCoreApplication::applicationPid();
    params["rootUri"] = json::js(lsp::uriDe(lsp::normalizado(raiz), true));
    params["capabilities"] = std::move(capacidades);
    params["clientInfo"] = Json{{"name", "Lumora"}, {"version", "lumora.lsp.v1"}};
    Json resposta;
    try {
        resposta = co_await s->pedir(u"initialize"_s, std::move(params));
    } catch (...) {
        // Nothing is left running after a failed start.
        s->_processo->disconnect(eu);
        s->_processo->pararJa(2'000);
        s->_terminou();
        throw;
    }
    // Without a proper "capabilities" object the session still starts, and `_capacidades` keeps
    // its initial value.
    if (resposta.is_object())
        if (const Json* c = json::campo(resposta, "capabilities"); c && c->is_object()) s->_capacidades = *c;
    // The protocol requires this notice after the initialize reply and before ordinary requests,
    // so the session is returned only once it has been sent.
    s->notificar(u"initialized"_s, Json::object());
    co_return s;
}

// Guards both pedir and notificar, so sending on an ended session throws at once instead of
// waiting out the time limit.
void _SessaoLsp::_exigirAberta() const {
    if (!_processo || _rpc->fechado())
        throw ErroDeEstado(idioma::t(u"O servidor de linguagem encerrou antes de responder."_s));
}

// Sends one request and returns its result. A timeout throws ErroDePrazo; a cancelled or closed
// channel and an error reply throw ErroDeEstado, so callers can tell a slow server from a failed
// one.
QCoro::Task<Json> _SessaoLsp::pedir(QString metodo, Json params) {
    _exigirAberta();
    jsonrpc::Resposta r = co_await _rpc->pedir(metodo, std::move(params), _limiteMs);
    switch (r.fim) {
    case jsonrpc::Resposta::Fim::Respondido:
        break;
    case jsonrpc::Resposta::Fim::Prazo:
        throw ErroDePrazo(naoRespondeu(metodo));
    case jsonrpc::Resposta::Fim::Cancelado:
    case jsonrpc::Resposta::Fim::Fechado:
        // The channel's own reason, such as the server's last error output, is more useful than
        // the general sentence and is preferred when present.
        throw ErroDeEstado(r.motivo.isEmpty()
                               ? idioma::t(u"O servidor de linguagem encerrou antes de responder."_s)
                               : r.motivo);
    }
    if (const Json* erro = r.erro()) throw ErroDeEstado(textoDoErroParaTeste(*erro));
    const Json* resultado = json::campo(r.mensagem, "result");
    // A reply without "result" is returned as null, just like an explicit null, so callers must
    // accept null as "nothing found".
    co_return resultado ? *resultado : Json();
}

void _SessaoLsp::notificar(const QString& metodo, Json params) {
    _exigirAberta();
    _rpc->notificar(metodo, std::move(params));
}

void _SessaoLsp::_lerSaida() {
    if (!_processo) return;
    // After a break the output is still emptied, and dropped.
    _rpc->lerDe(*_processo);
}

// Receives every notification from the server and keeps only published diagnostics; the rest are
// ignored.
void _SessaoLsp::_diagnosticosPublicados(const Json& m) {
    const Json* metodo = json::campo(m, "method");
    if (!metodo || !metodo->is_string() || json::qs(*metodo) != u"textDocument/publishDiagnostics") return;
    const Json* params = json::campo(m, "params");
    if (!params || !params->is_object()) return;
    const Json* uri = json::campo(*params, "uri");
    const QString chave = uri ? json::formaDeTexto(*uri) : QString();
    const Json* d = json::campo(*params, "diagnostics");
    const Json lista = d ? *d : Json::array();
    // Each publication replaces the whole list for that URI, as the protocol defines, so an empty
    // list clears earlier problems.
    _diagnosticos.insert(chave, lista);
    // The result is stored before concluir wakes the waiters. A wait that has already ended is
    // left alone, but the list above is still there for later calls.
    if (const std::shared_ptr<Espera> espera = _esperas.value(chave); espera && !espera->fim) {
        espera->resultado = lista;
        espera->concluir();
    }
}

void _SessaoLsp::_lerErros() {
    if (!_processo) return;
    const QByteArray bytes = _processo->ler(nucleo::CanalDoFilho::Erro, kTetoDoErro);
    _processo->descartar(nucleo::CanalDoFilho::Erro);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString texto = QString(utf8.decode(bytes)).trimmed();
    // Each non-blank burst replaces the previous one, so only the latest is given as the reason
    // when the session ends. Blank output doesn't erase it.
    if (!texto.isEmpty()) _ultimoErro = texto;
}

// Ends a session whose channel has broken. The reason is saved first, and disconnecting keeps the
// dying server's error output from replacing it through _lerErros.
void _SessaoLsp::_cortar(const QString& motivo) {
    _ultimoErro = motivo;
    depuracao::escrever(u"[lsp] "_s + motivo);
    _processo->disconnect(this);
    // SIGKILL to the whole tree: a server that floods its output is not asked to end.
    _processo->pararJa(1'000);
}

// Closes the channel once; later calls return at the first line, so the end signal, fechar and the
// destructor may all call it.
void _SessaoLsp::_terminou() {
    if (_rpc->fechado()) return;
    // An exited server may have left complete answers in the pipe. They are read before closing so
    // that their requests succeed. That reading can itself close the channel, hence the second
    // check.
    if (_processo && !_processo->rodando()) _lerSaida();
    if (_rpc->fechado()) return;
    _rpc->fechar(_ultimoErro.isEmpty() ? idioma::t(u"O servidor de linguagem encerrou antes de responder."_s)
                                       : _ultimoErro);
}

void _SessaoLsp::abrirDocumento(const QString& raiz, const QString& caminho) {
    // Read again beneath the root: a link swapped in since the file was checked leads nowhere.
    const QByteArray bytes = lsp::lerDoProjeto(raiz, caminho, lsp::kMaiorDocumento);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8.decode(bytes);
    // The protocol carries text as JSON, so a file that isn't valid UTF-8 is refused before
    // anything is sent.
    if (utf8.hasError()) throw json::ErroDeFormato("o arquivo não é texto UTF-8");
    Json documento = Json::object();
    // esperarDiagnosticos builds its key with the same uriDe call; the two must stay alike, or
    // published lists would not be found.
    documento["uri"] = json::js(lsp::uriDe(caminho));
    documento["languageId"] = json::js(_linguagem(caminho));
    documento["version"] = 1;
    documento["text"] = json::js(texto);
    notificar(u"textDocument/didOpen"_s, Json{{"textDocument", std::move(documento)}});
}

// Returns the diagnostics of one document, waiting up to kEsperaDiagnosticosMs for the first
// publication. The document should be opened beforehand, since servers normally publish only for
// what they have been told about.
QCoro::Task<Json> _SessaoLsp::esperarDiagnosticos(QString caminho) {
    const QString chave = lsp::uriDe(caminho);
    // Anything already published is returned at once, an empty list included, since that is also
    // an answer.
    if (const auto it = _diagnosticos.constFind(chave); it != _diagnosticos.constEnd()) co_return it.value();
    std::shared_ptr<Espera> espera = _esperas.value(chave);
    // Callers waiting for the same document share one Espera. A finished one that hasn't been
    // removed yet is replaced, because its signal has already fired and would not wake a newcomer.
    if (!espera || espera->fim) {
        espera = std::make_shared<Espera>();
        _esperas.insert(chave, espera);
    }
    bool esgotou = false;
    relogio::Temporizador prazo;
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &espera->gatilho, [&esgotou, espera] {
        // The server's answer may have come just before the timer; the result then stands and the
        // timeout is ignored.
        if (espera->fim) return;
        esgotou = true;
        espera->concluir();
    });
    prazo.iniciar(Lsp::kEsperaDiagnosticosMs);
    // The session can be destroyed while this coroutine is suspended. The shared Espera survives
    // on its own, but the map may only be touched if the session still exists.
    QPointer<_SessaoLsp> eu(this);
    if (!espera->fim) co_await espera_com_prazo::proximo(espera->gatilho);
    prazo.parar();
    // Removes the entry only if it is still this wait, so a newer one under the same key is kept.
    if (eu && eu->_esperas.value(chave) == espera) eu->_esperas.remove(chave);
    // A timeout gives an empty list, so the caller can't tell it from a file without problems.
    // Another waiter on the same Espera finds a null result and also returns an empty list.
    if (esgotou || !espera->resultado.is_array()) co_return Json::array();
    co_return assincrono::copia(espera->resultado);
}

// Follows the protocol's order: shutdown, its reply, exit, then a forced stop of whatever remains.
// Failures on the way are swallowed so that the stop is still reached. After each wait the session
// is checked, because it may have been destroyed meanwhile.
QCoro::Task<> _SessaoLsp::fechar() {
    if (!_processo) co_return;
    QPointer<_SessaoLsp> eu(this);
    bool sair = true;
    const qint64 limite = _limiteMs;
    // pedir reads this member, so lowering it limits the wait for shutdown to two seconds; the old
    // value is put back afterwards.
    _limiteMs = 2'000;
    try {
        Json vazio = Json::object();
        co_await pedir(u"shutdown"_s, std::move(vazio));
    } catch (...) {
        // A server that failed to answer shutdown gets neither exit nor the half-second grace and
        // goes straight to the stop.
        sair = false;
    }
    if (!eu) co_return;
    _limiteMs = limite;
    if (sair) {
        try {
            notificar(u"exit"_s, Json::object());
        } catch (...) {
        }
    }
    // A server told to exit gets a moment to do so before the signals.
    if (sair && _processo->rodando()) {
        co_await _processo->esperarFim(500);
        if (!eu) co_return;
    }
    // The server and everything it started: a stop says so only once the tree is gone.
    const nucleo::ResultadoDaParada parada = co_await _processo->parar(2'000, 2'000);
    if (!eu) co_return;
    if (!parada.todosEncerrados) depuracao::escrever(u"[lsp] "_s + parada.frase());
    // Usually the end signal has closed the channel by now and this does nothing; otherwise it
    // releases any request still waiting.
    _terminou();
}
