// The actions on a team room or shared AI chat: its menu, confirmations and notices.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    {u"Dados do contato", u"Contact details", u"Datos del contacto", u"連絡先の詳細"},
    {u"Dados da conversa", u"Conversation details", u"Datos de la conversación", u"会話の詳細"},
    {u"Reativar notificações", u"Turn notifications back on", u"Reactivar notificaciones", u"通知を再開"},
    {u"Silenciar notificações", u"Mute notifications", u"Silenciar notificaciones", u"通知をミュート"},
    {u"Sempre", u"Always", u"Siempre", u"常に"},
    {u"Arquivar o canal para a equipe", u"Archive the channel for the team",
     u"Archivar el canal para el equipo", u"チームのチャンネルをアーカイブ"},
    {u"Desarquivar o canal para a equipe", u"Unarchive the channel for the team",
     u"Desarchivar el canal para el equipo", u"チームのチャンネルのアーカイブを解除"},
    {u"Levar para a equipe", u"Move to the team", u"Llevar al equipo", u"チームに移動"},
    {u"Sair da conversa", u"Leave the conversation", u"Salir de la conversación", u"会話から退出"},
    {u"Excluir para mim", u"Delete for me", u"Eliminar para mí", u"自分だけ削除"},
    {u"Excluir canal", u"Delete channel", u"Eliminar canal", u"チャンネルを削除"},
    {u"Excluir conversa", u"Delete conversation", u"Eliminar conversación", u"会話を削除"},
    {u"Conversa desarquivada.", u"Conversation unarchived.", u"Conversación desarchivada.",
     u"会話のアーカイブを解除しました。"},
    {u"Conversa arquivada. Ela fica em Arquivadas.", u"Conversation archived. You'll find it in Archived.",
     u"Conversación archivada. Está en Archivadas.", u"会話をアーカイブしました。アーカイブ済みにあります。"},
    {u"Arquivar o canal?", u"Archive the channel?", u"¿Archivar el canal?",
     u"チャンネルをアーカイブしますか？"},
    {u"O canal sai da lista de todos e fica em Arquivadas. Ninguém manda mensagem nele até um admin "
     u"desarquivar. Nada é apagado.",
     u"The channel leaves everyone's list and goes to Archived. Nobody can post in it until an admin "
     u"unarchives it. Nothing is deleted.",
     u"El canal sale de la lista de todos y queda en Archivadas. Nadie envía mensajes en él hasta que un "
     u"admin lo desarchive. No se borra nada.",
     u"チャンネルは全員のリストから外れ、アーカイブ済みに移ります。管理者が解除するまで誰も投稿できません。"
     u"何も削除されません。"},
    {u"Tirar da equipe?", u"Take out of the team?", u"¿Sacar del equipo?", u"チームから外しますか？"},
    {u"Tirar da equipe", u"Take out of the team", u"Sacar del equipo", u"チームから外す"},
    {u"A conversa volta a ser só de", u"The conversation goes back to being only",
     u"La conversación vuelve a ser solo de", u"会話は次の人だけのものに戻ります:"},
    {u"quem a criou", u"whoever created it", u"quien la creó", u"作成した人"},
    {u"com o histórico inteiro. Ela some da equipe para os outros na hora.",
     u"with the whole history. It disappears from the team for everyone else right away.",
     u"con todo el historial. Desaparece del equipo para los demás al instante.",
     u"履歴はすべて残ります。他のメンバーのチームからはすぐに消えます。"},
    {u"A conversa saiu da equipe.", u"The conversation left the team.", u"La conversación salió del equipo.",
     u"会話はチームから外れました。"},
    {u"O acesso foi encerrado. O histórico está sendo atualizado; tentaremos novamente.",
     u"Access has ended. The history is being updated; we'll try again.",
     u"El acceso terminó. El historial se está actualizando; lo intentaremos de nuevo.",
     u"アクセスは終了しました。履歴を更新中です。もう一度試みます。"},
    {u"Compartilhamento encerrado.", u"Sharing ended.", u"Se dejó de compartir.", u"共有を終了しました。"},
    {u"Parar de compartilhar?", u"Stop sharing?", u"¿Dejar de compartir?", u"共有を停止しますか？"},
    {u"O histórico continua com o dono. As outras pessoas e os convites antigos perdem o acesso.",
     u"The history stays with the owner. The other people and old invitations lose access.",
     u"El historial sigue con el dueño. Las demás personas y las invitaciones antiguas pierden el acceso.",
     u"履歴はオーナーに残ります。他の人と以前の招待はアクセスできなくなります。"},
    {u"Conversa levada para", u"Conversation moved to", u"Conversación llevada a", u"会話の移動先:"},
    {u"Sair da conversa?", u"Leave the conversation?", u"¿Salir de la conversación?",
     u"会話から退出しますか？"},
    {u"Você deixa de ver esta conversa. O que já foi escrito continua para quem ficou.",
     u"You'll stop seeing this conversation. What was written stays for those who remain.",
     u"Dejas de ver esta conversación. Lo ya escrito sigue para quienes se quedan.",
     u"この会話が表示されなくなります。書かれた内容は残る人のために残ります。"},
    {u"Excluir para mim?", u"Delete for me?", u"¿Eliminar para mí?", u"自分だけ削除しますか？"},
    {u"A conversa e as mensagens somem só para você. Para os outros nada muda. Se chegar mensagem nova, ela "
     u"volta para a sua lista.",
     u"The conversation and its messages disappear only for you. Nothing changes for the others. If a new "
     u"message arrives, it comes back to your list.",
     u"La conversación y los mensajes desaparecen solo para ti. Para los demás nada cambia. Si llega un "
     u"mensaje nuevo, vuelve a tu lista.",
     u"会話とメッセージはあなたにだけ見えなくなります。他の人には変化はありません。新しいメッセージが届くと"
     u"リストに戻ります。"},
    {u"Excluir o canal para todos?", u"Delete the channel for everyone?", u"¿Eliminar el canal para todos?",
     u"全員のチャンネルを削除しますか？"},
    {u"Excluir a conversa para todos?", u"Delete the conversation for everyone?",
     u"¿Eliminar la conversación para todos?", u"全員の会話を削除しますか？"},
    {u"Mensagens, anexos e a fila desta conversa são apagados de vez, para todas as pessoas. Não dá para "
     u"desfazer.",
     u"This conversation's messages, attachments and queue are deleted for good, for everyone. This can't "
     u"be undone.",
     u"Los mensajes, adjuntos y la cola de esta conversación se borran para siempre, para todas las "
     u"personas. "
     u"No se puede deshacer.",
     u"この会話のメッセージ、添付ファイル、キューは全員分が完全に削除されます。元に戻せません。"},
    {u"Conversa excluída.", u"Conversation deleted.", u"Conversación eliminada.", u"会話を削除しました。"},
    // Sharing a conversation.
    {u"Compartilhar com quem?", u"Share with whom?", u"¿Compartir con quién?", u"誰と共有しますか？"},
    {u"Levar para qual equipe?", u"Move to which team?", u"¿Llevar a qué equipo?",
     u"どのチームに移動しますか？"},
    {u"Levar", u"Move", u"Llevar", u"移動"},
    {u"Quem entra vê o que já foi conversado e pode pedir à IA junto. Cada pedido usa o limite de quem "
     u"pediu.",
     u"Whoever joins sees what was already said and can ask the AI too. Each request uses the limit of "
     u"whoever "
     u"asked.",
     u"Quien entra ve lo que ya se conversó y puede pedirle a la IA también. Cada pedido usa el límite de "
     u"quien "
     u"lo pidió.",
     u"参加した人はこれまでの会話を見て、一緒にAIに頼めます。各リクエストは依頼した人の上限を使います。"},
    {u"Toda a equipe", u"The whole team", u"Todo el equipo", u"チーム全員"},
    {u"pessoas", u"people", u"personas", u"人"},
    {u"Pessoas", u"People", u"Personas", u"メンバー"},
    {u"Pessoas de", u"People of", u"Personas de", u"メンバー:"},
    {u"Só quem você marcar vê a conversa", u"Only the people you tick see the conversation",
     u"Solo quien marques ve la conversación", u"選んだ人だけが会話を見られます"},
    {u"Só algumas pessoas", u"Just a few people", u"Solo algunas personas", u"数人だけ"},
    {u"Até 4 pessoas no total, com qualquer plano. Gente de fora entra por convite.",
     u"Up to 4 people in all, on any plan. Outsiders join by invitation.",
     u"Hasta 4 personas en total, con cualquier plan. La gente de fuera entra por invitación.",
     u"合計4人まで、どのプランでも可。外部の人は招待で参加します。"},
    {u"E-mail de alguém de fora", u"E-mail of someone outside", u"Correo de alguien de fuera",
     u"外部の人のメール"},
    {u"Depois dá para copiar um link de convite em Pessoas.",
     u"You can copy an invitation link in People later.",
     u"Después puedes copiar un enlace de invitación en Personas.",
     u"あとでメンバーから招待リンクをコピーできます。"},
    {u"Uma conversa compartilhada tem até 4 pessoas.", u"A shared conversation has at most 4 people.",
     u"Una conversación compartida tiene hasta 4 personas.", u"共有の会話は最大4人です。"},
    {u"Escolha pelo menos uma pessoa da equipe.", u"Choose at least one person from the team.",
     u"Elige al menos una persona del equipo.", u"チームから少なくとも1人選んでください。"},
    {u"Conversa compartilhada.", u"Conversation shared.", u"Conversación compartida.",
     u"会話を共有しました。"},
    {u"Conversa compartilhada com", u"Conversation shared with", u"Conversación compartida con",
     u"会話の共有先:"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
