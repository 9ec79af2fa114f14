/*
 * Turns a room attachment's reference into an address with an authorization header, and downloads
 * its bytes while the account stays the same. A download records account, provider and base URL in
 * a shared Sessao; preparar then resolves the reference, stores the key in that Sessao and builds
 * the request. The checks given to download_limitado::baixar read the same Sessao: identity alone
 * while data arrives, then identity, key and SHA-256 at the end. That last check depends on the
 * key preparar stored.
 */
#include "equipe/miniaturas_compartilhadas.h"

#include "core/base/cifra.h"
#include "core/portas/conta_de_sync.h"
#include "core/rede/download_limitado.h"
#include "core/rede/transport_http.h"
#include "equipe/equipe_estado.h"

#include <QRegularExpression>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QRegularExpression& referencia() {
    // Anchored at the very end: a trailing line break is no part of a reference.
    static const QRegularExpression r(
        QRegularExpression::anchoredPattern(uR"(/zu/equipe/sala/([0-9a-f]{32})/anexo\?id=([0-9a-f]{64}))"_s));
    return r;
}

// Who a download started for.
struct Identidade {
    QString conta;
    QString perfil;
    QString base;
    bool operator==(const Identidade&) const = default;
};

// Blank account or provider ids count as signed out. The values are returned untrimmed, so later
// comparisons are exact.
std::optional<Identidade> identidadeAgora() {
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (!conta || conta->idDaConta().trimmed().isEmpty()) return std::nullopt;
    const auto perfil = conta->provedorDaSincronia();
    if (!perfil || perfil->id.trimmed().isEmpty()) return std::nullopt;
    return Identidade{conta->idDaConta(), perfil->id, perfil->baseUrl};
}

// What a download checks against: who it started for, the key it sends and the bytes the
// reference names.
struct Sessao {
    Identidade identidade;
    // Empty until preparar fills it; mesmaSessao fails before that.
    QByteArray autorizacao;
    QString hash;
};

// With nobody signed in the left side is nullopt, which equals no stored identity, so signing out
// fails the check too.
bool mesmaConta(const Sessao& s) {
    return identidadeAgora() == s.identidade;
}

// The account and its provider are the same, and so is the key the request carries.
QCoro::Task<bool> mesmaSessao(std::shared_ptr<Sessao> s) {
    if (!mesmaConta(*s)) co_return false;
    // The first check also proves contaDeSync() is not null here. Reading the key suspends, and
    // the account may change during that wait, so the identity is compared again below.
    const QString chave = co_await app_state::contaDeSync()->chaveDoPerfil(s->identidade.perfil);
    co_return mesmaConta(*s) && "Bearer " + chave.toUtf8() == s->autorizacao;
}

QCoro::Task<bool> mesmaContaAgora(std::shared_ptr<Sessao> s) {
    co_return mesmaConta(*s);
}

QCoro::Task<bool> mesmaSessaoComOsBytes(std::shared_ptr<Sessao> s, QByteArray bytes) {
    const bool sessao = co_await mesmaSessao(s);
    // The reference names the bytes: anything else under it is not the attachment.
    co_return sessao&& cifra::sha256Hex(bytes) == s->hash;
}

QCoro::Task<std::optional<download_limitado::PedidoDeDownload>> preparar(std::shared_ptr<Sessao> s,
                                                                         QString r) {
    const std::optional<miniaturas_compartilhadas::AlvoDaMidia> alvo =
        co_await miniaturas_compartilhadas::resolverMidiaCompartilhada(r);
    if (!alvo) co_return std::nullopt;
    // Must come before mesmaSessao, which compares the provider's current key with it.
    s->autorizacao = alvo->autorizacao;
    const bool antes = co_await mesmaSessao(s);
    if (!antes) co_return std::nullopt;
    download_limitado::PedidoDeDownload pedido;
    pedido.endereco = alvo->endereco;
    pedido.cabecalhos = {{"Authorization", alvo->autorizacao}};
    pedido.limite = miniaturas_compartilhadas::kMaiorAnexo;
    co_return pedido;
}

} // namespace

namespace miniaturas_compartilhadas {

bool ehMidiaCompartilhada(const QString& r) {
    return referencia().match(r).hasMatch();
}

std::optional<QUrl> enderecoDaMidiaCompartilhada(const QString& r, const QString& base) {
    if (!ehMidiaCompartilhada(r)) return std::nullopt;
    QString limpa = base.trimmed();
    const QUrl url(limpa, QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    // The request carries the account's key: clear http only to this machine itself.
    const bool local = esquema == u"http"_s && transport::hostDeLoopback(url.host());
    if (!url.isValid() || (esquema != u"https"_s && !local) || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    // The reference brings its own leading slash: a base path "/v1//" is cut to "/v1" and gives
    // "/v1/zu/equipe/sala/...".
    while (limpa.endsWith(u'/'))
        limpa.chop(1);
    const QUrl endereco(limpa + r, QUrl::StrictMode);
    if (!endereco.isValid()) return std::nullopt;
    return endereco;
}

QCoro::Task<std::optional<AlvoDaMidia>> resolverMidiaCompartilhada(QString r) {
    if (!ehMidiaCompartilhada(r)) co_return std::nullopt;
    const std::optional<Identidade> antes = identidadeAgora();
    if (!antes) co_return std::nullopt;
    const std::optional<EquipeApi::Credencial> credencial = co_await EquipeApi::credencial();
    // The identity from before the wait must still hold, or the credential could belong to another
    // account. The base URLs are compared as plain text, so even a differing trailing slash gives
    // none.
    if (!credencial || identidadeAgora() != antes || credencial->baseUrl != antes->base)
        co_return std::nullopt;
    const std::optional<QUrl> endereco = enderecoDaMidiaCompartilhada(r, credencial->baseUrl);
    if (!endereco) co_return std::nullopt;
    co_return AlvoDaMidia{*endereco, "Bearer " + credencial->chave.toUtf8()};
}

QCoro::Task<std::optional<QByteArray>> baixarMidiaCompartilhada(QString r) {
    const QRegularExpressionMatch m = referencia().match(r);
    if (!m.hasMatch()) co_return std::nullopt;
    const std::optional<Identidade> identidade = identidadeAgora();
    if (!identidade) co_return std::nullopt;
    auto s = std::make_shared<Sessao>();
    s->identidade = *identidade;
    // Group 2 is the attachment's id, the digest the received bytes must have.
    s->hash = m.captured(2);
    download_limitado::Conferencias conferencias;
    conferencias.aposCabecalho = [s]() { return mesmaContaAgora(s); };
    // This check cannot wait, so it leaves out the key, whose reading suspends; noFim compares it.
    conferencias.aCadaPedaco = [s] { return mesmaConta(*s); };
    conferencias.noFim = [s](QByteArray bytes) { return mesmaSessaoComOsBytes(s, std::move(bytes)); };
    // Named before the wait (core/base/gcc12.h).
    std::function<QCoro::Task<std::optional<download_limitado::PedidoDeDownload>>()> pedido = [s, r]() {
        return preparar(s, r);
    };
    auto download = download_limitado::baixar(std::move(pedido), std::move(conferencias), kPrazoMs, nullptr);
    std::optional<QByteArray> bytes = co_await std::move(download);
    co_return bytes;
}

} // namespace miniaturas_compartilhadas
