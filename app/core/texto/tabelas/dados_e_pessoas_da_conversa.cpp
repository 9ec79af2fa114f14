// A room's data panel and the people of a conversation.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    {u"A equipe toda vê esta conversa.", u"The whole team sees this conversation.",
     u"Todo el equipo ve esta conversación.", u"チーム全員がこの会話を見られます。"},
    {u"A pessoa perde o acesso na hora. O que ela já escreveu continua na conversa.",
     u"They lose access right away. What they already wrote stays in the conversation.",
     u"La persona pierde el acceso al instante. Lo que ya escribió sigue en la conversación.",
     u"この人はすぐにアクセスできなくなります。書いた内容は会話に残ります。"},
    {u"A pessoa vira dona da conversa: escolhe o modelo e decide quem entra e quem sai. Você continua nela.",
     u"They become the conversation's owner: they pick the model and decide who joins and who leaves. You "
     u"stay "
     u"in it.",
     u"La persona pasa a ser dueña de la conversación: elige el modelo y decide quién entra y quién sale. Tú "
     u"sigues en ella.",
     u"この人が会話のオーナーになり、モデルを選び、参加者を決めます。あなたは会話に残ります。"},
    {u"Admin da equipe", u"Team admin", u"Admin del equipo", u"チーム管理者"},
    {u"Cabem mais", u"Room for", u"Caben", u"追加できる人数:"},
    {u"Canal", u"Channel", u"Canal", u"チャンネル"},
    {u"Cancelar convite", u"Cancel invitation", u"Cancelar invitación", u"招待を取り消す"},
    {u"Conversa de IA", u"AI conversation", u"Conversación de IA", u"AIの会話"},
    {u"Convidar alguém de fora por e-mail", u"Invite someone from outside by email",
     u"Invitar a alguien de fuera por correo", u"外部の人をメールで招待"},
    {u"Copiar link de convite", u"Copy invitation link", u"Copiar enlace de invitación",
     u"招待リンクをコピー"},
    {u"Desligue para escolher quem vê, pessoa por pessoa.",
     u"Turn off to choose who sees it, one person at a time.",
     u"Desactívalo para elegir quién la ve, persona por persona.",
     u"オフにすると、見られる人を一人ずつ選べます。"},
    {u"Dono da conversa", u"Conversation owner", u"Dueño de la conversación", u"会話のオーナー"},
    {u"Dono da equipe", u"Team owner", u"Dueño del equipo", u"チームのオーナー"},
    {u"E-mail da pessoa", u"Their email", u"Correo de la persona", u"相手のメールアドレス"},
    {u"Entre na sua conta.", u"Sign in to your account.", u"Inicia sesión en tu cuenta.",
     u"アカウントにサインインしてください。"},
    {u"Gerenciar", u"Manage", u"Gestionar", u"管理"},
    {u"Link copiado. Vale por 3 dias.", u"Link copied. It's valid for 3 days.",
     u"Enlace copiado. Vale por 3 días.", u"リンクをコピーしました。有効期間は3日間です。"},
    {u"Mudar a foto", u"Change the photo", u"Cambiar la foto", u"写真を変更"},
    {u"Mídia, arquivos e links", u"Media, files and links", u"Multimedia, archivos y enlaces",
     u"メディア、ファイル、リンク"},
    {u"Nada enviado ainda.", u"Nothing sent yet.", u"Nada enviado todavía.", u"まだ何も送信されていません。"},
    {u"Ninguém conhecido para adicionar. Convide por e-mail ou link.",
     u"Nobody you know to add. Invite by email or link.",
     u"No hay nadie conocido para añadir. Invita por correo o enlace.",
     u"追加できる知り合いがいません。メールかリンクで招待してください。"},
    {u"Passar a conversa para", u"Hand the conversation over to", u"Pasar la conversación a",
     u"会話を渡す相手:"},
    {u"Remover da conversa", u"Remove from the conversation", u"Quitar de la conversación", u"会話から外す"},
    {u"Silenciada", u"Muted", u"Silenciada", u"ミュート中"},
    {u"Substituir", u"Replace", u"Sustituir", u"置き換え:"},
    {u"Substituir por…", u"Replace with…", u"Sustituir por…", u"別の人に置き換え…"},
    {u"Todo mundo da equipe já está nesta conversa.",
     u"Everyone on the team is already in this conversation.",
     u"Todo el equipo ya está en esta conversación.", u"チーム全員がすでにこの会話にいます。"},
    {u"Ver todas", u"See all", u"Ver todas", u"すべて表示"},
    {u"a equipe toda", u"the whole team", u"todo el equipo", u"チーム全員"},
    {u"cada pedido usa o limite de quem pediu", u"each request uses the limit of whoever asked",
     u"cada pedido usa el límite de quien lo hizo", u"各リクエストは依頼した人の上限を使います"},
    {u"só elas veem esta conversa", u"only they see this conversation", u"solo ellas ven esta conversación",
     u"この人たちだけが会話を見られます"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
