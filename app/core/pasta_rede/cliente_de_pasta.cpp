#include "core/pasta_rede/cliente_de_pasta.h"

#include "core/base/relogio.h"
#include "core/rede/transport_http.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QNetworkAccessManager>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kLimiteDoJson = 16 * 1024 * 1024;
constexpr qint64 kPrazoDoJsonMs = 30'000;
// How much of an answer the client lets the network layer hold before it is read.
constexpr qint64 kBufferDeLeitura = 256 * 1024;

const QString kAusente = u"Não achei esse arquivo no outro aparelho."_s;

[[noreturn]] void recusaDoStatus(int status) {
    switch (status) {
    case 401:
        throw ErroDePasta(u"O outro aparelho não reconheceu esta ligação. Ele pode ter parado de compartilhar — "
                          u"peça o código de novo."_s);
    case 403:
        throw ErroDePasta(u"Esse caminho está fora da pasta compartilhada."_s);
    case 404:
        throw ErroDePasta(kAusente);
    default:
        throw ErroDePasta(u"O outro aparelho respondeu "_s + QString::number(status) + u'.');
    }
}

QString textoDe(const Json* v) {
    if (!v || v->is_null()) return {};
    return v->is_string() ? json::qs(*v) : json::formaDeTexto(*v);
}

arquivos_do_projeto::ItemArquivo itemDe(const Json& e) {
    arquivos_do_projeto::ItemArquivo item;
    item.nome = textoDe(json::campo(e, "nome"));
    item.caminho = textoDe(json::campo(e, "caminho"));
    const Json* pasta = json::campo(e, "pasta");
    item.pasta = pasta && pasta->is_boolean() && pasta->get<bool>();
    const Json* tamanho = json::campo(e, "tamanho");
    if (!item.pasta && tamanho && tamanho->is_number()) item.tamanho = std::max<qint64>(0, qint64(tamanho->get<double>()));
    return item;
}

QList<arquivos_do_projeto::ItemArquivo> itensDe(const Json& resposta, bool soArquivos) {
    const Json* itens = json::campo(resposta, "itens");
    if (!itens || !itens->is_array()) throw ErroDePasta(u"O outro aparelho mandou uma resposta que não entendi."_s);
    QList<arquivos_do_projeto::ItemArquivo> r;
    for (const Json& e : *itens) {
        if (!e.is_object()) continue;
        arquivos_do_projeto::ItemArquivo item = itemDe(e);
        if (item.caminho.isEmpty()) continue;
        if (soArquivos) {
            item.pasta = false;
            item.tamanho = 0;
        }
        r << item;
    }
    return r;
}

} // namespace

ClienteDePasta::ClienteDePasta(QString host, int porta, QString chave)
    : _host(std::move(host)), _porta(porta), _chave(std::move(chave)), _http(transport::newClient()) {}

ClienteDePasta::~ClienteDePasta() = default;

bool ClienteDePasta::ehArquivoAusente(const ErroDePasta& e) {
    return e.mensagem().startsWith(u"Não achei esse arquivo"_s);
}

void ClienteDePasta::fechar() {
    // Dropping the client aborts what is in flight.
    _http.reset();
}

QUrl ClienteDePasta::_url(const QString& rota, const QUrlQuery& consulta) const {
    QUrl url;
    url.setScheme(u"http"_s);
    url.setHost(_host);
    url.setPort(_porta);
    url.setPath(rota);
    if (!consulta.isEmpty()) url.setQuery(consulta);
    return url;
}

QCoro::Task<std::unique_ptr<transport::RespostaHttp>> ClienteDePasta::_pedir(const char* metodo, QUrl url,
                                                                             QByteArray corpo, qint64 limiteMs) {
    if (!_http) throw ErroDePasta(u"Sem ligação com o outro aparelho."_s);
    transport::PedidoHttp pedido(url, QByteArray(metodo));
    pedido.definirCabecalho("authorization", "Bearer " + _chave.toUtf8());
    pedido.corpo = std::move(corpo);
    pedido.limiteCabecalhoMs = limiteMs;
    pedido.chaveDaRedeLocal = true;
    // A device that stopped sharing refuses the connection: that failure passes on as it is.
    std::unique_ptr<transport::RespostaHttp> resposta = co_await transport::sendOrThrow(*_http, std::move(pedido));
    if (resposta->status() >= 400) recusaDoStatus(resposta->status());
    if (QNetworkReply* r = resposta->reply()) r->setReadBufferSize(kBufferDeLeitura);
    co_return resposta;
}

QCoro::Task<QByteArray> ClienteDePasta::_corpoLimitado(std::unique_ptr<transport::RespostaHttp> resposta,
                                                       qint64 limite, qint64 prazoMs, bool cortar) {
    bool ok = false;
    const qint64 declarado = resposta->cabecalho("content-length").toLongLong(&ok);
    if (ok && declarado > limite && !cortar) {
        resposta->abortar();
        throw LimiteDeLeituraDaPasta();
    }
    bool esgotou = false;
    relogio::Temporizador prazo;
    transport::RespostaHttp* r = resposta.get();
    QObject::connect(&prazo, &relogio::Temporizador::disparou, [&esgotou, r] {
        esgotou = true;
        r->abortar();
    });
    prazo.iniciar(prazoMs);
    QByteArray bytes;
    bool passou = false;
    try {
        QCORO_FOREACH(const QByteArray& pedaco, resposta->pedacos()) {
            if (esgotou) break;
            if (bytes.size() + pedaco.size() > limite) {
                bytes += pedaco.left(limite - bytes.size());
                passou = true;
                break;
            }
            bytes += pedaco;
        }
    } catch (const std::exception&) {
        if (!esgotou) throw;
    }
    prazo.parar();
    if (esgotou) throw ErroDePasta(u"O outro aparelho não respondeu a tempo."_s);
    if (passou) {
        resposta->abortar();
        if (!cortar) throw LimiteDeLeituraDaPasta();
    }
    co_return bytes;
}

QCoro::Task<Json> ClienteDePasta::_json(const char* metodo, QString rota, QUrlQuery consulta, QByteArray corpo) {
    auto resposta = co_await _pedir(metodo, _url(rota, consulta), std::move(corpo));
    const QByteArray bytes = co_await _corpoLimitado(std::move(resposta), kLimiteDoJson, kPrazoDoJsonMs, false);
    const std::optional<Json> lido = json::tentarLer(bytes);
    if (!lido || !lido->is_object())
        throw ErroDePasta(u"O outro aparelho mandou uma resposta que não entendi."_s);
    co_return *lido;
}

namespace {
// Every byte of a value but the unreserved ones percent-encoded ("&", "+", "%", "=" and
// line breaks included), so a file name never changes the query.
QUrlQuery consultaDe(const QString& chave, const QString& valor, QUrlQuery q = {}) {
    q.addQueryItem(chave, QString::fromLatin1(QUrl::toPercentEncoding(valor)));
    return q;
}
} // namespace

QCoro::Task<Json> ClienteDePasta::ola() {
    co_return co_await _json("GET", u"/ola"_s, {});
}

QCoro::Task<QList<arquivos_do_projeto::ItemArquivo>> ClienteDePasta::listar(QString pasta) {
    const Json r = co_await _json("GET", u"/listar"_s, consultaDe(u"c"_s, pasta));
    co_return itensDe(r, false);
}

QCoro::Task<QByteArray> ClienteDePasta::lerBytes(QString caminho, std::optional<qint64> maxBytes, qint64 prazoMs) {
    if (maxBytes && *maxBytes < 0) throw ErroDeArgumento(u"maxBytes"_s);
    auto resposta = co_await _pedir("GET", _url(u"/ler"_s, consultaDe(u"c"_s, caminho)));
    if (!maxBytes) co_return co_await resposta->corpo();
    co_return co_await _corpoLimitado(std::move(resposta), *maxBytes, prazoMs, false);
}

QCoro::Task<QByteArray> ClienteDePasta::lerInicio(QString caminho, qint64 quantos, qint64 prazoMs) {
    auto resposta = co_await _pedir("GET", _url(u"/ler"_s, consultaDe(u"c"_s, caminho)));
    co_return co_await _corpoLimitado(std::move(resposta), quantos, prazoMs, true);
}

QCoro::Task<std::optional<QByteArray>> ClienteDePasta::lerBytesSeExistir(QString caminho,
                                                                       std::optional<qint64> maxBytes) {
    try {
        co_return co_await lerBytes(caminho, maxBytes);
    } catch (const ErroDePasta& e) {
        if (!ehArquivoAusente(e)) throw;
    }
    co_return std::nullopt;
}

QCoro::Task<> ClienteDePasta::gravarBytes(QString caminho, QByteArray bytes) {
    const qint64 enviados = bytes.size();
    const Json r = co_await _json("POST", u"/gravar"_s, consultaDe(u"c"_s, caminho), std::move(bytes));
    const Json* recebidos = json::campo(r, "bytes");
    if (!recebidos || !recebidos->is_number_integer() || recebidos->get<qint64>() != enviados)
        throw ErroDePasta(u"A gravação não chegou inteira ao outro aparelho: "_s + caminho + u'.');
}

QCoro::Task<bool> ClienteDePasta::existe(QString caminho) {
    const Json r = co_await _json("GET", u"/existe"_s, consultaDe(u"c"_s, caminho));
    const Json* v = json::campo(r, "existe");
    co_return v && v->is_boolean() && v->get<bool>();
}

QCoro::Task<QList<arquivos_do_projeto::ItemArquivo>> ClienteDePasta::buscar(QString pasta, QString expressao) {
    const Json r = co_await _json("GET", u"/buscar"_s,
                                  consultaDe(u"teto"_s, u"200"_s, consultaDe(u"re"_s, expressao, consultaDe(u"c"_s, pasta))));
    QList<arquivos_do_projeto::ItemArquivo> itens = itensDe(r, true);
    // A device that answers more than was asked is cut to what was asked.
    if (itens.size() > 200) itens.resize(200);
    co_return itens;
}

QCoro::Task<> ClienteDePasta::mover(QString de, QString para) {
    co_await _json("POST", u"/mover"_s, consultaDe(u"para"_s, para, consultaDe(u"de"_s, de)));
}

QCoro::Task<> ClienteDePasta::criarPasta(QString caminho) {
    co_await _json("POST", u"/criar-pasta"_s, consultaDe(u"c"_s, caminho));
}

QCoro::Task<> ClienteDePasta::criarArquivo(QString caminho) {
    co_await _json("POST", u"/criar-arquivo"_s, consultaDe(u"c"_s, caminho));
}

QCoro::Task<> ClienteDePasta::remover(QString caminho) {
    co_await _json("DELETE", u"/remover"_s, consultaDe(u"c"_s, caminho));
}

// ---- The clients of the projects

PastasEmRede& PastasEmRede::instance() {
    static PastasEmRede unica;
    return unica;
}

std::shared_ptr<ClienteDePasta> PastasEmRede::de(const std::optional<Projeto>& projeto) {
    if (!projeto || !projeto->naRede() || projeto->ficha.isEmpty()) return nullptr;
    const QString identidade = projeto->identidadeNoCatalogo();
    auto it = _clientes.find(identidade);
    if (it != _clientes.end()) {
        const auto& c = it->cliente;
        // The same place paired again, or found at another address, gets a new client.
        if (c->host() == projeto->host && c->porta() == projeto->porta && c->chave() == projeto->ficha)
            return c;
        c->fechar();
        _clientes.erase(it);
    }
    auto cliente = std::make_shared<ClienteDePasta>(projeto->host, projeto->porta, projeto->ficha);
    _clientes.insert(identidade, Guardado{projeto->nome, cliente});
    return cliente;
}

void PastasEmRede::fechar(const QString& nome) {
    for (auto it = _clientes.begin(); it != _clientes.end();) {
        if (it->nome == nome) {
            it->cliente->fechar();
            it = _clientes.erase(it);
        } else {
            ++it;
        }
    }
}
