#include "llm/transport_fluxo.h"

#include "core/base/atividade.h"
#include "core/base/json_fora.h"

#include <QNetworkAccessManager>

namespace transport {

namespace {

// Adds `e` to the events, onto the last one when both are pieces of the same text.
void juntar(QList<LlmEvent>& eventos, LlmEvent&& e) {
    if (!eventos.isEmpty()) {
        LlmEvent& ultimo = eventos.last();
        if (e.tipo == TipoDeEvento::delta && ultimo.tipo == TipoDeEvento::delta) {
            ultimo.text += e.text;
            return;
        }
        if (e.tipo == TipoDeEvento::raciocinio && ultimo.tipo == TipoDeEvento::raciocinio &&
            e.text.isEmpty() && ultimo.text.isEmpty()) {
            ultimo.raciocinio += e.raciocinio;
            return;
        }
    }
    eventos << std::move(e);
}

} // namespace

QList<LlmEvent> eventosDaLeitura(LeitorDeLinhas& leitor, const QStringList& linhas, std::exception_ptr& falha) {
    QList<LlmEvent> eventos;
    try {
        for (const QString& linha : linhas) {
            for (LlmEvent& e : leitor.linha(linha))
                juntar(eventos, std::move(e));
            if (leitor.terminou()) break;
        }
    } catch (...) {
        falha = std::current_exception();
    }
    return eventos;
}

QCoro::AsyncGenerator<LlmEvent> fluxoDeEventosDoProvedor(CabecalhosHttp cabecalhos, QUrl url, Json corpo,
                                                         ChatOptions opcoes,
                                                         std::unique_ptr<LeitorDeLinhas> leitor) {
    atividade::marcar(QStringLiteral("pedido"));
    const QString texto = co_await json_fora::jsonEncodeFora(std::move(corpo));

    PedidoHttp pedido = pedidoHttpDeChat(url, opcoes);
    for (const auto& [nome, valor] : cabecalhos)
        pedido.definirCabecalho(nome, valor);
    pedido.corpo = texto.toUtf8();
    auto resposta = co_await enviarFluxoOrThrow(std::move(pedido));
    if (resposta->status() >= 400) {
        const QByteArray erro = co_await resposta->corpo();
        throw LlmException(LlmTransport::humanError(resposta->status(), QString::fromUtf8(erro), false),
                           resposta->status());
    }
    QCORO_FOREACH(const QStringList& linhas, sseLinhasPorLeitura(resposta->pedacos())) {
        std::exception_ptr falha;
        for (LlmEvent& e : eventosDaLeitura(*leitor, linhas, falha))
            co_yield std::move(e);
        if (falha) std::rethrow_exception(falha);
        if (leitor->terminou()) break;
    }
    for (LlmEvent& e : leitor->fechar())
        co_yield std::move(e);
}

QCoro::Task<Json> objetoDoProvedor(QUrl url, CabecalhosHttp cabecalhos) {
    auto cliente = newClient();
    PedidoHttp pedido(url);
    for (const auto& [nome, valor] : cabecalhos)
        pedido.definirCabecalho(nome, valor);
    auto resposta = co_await sendOrThrow(*cliente, std::move(pedido));
    const QByteArray corpo = co_await resposta->corpo();
    if (resposta->status() >= 400)
        throw LlmException(LlmTransport::humanError(resposta->status(), QString::fromUtf8(corpo), false),
                           resposta->status());
    auto lido = json::tentarLer(corpo);
    if (!lido || !lido->is_object())
        throw LlmException(QStringLiteral("Resposta não reconhecida do provedor."));
    co_return std::move(*lido);
}

QString baseSemBarra(const QString& baseUrl) {
    QString b = baseUrl.trimmed();
    while (b.endsWith(u'/'))
        b.chop(1);
    return b;
}

} // namespace transport
