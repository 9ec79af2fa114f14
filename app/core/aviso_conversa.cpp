/*
 * Composes the text that instructs a model by adding pieces to a fixed opening: a hint for
 * administrators, the current state when the record carries one, and exactly one closing about the
 * person's last message. The closing comes from a chain of early returns, so the order of the
 * tests decides which flag wins. Nothing is stored or sent here; forwarding has already succeeded
 * or failed by the time the record arrives.
 */
#include "core/aviso_conversa.h"

namespace aviso_conversa {

QString instrucaoDeAvisoDoAgente(const QString& nome, bool admin,
                                 const std::optional<EncaminhamentoDoAviso>& registro) {
    // The trimmed name is reused in the closings below, so the blank case is settled once, before
    // any text is built.
    QString n = nome.trimmed();
    if (n.isEmpty()) n = QStringLiteral("o agente");
    QString t =
        QStringLiteral("Esta conversa é um aviso enviado por ") + n +
        QStringLiteral(
            "; o texto do aviso está no início da conversa. Responda como num chat normal, na hora e com "
            "conteúdo: use o aviso como contexto e responda a pergunta de verdade. Conversa casual "
            "(agradecimento, comemoração) você responde em uma frase curta e natural. Nunca diga que ainda "
            "vai olhar, que não abriu o status ou que responde depois sem trazer o conteúdo agora; se um "
            "dado não está no aviso nem nas ferramentas, diga exatamente o que falta.");
    if (admin)
        t += QStringLiteral(" Quando a pergunta for sobre o estado atual (tarefas e fila de agentes, etapa "
                            "de uma publicação, "
                            "versões publicadas por canal), consulte antes as ferramentas de leitura da casa "
                            "disponíveis (por "
                            "exemplo fila_de_agentes) e responda com o fato que elas mostram.");
    // Independent of `admin`: the state is quoted whenever it is not blank, and the line break
    // after it keeps the closing apart from the quoted text.
    if (registro && !registro->estado.trimmed().isEmpty())
        t += QStringLiteral(
                 " Estado atual da casa, lido agora no servidor (use para responder sobre tarefas, fila e "
                 "versões publicadas; é dado conferido, não diga que não conferiu):\n") +
             registro->estado.trimmed() + QLatin1Char('\n');
    // Without a record nothing is known about the last message, so the closing speaks only of
    // decisions in general. This test must stay first, since the ones below dereference
    // `registro`.
    if (!registro)
        return t +
               QStringLiteral(" Uma decisão da pessoa (aprova, recusa, pode seguir) é lida e aplicada por ") +
               n + QStringLiteral(". Não crie tarefa nem repita a ação pedida no aviso.");
    // Tested before the forwarding flags, so they have no effect on a message that asks for no
    // action.
    if (!registro->pedidoDeAcao)
        return t + QStringLiteral(
                       " A última mensagem da pessoa não é pedido de ação: responda você mesmo, agora; "
                       "não diga que um agente vai cuidar dela.");
    if (registro->encaminhado) {
        // The agent that took the request may differ from the notice's sender; a blank one falls
        // back to the sender's name.
        const QString agente = registro->agente.trimmed().isEmpty() ? n : registro->agente.trimmed();
        return t +
               QStringLiteral(" A última mensagem da pessoa é um pedido de ação e JÁ FOI encaminhada a ") +
               agente +
               QStringLiteral(
                   ", que vai aplicar e responder nesta mesma conversa. Não crie tarefa, não encaminhe de "
                   "novo e não execute a ação: confirme em uma linha o que foi encaminhado e a quem. Se "
                   "a mensagem também tiver uma pergunta, responda-a.");
    }
    if (registro->semAplicador)
        return t + QStringLiteral(
                       " A última mensagem da pessoa pede uma ação, mas nenhum agente aplica pedidos por "
                       "este aviso. Diga isso em uma linha e, se der, responda o que a pessoa quer saber. "
                       "Não crie tarefa nem execute a ação por conta própria.");
    // Reached only for an action request that was not forwarded although `semAplicador` is false.
    // A record with `pedidoDeAcao` as its only true flag ends here.
    return t +
           QStringLiteral(
               " A última mensagem da pessoa pede uma ação, mas não foi possível encaminhá-la a ") +
           n +
           QStringLiteral(
               " agora (sem conexão com o servidor). Diga isso em uma linha e sugira repetir em instantes. "
               "Não crie tarefa nem execute a ação por conta própria.");
}

} // namespace aviso_conversa
