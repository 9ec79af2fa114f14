/*
 * Recognises the links the application answers to and routes each to the callback that acts on it.
 * The parsers in deep_links are free of state and return nothing for a link they do not accept.
 * iniciar stores the callbacks, installs the channel handler and passes on a launch link, so both
 * sources end in receber. There, update and notice links are acted on at once, while pairing and
 * conversation links become steps of one serial queue.
 */
#include "core/desktop/deep_links.h"

#include "core/avisos/push.h"
#include "core/base/json.h"
#include "core/registros/presets.h"
#include "plataforma/canal_de_metodos.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The leading slash is dropped before splitting: "/c/abc" gives "c" and "abc". A trailing slash
// adds an empty last segment, so "/c/abc/" gives three.
QStringList segmentosDe(const QUrl& url) {
    QString caminho = url.path(QUrl::FullyDecoded);
    if (caminho.startsWith(u'/')) caminho.remove(0, 1);
    if (caminho.isEmpty()) return {};
    return caminho.split(u'/');
}

bool esquema(const QUrl& url, QStringView nome) {
    return url.scheme().compare(nome, Qt::CaseInsensitive) == 0;
}

bool host(const QUrl& url, const QString& nome) {
    return url.host(QUrl::FullyDecoded).compare(nome, Qt::CaseInsensitive) == 0;
}

} // namespace

QString deep_links::hostDoAppWeb() {
    return u"app." + presets::dominioDaCasa();
}

std::optional<QString> deep_links::conversaIdDoLink(const QString& texto) {
    const QUrl url(texto.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QStringList seg = segmentosDe(url);
    QString candidato;
    // The lumora form reads the first segment and ignores later ones; the https form needs exactly
    // two, so a trailing slash there is refused. Both meet in the id check below.
    if (esquema(url, u"lumora") && host(url, QStringLiteral("conversa")) && !seg.isEmpty())
        candidato = seg[0];
    else if (esquema(url, u"https") && host(url, hostDoAppWeb()) && seg.size() == 2 && seg[0] == u"c")
        candidato = seg[1];
    if (!push::ehIdDeConversa(candidato)) return std::nullopt;
    return candidato;
}

std::optional<PareamentoExecutorDoLink> deep_links::pareamentoExecutorDoLink(const QString& texto) {
    const QUrl url(texto.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !esquema(url, u"lumora") || !host(url, QStringLiteral("executor")))
        return std::nullopt;
    const QStringList seg = segmentosDe(url);
    static const QRegularExpression codigo(QStringLiteral("^pair-[a-f0-9]{32}$"));
    // One segment of 37 characters is required: "pair-" and 32 lowercase hex digits. Uppercase
    // digits or a trailing slash are refused.
    if (seg.size() != 1 || !codigo.match(seg[0]).hasMatch()) return std::nullopt;
    const QUrlQuery consulta(url);
    const QString secret = consulta.queryItemValue(QStringLiteral("secret"), QUrl::FullyDecoded);
    const QString conversa = consulta.queryItemValue(QStringLiteral("conversation"), QUrl::FullyDecoded);
    // Panels send secrets of 32 to 96 characters and of 64 to 193: every length either may send pairs.
    if (secret.size() < 32 || secret.size() > 193 || !push::ehIdDeConversa(conversa)) return std::nullopt;
    return PareamentoExecutorDoLink{seg[0], secret, conversa};
}

bool deep_links::ehLinkDeAtualizacao(const QString& texto) {
    const QUrl url(texto.trimmed(), QUrl::StrictMode);
    return url.isValid() && esquema(url, u"lumora") && host(url, QStringLiteral("atualizar"));
}

std::optional<QString> deep_links::linkDosArgumentos(const QStringList& argumentos) {
    for (const QString& a : argumentos)
        if (conversaIdDoLink(a) || pareamentoExecutorDoLink(a)) return a;
    return std::nullopt;
}

std::optional<QString> deep_links::linkParaAJanelaAberta(const QStringList& argumentos) {
    for (const QString& a : argumentos)
        if (conversaIdDoLink(a) || pareamentoExecutorDoLink(a) || ehLinkDeAtualizacao(a) ||
            push::destinoDoLink(a))
            return a;
    return std::nullopt;
}

QCoro::Task<> DeepLinks::iniciar(AbrirConversa abrirConversa, AceitarPareamento aceitarPareamento,
                                 QStringList argumentos, Desfecho desfechoDaConversa,
                                 Desfecho desfechoDoPareamento) {
    if (_iniciado) co_return;
    // Set before the first suspension, so a second call made while the launch link is still being
    // opened returns at once and leaves the installed callbacks alone.
    _iniciado = true;
    // The callbacks are stored before the channel handler is installed, because receber reads them
    // as soon as a link arrives.
    _abrirConversa = std::move(abrirConversa);
    _aceitarPareamento = std::move(aceitarPareamento);
    _desfechoDaConversa = std::move(desfechoDaConversa);
    _desfechoDoPareamento = std::move(desfechoDoPareamento);
    CanalDeMetodos::de(QString::fromUtf16(deep_links::kCanal))
        .definirManipuladorDoApp(
            [eu = std::weak_ptr<DeepLinks*>(_eu)](QString metodo, Json argumentos) -> QCoro::Task<Json> {
                // Taken before the co_await: the handler, and its captures, may be replaced meanwhile.
                const std::shared_ptr<DeepLinks*> links = eu.lock();
                if (metodo == u"onDeepLink" && links) {
                    std::optional<QString> link;
                    // An argument that is not a string leaves link empty, and receber ignores it.
                    // The channel gets a null reply in either case.
                    if (argumentos.is_string()) link = json::qs(argumentos);
                    co_await (*links)->receber(link);
                }
                co_return Json();
            });
    if (const auto link = deep_links::linkDosArgumentos(argumentos)) co_await receber(*link);
}

QCoro::Task<> DeepLinks::receber(std::optional<QString> link) {
    if (!link) co_return;
    const QString texto = *link;
    if (deep_links::ehLinkDeAtualizacao(texto)) {
        if (abrirVersaoNova) abrirVersaoNova();
        co_return;
    }
    // destinoDoLink can also report a conversation. Without an aba it falls through to the
    // conversation step below; with one it goes to abrirLinkDoAviso like the other notices.
    if (const auto destino = push::destinoDoLink(texto);
        destino && !(destino->tipo == TipoDeDestino::conversa && !destino->aba)) {
        if (abrirLinkDoAviso) abrirLinkDoAviso(texto);
        co_return;
    }
    if (const auto pareamento = deep_links::pareamentoExecutorDoLink(texto)) {
        std::function<QCoro::Task<>()> passo = [this, p = *pareamento]() -> QCoro::Task<> {
            // A link alone never makes this computer run another device's tools.
            bool aceito = false;
            // A missing callback or a refusal leaves aceito false, and the outcome is still
            // reported. An exception from either callback skips the report and reaches the caller
            // of receber.
            if (confirmarPareamento && _aceitarPareamento) {
                const bool confirmou = co_await confirmarPareamento(p);
                if (confirmou) aceito = co_await _aceitarPareamento(p);
            }
            if (_desfechoDoPareamento) _desfechoDoPareamento(aceito);
        };
        // Update and notice links have returned before this queue, so they are handled even while
        // a pairing waits here for its confirmation.
        co_await _cadeia.executar<void>(std::move(passo));
        co_return;
    }
    if (const auto id = deep_links::conversaIdDoLink(texto)) {
        std::function<QCoro::Task<>()> passo = [this, i = *id]() -> QCoro::Task<> {
            // Without an installed callback the conversation counts as not opened, and the outcome
            // callback hears false.
            const bool abriu = _abrirConversa ? co_await _abrirConversa(i) : false;
            if (_desfechoDaConversa) _desfechoDaConversa(abriu);
        };
        co_await _cadeia.executar<void>(std::move(passo));
    }
}
