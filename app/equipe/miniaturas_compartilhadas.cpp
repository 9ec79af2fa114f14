#include "equipe/miniaturas_compartilhadas.h"

#include "core/base/cifra.h"
#include "core/base/espera_com_prazo.h"
#include "core/conta/conta_de_sync.h"
#include "core/ferramentas/midia_privada.h"
#include "core/rede/transport_cancelamento.h"
#include "core/rede/transport_http.h"
#include "equipe/equipe_estado.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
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

std::optional<Identidade> identidadeAgora() {
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (!conta || conta->idDaConta().trimmed().isEmpty()) return std::nullopt;
    const auto perfil = conta->syncProvider();
    if (!perfil || perfil->id.trimmed().isEmpty()) return std::nullopt;
    return Identidade{conta->idDaConta(), perfil->id, perfil->baseUrl};
}

struct Download {
    Identidade identidade;
    miniaturas_compartilhadas::AlvoDaMidia alvo;
    QString hash;
    bool terminado = false;
    std::unique_ptr<QNetworkAccessManager> cliente;
    std::shared_ptr<CancelamentoDaResposta> leitura;
};

bool mesmaConta(const Download& d) {
    return !d.terminado && identidadeAgora() == d.identidade;
}

// The account and its provider are the same, and so is the key the request carries.
QCoro::Task<bool> mesmaSessao(std::shared_ptr<Download> d) {
    if (!mesmaConta(*d)) co_return false;
    const QString chave = co_await app_state::contaDeSync()->keyOf(d->identidade.perfil);
    co_return mesmaConta(*d) && "Bearer " + chave.toUtf8() == d->alvo.autorizacao;
}

void cancelarLeitura(Download& d) {
    if (const auto leitura = std::exchange(d.leitura, nullptr)) {
        try {
            leitura->cancelar();
        } catch (...) {
        }
    }
}

QCoro::Task<std::optional<QByteArray>> executar(std::shared_ptr<Download> d) {
    const bool antes = co_await mesmaSessao(d);
    if (!antes) co_return std::nullopt;
    transport::PedidoHttp pedido(d->alvo.endereco);
    pedido.requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    pedido.definirCabecalho("Authorization", d->alvo.autorizacao);
    pedido.limiteCabecalhoMs = miniaturas_compartilhadas::kPrazoMs;
    d->leitura = CancelamentoDaResposta::criar();
    pedido.cancelamento = d->leitura;
    std::unique_ptr<transport::RespostaHttp> resposta = co_await transport::sendOrThrow(*d->cliente, std::move(pedido));

    bool aceita = resposta->status() == 200 && mesmaConta(*d);
    if (aceita) {
        const QByteArray declarado = resposta->cabecalho("content-length");
        if (!declarado.isNull()) {
            aceita = midia_privada::_comprimentoAceito(declarado, miniaturas_compartilhadas::kMaiorAnexo);
        } else if (QNetworkReply* reply = resposta->reply()) {
            const QVariant tamanho = reply->header(QNetworkRequest::ContentLengthHeader);
            aceita = !tamanho.isValid() || tamanho.toLongLong() <= miniaturas_compartilhadas::kMaiorAnexo;
        }
    }
    if (!aceita) {
        cancelarLeitura(*d);
        co_return std::nullopt;
    }
    QByteArray bytes;
    bool recusado = false;
    try {
        QCORO_FOREACH(const QByteArray& pedaco, resposta->pedacos()) {
            if (!mesmaConta(*d) || bytes.size() + pedaco.size() > miniaturas_compartilhadas::kMaiorAnexo) {
                recusado = true;
                break;
            }
            bytes.append(pedaco);
        }
    } catch (...) {
        recusado = true;
    }
    if (recusado) {
        cancelarLeitura(*d);
        co_return std::nullopt;
    }
    resposta.reset();
    if (bytes.isEmpty()) co_return std::nullopt;
    const bool depois = co_await mesmaSessao(d);
    // The reference names the bytes: anything else under it is not the attachment.
    if (!depois || cifra::sha256Hex(bytes) != d->hash) co_return std::nullopt;
    co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> executarSemFalhas(std::shared_ptr<Download> d) {
    try {
        std::optional<QByteArray> bytes = co_await executar(d);
        co_return bytes;
    } catch (...) {
        co_return std::nullopt;
    }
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
    if (!url.isValid() || (esquema != u"http"_s && esquema != u"https"_s) || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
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
    if (!credencial || identidadeAgora() != antes || credencial->baseUrl != antes->base) co_return std::nullopt;
    const std::optional<QUrl> endereco = enderecoDaMidiaCompartilhada(r, credencial->baseUrl);
    if (!endereco) co_return std::nullopt;
    co_return AlvoDaMidia{*endereco, "Bearer " + credencial->chave.toUtf8()};
}

QCoro::Task<std::optional<QByteArray>> baixarMidiaCompartilhada(QString r) {
    const QRegularExpressionMatch m = referencia().match(r);
    if (!m.hasMatch()) co_return std::nullopt;
    const std::optional<Identidade> identidade = identidadeAgora();
    if (!identidade) co_return std::nullopt;
    auto d = std::make_shared<Download>();
    d->identidade = *identidade;
    d->hash = m.captured(2);
    d->cliente = transport::clienteHttp()();
    auto trabalho = [](std::shared_ptr<Download> d, QString r) -> QCoro::Task<std::optional<QByteArray>> {
        const std::optional<AlvoDaMidia> alvo = co_await resolverMidiaCompartilhada(r);
        if (!alvo) co_return std::nullopt;
        d->alvo = *alvo;
        std::optional<QByteArray> bytes = co_await executarSemFalhas(d);
        co_return bytes;
    };
    std::optional<std::optional<QByteArray>> resultado;
    try {
        resultado = co_await espera_com_prazo::comPrazo(trabalho(d, r), kPrazoMs);
    } catch (...) {
        resultado.reset();
    }
    // However it ended: later checks fail and the open body goes; the client closes once the
    // download's own steps let go of it.
    d->terminado = true;
    cancelarLeitura(*d);
    if (!resultado || !*resultado) co_return std::nullopt;
    co_return **resultado;
}

} // namespace miniaturas_compartilhadas
