/*
 * Reaches a folder shared by another device over HTTPS, and also finds such devices on the local
 * network and pairs with them. A request is built by _url and consultaDe, sent by _pedir with the
 * bearer key and the pinned certificate, and its body is usually read by _corpoLimitado under a
 * size limit and a deadline; _json adds the parsing on top. Pairing runs before any of that:
 * procurar finds an address, parear proves the code in two steps and yields the key and
 * certificate fingerprint that a client needs. PastasEmRede then keeps the clients by project
 * identity and replaces one when the project's connection data changes. After fechar a client
 * refuses new requests, even for holders that still share it.
 */
#include "core/pasta_rede/cliente_de_pasta.h"

#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/pasta_rede/procura.h"
#include "core/pasta_rede/troca_de_codigo.h"
#include "core/rede/transport_erro.h"
#include "core/rede/transport_http.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QStringDecoder>
#include <QUdpSocket>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// These two bound the answers read by _json: 16 MiB of body, and 30 seconds to read it once the
// headers are in. Routes with tighter needs pass their own numbers to _corpoLimitado.
constexpr qint64 kLimiteDoJson = 16 * 1024 * 1024;
constexpr qint64 kPrazoDoJsonMs = 30'000;
// How much of an answer the client lets the network layer hold before it is read.
constexpr qint64 kBufferDeLeitura = 256 * 1024;

const QString kAusente = u"Não achei esse arquivo no outro aparelho."_s;
const QString kOutroAparelho =
    u"Esse aparelho não é o que foi pareado. Se ele foi reinstalado, pareie de novo com o código da tela dele."_s;

// The handshake failed: the certificate is not the pinned one (or the device speaks no TLS).
bool ehOutroCertificado(const LlmException& e) {
    // Recognition rests on the start of the message text, so this prefix has to stay equal to the
    // one the transport writes; otherwise a changed certificate is reported as an ordinary network
    // failure.
    return e.mensagem.startsWith(u"Falha de TLS"_s);
}

// A failure of the link itself (refused, cut, TLS), not a late answer.
bool ehDeRede(const LlmException& e) {
    return e.tipo && *e.tipo == QString::fromUtf16(transport::kTipoRede);
}

// Turns a refusal into the sentence the person reads, and never returns. It is also called with
// 401 when no request was made, for a client without a fingerprint. Pairing does not use it,
// because there 403 means a wrong code and not a path outside the folder.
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

// Absent and null both become an empty string, and a value of another type is turned into text
// instead of being refused. Callers therefore test for emptiness, as itensDe does with the path
// and parear with the key.
QString textoDe(const Json* v) {
    if (!v || v->is_null()) return {};
    return v->is_string() ? json::qs(*v) : json::formaDeTexto(*v);
}

// Reads one entry leniently: only a real boolean true makes it a folder, and a folder's size is
// ignored even if sent. A negative size becomes 0, so -5 gives 0, and a size that is not a number
// leaves the field at its default.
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

// A missing or non-array "itens" fails the whole answer, but a bad entry is only skipped: from
// [{"caminho":"a.txt"}, 7, {"nome":"b"}] one item remains, since 7 is no object and the last has
// no path. With soArquivos the folder flag and size are cleared whatever the device sent.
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

ClienteDePasta::ClienteDePasta(QString host, int porta, QString chave, QByteArray impressao)
    : _host(std::move(host)), _porta(porta), _chave(std::move(chave)), _impressao(std::move(impressao)),
      _http(transport::newClient()) {}

ClienteDePasta::~ClienteDePasta() = default;

// May be called more than once. The object itself stays valid afterwards, and the null _http is
// what makes _pedir throw for whoever still holds the client.
void ClienteDePasta::fechar() {
    // Dropping the client aborts what is in flight.
    _http.reset();
}

QUrl ClienteDePasta::_url(const QString& rota, const QUrlQuery& consulta) const {
    QUrl url;
    url.setScheme(u"https"_s);
    url.setHost(_host);
    url.setPort(_porta);
    url.setPath(rota);
    // The query arrives with its values already percent-encoded by consultaDe, so nothing here may
    // encode them a second time.
    if (!consulta.isEmpty()) url.setQuery(consulta);
    return url;
}

// Opens a request and returns once the headers are accepted; the body is still to be read by the
// caller. limiteMs covers only the wait for the headers, so whoever reads the body needs a
// deadline of its own. Failures come out as three kinds: ErroDePasta for a refusal or another
// certificate, the original LlmException for a broken link, and ErroDePrazo for the rest.
QCoro::Task<std::unique_ptr<transport::RespostaHttp>> ClienteDePasta::_pedir(const char* metodo, QUrl url,
                                                                             QByteArray corpo, qint64 limiteMs) {
    if (!_http) throw ErroDePasta(u"Sem ligação com o outro aparelho."_s);
    // Paired before certificates were pinned: nothing goes out until it is paired again.
    if (_impressao.isEmpty()) recusaDoStatus(401);
    transport::PedidoHttp pedido(url, QByteArray(metodo));
    pedido.definirCabecalho("authorization", "Bearer " + _chave.toUtf8());
    pedido.corpo = std::move(corpo);
    pedido.limiteCabecalhoMs = limiteMs;
    // The pin belongs on the same request as the bearer key: a device presenting another
    // certificate fails the handshake, before the header with the key is sent.
    pedido.certificadoFixado = _impressao;
    std::unique_ptr<transport::RespostaHttp> resposta;
    try {
        resposta = co_await transport::sendOrThrow(*_http, std::move(pedido));
    } catch (const LlmException& e) {
        // This test must come before ehDeRede, which also covers TLS failures. In the other order
        // a changed certificate would leave as a plain network error and the person would not be
        // told to pair again.
        if (ehOutroCertificado(e)) throw ErroDePasta(kOutroAparelho);
        // A device that stopped sharing refuses the connection: that failure passes on as it is.
        if (ehDeRede(e)) throw;
        throw ErroDePrazo(u"pasta_response_timeout"_s);
    }
    if (resposta->status() >= 400) recusaDoStatus(resposta->status());
    if (QNetworkReply* r = resposta->reply()) r->setReadBufferSize(kBufferDeLeitura);
    co_return resposta;
}

// Reads the body piece by piece up to limite bytes within prazoMs. With cortar an excess is cut
// and the beginning returned; without it an excess throws LimiteDeLeituraDaPasta. A body of
// exactly limite bytes is not an excess. Taking ownership of the answer keeps it alive for the
// timer's raw pointer until the reading ends.
QCoro::Task<QByteArray> ClienteDePasta::_corpoLimitado(std::unique_ptr<transport::RespostaHttp> resposta,
                                                       qint64 limite, qint64 prazoMs, bool cortar) {
    bool ok = false;
    const qint64 declarado = resposta->cabecalho("content-length").toLongLong(&ok);
    // A declared length over the limit is refused before reading a byte. When the header is absent
    // or not a number, ok is false and the count in the loop decides. With cortar the declared
    // size does not matter, as only the beginning is wanted.
    if (ok && declarado > limite && !cortar) {
        resposta->abortar();
        throw LimiteDeLeituraDaPasta();
    }
    bool esgotou = false;
    relogio::Temporizador prazo;
    transport::RespostaHttp* r = resposta.get();
    // Aborting wakes a read that is waiting for data, and the flag is set first so that the loop
    // and the catch below can tell this abort from a failure of the connection.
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
                // Only what still fits is kept: with a limit of 10, 8 bytes held and a piece of 5,
                // 2 bytes are added and passou is set.
                bytes += pedaco.left(limite - bytes.size());
                passou = true;
                break;
            }
            bytes += pedaco;
        }
    } catch (const std::exception&) {
        // An error caused by the deadline's own abort is swallowed here and becomes the timeout
        // message below; any other failure goes on unchanged.
        if (!esgotou) throw;
    }
    prazo.parar();
    // The deadline is checked before the excess, so a late answer is reported as late and never
    // returned as a partial body.
    if (esgotou) throw ErroDePasta(u"O outro aparelho não respondeu a tempo."_s);
    if (passou) {
        resposta->abortar();
        if (!cortar) throw LimiteDeLeituraDaPasta();
    }
    co_return bytes;
}

// The common path of the JSON routes: request, bounded body, then parsing. Only an object at the
// top level is accepted, so callers can look up fields without checking the type of the root. The
// texts are taken by value because the coroutine outlives the caller's temporaries while it is
// suspended.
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
    // Encoding happens exactly once, here: a file called "50%+a.txt" goes out as "50%25%2Ba.txt".
    // The key is added as it is, so it must be a plain literal.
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

QCoro::Task<MetricasProjeto> ClienteDePasta::metricas(QString pasta) {
    const Json r = co_await _json("GET", u"/metricas"_s, consultaDe(u"c"_s, pasta));
    co_return MetricasProjeto::doMapa(r);
}

// Uses short limits of its own, 5 seconds for the headers and then 7 for up to 256 KiB of body,
// and reports body failures as codes instead of sentences for the person. Opening the request is
// outside the try, so a refusal or a header timeout from _pedir keeps its own type.
QCoro::Task<Json> ClienteDePasta::recursosDasTarefas() {
    auto resposta = co_await _pedir("GET", _url(u"/tarefas-recursos"_s, {}), {}, 5'000);
    QByteArray bytes;
    try {
        bytes = co_await _corpoLimitado(std::move(resposta), 262'144, 7'000, false);
    } catch (const LimiteDeLeituraDaPasta&) {
        throw json::ErroDeFormato("resource_snapshot_too_large");
    } catch (const ErroDePasta&) {
        throw ErroDePrazo(u"resource_snapshot_timeout"_s);
    }
    QStringDecoder estrito(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = estrito.decode(bytes);
    // Decoding is strict: one invalid UTF-8 sequence rejects the whole snapshot, where a lenient
    // decoder would put replacement characters into the values.
    const std::optional<Json> lido = estrito.hasError() ? std::nullopt : json::tentarLer(texto);
    if (!lido || !lido->is_object()) throw json::ErroDeFormato("resource_snapshot_invalid");
    co_return *lido;
}

// Reads a body under one deadline shared by headers and body, unlike _json, which gives each its
// own. When raiz is given, the device must also confirm that it checked the path against that
// root, and failures while reading the body are translated into reference codes.
QCoro::Task<QByteArray> ClienteDePasta::_respostaLimitada(QString rota, QUrlQuery consulta, qint64 limite,
                                                          qint64 prazoMs, std::optional<QString> raiz) {
    QElapsedTimer relogio;
    relogio.start();
    if (prazoMs < 1) throw ErroDePrazo(u"reference_timeout"_s);
    std::unique_ptr<transport::RespostaHttp> resposta;
    try {
        resposta = co_await _pedir("GET", _url(rota, consulta), {}, prazoMs);
    } catch (const ErroDePrazo&) {
        throw ErroDePrazo(u"reference_timeout"_s);
    }
    if (raiz) {
        // The device answers with the lower-case hexadecimal SHA-256 of the root it checked, so
        // the text of raiz has to match byte for byte. This comes before the body is read: a
        // device that ignores the reference parameters sends no such header, and its content is
        // dropped.
        const QByteArray esperado = QCryptographicHash::hash(raiz->toUtf8(), QCryptographicHash::Sha256).toHex();
        if (resposta->cabecalho("X-Lumora-Reference-Checked") != "1" ||
            resposta->cabecalho("X-Lumora-Reference-Root") != esperado) {
            resposta->abortar();
            throw json::ErroDeFormato("reference_peer_requires_update");
        }
    }
    // What the headers used is taken off the body's time: with prazoMs 8000 and headers after 3000
    // ms, 5000 ms remain. With nothing left the answer is aborted instead of starting a timer with
    // zero or less.
    const qint64 resta = prazoMs - relogio.elapsed();
    if (resta < 1) {
        resposta->abortar();
        throw ErroDePrazo(u"reference_timeout"_s);
    }
    try {
        co_return co_await _corpoLimitado(std::move(resposta), limite, resta, false);
    } catch (const LimiteDeLeituraDaPasta&) {
        if (raiz) throw json::ErroDeFormato("reference_too_large");
        throw;
    } catch (const ErroDePasta& e) {
        if (raiz) throw ErroDePrazo(u"reference_timeout"_s);
        throw;
    }
}

// Lists a folder for a reference with at most 400 entries and 409,600 bytes. The limit is sent to
// the device and checked again on its answer, and an excess throws instead of being cut, so the
// caller never takes a partial listing for a complete one. An unreadable answer gives the same
// code.
QCoro::Task<QList<arquivos_do_projeto::ItemArquivo>> ClienteDePasta::listarParaReferencia(QString pasta, QString raiz,
                                                                                         qint64 prazoMs) {
    QUrlQuery q = consultaDe(u"c"_s, pasta);
    q = consultaDe(u"reference_max_items"_s, u"400"_s, q);
    q = consultaDe(u"reference_root"_s, raiz, q);
    const QByteArray bytes = co_await _respostaLimitada(u"/listar"_s, q, 409'600, prazoMs, raiz);
    QStringDecoder estrito(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = estrito.decode(bytes);
    const std::optional<Json> lido = estrito.hasError() ? std::nullopt : json::tentarLer(texto);
    if (!lido || !lido->is_object()) throw json::ErroDeFormato("reference_too_large");
    const Json* itens = json::campo(*lido, "itens");
    if (!itens || !itens->is_array() || itens->size() > 400) throw json::ErroDeFormato("reference_too_large");
    co_return itensDe(*lido, false);
}

// Has two modes. With raizDaReferencia the size limit is mandatory, from 1 to 409,600 bytes, and
// the root may not be empty; the read then goes through the root confirmation of
// _respostaLimitada. Without it maxBytes is optional, and 0 is valid: an empty file passes and a
// single byte exceeds it.
QCoro::Task<QByteArray> ClienteDePasta::lerBytes(QString caminho, std::optional<qint64> maxBytes, qint64 prazoMs,
                                                 std::optional<QString> raizDaReferencia) {
    if (raizDaReferencia) {
        if (!maxBytes || *maxBytes < 1 || *maxBytes > 409'600 || raizDaReferencia->isEmpty())
            throw json::ErroDeFormato("reference_limit_invalid");
        QUrlQuery q = consultaDe(u"c"_s, caminho);
        q = consultaDe(u"reference_max"_s, QString::number(*maxBytes), q);
        q = consultaDe(u"reference_root"_s, *raizDaReferencia, q);
        co_return co_await _respostaLimitada(u"/ler"_s, q, *maxBytes, prazoMs, raizDaReferencia);
    }
    if (maxBytes && *maxBytes < 0) throw ErroDeArgumento(u"maxBytes"_s);
    auto resposta = co_await _pedir("GET", _url(u"/ler"_s, consultaDe(u"c"_s, caminho)));
    // Without maxBytes the whole body is read directly, so prazoMs has an effect only when a limit
    // is given.
    if (!maxBytes) co_return co_await resposta->corpo();
    co_return co_await _corpoLimitado(std::move(resposta), *maxBytes, prazoMs, false);
}

// Returns at most the first quantos bytes. A longer file is no error here: the transfer is aborted
// once enough has arrived, and a shorter file comes back whole.
QCoro::Task<QByteArray> ClienteDePasta::lerInicio(QString caminho, qint64 quantos, qint64 prazoMs) {
    auto resposta = co_await _pedir("GET", _url(u"/ler"_s, consultaDe(u"c"_s, caminho)));
    co_return co_await _corpoLimitado(std::move(resposta), quantos, prazoMs, true);
}

// Only an absent file becomes nullopt. A refused key, a path outside the folder or a failed link
// still throws, so nullopt cannot be mistaken for "could not be read". An existing empty file
// gives an empty array, not nullopt.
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
    // The size is taken before the move below, which leaves bytes without its content. It is
    // compared with the count the device reports, so a write that arrived short fails even though
    // the status was a success.
    const qint64 enviados = bytes.size();
    const Json r = co_await _json("POST", u"/gravar"_s, consultaDe(u"c"_s, caminho), std::move(bytes));
    const Json* recebidos = json::campo(r, "bytes");
    if (!recebidos || !recebidos->is_number_integer() || recebidos->get<qint64>() != enviados)
        throw ErroDePasta(u"A gravação não chegou inteira ao outro aparelho: "_s + caminho + u'.');
}

// Anything but a boolean true in the answer counts as false; failures of the request itself throw
// and are not turned into "does not exist".
QCoro::Task<bool> ClienteDePasta::existe(QString caminho) {
    const Json r = co_await _json("GET", u"/existe"_s, consultaDe(u"c"_s, caminho));
    const Json* v = json::campo(r, "existe");
    co_return v && v->is_boolean() && v->get<bool>();
}

// Asks for at most 200 matches of the expression under pasta. The items are read with soArquivos,
// so callers get files with size 0 and must not take that as the real size.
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

// ---- Discovery and pairing

QList<QHostAddress> ClienteDePasta::enderecosDeTransmissao(const QList<QHostAddress>& enderecos) {
    // The general broadcast reaches the local network, and the loopback address reaches a program
    // sharing on this same machine, which the loop below leaves out.
    QStringList textos{u"255.255.255.255"_s, u"127.0.0.1"_s};
    for (const QHostAddress& e : enderecos) {
        if (e.isLoopback() || e.isLinkLocal() || e.protocol() != QAbstractSocket::IPv4Protocol) continue;
        const QStringList partes = e.toString().split(u'.');
        if (partes.size() != 4) continue;
        const QString difusao = partes.mid(0, 3).join(u'.') + u".255"_s;
        if (!textos.contains(difusao)) textos << difusao;
    }
    QList<QHostAddress> r;
    for (const QString& t : std::as_const(textos))
        r << QHostAddress(t);
    return r;
}

QList<QHostAddress> ClienteDePasta::_enderecosDeTransmissao() {
    const QList<QHostAddress> todos = QNetworkInterface::allAddresses();
    if (todos.isEmpty()) depuracao::escrever(u"[pasta-rede] interfaces: nenhuma interface listada"_s);
    return enderecosDeTransmissao(todos);
}

// Sends one probe to each destination and collects the answers that arrive during esperaMs. The
// wait always runs in full, since there is no telling how many devices will answer. Failures are
// logged and not thrown, so the result may be empty or hold only what arrived before the failure.
QCoro::Task<QList<AparelhoNaRede>> ClienteDePasta::procurar(OpcoesDaProcura opcoes) {
    QList<AparelhoNaRede> achados;
    QUdpSocket udp;
    try {
        // Port 0 lets the system choose a free port; the devices answer to it, so the probe has to
        // leave from this same socket.
        if (!udp.bind(QHostAddress(QHostAddress::AnyIPv4), 0))
            throw std::runtime_error(json::utf8(udp.errorString()));
        QObject::connect(&udp, &QUdpSocket::errorOccurred, &udp,
                         [&udp] { pasta_rede::erroDoSocketDeProcura(udp.errorString()); });
        // Runs from the event loop while the coroutine waits below, and writes into its local
        // list. Datagrams may come from anything on the network, so whatever is not strict UTF-8,
        // a JSON object and a non-zero numeric port is skipped without ending the search.
        QObject::connect(&udp, &QUdpSocket::readyRead, &udp, [&udp, &achados] {
            while (udp.hasPendingDatagrams()) {
                const QNetworkDatagram d = udp.receiveDatagram(4096);
                if (!d.isValid()) continue;
                QStringDecoder estrito(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                const QString texto = estrito.decode(d.data());
                if (estrito.hasError()) continue;
                const std::optional<Json> j = json::tentarLer(texto);
                if (!j || !j->is_object()) continue;
                const Json* porta = json::campo(*j, "porta");
                if (!porta || !porta->is_number()) continue;
                const int p = int(porta->get<double>());
                if (p == 0) continue;
                const Json* nome = json::campo(*j, "aparelho");
                const Json* pasta = json::campo(*j, "pasta");
                QHostAddress origem = d.senderAddress();
                bool ok = false;
                const QHostAddress v4(origem.toIPv4Address(&ok));
                AparelhoNaRede a{nome && nome->is_string() ? json::qs(*nome) : u"?"_s,
                                 pasta && pasta->is_string() ? json::qs(*pasta) : QString(),
                                 ok ? v4.toString() : origem.toString(), p};
                // A device can hear the probe through several destinations and answer each one,
                // hence the test for duplicates.
                if (!achados.contains(a)) achados << a;
            }
        });
        const QByteArray sonda(pasta_rede::kProcura);
        const QList<QHostAddress> destinos = opcoes.destinos ? *opcoes.destinos : _enderecosDeTransmissao();
        for (const QHostAddress& d : destinos)
            udp.writeDatagram(sonda, d, opcoes.porta);
        co_await relogio::esperar(opcoes.esperaMs);
    } catch (const std::exception& e) {
        depuracao::escrever(u"[pasta-rede] procura: "_s + QString::fromUtf8(e.what()));
    }
    udp.close();
    // Sorted without regard to letter case; devices with equal names stay in the order in which
    // they answered.
    std::stable_sort(achados.begin(), achados.end(), [](const AparelhoNaRede& a, const AparelhoNaRede& b) {
        return a.aparelho.toLower() < b.aparelho.toLower();
    });
    co_return achados;
}

namespace {

QByteArray base64Url(const QByteArray& b) {
    return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Absent, not a string and malformed base64 all give nullopt, so parear can refuse the three
// alike. Decoding stops at the first invalid character instead of skipping it, which would yield
// different bytes.
std::optional<QByteArray> bytesDe(const Json& j, const char* nome) {
    const Json* v = json::campo(j, nome);
    if (!v || !v->is_string()) return std::nullopt;
    const auto r = QByteArray::fromBase64Encoding(json::qs(*v).toLatin1(),
                                                  QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return *r;
}

// One step of pairing: a JSON body to "/parear" over TLS with `impressao` pinned (empty:
// any certificate, for the first step). The answer's JSON object and the certificate seen.
QCoro::Task<std::pair<Json, QByteArray>> passoDoPareamento(QNetworkAccessManager& http, QString endereco, int porta,
                                                           Json corpo, QByteArray impressao) {
    QUrl url;
    url.setScheme(u"https"_s);
    url.setHost(endereco);
    url.setPort(porta);
    url.setPath(u"/parear"_s);
    transport::PedidoHttp pedido(url, "POST");
    pedido.definirCabecalho("content-type", "application/json; charset=utf-8");
    pedido.corpo = json::bytes(corpo);
    pedido.limiteCabecalhoMs = 12'000;
    pedido.certificadoFixado = impressao;
    std::unique_ptr<transport::RespostaHttp> resposta;
    try {
        resposta = co_await transport::sendOrThrow(http, std::move(pedido));
    } catch (const LlmException& e) {
        // On the first step nothing is pinned, so a TLS failure cannot mean "another device" and
        // falls through to the network message. Only the second step can report a changed
        // certificate.
        if (ehOutroCertificado(e) && !impressao.isEmpty()) throw ErroDePasta(kOutroAparelho);
        if (ehDeRede(e)) throw ErroDePasta(u"Não alcancei esse aparelho. Os dois estão no mesmo wi-fi?"_s);
        throw ErroDePasta(u"O outro aparelho não respondeu a tempo."_s);
    }
    const int status = resposta->status();
    if (status == 403) throw ErroDePasta(u"Código errado. Confira o que está na tela do outro aparelho."_s);
    if (status == 429)
        throw ErroDePasta(u"O outro aparelho recebeu códigos errados demais e está esperando um pouco. Tente de "
                          u"novo daqui a instantes, com o código que aparecer na tela dele."_s);
    if (status == 503) throw ErroDePasta(u"O outro aparelho parou de compartilhar."_s);
    if (status > 399) throw ErroDePasta(u"O outro aparelho respondeu "_s + QString::number(status) + u'.');
    // The fingerprint is taken while the answer still exists, since resposta is released below. An
    // empty one fails the step, because the code exchange needs a certificate to be bound to.
    const QByteArray visto = resposta->impressaoDoCertificado();
    QByteArray bytes;
    try {
        bytes = co_await resposta->corpo();
    } catch (const LlmException&) {
        throw ErroDePasta(u"Não alcancei esse aparelho. Os dois estão no mesmo wi-fi?"_s);
    }
    resposta.reset();
    const std::optional<Json> j = bytes.size() <= 64 * 1024 ? json::tentarLer(QString::fromUtf8(bytes)) : std::nullopt;
    if (!j || !j->is_object() || visto.isEmpty())
        throw ErroDePasta(u"O outro aparelho mandou uma resposta que não entendi."_s);
    co_return std::pair{*j, visto};
}

} // namespace

// Pairs in two round trips. The first exchanges the messages derived from the code and learns the
// certificate; the second, pinned to that certificate, sends this side's proof and receives the
// key. A failure at any point throws, so a PareamentoDePasta is returned only with a non-empty key
// and a ready client.
QCoro::Task<PareamentoDePasta> ClienteDePasta::parear(QString codigo, QString endereco, int porta) {
    std::unique_ptr<QNetworkAccessManager> http = transport::newClient();
    pasta_rede::TrocaDeCodigo troca(pasta_rede::TrocaDeCodigo::Papel::cliente, codigo.trimmed());
    Json primeiro = Json::object();
    primeiro["troca"] = json::js(QString::fromLatin1(base64Url(troca.mensagem())));
    const auto [oferta, impressao] = co_await passoDoPareamento(*http, endereco, porta, primeiro, QByteArray());
    const Json* sessao = json::campo(oferta, "sessao");
    const std::optional<QByteArray> dele = bytesDe(oferta, "troca");
    const std::optional<QByteArray> prova = bytesDe(oferta, "confirmacao");
    if (!sessao || !sessao->is_string() || !dele || !prova)
        throw ErroDePasta(u"O outro aparelho mandou uma resposta que não entendi."_s);
    // The device must prove the same code over the certificate this side saw: a wrong code
    // and a device in the middle (which presents its own) fail alike, before anything of
    // ours that depends on the code leaves.
    if (!troca.concluir(*dele, impressao) || !pasta_rede::mesmosBytes(*prova, troca.confirmacaoDoServidor()))
        throw ErroDePasta(u"Código errado. Confira o que está na tela do outro aparelho."_s);
    Json segundo = Json::object();
    // The session value goes back exactly as it was received, so the device can join this step to
    // the exchange it began in the first.
    segundo["sessao"] = *sessao;
    segundo["confirmacao"] = json::js(QString::fromLatin1(base64Url(troca.confirmacaoDoCliente())));
    // The key comes over the certificate just proved, pinned from here on.
    const auto [j, visto] = co_await passoDoPareamento(*http, endereco, porta, segundo, impressao);
    const auto texto = [&j](const char* k) {
        const Json* v = json::campo(j, k);
        return v ? textoDe(v) : QString();
    };
    PareamentoDePasta r;
    r.aparelho = texto("aparelho");
    r.pasta = texto("pasta");
    r.raiz = texto("raiz");
    r.impressao = impressao;
    // The key is the one field that may not be missing; the device's name, folder and root may
    // come back empty.
    if (texto("chave").isEmpty()) throw ErroDePasta(u"O outro aparelho mandou uma resposta que não entendi."_s);
    r.cliente = std::make_shared<ClienteDePasta>(endereco, porta, texto("chave"), impressao);
    co_return r;
}

// ---- The clients of the projects

void PastasEmRede::ligarAosProjetos(std::function<PastasEmRede&()> pastas) {
    PastaCompartilhada::instalarFonte(
        [pastas = std::move(pastas)](const std::optional<Projeto>& projeto)
            -> std::shared_ptr<PastaCompartilhada> { return pastas().de(projeto); });
}

// Returns the project's client, creating it on first use. It gives nullptr for a project that is
// not on the network, or one lacking the key or the fingerprint, so callers must test the result.
// While the connection data stays the same, repeated calls share one client and its connections.
std::shared_ptr<ClienteDePasta> PastasEmRede::de(const std::optional<Projeto>& projeto) {
    if (!projeto || !projeto->naRede() || projeto->ficha.isEmpty() || projeto->impressao.isEmpty()) return nullptr;
    const QString identidade = projeto->identidadeNoCatalogo();
    auto it = _clientes.find(identidade);
    if (it != _clientes.end()) {
        const auto& c = it->cliente;
        // The same place paired again, or found at another address, gets a new client.
        if (c->host() == projeto->host && c->porta() == projeto->porta && c->chave() == projeto->ficha &&
            c->impressao() == projeto->impressao.toLatin1())
            return c;
        // Closing before erasing matters because others may still hold the old client: erasing
        // alone would leave it working with the previous address or key.
        c->fechar();
        _clientes.erase(it);
    }
    auto cliente =
        std::make_shared<ClienteDePasta>(projeto->host, projeto->porta, projeto->ficha, projeto->impressao.toLatin1());
    _clientes.insert(identidade, Guardado{projeto->nome, cliente});
    return cliente;
}

// Compares the stored name and not the identity used as key, so it walks the whole table and
// closes every client kept under that name. erase returns the next position, which is why the
// iterator advances only in the other branch.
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
