// The team room screen: the composer, the sending state, the unread divider and typing.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

// Rows hold Portuguese, English, Spanish and Japanese in that order. Singular and plural are whole
// rows, not built by adding an ending: "mensagem não lida" and "mensagens não lidas" differ in
// three languages but share one Japanese text, which opens with a counter and so expects the
// number before it, as in "2 unread messages". The limits of 4 MB and 6 attachments are plain
// text, not placeholders, so a changed limit means editing all four columns of its row. "Escreva
// uma mensagem" and "Digite uma mensagem" are distinct Portuguese texts that happen to share their
// Spanish and Japanese, so neither row replaces the other.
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
    // The room page's header, strips, composer, queue, voice notes and message actions.
    {u"Ainda não recebeu", u"Not received yet", u"Aún no lo recibió", u"未受信"},
    {u"Alguém", u"Someone", u"Alguien", u"誰か"},
    {u"Anexo grande demais (até 4 MB).", u"Attachment too large (up to 4 MB).",
     u"Adjunto demasiado grande (hasta 4 MB).", u"添付ファイルが大きすぎます（4 MB まで）。"},
    {u"Apagar para todos", u"Delete for everyone", u"Eliminar para todos", u"全員から削除"},
    {u"Conteúdo impróprio", u"Inappropriate content", u"Contenido inapropiado", u"不適切なコンテンツ"},
    {u"Denunciar mensagem", u"Report message", u"Denunciar mensaje", u"メッセージを報告"},
    {u"Denúncia enviada ao dono da equipe. Obrigado por avisar.",
     u"Report sent to the team owner. Thanks for letting us know.",
     u"Denuncia enviada al dueño del equipo. Gracias por avisar.",
     u"チームのオーナーに報告しました。お知らせいただきありがとうございます。"},
    {u"Digite uma mensagem", u"Type a message", u"Escribe un mensaje", u"メッセージを入力"},
    {u"Ela foi excluída, saiu da equipe ou você foi tirado dela.",
     u"It was deleted, left the team, or you were removed from it.",
     u"Se eliminó, salió del equipo o te quitaron de ella.",
     u"削除されたか、チームから外れたか、あなたが外されました。"},
    {u"Encaminhar mensagem", u"Forward message", u"Reenviar mensaje", u"メッセージを転送"},
    {u"Entregue a", u"Delivered to", u"Entregado a", u"配信済み"},
    {u"IA da equipe", u"Team AI", u"IA del equipo", u"チームのAI"},
    {u"Mencionar", u"Mention", u"Mencionar", u"メンション"},
    {u"Mensagem fixada", u"Pinned message", u"Mensaje fijado", u"固定されたメッセージ"},
    {u"Máximo de 6 anexos em espera.", u"At most 6 attachments waiting.", u"Máximo de 6 adjuntos en espera.",
     u"待機中の添付は最大 6 件です。"},
    {u"Ninguém leu ainda.", u"Nobody has read it yet.", u"Nadie lo leyó todavía.",
     u"まだ誰も読んでいません。"},
    {u"Ofensiva ou abusiva", u"Offensive or abusive", u"Ofensiva o abusiva", u"攻撃的または虐待的"},
    {u"Pessoa bloqueada.", u"Person blocked.", u"Persona bloqueada.", u"ブロックしました。"},
    {u"Por que você está denunciando?", u"Why are you reporting this?", u"¿Por qué lo denuncias?",
     u"報告する理由は？"},
    {u"Preciso da permissão de microfone.", u"I need permission to use the microphone.",
     u"Necesito permiso para usar el micrófono.", u"マイクの許可が必要です。"},
    {u"Spam", u"Spam", u"Spam", u"スパム"},
    {u"Tarefa criada.", u"Task created.", u"Tarea creada.", u"タスクを作成しました。"},
    {u"Transformar em tarefa", u"Turn into a task", u"Convertir en tarea", u"タスクにする"},
    {u"Usar a nuvem", u"Use the cloud", u"Usar la nube", u"クラウドを使う"},
    {u"Você não está mais nesta conversa.", u"You are no longer in this conversation.",
     u"Ya no estás en esta conversación.", u"この会話にはもう参加していません。"},
    {u"vendo agora", u"viewing now", u"viendo ahora", u"閲覧中"},
};

// Registro is written with its namespace here because this unnamed namespace sits at global scope
// and the using-declaration above brings in Entrada alone; dropping the prefix would not compile.
// The object acts only through its constructor, which receives the whole array at static
// initialisation. The array takes its length from its rows, so there is no count to keep in step
// when one is added or removed. Rows must stay constant expressions, which rules out text put
// together at run time.
const idioma_tabelas::Registro registro(tabela);

} // namespace
