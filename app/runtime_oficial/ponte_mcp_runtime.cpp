// The per-turn MCP bridge on the one local HTTP server. Only 127.0.0.1 is listened on; the
// path must hold the random prefix and a group; the bearer token is compared in constant
// time; a request whose Host is not this loopback address (a page of another site that
// rebound a name to 127.0.0.1) or that comes from a browser page (Origin) is refused.

#include "runtime_oficial/ponte_mcp_runtime.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/rede/canal_jsonrpc.h"
#include "core/rede/servidor_http.h"
#include "core/texto/idioma.h"
#include "runtime_oficial/runtime_oficial.h"
#include "runtime_oficial/runtime_oficial_conta.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

constexpr char kPrefixo[] = "mcp__";
constexpr char kVersaoPadrao[] = "2025-03-26";
// Nesting of a JSON-RPC body: deeper is refused as not JSON.
constexpr std::size_t kProfundidadeMaxima = 128;

QString hexAleatorio(int bytes) {
    QByteArray b(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(b.data()),
                                         reinterpret_cast<quint32*>(b.data()) + bytes / 4);
    return QString::fromLatin1(b.toHex());
}

// Equal bytes, in a time that does not depend on where they first differ.
bool iguaisEmTempoConstante(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diferenca = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diferenca |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferenca == 0;
}

QString mensagemDaFalha(const std::exception& e) {
    if (const auto* estado = dynamic_cast<const ErroDeEstado*>(&e)) return estado->mensagem();
    if (const auto* falha = dynamic_cast<const FalhaRuntimeOficial*>(&e)) return falha->mensagem();
    return QString::fromUtf8(e.what());
}

RespostaFerramenta falhaDaChamada(const QString& id, const QString& completo, const QString& pedido,
                                  const QString& motivo) {
    RespostaFerramenta r;
    r.id = id;
    r.nome = completo;
    r.ok = false;
    r.saida = idioma::t(u"A ferramenta falhou: {erro}"_s).replace(u"{erro}"_s, motivo);
    r.rotulo = idioma::t(u"Falhou {nome}"_s).replace(u"{nome}"_s, pedido);
    return r;
}

void responderJson(servidor_http::RespostaDoServidorHttp* resposta, const Json& corpo) {
    resposta->definirCabecalho("content-type", "application/json; charset=utf-8");
    resposta->definirCabecalho("mcp-session-id", "lumora-ponte");
    resposta->responder(200, json::bytes(corpo));
}

void responderVazio(servidor_http::RespostaDoServidorHttp* resposta, int status) {
    resposta->responder(status, {}, {});
}

} // namespace

PonteMcpDoRuntime::~PonteMcpDoRuntime() {
    if (_servidor) _servidor->fechar();
}

std::optional<QPair<QString, QString>> PonteMcpDoRuntime::partesDoNome(const QString& nome) {
    if (!nome.startsWith(QLatin1String(kPrefixo))) return std::nullopt;
    const QString resto = nome.mid(5);
    const qsizetype sep = resto.indexOf(u"__"_s);
    if (sep <= 0 || sep + 2 >= resto.size()) return std::nullopt;
    const QString grupo = resto.left(sep);
    static const QRegularExpression valido(u"^[A-Za-z0-9_-]{1,60}$"_s);
    if (!valido.match(grupo).hasMatch()) return std::nullopt;
    return QPair<QString, QString>{resto.mid(sep + 2), grupo};
}

PonteMcpDoRuntime::Grupos PonteMcpDoRuntime::agrupar(const QList<FerramentaSpec>& ferramentas) {
    Grupos grupos;
    for (const FerramentaSpec& f : ferramentas) {
        const auto partes = partesDoNome(f.nome);
        if (!partes) continue;
        auto it = std::find_if(grupos.begin(), grupos.end(),
                               [&](const auto& g) { return g.first == partes->second; });
        if (it == grupos.end())
            grupos.append({partes->second, {f}});
        else
            it->second.append(f);
    }
    return grupos;
}

QCoro::Task<std::shared_ptr<PonteMcpDoRuntime>> PonteMcpDoRuntime::abrir(QList<FerramentaSpec> ferramentas,
                                                                         Executor executor) {
    Grupos grupos = agrupar(ferramentas);
    if (grupos.isEmpty()) co_return std::shared_ptr<PonteMcpDoRuntime>();
    std::shared_ptr<PonteMcpDoRuntime> ponte(new PonteMcpDoRuntime());
    ponte->_grupos = std::move(grupos);
    ponte->_executor = std::move(executor);
    ponte->_prefixo = hexAleatorio(12);
    ponte->_token = hexAleatorio(16);
    ponte->_servidor = std::make_unique<servidor_http::ServidorHttp>();
    servidor_http::LimitesDoServidorHttp limites;
    limites.corpoMaximo = kCorpoMaximo;
    PonteMcpDoRuntime* p = ponte.get();
    limites.corpoMaximoDoPedido = [p](const servidor_http::PedidoAoServidorHttp& pedido) {
        return p->_autorizado(pedido) ? kCorpoMaximo : kCorpoSemToken;
    };
    // Another local program that holds connections without the token never keeps the
    // agent's own calls out: such connections give way and are cut soon.
    limites.cabecaConfiavel = [p](const servidor_http::PedidoAoServidorHttp& pedido) {
        return p->_autorizado(pedido);
    };
    ponte->_servidor->definirLimites(limites);
    ponte->_servidor->rotaPadrao(
        [p](const servidor_http::PedidoAoServidorHttp& pedido,
            servidor_http::RespostaDoServidorHttp* resposta) { p->_atender(pedido, resposta); });
    if (!ponte->_servidor->ouvir(QHostAddress(QHostAddress::LocalHost), 0))
        throw ErroDeEstado(
            idioma::t(u"A ponte de ferramentas do cliente não conseguiu abrir uma porta local."_s));
    co_return ponte;
}

quint16 PonteMcpDoRuntime::porta() const {
    return _servidor ? _servidor->porta() : 0;
}

QString PonteMcpDoRuntime::urlDe(const QString& grupo) const {
    return u"http://127.0.0.1:"_s + QString::number(porta()) + u'/' + _prefixo + u'/' + grupo;
}

QString PonteMcpDoRuntime::urlNoServidor(const QString& grupo) const {
    return u"http://127.0.0.1:"_s + QString::number(_portaNoServidor) + u'/' + _prefixo + u'/' + grupo;
}

QStringList PonteMcpDoRuntime::slugs() const {
    QStringList nomes;
    for (const auto& g : _grupos)
        nomes << g.first;
    return nomes;
}

QList<RespostaFerramenta> PonteMcpDoRuntime::retirarRespostas() {
    return std::exchange(_fila, {});
}

QCoro::Task<> PonteMcpDoRuntime::fechar() {
    if (_servidor) _servidor->fechar();
    co_return;
}

const QList<FerramentaSpec>* PonteMcpDoRuntime::_ferramentasDe(const QString& grupo) const {
    for (const auto& g : _grupos)
        if (g.first == grupo) return &g.second;
    return nullptr;
}

QString PonteMcpDoRuntime::_grupoDoCaminho(const QString& caminho) const {
    if (!caminho.startsWith(u'/')) return {};
    const QStringList partes = caminho.mid(1).split(u'/');
    if (partes.size() != 2 || partes[0] != _prefixo) return {};
    return _ferramentasDe(partes[1]) ? partes[1] : QString();
}

bool PonteMcpDoRuntime::_autorizado(const servidor_http::PedidoAoServidorHttp& pedido) const {
    return iguaisEmTempoConstante(pedido.cabecalho("authorization"), "Bearer " + _token.toLatin1());
}

void PonteMcpDoRuntime::_atender(const servidor_http::PedidoAoServidorHttp& pedido,
                                 servidor_http::RespostaDoServidorHttp* resposta) {
    const QByteArray host = pedido.cabecalho("host").toLower();
    const QByteArray porta = QByteArray::number(this->porta());
    const bool doServidor = _portaNoServidor && host == "127.0.0.1:" + QByteArray::number(_portaNoServidor);
    if ((host != "127.0.0.1:" + porta && host != "localhost:" + porta && !doServidor) ||
        !pedido.cabecalho("origin").isEmpty()) {
        responderVazio(resposta, 403);
        return;
    }
    const QString grupo = _grupoDoCaminho(pedido.caminho);
    if (grupo.isEmpty()) return responderVazio(resposta, 404);
    if (!_autorizado(pedido)) return responderVazio(resposta, 401);
    if (pedido.metodo == "DELETE") {
        resposta->definirCabecalho("mcp-session-id", "lumora-ponte");
        return responderVazio(resposta, 200);
    }
    if (pedido.metodo != "POST") return responderVazio(resposta, 405);

    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString texto = utf8(pedido.corpo);
    if (utf8.hasError()) return responderVazio(resposta, 500);
    const auto valor = json::tentarLer(texto.toUtf8(), kProfundidadeMaxima);
    if (!valor) return responderJson(resposta, jsonrpc::erro(nullptr, -32700, u"JSON inválido"_s));
    if (!valor->is_array() && !valor->is_object()) return responderVazio(resposta, 400);

    // The answer may wait for a tool: the connection (and with it the reply object) or the
    // bridge may be gone by then.
    QPointer<servidor_http::RespostaDoServidorHttp> alvo(resposta);
    QPointer<PonteMcpDoRuntime> eu(this);
    auto responderTudo = [](QPointer<PonteMcpDoRuntime> eu,
                            QPointer<servidor_http::RespostaDoServidorHttp> alvo, QString grupo,
                            Json valor) -> QCoro::Task<> {
        try {
            if (valor.is_object()) {
                auto r = co_await eu->responderParaTeste(grupo, std::move(valor));
                if (!eu || !alvo) co_return;
                if (r)
                    responderJson(alvo, *r);
                else
                    responderVazio(alvo, 202);
                co_return;
            }
            Json respostas = Json::array();
            for (Json& item : valor) {
                if (!item.is_object()) continue;
                auto r = co_await eu->responderParaTeste(grupo, std::move(item));
                if (!eu) co_return;
                if (r) respostas.push_back(std::move(*r));
            }
            if (!alvo) co_return;
            if (respostas.empty())
                responderVazio(alvo, 202);
            else
                responderJson(alvo, respostas);
        } catch (...) {
            if (alvo && !alvo->iniciada()) responderVazio(alvo, 500);
        }
    };
    assincrono::soltar(responderTudo(eu, alvo, grupo, std::move(*valor)), u"[ponte mcp] "_s);
}

QCoro::Task<std::optional<Json>> PonteMcpDoRuntime::responderParaTeste(QString grupo, Json mensagem) {
    const auto idIt = mensagem.find("id");
    if (idIt == mensagem.end() || idIt->is_null()) co_return std::nullopt;
    const Json id = *idIt;
    const QString metodo = mensagem.contains("method") ? json::formaDeTexto(mensagem["method"]) : QString();
    const Json* p = json::campo(mensagem, "params");
    const Json params = p && p->is_object() ? *p : Json::object();
    if (metodo == u"initialize") {
        const Json* versao = json::campo(params, "protocolVersion");
        Json resultado = Json::object();
        resultado["protocolVersion"] =
            versao ? json::utf8(json::formaDeTexto(*versao)) : std::string(kVersaoPadrao);
        resultado["capabilities"] = Json{{"tools", Json{{"listChanged", false}}}};
        resultado["serverInfo"] = Json{{"name", json::utf8(u"lumora-"_s + grupo)}, {"version", "1"}};
        co_return jsonrpc::resultado(id, std::move(resultado));
    }
    if (metodo == u"ping") co_return jsonrpc::resultado(id, Json::object());
    const QList<FerramentaSpec>* ferramentas = _ferramentasDe(grupo);
    if (!ferramentas) co_return jsonrpc::erro(id, jsonrpc::kMetodoDesconhecido, u"Grupo desconhecido"_s);
    if (metodo == u"tools/list") {
        Json lista = Json::array();
        for (const FerramentaSpec& f : *ferramentas) {
            const auto partes = partesDoNome(f.nome);
            Json esquema = f.parametros.json();
            if (esquema.empty()) esquema = Json{{"type", "object"}, {"properties", Json::object()}};
            lista.push_back(Json{{"name", json::utf8(partes ? partes->first : f.nome)},
                                 {"description", json::utf8(f.descricao)},
                                 {"inputSchema", std::move(esquema)}});
        }
        co_return jsonrpc::resultado(id, Json{{"tools", std::move(lista)}});
    }
    if (metodo == u"tools/call") {
        const Json* n = json::campo(params, "name");
        const QString pedido = n ? json::formaDeTexto(*n) : QString();
        const QString completo = QLatin1String(kPrefixo) + grupo + u"__"_s + pedido;
        const bool existe = std::any_of(ferramentas->begin(), ferramentas->end(),
                                        [&](const FerramentaSpec& f) { return f.nome == completo; });
        if (!existe) co_return jsonrpc::erro(id, -32602, u"Ferramenta desconhecida: "_s + pedido);
        const Json* a = json::campo(params, "arguments");
        PedidoFerramenta chamada;
        chamada.id = u"runtime-mcp-"_s + QString::number(_chamadas++);
        chamada.nome = completo;
        chamada.argumentos = a && a->is_object() ? *a : Json::object();
        const QString idDaChamada = chamada.id;
        QPointer<PonteMcpDoRuntime> eu(this);
        RespostaFerramenta r;
        try {
            r = co_await _executor(std::move(chamada));
        } catch (const std::exception& e) {
            r = falhaDaChamada(idDaChamada, completo, pedido, mensagemDaFalha(e));
        } catch (...) {
            r = falhaDaChamada(idDaChamada, completo, pedido, QString());
        }
        if (!eu) co_return std::nullopt;
        _fila.append(r);
        Json conteudo = Json::array();
        conteudo.push_back(Json{{"type", "text"}, {"text", json::utf8(r.saida)}});
        for (const ImagemB64& imagem : r.imagens)
            conteudo.push_back(Json{{"type", "image"},
                                    {"data", imagem.b64.toStdString()},
                                    {"mimeType", json::utf8(imagem.mime)}});
        co_return jsonrpc::resultado(id, Json{{"content", std::move(conteudo)}, {"isError", !r.ok}});
    }
    co_return jsonrpc::erro(id, jsonrpc::kMetodoDesconhecido, u"Método não suportado: "_s + metodo);
}

// ---- The local turn's bridge

namespace {

constexpr char16_t kPrefixoDosArquivos[] = u"mcp__lumora_arquivos__";

} // namespace

QCoro::Task<std::shared_ptr<PonteMcpDoRuntime>>
RuntimeOficialTransport::abrirPonteParaTeste(QString runtimeId, ChatOptions opcoes) {
    if (!runtime_oficial::runtimeOficialRecebeMcp(runtimeId)) co_return std::shared_ptr<PonteMcpDoRuntime>();
    const QList<FerramentaSpec> deArquivo = opcoes.modoCodigo && opcoes.aprovarAntesDeGravar
                                                ? opcoes.ferramentasDeArquivo
                                                : QList<FerramentaSpec>{};
    QList<FerramentaSpec> lista;
    if (opcoes.executarFerramenta) lista = opcoes.ferramentasMcp;
    for (const FerramentaSpec& f : deArquivo)
        lista.append(
            FerramentaSpec{QString::fromUtf16(kPrefixoDosArquivos) + f.nome, f.descricao, f.parametros});
    if (lista.isEmpty()) co_return std::shared_ptr<PonteMcpDoRuntime>();
    QStringList nomesDeArquivo;
    for (const FerramentaSpec& f : deArquivo)
        nomesDeArquivo << f.nome;
    // The options are the turn's: the executor keeps its own copy of the callbacks it needs.
    auto executor = [validar = opcoes.validarCofre, executar = opcoes.executarFerramenta,
                     executarArquivo = opcoes.executarFerramentaDoRuntime,
                     nomesDeArquivo](PedidoFerramenta chamada) -> QCoro::Task<RespostaFerramenta> {
        // Copied into the coroutine frame: the lambda object may be gone when it resumes.
        const auto validarTurno = validar;
        const auto executarMcp = executar;
        const auto executarDeArquivo = executarArquivo;
        const QStringList ofertas = nomesDeArquivo;
        if (validarTurno) validarTurno();
        const QString prefixo = QString::fromUtf16(kPrefixoDosArquivos);
        if (!chamada.nome.startsWith(prefixo)) {
            if (!executarMcp) throw ErroDeEstado(idioma::t(u"Ferramenta de arquivo fora do escopo."_s));
            co_return co_await executarMcp(std::move(chamada));
        }
        const QString nome = chamada.nome.mid(prefixo.size());
        if (!ofertas.contains(nome) || !executarDeArquivo)
            throw ErroDeEstado(idioma::t(u"Ferramenta de arquivo fora do escopo."_s));
        PedidoFerramenta deArquivo;
        deArquivo.id = chamada.id;
        deArquivo.nome = nome;
        deArquivo.argumentos = chamada.argumentos;
        co_return co_await executarDeArquivo(std::move(deArquivo));
    };
    co_return co_await PonteMcpDoRuntime::abrir(std::move(lista), std::move(executor));
}
