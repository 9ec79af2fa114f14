// One language-server session: the process, the framing of messages, requests by id, the
// published diagnostics and the orderly end.

#include "core/lsp/lsp.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/processo.h"
#include "core/texto/idioma.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

// Deeper answers are refused rather than walked.
constexpr std::size_t kProfundidadeMaxima = 512;

QString naoRespondeu(const QString& metodo) {
    return idioma::t(u"O servidor de linguagem não respondeu a %1."_s).arg(metodo);
}

QString mensagemLongaDemais() {
    return idioma::t(u"O servidor de linguagem mandou uma mensagem maior que o limite de %1 MB; a sessão foi encerrada."_s)
        .arg(lsp::kMaiorMensagem / 1'048'576);
}

// Of each burst of the server's diagnostics, this much is kept; the rest is read and dropped.
constexpr qint64 kTetoDoErro = 4'000;
constexpr qint64 kPedaco = 65'536;

} // namespace

struct _SessaoLsp::Pendente {
    Json resultado;
    std::exception_ptr erro;
    bool fim = false;
    espera_com_prazo::Gatilho gatilho;

    void concluir() {
        if (fim) return;
        fim = true;
        Q_EMIT gatilho.disparou();
    }
};

_SessaoLsp::~_SessaoLsp() {
    if (_processo) {
        _processo->qprocess().disconnect(this);
        _processo->disconnect(this);
        // The server and whatever it started end with the session.
        _processo->pararJa(2'000);
    }
    _terminou();
}

QString _SessaoLsp::_linguagem(const QString& caminho) {
    static const QHash<QString, QString> ids = {
        {u"dart"_s, u"dart"_s},         {u"js"_s, u"javascript"_s},      {u"jsx"_s, u"javascriptreact"_s},
        {u"ts"_s, u"typescript"_s},     {u"tsx"_s, u"typescriptreact"_s}, {u"py"_s, u"python"_s},
        {u"go"_s, u"go"_s},             {u"rs"_s, u"rust"_s},            {u"c"_s, u"c"_s},
        {u"cc"_s, u"cpp"_s},            {u"cpp"_s, u"cpp"_s},            {u"h"_s, u"cpp"_s},
        {u"hpp"_s, u"cpp"_s},           {u"php"_s, u"php"_s},            {u"java"_s, u"java"_s},
        {u"kt"_s, u"kotlin"_s},         {u"kts"_s, u"kotlin"_s},         {u"cs"_s, u"csharp"_s},
        {u"rb"_s, u"ruby"_s},           {u"swift"_s, u"swift"_s},
    };
    const QString base = caminho.mid(caminho.lastIndexOf(u'/') + 1);
    const qsizetype ponto = base.lastIndexOf(u'.');
    if (ponto <= 0) return u"plaintext"_s;
    return ids.value(base.mid(ponto + 1).toLower(), u"plaintext"_s);
}

QByteArray _SessaoLsp::_enquadrar(const Json& mensagem) {
    const QByteArray corpo = json::bytes(mensagem);
    return "Content-Length: " + QByteArray::number(corpo.size()) + "\r\n\r\n" + corpo;
}

std::vector<Json> _SessaoLsp::_extrair(QByteArray& buffer, bool& quebrado) {
    static const QRegularExpression comprimento(u"Content-Length:\\s*(\\d+)"_s,
                                                QRegularExpression::CaseInsensitiveOption);
    std::vector<Json> saida;
    // Offsets into the buffer; what was consumed is cut once at the end, so a chunk holding
    // many messages is not moved once per message.
    qsizetype inicio = 0;
    while (!quebrado) {
        const qsizetype separador = buffer.indexOf("\r\n\r\n", inicio);
        if (separador < 0) break;
        const QByteArray cabecalho = buffer.mid(inicio, separador - inicio);
        for (const char c : cabecalho)
            if (static_cast<unsigned char>(c) > 0x7F) quebrado = true;
        if (quebrado) break;
        const QRegularExpressionMatch m = comprimento.match(QString::fromLatin1(cabecalho));
        if (!m.hasMatch()) {
            inicio = separador + 4;
            continue;
        }
        bool ok = false;
        const qint64 n = m.captured(1).toLongLong(&ok);
        if (!ok) {
            quebrado = true;
            break;
        }
        const qsizetype corpo = separador + 4;
        if (buffer.size() - corpo < n) break;
        // The JSON reader refuses malformed UTF-8 as it reads the body.
        std::optional<Json> lido = json::tentarLer(buffer.mid(corpo, qsizetype(n)), kProfundidadeMaxima);
        inicio = corpo + qsizetype(n);
        if (!lido) {
            quebrado = true;
            break;
        }
        saida.push_back(std::move(*lido));
    }
    buffer.remove(0, inicio);
    return saida;
}

QString _SessaoLsp::_textoDoErro(const Json& erro) {
    if (erro.is_string()) return json::qs(erro);
    if (erro.is_object()) {
        QStringList partes;
        for (auto it = erro.begin(); it != erro.end(); ++it)
            partes << QString::fromStdString(it.key()) + u": "_s + _textoDoErro(it.value());
        return u'{' + partes.join(u", "_s) + u'}';
    }
    if (erro.is_array()) {
        QStringList partes;
        for (const Json& e : erro)
            partes << _textoDoErro(e);
        return u'[' + partes.join(u", "_s) + u']';
    }
    if (erro.is_null()) return u"null"_s;
    return json::formaDeTexto(erro);
}

QCoro::Task<std::shared_ptr<_SessaoLsp>> _SessaoLsp::iniciar(ServidorLsp servidor, QString raiz, qint64 limiteMs) {
    std::shared_ptr<_SessaoLsp> s(new _SessaoLsp());
    s->_limiteMs = limiteMs;
    nucleo::Pedido pedido;
    pedido.programa = servidor.executavel;
    pedido.argumentos = servidor.argumentos;
    pedido.pasta = raiz;
    // The server speaks on its standard input; it sees the base environment (its PATH
    // included) and nothing of this program's secrets.
    pedido.entradaNula = false;
    s->_processo = std::make_unique<nucleo::Processo>(std::move(pedido));
    QProcess& q = s->_processo->qprocess();
    _SessaoLsp* eu = s.get();
    connect(&q, &QProcess::readyReadStandardOutput, eu, &_SessaoLsp::_lerSaida);
    connect(&q, &QProcess::readyReadStandardError, eu, &_SessaoLsp::_lerErros);
    connect(s->_processo.get(), &nucleo::Processo::terminou, eu, [eu] {
        eu->_lerErros();
        eu->_terminou();
    });
    if (!co_await s->_processo->iniciar()) {
        const QString motivo = s->_processo->erroDeInicio();
        s->_acabou = true;
        throw ErroDeEstado(motivo);
    }

    Json capacidades = Json::object();
    capacidades["textDocument"] = Json{{"publishDiagnostics", Json::object()},
                                       {"documentSymbol", Json::object()},
                                       {"references", Json::object()},
                                       {"definition", Json::object()},
                                       {"hover", Json{{"contentFormat", Json::array({"markdown", "plaintext"})}}},
                                       {"completion", Json{{"completionItem", Json::object()}}},
                                       {"codeAction", Json::object()},
                                       {"formatting", Json::object()},
                                       {"callHierarchy", Json::object()},
                                       {"rename", Json{{"prepareSupport", false}}}};
    capacidades["workspace"] = Json{{"workspaceEdit", Json{{"documentChanges", true}}}, {"symbol", Json::object()}};
    Json params = Json::object();
    params["processId"] = QCoreApplication::applicationPid();
    params["rootUri"] = json::js(lsp::uriDe(lsp::normalizado(raiz), true));
    params["capabilities"] = std::move(capacidades);
    params["clientInfo"] = Json{{"name", "Lumora"}, {"version", "lumora.lsp.v1"}};
    Json resposta;
    try {
        resposta = co_await s->pedir(u"initialize"_s, std::move(params));
    } catch (...) {
        // Nothing is left running after a failed start.
        s->_processo->qprocess().disconnect(eu);
        s->_processo->disconnect(eu);
        s->_processo->pararJa(2'000);
        s->_terminou();
        throw;
    }
    if (resposta.is_object())
        if (const Json* c = json::campo(resposta, "capabilities"); c && c->is_object()) s->_capacidades = *c;
    s->notificar(u"initialized"_s, Json::object());
    co_return s;
}

void _SessaoLsp::_enviar(const Json& mensagem) {
    if (!_processo || _acabou) throw ErroDeEstado(idioma::t(u"O servidor de linguagem encerrou antes de responder."_s));
    _processo->qprocess().write(_enquadrar(mensagem));
}

QCoro::Task<Json> _SessaoLsp::pedir(QString metodo, Json params) {
    const qint64 id = _proximoId++;
    auto pendente = std::make_shared<Pendente>();
    _pendentes.insert(id, pendente);
    try {
        _enviar(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", json::utf8(metodo)}, {"params", std::move(params)}});
    } catch (...) {
        _pendentes.remove(id);
        throw;
    }
    bool esgotou = false;
    relogio::Temporizador prazo;
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &pendente->gatilho, [&esgotou, pendente] {
        if (pendente->fim) return;
        esgotou = true;
        pendente->concluir();
    });
    prazo.iniciar(_limiteMs);
    QPointer<_SessaoLsp> eu(this);
    if (!pendente->fim) co_await espera_com_prazo::proximo(pendente->gatilho);
    prazo.parar();
    if (eu) eu->_pendentes.remove(id);
    if (esgotou) throw ErroDePrazo(naoRespondeu(metodo));
    if (pendente->erro) std::rethrow_exception(pendente->erro);
    co_return std::move(pendente->resultado);
}

void _SessaoLsp::notificar(const QString& metodo, Json params) {
    _enviar(Json{{"jsonrpc", "2.0"}, {"method", json::utf8(metodo)}, {"params", std::move(params)}});
}

void _SessaoLsp::_lerSaida() {
    if (!_processo || _acabou) return;
    QProcess& q = _processo->qprocess();
    q.setReadChannel(QProcess::StandardOutput);
    if (_quebrado) {
        while (!q.read(kPedaco).isEmpty()) {
        }
        _buffer.clear();
        return;
    }
    // The buffer holds at most one unfinished message (with its header): all that arrived
    // beyond the largest message is never read.
    nucleo::Acumulador chegada(qMax<qint64>(0, lsp::kMaiorMensagem + kPedaco - _buffer.size()),
                               u"saída do servidor de linguagem"_s);
    if (!chegada.lerDe(q)) {
        _cortar(mensagemLongaDemais());
        return;
    }
    _buffer += chegada.tomar();
    std::vector<Json> mensagens = _extrair(_buffer, _quebrado);
    if (_quebrado) _buffer.clear();
    QPointer<_SessaoLsp> eu(this);
    for (const Json& m : mensagens) {
        if (!eu) return;
        _receber(m);
    }
}

void _SessaoLsp::_receber(const Json& m) {
    if (!m.is_object()) return;
    const Json* id = json::campo(m, "id");
    if (id && id->is_number()) {
        const qint64 chave = id->is_number_integer() ? id->get<qint64>() : qint64(id->get<double>());
        const std::shared_ptr<Pendente> p = _pendentes.take(chave);
        if (!p || p->fim) return;
        const Json* erro = json::campo(m, "error");
        if (!erro) {
            const Json* r = json::campo(m, "result");
            p->resultado = r ? *r : Json();
        } else {
            p->erro = std::make_exception_ptr(ErroDeEstado(_textoDoErro(*erro)));
        }
        p->concluir();
        return;
    }
    const Json* metodo = json::campo(m, "method");
    if (!metodo || !metodo->is_string() || json::qs(*metodo) != u"textDocument/publishDiagnostics") return;
    const Json* params = json::campo(m, "params");
    if (!params || !params->is_object()) return;
    const Json* uri = json::campo(*params, "uri");
    const QString chave = uri ? json::formaDeTexto(*uri) : QString();
    const Json* d = json::campo(*params, "diagnostics");
    const Json lista = d ? *d : Json::array();
    _diagnosticos.insert(chave, lista);
    if (const std::shared_ptr<Pendente> espera = _esperas.value(chave); espera && !espera->fim) {
        espera->resultado = lista;
        espera->concluir();
    }
}

void _SessaoLsp::_lerErros() {
    if (!_processo) return;
    QProcess& q = _processo->qprocess();
    q.setReadChannel(QProcess::StandardError);
    const QByteArray bytes = q.read(kTetoDoErro);
    while (!q.read(kPedaco).isEmpty()) {
    }
    q.setReadChannel(QProcess::StandardOutput);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString texto = QString(utf8.decode(bytes)).trimmed();
    if (!texto.isEmpty()) _ultimoErro = texto;
}

void _SessaoLsp::_cortar(const QString& motivo) {
    if (_acabou) return;
    _ultimoErro = motivo;
    // Nothing more is read of it.
    _quebrado = true;
    _buffer.clear();
    depuracao::escrever(u"[lsp] "_s + motivo);
    _processo->qprocess().disconnect(this);
    _processo->disconnect(this);
    _terminou();
    // SIGKILL to the whole tree: a server that floods its output is not asked to end.
    _processo->pararJa(1'000);
}

void _SessaoLsp::_terminou() {
    if (_acabou && _pendentes.isEmpty()) return;
    if (_processo && !_processo->rodando() && !_acabou) _lerSaida();
    if (_acabou && _pendentes.isEmpty()) return;
    _acabou = true;
    const QString texto =
        _ultimoErro.isEmpty() ? idioma::t(u"O servidor de linguagem encerrou antes de responder."_s) : _ultimoErro;
    const auto pendentes = std::exchange(_pendentes, {});
    for (const auto& p : pendentes) {
        if (p->fim) continue;
        p->erro = std::make_exception_ptr(ErroDeEstado(texto));
        p->concluir();
    }
}

void _SessaoLsp::abrirDocumento(const QString& raiz, const QString& caminho) {
    // Read again beneath the root: a link swapped in since the file was checked leads nowhere.
    const QByteArray bytes = lsp::lerDoProjeto(raiz, caminho, lsp::kMaiorDocumento);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8.decode(bytes);
    if (utf8.hasError()) throw json::ErroDeFormato("o arquivo não é texto UTF-8");
    Json documento = Json::object();
    documento["uri"] = json::js(lsp::uriDe(caminho));
    documento["languageId"] = json::js(_linguagem(caminho));
    documento["version"] = 1;
    documento["text"] = json::js(texto);
    notificar(u"textDocument/didOpen"_s, Json{{"textDocument", std::move(documento)}});
}

QCoro::Task<Json> _SessaoLsp::esperarDiagnosticos(QString caminho) {
    const QString chave = lsp::uriDe(caminho);
    if (const auto it = _diagnosticos.constFind(chave); it != _diagnosticos.constEnd()) co_return it.value();
    std::shared_ptr<Pendente> espera = _esperas.value(chave);
    if (!espera || espera->fim) {
        espera = std::make_shared<Pendente>();
        _esperas.insert(chave, espera);
    }
    bool esgotou = false;
    relogio::Temporizador prazo;
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &espera->gatilho, [&esgotou, espera] {
        if (espera->fim) return;
        esgotou = true;
        espera->concluir();
    });
    prazo.iniciar(Lsp::kEsperaDiagnosticosMs);
    QPointer<_SessaoLsp> eu(this);
    if (!espera->fim) co_await espera_com_prazo::proximo(espera->gatilho);
    prazo.parar();
    if (eu && eu->_esperas.value(chave) == espera) eu->_esperas.remove(chave);
    if (esgotou || !espera->resultado.is_array()) co_return Json::array();
    co_return assincrono::copia(espera->resultado);
}

QCoro::Task<> _SessaoLsp::fechar() {
    if (!_processo) co_return;
    QPointer<_SessaoLsp> eu(this);
    bool sair = true;
    const qint64 limite = _limiteMs;
    _limiteMs = 2'000;
    try {
        Json vazio = Json::object();
        co_await pedir(u"shutdown"_s, std::move(vazio));
    } catch (...) {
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
    _terminou();
}
