/*
 * Decides which address a photo path may become and downloads that photo with the team key, giving
 * an empty optional at every refusal. enderecoDaFotoDaEquipe works on text alone, with no network
 * use. fotoDaEquipeParaAviso calls it twice, first on the path by itself and then with the base
 * URL of the credential just read, and only after that puts the key into a header.
 */
#include "equipe/foto_do_aviso.h"

#include "core/rede/download_limitado.h"
#include "equipe/equipe_estado.h"

#include <QBuffer>
#include <QHostAddress>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace foto_do_aviso {

namespace {

bool ehDestaMaquina(const QString& host) {
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0) return true;
    const QHostAddress endereco(host);
    return !endereco.isNull() && endereco.isLoopback();
}

// Judges by content. canRead is a quick probe, so true does not promise that a later full read
// succeeds.
bool ehImagem(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader leitor(&buffer);
    return leitor.canRead();
}

} // namespace

std::optional<QUrl> enderecoDaFotoDaEquipe(const QString& baseUrl, const QString& foto, bool httpLocal) {
    static const QRegularExpression caminho(uR"(^/zu/equipe/foto/[A-Za-z0-9_.-]+$)"_s);
    const QUrl ref(foto, QUrl::StrictMode);
    if (!ref.isValid() || !ref.scheme().isEmpty() || !ref.authority().isEmpty() || ref.hasFragment() ||
        foto.contains(u'\\') || foto.contains(u'#'))
        return std::nullopt;
    const QString parteDoCaminho = foto.section(u'?', 0, 0);
    // The pattern allows dots, so "/zu/equipe/foto/a..b" matches it and needs the separate test.
    if (!caminho.match(parteDoCaminho).hasMatch() || parteDoCaminho.contains(u".."_s)) return std::nullopt;
    if (ref.hasQuery())
        for (const auto& [k, v] : QUrlQuery(ref).queryItems())
            if (k != u"v") return std::nullopt;

    QString base = baseUrl.trimmed();
    const QUrl urlDaBase(base, QUrl::StrictMode);
    const QString esquema = urlDaBase.scheme().toLower();
    if (!urlDaBase.isValid() || urlDaBase.host().isEmpty() || !urlDaBase.userInfo().isEmpty() ||
        urlDaBase.hasQuery() || urlDaBase.hasFragment())
        return std::nullopt;
    if (esquema != u"https" && !(httpLocal && esquema == u"http" && ehDestaMaquina(urlDaBase.host())))
        return std::nullopt;
    // The path brings its own slash: a base ending in "/api/" gives "/api/zu/equipe/foto/a.png".
    while (base.endsWith(u'/'))
        base.chop(1);
    // The join is plain text, so the result is parsed anew and its origin compared with the base's
    // before a key can go there.
    const QUrl endereco(base + foto, QUrl::StrictMode);
    if (!endereco.isValid() || endereco.scheme().toLower() != esquema ||
        endereco.host().compare(urlDaBase.host(), Qt::CaseInsensitive) != 0 ||
        endereco.port(-1) != urlDaBase.port(-1) || !endereco.userInfo().isEmpty())
        return std::nullopt;
    return endereco;
}

QCoro::Task<std::optional<QByteArray>> fotoDaEquipeParaAviso(QString caminho) {
    // Checked again inside the time limit, with the credential the key comes from.
    std::function<QCoro::Task<std::optional<download_limitado::PedidoDeDownload>>()> preparar =
        [caminho]() -> QCoro::Task<std::optional<download_limitado::PedidoDeDownload>> {
        // Tests the path against a fixed https base, so a bad one ends here before the credential
        // is read.
        if (!enderecoDaFotoDaEquipe(u"https://a.invalid"_s, caminho, false)) co_return std::nullopt;
        auto lendo = EquipeApi::credencial();
        const std::optional<EquipeApi::Credencial> c = co_await std::move(lendo);
        if (!c) co_return std::nullopt;
        const std::optional<QUrl> endereco = enderecoDaFotoDaEquipe(c->baseUrl, caminho, false);
        if (!endereco) co_return std::nullopt;
        download_limitado::PedidoDeDownload pedido;
        pedido.endereco = *endereco;
        pedido.cabecalhos = {{"Authorization", "Bearer " + c->chave.toUtf8()}};
        pedido.limite = kTeto;
        co_return pedido;
    };
    download_limitado::Conferencias conferencias;
    conferencias.noFim = [](QByteArray bytes) -> QCoro::Task<bool> { co_return ehImagem(bytes); };
    try {
        auto baixando =
            download_limitado::baixar(std::move(preparar), std::move(conferencias), kPrazoMs, nullptr);
        co_return co_await std::move(baixando);
    } catch (const std::exception&) {
        // A vault that cannot be read: no photo.
    }
    co_return std::nullopt;
}

} // namespace foto_do_aviso
