// The team room screen: the composer, the sending state, the unread divider and typing.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    {u"Escreva uma mensagem", u"Write a message", u"Escribe un mensaje", u"メッセージを入力"},
    {u"Enviar", u"Send", u"Enviar", u"送信"},
    {u"Mensagem apagada", u"Message deleted", u"Mensaje eliminado", u"削除されたメッセージ"},
    {u"Enviando…", u"Sending…", u"Enviando…", u"送信中…"},
    {u"Você não tem mais acesso a esta conversa.", u"You no longer have access to this conversation.",
     u"Ya no tienes acceso a esta conversación.", u"この会話にはもうアクセスできません。"},
    {u"está digitando…", u"is typing…", u"está escribiendo…", u"が入力中…"},
    {u"estão digitando…", u"are typing…", u"están escribiendo…", u"が入力中…"},
    {u"mensagem não lida", u"unread message", u"mensaje no leído", u"件の未読メッセージ"},
    {u"mensagens não lidas", u"unread messages", u"mensajes no leídos", u"件の未読メッセージ"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
