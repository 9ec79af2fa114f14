/*
 * Cleans the options of a multiple-choice question and forwards a question to the screen callback
 * held in aoPerguntar. The two methods do not call each other: perguntar sends the options as they
 * come, so they have to go through opcoesValidas before the question is built.
 */
#include "core/ferramentas/perguntas_a_pessoa.h"

#include "core/base/espera_com_prazo.h"

#include <QSet>

using namespace Qt::StringLiterals;

QStringList PerguntasAPessoa::opcoesValidas(const Json* opcoes) {
    if (!opcoes || !opcoes->is_array())
        throw json::ErroDeFormato("opcoes precisa ser uma lista de 2 a 6 textos curtos.");
    QStringList limpas;
    QSet<QString> vistas;
    for (const Json& e : *opcoes) {
        const QString texto = (e.is_null() ? QString() : json::formaDeTexto(e)).simplified();
        if (texto.isEmpty()) continue;
        if (texto.size() > 200)
            throw json::ErroDeFormato("Cada opção deve ser curta (até 200 caracteres). Explique o contexto "
                                      "na pergunta, não no botão.");
        // Only the comparison key is lowered; "Sim" followed by "SIM" keeps "Sim".
        const QString chave = texto.toLower();
        if (vistas.contains(chave)) continue;
        vistas.insert(chave);
        limpas << texto;
    }
    if (limpas.size() < 2 || limpas.size() > 6)
        throw json::ErroDeFormato(QString(u"opcoes precisa ter de 2 a 6 textos distintos (chegaram "_s +
                                          QString::number(limpas.size()) + u")."_s)
                                      .toStdString());
    return limpas;
}

QCoro::Task<std::optional<QString>> PerguntasAPessoa::perguntar(PerguntaParaPessoa pergunta) {
    // Copied so that the callable outlives the await even if aoPerguntar is replaced meanwhile.
    const auto tela = aoPerguntar;
    if (!tela) co_return std::nullopt;
    // Read before the question is moved into the call below. The default limit gives 600,000 +
    // 6,000 = 606,000 ms.
    const qint64 prazo = pergunta.tempoLimiteMs + pergunta.tempoLimiteMs / 100;
    auto pedido = tela(std::move(pergunta));
    const std::optional<std::optional<QString>> veio =
        co_await espera_com_prazo::comPrazo(std::move(pedido), prazo);
    // No outer value means the deadline passed; no inner value means the screen gave no answer.
    if (!veio || !*veio) co_return std::nullopt;
    const QString resposta = (**veio).trimmed();
    if (resposta.isEmpty()) co_return std::nullopt;
    co_return resposta;
}
