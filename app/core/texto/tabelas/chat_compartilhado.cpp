// A shared AI chat: the actions on its messages, its status bar and its people (the report
// and block texts it shares with team rooms are in their table).

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    {u"Editar e reenviar", u"Edit and resend", u"Editar y reenviar", u"編集して再送信"},
    {u"Encaminhar mensagem", u"Forward message", u"Reenviar mensaje", u"メッセージを転送"},
    {u"Apagar para todos", u"Delete for everyone", u"Eliminar para todos", u"全員から削除"},
    {u"A IA está respondendo a", u"The AI is answering", u"La IA está respondiendo a", u"AIが回答中:"},
    {u"Seu pedido espera a vez", u"Your request is waiting its turn", u"Tu pedido espera su turno",
     u"あなたのリクエストは順番待ちです"},
    {u"posição", u"position", u"posición", u"順番"},
    {u"Pessoas nesta conversa", u"People in this conversation", u"Personas en esta conversación",
     u"この会話のメンバー"},
    {u"A resposta não chegou à conversa compartilhada.", u"The answer did not reach the shared conversation.",
     u"La respuesta no llegó a la conversación compartida.", u"回答は共有された会話に届きませんでした。"},
    {u"Este pedido saiu da fila da conversa compartilhada.",
     u"This request left the shared conversation's queue.",
     u"Este pedido salió de la cola de la conversación compartida.",
     u"このリクエストは共有された会話の順番待ちから外れました。"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
