#include "core/fila_prompts/previsao_da_fila.h"

#include "core/app_state/app_state.h"

namespace FilasDePrompts {

std::optional<PrevisaoDaFila> previsaoDaFila(const AppState& estado, const QString& conversaId,
                                             const std::optional<QString>& itemId) {
    // The past runs: a completed prompt and the completed answer right after it. Only the
    // open conversation's messages are in memory.
    if (!estado.conversaAtual || estado.conversaAtual->id != conversaId) return std::nullopt;
    const QList<Message>& mensagens = estado.mensagens;
    qint64 soma = 0;
    int amostras = 0;
    for (qsizetype i = 0; i + 1 < mensagens.size(); ++i) {
        const Message& pedido = mensagens[i];
        const Message& resposta = mensagens[i + 1];
        if (pedido.role != u"user" || resposta.role != u"assistant") continue;
        if (pedido.status != QLatin1String(models::statusConcluida) ||
            resposta.status != QLatin1String(models::statusConcluida))
            continue;
        const qint64 duracao = resposta.updatedAt - pedido.createdAt;
        if (duracao <= 0) continue;
        soma += duracao;
        ++amostras;
    }
    if (amostras < kAmostrasMinimas) return std::nullopt;
    const QList<Message> fila = estado.filaDe(conversaId);
    qsizetype esperando = fila.size();
    if (itemId) {
        qsizetype posicao = -1;
        for (qsizetype i = 0; i < fila.size() && posicao < 0; ++i)
            if (fila[i].id == *itemId) posicao = i;
        if (posicao < 0) return std::nullopt;
        esperando = posicao + 1;
    }
    return PrevisaoDaFila{soma / amostras * esperando, amostras};
}

} // namespace FilasDePrompts
