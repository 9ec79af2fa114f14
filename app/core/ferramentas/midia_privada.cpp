#include "core/ferramentas/midia_privada.h"

#include "core/base/espera_com_prazo.h"
#include "core/conta/conta_de_sync.h"
#include "core/rede/transport_cancelamento.h"
#include "core/rede/transport_http.h"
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

std::optional<app_state::PerfilDeSync> perfilAtual(app_state::ContaDeSync& conta) {
    if (auto casa = conta.provedorDaCasa()) return casa;
    return conta.syncProvider();
}

struct Download {
    Identidade identidade;
    QString chave;
    QUrl endereco;
    qint64 limite = 0;
    bool terminado = false;
    std::unique_ptr<QNetworkAccessManager> proprio;
    QNetworkAccessManager* cliente = nullptr;
    std::shared_ptr<CancelamentoDaResposta> leitura;
};

bool mesmaIdentidade(const Download& d) {
    if (d.terminado) return false;
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (!conta || conta->idDaConta() != d.identidade.conta) return false;
    const auto perfil = perfilAtual(*conta);
    return perfil && perfil->id == d.identidade.perfil && perfil->baseUrl == d.identidade.base &&
           perfil->zuSync == d.identidade.zuSync && !perfil->acessoConvidado;
}

QCoro::Task<bool> mesmaSessao(std::shared_ptr<Download> d) {
    if (!mesmaIdentidade(*d)) co_return false;
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    const QString chave = co_await conta->keyOf(d->identidade.perfil);
    co_return mesmaIdentidade(*d) && chave == d->chave;
}

// The open body is let go; its failure, if any, is of no interest.
void cancelarLeitura(Download& d) {
    if (const auto leitura = std::exchange(d.leitura, nullptr)) {
        try {
            leitura->cancelar();
        } catch (...) {
        }
    }
}

QCoro::Task<std::optional<QByteArray>> executar(std::shared_ptr<Download> d) {
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (!conta) co_return std::nullopt;
    d->chave = co_await conta->keyOf(d->identidade.perfil);
    if (d->chave.trimmed().isEmpty()) co_return std::nullopt;
    if (!mesmaIdentidade(*d)) co_return std::nullopt;
    const bool sessao = co_await mesmaSessao(d);
    if (!sessao || !mesmaIdentidade(*d)) co_return std::nullopt;

    transport::PedidoHttp pedido(d->endereco);
    pedido.requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    pedido.definirCabecalho("Authorization", "Bearer " + d->chave.toUtf8());
    pedido.definirCabecalho("X-Lumora-Client", "parlatro-zu");
    pedido.limiteCabecalhoMs = midia_privada::kPrazoMs;
    d->leitura = CancelamentoDaResposta::criar();
    pedido.cancelamento = d->leitura;
    std::unique_ptr<transport::RespostaHttp> resposta = co_await transport::sendOrThrow(*d->cliente, std::move(pedido));

    const bool cabecaNaSessao = co_await mesmaSessao(d);
    bool aceita = cabecaNaSessao && resposta->status() == 200;
    if (aceita) {
        const QByteArray declarado = resposta->cabecalho("content-length");
        if (!declarado.isNull()) {
            aceita = midia_privada::_comprimentoAceito(declarado, d->limite);
        } else if (QNetworkReply* reply = resposta->reply()) {
            const QVariant tamanho = reply->header(QNetworkRequest::ContentLengthHeader);
            aceita = !tamanho.isValid() || tamanho.toLongLong() <= d->limite;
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
            if (!mesmaIdentidade(*d) || bytes.size() + pedaco.size() > d->limite) {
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
    const bool fimNaSessao = co_await mesmaSessao(d);
    if (!fimNaSessao) co_return std::nullopt;
    co_return bytes;
}

// The download's steps, failures and all, as one answer.
QCoro::Task<std::optional<QByteArray>> executarSemFalhas(std::shared_ptr<Download> d) {
    try {
        std::optional<QByteArray> bytes = co_await executar(d);
        co_return bytes;
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

namespace midia_privada {

bool _comprimentoAceito(const QByteArray& declarado, qint64 limite) {
    static const QRegularExpression digitos(u"^[0-9]+$"_s);
    if (!digitos.match(QString::fromLatin1(declarado)).hasMatch()) return false;
    bool ok = false;
    const qint64 n = declarado.toLongLong(&ok);
    return ok && n <= limite;
}

std::optional<QUrl> enderecoDaMidiaPrivada(const QString& rota, const QString& base) {
    if (!models::ehFontePrivadaDeMidia(rota)) return std::nullopt;
    const QString limpa = base.trimmed();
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
    if (caminho.endsWith(u"/v1"_s)) resto = rota.mid(3);
    QUrl endereco = url;
    endereco.setPath(caminho + resto, QUrl::StrictMode);
    return endereco;
}

QCoro::Task<std::optional<QByteArray>> baixarMidiaPrivadaDaConta(QString rota, QNetworkAccessManager* cliente) {
    if (!models::ehFontePrivadaDeMidia(rota)) co_return std::nullopt;
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (!conta || conta->idDaConta().trimmed().isEmpty()) co_return std::nullopt;
    const auto perfil = perfilAtual(*conta);
    if (!perfil || perfil->id.trimmed().isEmpty() || perfil->acessoConvidado) co_return std::nullopt;
    auto d = std::make_shared<Download>();
    d->identidade = Identidade{conta->idDaConta(), perfil->id, perfil->baseUrl, perfil->zuSync};
    const std::optional<QUrl> endereco = enderecoDaMidiaPrivada(rota, perfil->baseUrl);
    if (!endereco) co_return std::nullopt;
    d->endereco = *endereco;
    d->limite = rota.endsWith(u"/capa"_s) ? kLimiteDaCapa : kLimiteDaMidia;
    if (cliente) {
        d->cliente = cliente;
    } else {
        d->proprio = transport::clienteHttp()();
        d->cliente = d->proprio.get();
    }
    std::optional<std::optional<QByteArray>> resultado;
    try {
        resultado = co_await espera_com_prazo::comPrazo(executarSemFalhas(d), kPrazoMs);
    } catch (...) {
        resultado.reset();
    }
    // However it ended: later checks fail, the open body goes, and the client made here
    // closes once the download's own steps let go of it.
    d->terminado = true;
    cancelarLeitura(*d);
    if (!resultado || !*resultado) co_return std::nullopt;
    co_return **resultado;
}

} // namespace midia_privada
