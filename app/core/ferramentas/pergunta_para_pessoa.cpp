/*
 * Turns a tool's JSON arguments into a question and puts it to a person through a replaceable
 * responder. deArgumentos passes the option list to opcoesValidas and gives none when the question
 * or the options are unusable, while perguntar awaits the responder under a deadline. The
 * responder is shared by the whole process and has to be installed before perguntar runs, or the
 * call ends at once without an answer.
 */
#include "core/ferramentas/pergunta_para_pessoa.h"

#include "core/base/espera_com_prazo.h"

#include <QSet>

using namespace Qt::StringLiterals;

std::optional<PerguntaParaPessoa> PerguntaParaPessoa::deArgumentos(const Json& argumentos) {
    if (!argumentos.is_object()) return std::nullopt;
    PerguntaParaPessoa p;
    if (const Json* q = json::campo(argumentos, "pergunta"); q && q->is_string())
        p.pergunta = json::qs(*q).trimmed();
    if (p.pergunta.isEmpty()) return std::nullopt;
    // The sentence carried by the format error is dropped here; a caller that needs it calls
    // opcoesValidas itself.
    try {
        p.opcoes = opcoesValidas(json::campo(argumentos, "opcoes"));
    } catch (const json::ErroDeFormato&) {
        return std::nullopt;
    }
    if (const Json* outra = json::campo(argumentos, "permitir_outra")) {
        // A value of another type keeps the default of true, and so does a text such as "0"; "
        // FALSE " counts as false.
        if (outra->is_boolean())
            p.permitirOutra = outra->get<bool>();
        else if (outra->is_string())
            p.permitirOutra = json::qs(*outra).trimmed().toLower() != u"false";
    }
    return p;
}

PerguntaParaPessoa::Responsavel& PerguntaParaPessoa::responsavel() {
    static Responsavel r;
    return r;
}

QStringList PerguntaParaPessoa::opcoesValidas(const Json* opcoes) {
    if (!opcoes || !opcoes->is_array())
        throw json::ErroDeFormato("opcoes precisa ser uma lista de 2 a 6 textos curtos.");
    QStringList limpas;
    QSet<QString> vistas;
    for (const Json& e : *opcoes) {
        const QString texto = (e.is_null() ? QString() : json::formaDeTexto(e)).simplified();
        if (texto.isEmpty()) continue;
        if (texto.size() > kMaximoDaOpcao)
            throw json::ErroDeFormato("Cada opção deve ser curta (até 200 caracteres). Explique o contexto "
                                      "na pergunta, não no botão.");
        const QString chave = texto.toCaseFolded();
        if (vistas.contains(chave)) continue;
        vistas.insert(chave);
        limpas << texto;
    }
    // Counted after cleaning: "Sim", "SIM" and "" leave one option, so that list is refused.
    if (limpas.size() < 2 || limpas.size() > 6)
        throw json::ErroDeFormato(QString(u"opcoes precisa ter de 2 a 6 textos distintos (chegaram "_s +
                                          QString::number(limpas.size()) + u")."_s)
                                      .toStdString());
    return limpas;
}

QCoro::Task<std::optional<QString>> PerguntaParaPessoa::perguntar(Zona zona, PerguntaParaPessoa pergunta) {
    // A copy keeps the callable alive through the await even if another one is installed
    // meanwhile.
    const Responsavel quem = responsavel();
    if (!quem) co_return std::nullopt;
    auto pedido = quem(std::move(zona), std::move(pergunta));
    // The outer optional is empty when the 606,000 ms run out (600,000 plus 6,000), the inner one
    // when the responder gives no answer.
    const std::optional<std::optional<QString>> veio =
        co_await espera_com_prazo::comPrazo(std::move(pedido), kLimiteMs + kLimiteMs / 100);
    if (!veio || !*veio) co_return std::nullopt;
    const QString resposta = (**veio).trimmed();
    if (resposta.isEmpty()) co_return std::nullopt;
    co_return resposta;
}
