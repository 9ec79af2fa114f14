#include "core/conta/pareamento.h"

#include "core/base/cifra.h"
#include "core/base/relogio.h"
#include "core/portas/chaves_da_fila.h"
#include "core/rede/transport_http.h"
#include "core/registros/presets.h"
#include "core/texto/idioma.h"

#include <QCoro/QCoroFuture>
#include <QNetworkAccessManager>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A number of the other side as a whole number, none when it is missing, not a number or
// beyond 64 bits (converting it would be undefined).
std::optional<qint64> inteiroQueCabe(const Json& objeto, const char* chave) {
    try {
        return json::inteiroTruncado(objeto, chave);
    } catch (const json::ErroDeFormato&) {
        return std::nullopt;
    }
}

// The head of the associated data, the same on every device.
constexpr char kRotulo[] = "lumora-pareamento/";
constexpr char kSalDaCaixa[] = "sulmab-gravinokte/uf/v5";
constexpr int kTag = 16;

using cifra::aleatorios;

// Demanding a code: normalised, exactly 8 characters.
QString exigirCodigo(const QString& codigo) {
    const QString c = Pareamento::normalizar(codigo);
    if (c.size() != Pareamento::kTamanhoDoCodigo)
        throw CodigoErrado(idioma::t(u"O código tem 8 letras e números."_s));
    return c;
}

QByteArray dadosAssociados(qint64 it, const QString& s, const QString& n, qint64 x) {
    return QByteArray(kRotulo) + "1|" + Pareamento::kAlgoritmo + '|' + QByteArray::number(it) + '|' +
           s.toUtf8() + '|' + n.toUtf8() + '|' + QByteArray::number(x);
}

QByteArray selarGcm(const QByteArray& chave, const QByteArray& nonce, const QByteArray& aad,
                    const QByteArray& claro) {
    return cifra::selarAesGcm(chave, nonce, aad, claro);
}

std::optional<QByteArray> abrirGcm(const QByteArray& chave, const QByteArray& nonce, const QByteArray& aad,
                                   const QByteArray& cifrado) {
    return cifra::abrirAesGcm(chave, nonce, aad, cifrado);
}

std::optional<QString> utf8Estrito(const QByteArray& bytes) {
    QStringDecoder decodificador(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = decodificador.decode(bytes);
    if (decodificador.hasError()) return std::nullopt;
    return texto;
}

std::optional<Json> objetoDe(const QByteArray& bytes) {
    if (!utf8Estrito(bytes)) return std::nullopt;
    Json valor = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (valor.is_discarded() || !valor.is_object()) return std::nullopt;
    return valor;
}

} // namespace

// ---- Errors

PareamentoErro::PareamentoErro(QString m) : mensagem(std::move(m)), _utf8(mensagem.toUtf8()) {}

RendezvousErro::RendezvousErro(QString m, QString tipoDoErro, int statusHttp)
    : PareamentoErro(std::move(m)), tipo(std::move(tipoDoErro)), status(statusHttp) {}

bool RendezvousErro::naoEncontrado() const {
    return tipo == u"pairing_not_found" || status == 404;
}

// ---- Package

Pacote Pacote::deProvedor(const ProviderProfile& perfil, const QString& chave, const QString& origem) {
    Json j = perfil.toJson();
    j.erase("models");
    j.erase("model_info");
    Pacote p;
    p.provedor = ProviderProfile::fromJson(j);
    p.chave = chave;
    p.criadoEm = relogio::agoraUs() / 1000;
    p.expiraEm = p.criadoEm + vidaMs;
    p.origem = origem;
    return p;
}

Json Pacote::toJson() const {
    Json perfil = provedor.toJson();
    perfil.erase("models");
    perfil.erase("model_info");
    Json j{{"provedor", std::move(perfil)},
           {"chave", json::js(chave)},
           {"criado_em", criadoEm},
           {"expira_em", expiraEm}};
    if (!origem.isEmpty()) j["origem"] = json::js(origem);
    return j;
}

Pacote Pacote::fromJson(const Json& objeto) {
    const Json* provedor = json::campo(objeto, "provedor");
    if (!provedor || !provedor->is_object()) throw json::ErroDeFormato("provedor ausente");
    Pacote p;
    p.provedor = ProviderProfile::fromJson(*provedor);
    p.chave = json::qs(objeto.value("chave", Json()));
    p.origem = json::qs(objeto.value("origem", Json()));
    p.criadoEm = json::inteiroTruncado(objeto, "criado_em").value_or(0);
    p.expiraEm = json::inteiroTruncado(objeto, "expira_em").value_or(0);
    return p;
}

bool Pacote::vencido() const {
    return expiraEm < relogio::agoraMs();
}

// ---- Codes

QString Pareamento::normalizar(const QString& texto) {
    const QLatin1String alfabeto(kAlfabeto);
    QString saida;
    for (QChar c : texto.toUpper()) {
        if (c == u'I' || c == u'L')
            c = u'1';
        else if (c == u'O')
            c = u'0';
        else if (c == u'U')
            c = u'V';
        if (alfabeto.contains(c)) saida.append(c);
    }
    return saida;
}

QString Pareamento::formatar(const QString& texto) {
    const QString c = normalizar(texto);
    if (c.size() <= 4) return c;
    return c.left(4) + u'-' + c.mid(4);
}

bool Pareamento::codigoCompleto(const QString& texto) {
    return normalizar(texto).size() == kTamanhoDoCodigo;
}

QString Pareamento::novoCodigo() {
    // 256 is a multiple of 32, so the low five bits of a random byte are uniform.
    const QByteArray b = aleatorios(kTamanhoDoCodigo);
    QString codigo;
    for (char x : b)
        codigo.append(QLatin1Char(kAlfabeto[static_cast<unsigned char>(x) & 31]));
    return codigo;
}

QString Pareamento::textoDoQr(const QString& codigo, const QString& envelope) {
    return QString::fromUtf16(kPrefixoDoQr) + normalizar(codigo) + u':' + envelope;
}

QString Pareamento::base64url(const QByteArray& bytes) {
    return ChavesDaFila::b64(bytes);
}

std::optional<QByteArray> Pareamento::deBase64url(const QString& texto) {
    QByteArray b = texto.toLatin1();
    if (texto.size() != b.size()) return std::nullopt;
    while (b.size() % 4 != 0)
        b.append('=');
    auto r = QByteArray::fromBase64Encoding(b, QByteArray::Base64UrlEncoding |
                                                   QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return *r;
}

// ---- Derivation

QByteArray Pareamento::derivarAqui(const QByteArray& senha, const QByteArray& sal, int iteracoes) {
    QByteArray chave(32, '\0');
    if (PKCS5_PBKDF2_HMAC(senha.constData(), int(senha.size()),
                          reinterpret_cast<const unsigned char*>(sal.constData()), int(sal.size()), iteracoes,
                          EVP_sha256(), int(chave.size()),
                          reinterpret_cast<unsigned char*>(chave.data())) != 1)
        throw std::runtime_error("PBKDF2 falhou");
    return chave;
}

QCoro::Task<QByteArray> Pareamento::derivarParaTeste(QString codigo, QByteArray sal, int iteracoes) {
    const QByteArray senha = codigo.toUtf8();
    // A thread of its own per derivation: 210,000 HMACs must never hold the interface.
    QFuture<QByteArray> trabalho =
        QtConcurrent::run([senha, sal, iteracoes] { return derivarAqui(senha, sal, iteracoes); });
    co_return co_await trabalho;
}

QCoro::Task<QString> Pareamento::idDaCaixa(QString codigo) {
    const QString c = exigirCodigo(codigo);
    const QByteArray chave = co_await derivarParaTeste(c, QByteArray(kSalDaCaixa), kIteracoes);
    co_return base64url(chave.left(12));
}

// ---- Sealing and opening

QCoro::Task<QString> Pareamento::cifrar(Pacote pacote, QString codigo) {
    const QString c = exigirCodigo(codigo);
    const QByteArray claro = json::bytes(pacote.toJson());
    co_return co_await selar(claro, pacote.expiraEm, c, aleatorios(16), aleatorios(12));
}

QCoro::Task<QString> Pareamento::selar(QByteArray textoClaro, qint64 expiraEm, QString codigo, QByteArray sal,
                                       QByteArray nonce) {
    const QString c = exigirCodigo(codigo);
    const QString s = base64url(sal);
    const QString n = base64url(nonce);
    Json envelope{{"v", 1},           {"k", kAlgoritmo},  {"it", kIteracoes},
                  {"s", json::js(s)}, {"n", json::js(n)}, {"x", expiraEm}};
    const QByteArray chave = co_await derivarParaTeste(c, sal, kIteracoes);
    const QByteArray cifrado =
        selarGcm(chave, nonce, dadosAssociados(kIteracoes, s, n, expiraEm), textoClaro);
    envelope["c"] = json::js(base64url(cifrado));
    co_return base64url(json::bytes(envelope));
}

QCoro::Task<Pacote> Pareamento::decifrar(QString envelope, QString codigo) {
    const QString c = exigirCodigo(codigo);
    const QString ilegivel = idioma::t(u"Não reconheci este pacote de pareamento."_s);

    const std::optional<QByteArray> bruto = deBase64url(envelope.trimmed());
    const std::optional<Json> cab = bruto ? objetoDe(*bruto) : std::nullopt;
    if (!cab) throw PareamentoIlegivel(ilegivel);
    const Json* v = json::campo(*cab, "v");
    if (!v || (v->is_number() && v->get<double>() != 1))
        throw PareamentoIlegivel(idioma::t(u"Este pacote veio de outra versão do app."_s));
    const Json* k = json::campo(*cab, "k");
    const Json* s = json::campo(*cab, "s");
    const Json* n = json::campo(*cab, "n");
    const Json* cc = json::campo(*cab, "c");
    // "it" and "x" are read as whole numbers only when they fit: the envelope comes from
    // another device, and a number out of range must not reach a conversion.
    const std::optional<qint64> itLido = inteiroQueCabe(*cab, "it");
    const std::optional<qint64> xLido = inteiroQueCabe(*cab, "x");
    if (!v->is_number() || !itLido || !xLido || !cc || !cc->is_string()) throw PareamentoIlegivel(ilegivel);
    const std::optional<QByteArray> cifrado = deBase64url(json::qs(*cc));
    if (!cifrado) throw PareamentoIlegivel(ilegivel);
    const QString textoK = k ? json::qs(*k) : QString();
    const QString textoS = s ? json::qs(*s) : QString();
    const QString textoN = n ? json::qs(*n) : QString();
    const qint64 iteracoes = *itLido;
    const qint64 expira = *xLido;

    // Before any derivation: the expiry needs no code.
    if (expira < relogio::agoraMs())
        throw PareamentoExpirado(idioma::t(u"Este pareamento expirou. Gere outro no computador."_s));
    if (textoK != QLatin1String(kAlgoritmo) || iteracoes < 1000 || iteracoes > 2'000'000)
        throw PareamentoIlegivel(ilegivel);
    const std::optional<QByteArray> sal = deBase64url(textoS);
    const std::optional<QByteArray> nonce = deBase64url(textoN);
    if (!sal || !nonce || cifrado->size() < kTag + 1) throw PareamentoIlegivel(ilegivel);

    const QByteArray chave = co_await derivarParaTeste(c, *sal, int(iteracoes));
    const QString errado = idioma::t(u"Código incorreto."_s);
    const std::optional<QByteArray> claro =
        abrirGcm(chave, *nonce, dadosAssociados(iteracoes, textoS, textoN, expira), *cifrado);
    if (!claro) throw CodigoErrado(errado);
    const std::optional<Json> objeto = objetoDe(*claro);
    if (!objeto) throw CodigoErrado(errado);
    Pacote pacote;
    try {
        pacote = Pacote::fromJson(*objeto);
    } catch (...) {
        throw CodigoErrado(errado);
    }
    if (pacote.vencido())
        throw PareamentoExpirado(idioma::t(u"Este pareamento expirou. Gere outro no computador."_s));
    co_return pacote;
}

// ---- Rendezvous

Rendezvous::Rendezvous(std::optional<QString> baseUrl, QNetworkAccessManager* cliente)
    : _baseUrl(baseUrl.value_or(basePadrao())), _cliente(cliente) {}

QString& Rendezvous::basePadrao() {
    static QString base = QString::fromUtf16(presets::kBaseUrlDaCasa);
    return base;
}

QUrl Rendezvous::_url(const std::optional<QString>& idDaCaixa) const {
    QString base = _baseUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    QString url = base + u"/zu/pareamento";
    // The identifier is one encoded segment, whatever a caller hands in.
    if (idDaCaixa) url += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(*idDaCaixa));
    return QUrl(url);
}

QCoro::Task<Json> Rendezvous::_pedir(QByteArray verbo, QUrl url, QByteArray corpo,
                                     QNetworkAccessManager* cliente) {
    std::unique_ptr<QNetworkAccessManager> proprio;
    if (!cliente) {
        proprio = transport::newClient();
        cliente = proprio.get();
    }
    transport::PedidoHttp pedido(url, verbo);
    if (!corpo.isEmpty()) {
        pedido.definirCabecalho("Content-Type", "application/json");
        pedido.corpo = std::move(corpo);
    }
    auto resposta = co_await transport::sendOrThrow(*cliente, std::move(pedido));
    const int status = resposta->status();
    const QByteArray bytes = co_await resposta->corpo();
    resposta.reset();
    // _corpo: anything but a JSON object reads as an empty object.
    Json objeto = objetoDe(bytes).value_or(Json::object());
    if (status >= 200 && status <= 299) co_return objeto;
    const Json* erro = json::campo(objeto, "error");
    QString mensagem, tipo;
    if (erro && erro->is_object()) {
        if (const Json* m = json::campo(*erro, "message"); m && m->is_string()) mensagem = json::qs(*m);
        if (const Json* tp = json::campo(*erro, "type"); tp && tp->is_string()) tipo = json::qs(*tp);
    }
    if (mensagem.isEmpty()) mensagem = idioma::t(u"O servidor de pareamento não respondeu."_s);
    throw RendezvousErro(mensagem, tipo, status);
}

QCoro::Task<qint64> Rendezvous::publicar(QString envelope, QString idDaCaixa) const {
    return _publicar(_url(), json::bytes(Json{{"id", json::js(idDaCaixa)}, {"token", json::js(envelope)}}),
                     _cliente);
}

QCoro::Task<qint64> Rendezvous::_publicar(QUrl url, QByteArray corpo, QNetworkAccessManager* cliente) {
    const Json r = co_await _pedir("POST", url, corpo, cliente);
    // A time this far out cannot be true: read as none, like a missing one.
    const qint64 segundos = inteiroQueCabe(r, "expira_em").value_or(0);
    constexpr qint64 maior = std::numeric_limits<qint64>::max() / 1000;
    co_return segundos > -maior&& segundos < maior ? segundos * 1000 : 0;
}

QCoro::Task<QString> Rendezvous::buscar(QString idDaCaixa) const {
    return _buscar(_url(idDaCaixa), _cliente);
}

QCoro::Task<QString> Rendezvous::_buscar(QUrl url, QNetworkAccessManager* cliente) {
    const Json r = co_await _pedir("GET", url, {}, cliente);
    const Json* token = json::campo(r, "token");
    const QString texto = token && token->is_string() ? json::qs(*token) : QString();
    if (texto.isEmpty())
        throw RendezvousErro(QStringLiteral("pacote vazio"), QStringLiteral("pairing_empty"), 200);
    co_return texto;
}

QCoro::Task<> Rendezvous::apagar(QString idDaCaixa) const {
    QUrl url;
    try {
        url = _url(idDaCaixa);
    } catch (...) {
    }
    return _apagar(url, _cliente);
}

QCoro::Task<> Rendezvous::_apagar(QUrl url, QNetworkAccessManager* cliente) {
    try {
        co_await _pedir("DELETE", url, {}, cliente);
    } catch (...) {
        // A box left behind expires on the server by itself.
    }
}
