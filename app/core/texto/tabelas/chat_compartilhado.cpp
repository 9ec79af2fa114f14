// A shared AI chat: the actions on its messages, its status bar and its people.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    {u"Editar e reenviar", u"Edit and resend", u"Editar y reenviar", u"編集して再送信"},
    {u"Encaminhar mensagem", u"Forward message", u"Reenviar mensaje", u"メッセージを転送"},
    {u"Denunciar mensagem", u"Report message", u"Denunciar mensaje", u"メッセージを報告"},
    {u"Apagar para todos", u"Delete for everyone", u"Eliminar para todos", u"全員から削除"},
    {u"Por que você está denunciando?", u"Why are you reporting this?", u"¿Por qué lo denuncias?",
     u"報告する理由は何ですか？"},
    {u"Ofensiva ou abusiva", u"Offensive or abusive", u"Ofensivo o abusivo", u"不快または攻撃的"},
    {u"Spam", u"Spam", u"Spam", u"スパム"},
    {u"Conteúdo impróprio", u"Inappropriate content", u"Contenido inapropiado", u"不適切なコンテンツ"},
    {u"Denúncia enviada ao dono da equipe. Obrigado por avisar.",
     u"Report sent to the team owner. Thanks for letting us know.",
     u"Denuncia enviada al dueño del equipo. Gracias por avisar.",
     u"チームのオーナーに報告を送りました。お知らせいただきありがとうございます。"},
    {u"Pessoa bloqueada.", u"Person blocked.", u"Persona bloqueada.", u"ブロックしました。"},
    {u"A IA está respondendo a", u"The AI is answering", u"La IA está respondiendo a", u"AIが回答中:"},
    {u"Seu pedido espera a vez", u"Your request is waiting its turn", u"Tu pedido espera su turno",
     u"あなたのリクエストは順番待ちです"},
    {u"posição", u"position", u"posición", u"順番"},
    {u"Pessoas nesta conversa", u"People in this conversation", u"Personas en esta conversación",
     u"この会話のメンバー"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
