/*
 * Turns a private media route into an https address on the account's server and downloads its
 * bytes with the account's key. baixarMidiaPrivadaDaConta records which account and profile the
 * download starts for, and preparar fetches the key just before the request is built. The same
 * Sessao is shared with the checks passed to the downloader, which compare it with the account as
 * it is at that moment. Any mismatch, blank key or refused address ends in an empty answer.
 */
#include "core/ferramentas/midia_privada.h"

#include "core/portas/conta_de_sync.h"
#include "core/rede/download_limitado.h"
#include "core/registros/models_partes.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QStringDecoder>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Who a download started for: the account and the profile it reaches.
struct Identidade {
    QString conta;
    QString perfil;
    QString base;
    bool zuSync = false;
};

// The house provider wins; the sync provider is only the fallback, and the result is empty when
// there is neither.
std::optional<app_state::PerfilDeSync> perfilAtual(app_state::ContaDeSync& conta) {
    if (auto casa = conta.provedorDaCasa()) return casa;
    return conta.provedorDaSincronia();
}

// What a download checks against: the account and profile it started for, and the key it
// sends.
struct Sessao {
    Identidade identidade;
    // Empty until preparar fills it in, so mesmaSessao means something only after that.
    QString chave;
};

// Reads the account afresh on each call, so signing out, switching profile, moving its server or
// turning it into guest access all make this false.
bool mesmaIdentidade(const Sessao& s) {
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (!conta || conta->idDaConta() != s.identidade.conta) return false;
    const auto perfil = perfilAtual(*conta);
    return perfil && perfil->id == s.identidade.perfil && perfil->baseUrl == s.identidade.base &&
           perfil->zuSync == s.identidade.zuSync && !perfil->acessoConvidado;
}

// The identity is compared on both sides of the wait because the account may change while the key
// is being fetched. The shared pointer is taken by value so the session outlives the suspension.
QCoro::Task<bool> mesmaSessao(std::shared_ptr<Sessao> s) {
    if (!mesmaIdentidade(*s)) co_return false;
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    const QString chave = co_await conta->chaveDoPerfil(s->identidade.perfil);
    co_return mesmaIdentidade(*s) && chave == s->chave;
}

// The request, once the account's key is known and still the account's.
QCoro::Task<std::optional<download_limitado::PedidoDeDownload>> preparar(std::shared_ptr<Sessao> s,
                                                                         QUrl endereco, qint64 limite) {
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (!conta) co_return std::nullopt;
    s->chave = co_await conta->chaveDoPerfil(s->identidade.perfil);
    if (s->chave.trimmed().isEmpty()) co_return std::nullopt;
    if (!mesmaIdentidade(*s)) co_return std::nullopt;
    // Fetches the key a second time, so a key replaced since the first fetch refuses the request
    // before anything is sent.
    const bool sessao = co_await mesmaSessao(s);
    if (!sessao || !mesmaIdentidade(*s)) co_return std::nullopt;
    download_limitado::PedidoDeDownload pedido;
    pedido.endereco = std::move(endereco);
    pedido.cabecalhos = {{"Authorization", "Bearer " + s->chave.toUtf8()}, {"X-Lumora-Client", "parlatro-zu"}};
    pedido.limite = limite;
    co_return pedido;
}

} // namespace

namespace midia_privada {

std::optional<QUrl> enderecoDaMidiaPrivada(const QString& rota, const QString& base) {
    if (!models::ehFontePrivadaDeMidia(rota)) return std::nullopt;
    const QString limpa = base.trimmed();
    // Captures the path from the raw text, up to "?" or "#", so the segments are examined as
    // written, before QUrl parses them.
    static const QRegularExpression forma(u"^[A-Za-z][A-Za-z0-9+.-]*://[^/?#]*([^?#]*)"_s);
    const QRegularExpressionMatch m = forma.match(limpa);
    if (!m.hasMatch()) return std::nullopt;
    static const QRegularExpression proibidos(u"[\\x00-\\x20\\x7f\\\\]"_s);
    if (proibidos.match(limpa).hasMatch()) return std::nullopt;
    for (const QString& segmento : m.captured(1).split(u'/')) {
        const QByteArray bruto = segmento.toUtf8();
        // A "%" not followed by two hexadecimal digits cannot be decoded.
        static const QRegularExpression escapeRuim(u"%(?![0-9A-Fa-f]{2})"_s);
        if (escapeRuim.match(segmento).hasMatch()) return std::nullopt;
        QStringDecoder utf8(QStringDecoder::Utf8);
        // Checks the decoded form so escapes cannot hide a path step: "%2e%2e" becomes ".." and
        // "%2f" becomes "/". "%252e" decodes to "%2e", whose remaining "%" refuses double
        // encoding.
        const QString decodificado = utf8.decode(QByteArray::fromPercentEncoding(bruto));
        if (utf8.hasError()) return std::nullopt;
        if (decodificado == u"."_s || decodificado == u".."_s || decodificado.contains(u'/') ||
            decodificado.contains(u'\\') || decodificado.contains(u'%'))
            return std::nullopt;
    }
    const QUrl url(limpa, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        url.hasQuery() || url.hasFragment() || base.contains(u'\\'))
        return std::nullopt;
    for (const QString& segmento : url.path(QUrl::FullyEncoded).split(u'/'))
        if (segmento == u"."_s || segmento == u".."_s) return std::nullopt;
    QString caminho = url.path(QUrl::FullyEncoded);
    while (caminho.endsWith(u'/'))
        caminho.chop(1);
    QString resto = rota;
    // Avoids a doubled version step: base path "/api/v1/" is cut to "/api/v1", and a route
    // starting "/v1/x" then adds only "/x", giving "/api/v1/x".
    if (caminho.endsWith(u"/v1"_s)) resto = rota.mid(3);
    QUrl endereco = url;
    // The path is already percent-encoded, as StrictMode expects; DecodedMode would encode each
    // "%" again.
    endereco.setPath(caminho + resto, QUrl::StrictMode);
    return endereco;
}

QCoro::Task<std::optional<QByteArray>> baixarMidiaPrivadaDaConta(QString rota, QNetworkAccessManager* cliente) {
    if (!models::ehFontePrivadaDeMidia(rota)) co_return std::nullopt;
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (!conta || conta->idDaConta().trimmed().isEmpty()) co_return std::nullopt;
    const auto perfil = perfilAtual(*conta);
    if (!perfil || perfil->id.trimmed().isEmpty() || perfil->acessoConvidado) co_return std::nullopt;
    // Shared by the request and the three checks: preparar writes the key here and the later
    // checks compare against it.
    auto s = std::make_shared<Sessao>();
    s->identidade = Identidade{conta->idDaConta(), perfil->id, perfil->baseUrl, perfil->zuSync};
    const std::optional<QUrl> endereco = enderecoDaMidiaPrivada(rota, perfil->baseUrl);
    if (!endereco) co_return std::nullopt;
    const qint64 limite = rota.endsWith(u"/capa"_s) ? kLimiteDaCapa : kLimiteDaMidia;
    download_limitado::Conferencias conferencias;
    conferencias.aposCabecalho = [s]() { return mesmaSessao(s); };
    // Compares the identity only, with no wait for the key; the other two checks also fetch the
    // key again.
    conferencias.aCadaPedaco = [s] { return mesmaIdentidade(*s); };
    conferencias.noFim = [s](QByteArray) { return mesmaSessao(s); };
    // Named before the wait (core/base/gcc12.h).
    std::function<QCoro::Task<std::optional<download_limitado::PedidoDeDownload>>()> pedido =
        [s, url = *endereco, limite]() { return preparar(s, url, limite); };
    auto download = download_limitado::baixar(std::move(pedido), std::move(conferencias), kPrazoMs, cliente);
    std::optional<QByteArray> bytes = co_await std::move(download);
    co_return bytes;
}

} // namespace midia_privada
