/*
 * Runs one size-capped GET as a coroutine and reduces each outcome to the bytes or nullopt.
 * `baixar` builds a shared Estado and waits for the steps under the time limit, while `executar`
 * prepares the request, sends it, judges the head, gathers the pieces and runs the last check. The
 * two sides meet only through Estado: `terminado` tells steps still running that nobody waits any
 * more, and `leitura` lets either side cancel the body.
 */
#include "core/rede/download_limitado.h"

#include "core/base/espera_com_prazo.h"
#include "core/rede/transport_cancelamento.h"
#include "core/rede/transport_http.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using download_limitado::Conferencias;
using download_limitado::PedidoDeDownload;

// What the download's steps share with the one who waits for them: the steps may run on
// after the time limit, and then find it ended.
struct Estado {
    Conferencias conferencias;
    qint64 prazoMs = 0;
    bool terminado = false;
    std::unique_ptr<QNetworkAccessManager> proprio;
    // Points at the caller's client or at `proprio`. A caller's client is not owned here, so it
    // must outlive steps that run past the time limit.
    QNetworkAccessManager* cliente = nullptr;
    std::shared_ptr<CancelamentoDaResposta> leitura;
};

// `terminado` is tested first, so the caller's check is not called once the download has ended.
bool aindaVale(const Estado& e) {
    return !e.terminado && (!e.conferencias.aCadaPedaco || e.conferencias.aCadaPedaco());
}

// The open body is let go; its failure, if any, is of no interest.
void cancelarLeitura(Estado& e) {
    // Emptying the field before cancelling makes a second call, from `executar` or `baixar`, do
    // nothing.
    if (const auto leitura = std::exchange(e.leitura, nullptr)) {
        try {
            leitura->cancelar();
        } catch (...) {
        }
    }
}

// Parameters are taken by value: the coroutine frame then keeps the state and the caller's
// function alive across suspensions.
QCoro::Task<std::optional<QByteArray>>
executar(std::shared_ptr<Estado> e, std::function<QCoro::Task<std::optional<PedidoDeDownload>>()> preparar) {
    std::optional<PedidoDeDownload> p;
    if (preparar) p = co_await preparar();
    if (!p || e->terminado || p->limite <= 0) co_return std::nullopt;

    transport::PedidoHttp pedido(p->endereco);
    pedido.requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [nome, valor] : p->cabecalhos)
        pedido.definirCabecalho(nome, valor);
    pedido.limiteCabecalhoMs = e->prazoMs;
    // Stored before the wait for the head, so `baixar` can cancel while that wait is still
    // pending.
    e->leitura = CancelamentoDaResposta::criar();
    pedido.cancelamento = e->leitura;
    std::unique_ptr<transport::RespostaHttp> resposta = co_await transport::sendOrThrow(*e->cliente, std::move(pedido));

    bool aceita = resposta->status() == 200 && !e->terminado;
    if (aceita && e->conferencias.aposCabecalho) aceita = co_await e->conferencias.aposCabecalho();
    if (aceita) aceita = aindaVale(*e);
    if (aceita) {
        // A header that is present but empty is not null, and fails the digits test. With no
        // declared length at all the body is accepted here, and the loop below enforces the limit.
        const QByteArray declarado = resposta->cabecalho("content-length");
        if (!declarado.isNull()) {
            aceita = download_limitado::comprimentoAceito(declarado, p->limite);
        } else if (QNetworkReply* reply = resposta->reply()) {
            const QVariant tamanho = reply->header(QNetworkRequest::ContentLengthHeader);
            aceita = !tamanho.isValid() || tamanho.toLongLong() <= p->limite;
        }
    }
    if (!aceita) {
        cancelarLeitura(*e);
        co_return std::nullopt;
    }

    QByteArray bytes;
    bool recusado = false;
    try {
        QCORO_FOREACH(const QByteArray& pedaco, resposta->pedacos()) {
            // Tested before appending, so `bytes` never exceeds the limit: with a limit of 10 and
            // 8 held, a piece of 2 is kept and a piece of 3 refuses the whole download.
            if (!aindaVale(*e) || bytes.size() + pedaco.size() > p->limite) {
                recusado = true;
                break;
            }
            bytes.append(pedaco);
        }
    } catch (...) {
        recusado = true;
    }
    if (recusado) {
        cancelarLeitura(*e);
        co_return std::nullopt;
    }
    // The response is released before `noFim`, which may suspend for long.
    resposta.reset();
    if (bytes.isEmpty() || e->terminado) co_return std::nullopt;
    if (e->conferencias.noFim) {
        const bool ok = co_await e->conferencias.noFim(bytes);
        if (!ok || e->terminado) co_return std::nullopt;
    }
    co_return bytes;
}

// The download's steps, failures and all, as one answer.
QCoro::Task<std::optional<QByteArray>>
executarSemFalhas(std::shared_ptr<Estado> e,
                  std::function<QCoro::Task<std::optional<PedidoDeDownload>>()> preparar) {
    try {
        std::optional<QByteArray> bytes = co_await executar(std::move(e), std::move(preparar));
        co_return bytes;
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

namespace download_limitado {

bool comprimentoAceito(const QByteArray& declarado, qint64 limite) {
    // Rejects what the number conversion alone would take, such as "+5". A digit string too long
    // for qint64 passes here but leaves `ok` false.
    static const QRegularExpression digitos(u"^[0-9]+$"_s);
    if (!digitos.match(QString::fromLatin1(declarado)).hasMatch()) return false;
    bool ok = false;
    const qint64 n = declarado.toLongLong(&ok);
    return ok && n <= limite;
}

QCoro::Task<std::optional<QByteArray>>
baixar(std::function<QCoro::Task<std::optional<PedidoDeDownload>>()> preparar, Conferencias conferencias,
       qint64 prazoMs, QNetworkAccessManager* cliente) {
    auto e = std::make_shared<Estado>();
    e->conferencias = std::move(conferencias);
    e->prazoMs = prazoMs;
    if (cliente) {
        e->cliente = cliente;
    } else {
        e->proprio = transport::clienteHttp()();
        e->cliente = e->proprio.get();
    }
    // The outer optional is empty when the wait gave no answer, the inner one when the steps
    // refused.
    std::optional<std::optional<QByteArray>> resultado;
    try {
        resultado = co_await espera_com_prazo::comPrazo(executarSemFalhas(e, std::move(preparar)), prazoMs);
    } catch (...) {
        resultado.reset();
    }
    // However it ended: later checks fail, the open body goes, and the client made here
    // closes once the download's own steps let go of it.
    e->terminado = true;
    cancelarLeitura(*e);
    if (!resultado || !*resultado) co_return std::nullopt;
    co_return **resultado;
}

} // namespace download_limitado
