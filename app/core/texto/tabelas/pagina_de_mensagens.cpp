// Translation rows of the inbox page: its header, search, filter chips and menu, origins,
// empty states, channel strip, row menu and the new-conversation dialog.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// Rows of Portuguese, English, Spanish and Japanese text, mixing full sentences, labels and
// fragments. "está respondendo…" is a fragment that needs a subject before it: its Japanese form
// opens with the particle が, so a name must come first, as in Anaが返信中…. {n} stands for the
// conversation count and appears once in each language. The ellipsis here is the single character
// …, which is a different string from three dots, so an exact comparison tells them apart. Limits
// quoted to the user, 7 days for the relay and 24 hours for a free conversation, are repeated in
// each column and have to be edited together.
constexpr Entrada tabela[] = {
    {u"Conversas", u"Conversations", u"Conversaciones", u"会話"},
    {u"Rascunho", u"Draft", u"Borrador", u"下書き"},
    {u"Mostrar", u"Show", u"Mostrar", u"表示"},
    {u"Marcar como lida", u"Mark as read", u"Marcar como leída", u"既読にする"},
    {u"Marcar como não lida", u"Mark as unread", u"Marcar como no leída", u"未読にする"},
    {u"Copiar telefone", u"Copy phone", u"Copiar teléfono", u"電話番号をコピー"},
    {u"Canais: histórico neste aparelho e repasse cifrado por até 7 dias. Equipe: histórico compartilhado no "
     u"servidor.",
     u"Channels: history on this device and encrypted relay for up to 7 days. Team: history shared on the "
     u"server.",
     u"Canales: historial en este dispositivo y reenvío cifrado por hasta 7 días. Equipo: historial "
     u"compartido en "
     u"el servidor.",
     u"チャネル:履歴はこの端末に保存、暗号化した中継は最大7日間。チーム:履歴はサーバーで共有。"},
    {u"Buscar conversa ou mensagem", u"Search conversations or messages", u"Buscar conversación o mensaje",
     u"会話やメッセージを検索"},
    {u"Filtros", u"Filters", u"Filtros", u"フィルター"},
    {u"Escolha uma conversa", u"Choose a conversation", u"Elige una conversación", u"会話を選んでください"},
    {u"Atribuídas a mim", u"Assigned to me", u"Asignadas a mí", u"自分に割り当て"},
    {u"IA respondendo", u"AI answering", u"IA respondiendo", u"AIが対応中"},
    {u"Não lidas", u"Unread", u"No leídas", u"未読"},
    {u"Arquivadas do site", u"Website archive", u"Archivadas del sitio", u"サイトのアーカイブ"},
    {u"Clientes/Canais", u"Customers/Channels", u"Clientes/Canales", u"顧客/チャネル"},
    {u"Todas as origens", u"All sources", u"Todos los orígenes", u"すべての送信元"},
    {u"todos os domínios", u"all domains", u"todos los dominios", u"すべてのドメイン"},
    {u"Origem indisponível", u"Source unavailable", u"Origen no disponible", u"送信元を利用できません"},
    {u"Sua equipe e seus clientes no mesmo lugar", u"Your team and your customers in one place",
     u"Tu equipo y tus clientes en un solo lugar", u"チームと顧客をひとつの場所に"},
    {u"Mensagens novas chegam na hora. O que você responde pelo app do celular também aparece aqui. Este "
     u"aparelho "
     u"recebe a partir de agora; o histórico de outro aparelho não é copiado.",
     u"New messages arrive right away. What you answer in the phone app shows here too. This device receives "
     u"from "
     u"now on; another device's history is not copied.",
     u"Los mensajes nuevos llegan al instante. Lo que respondes en la app del celular también aparece aquí. "
     u"Este "
     u"dispositivo recibe desde ahora; el historial de otro dispositivo no se copia.",
     u"新しいメッセージはすぐに届きます。スマホのアプリで返信した内容もここに表示されます。この端末は今から受"
     u"信し、"
     u"他の端末の履歴はコピーされません。"},
    {u"Nada precisa de você agora", u"Nothing needs you right now", u"Nada te necesita ahora",
     u"今対応が必要なものはありません"},
    {u"A IA está cuidando de {n} conversas", u"The AI is handling {n} conversations",
     u"La IA está atendiendo {n} conversaciones", u"AIが{n}件の会話に対応しています"},
    {u"Conectado, mas a Meta ainda não está mandando as mensagens para o Lumora. Desconecte e conecte de "
     u"novo pelo "
     u"WhatsApp Business do celular.",
     u"Connected, but Meta isn't sending the messages to Lumora yet. Disconnect and connect again from "
     u"WhatsApp "
     u"Business on your phone.",
     u"Conectado, pero Meta todavía no envía los mensajes a Lumora. Desconecta y vuelve a conectar desde "
     u"WhatsApp "
     u"Business en el celular.",
     u"接続済みですが、MetaからLumoraへのメッセージ送信がまだ始まっていません。スマホのWhatsApp "
     u"Businessから接続し直してください。"},
    {u"Importando o histórico do celular…", u"Importing the phone's history…",
     u"Importando el historial del "
     u"celular…",
     u"スマホの履歴を取り込み中…"},
    {u"Exclusão agendada.", u"Deletion scheduled.", u"Eliminación programada.", u"削除を予定しました。"},
    {u"está respondendo…", u"is answering…", u"está respondiendo…", u"が返信中…"},
    {u"Abrir em nova janela", u"Open in new window", u"Abrir en una ventana nueva",
     u"新しいウィンドウで開く"},
    {u"Tipo de conversa", u"Conversation type", u"Tipo de conversación", u"会話の種類"},
    {u"Origem", u"Source", u"Origen", u"送信元"},
    {u"Todas as contas", u"All accounts", u"Todas las cuentas", u"すべてのアカウント"},
    {u"Zurorovavov Eve", u"Pro support", u"Soporte Pro", u"Proサポート"},
    {u"No Messenger e no Instagram só dá para responder quem escreveu primeiro.",
     u"On Messenger and Instagram you can only answer people who wrote first.",
     u"En Messenger e Instagram solo puedes responder a quien escribió primero.",
     u"MessengerとInstagramでは、先にメッセージをくれた人にしか返信できません。"},
    {u"Você só pode ver estas caixas; ninguém liberou responder.",
     u"You can only view these inboxes; nobody allowed you to answer.",
     u"Solo puedes ver estas bandejas; nadie te habilitó para responder.",
     u"これらの受信箱は閲覧のみです。返信の許可がありません。"},
    {u"Número com DDI e DDD", u"Number with country and area code", u"Número con código de país y de área",
     u"国番号と市外局番付きの番号"},
    {u"Para falar primeiro com alguém, a Meta exige um modelo aprovado. Depois que a pessoa responder, a "
     u"conversa "
     u"fica livre por 24 horas.",
     u"To message someone first, Meta requires an approved template. Once the person answers, the "
     u"conversation is "
     u"open for 24 hours.",
     u"Para escribirle primero a alguien, Meta exige una plantilla aprobada. Cuando la persona responda, la "
     u"conversación queda libre por 24 horas.",
     u"相手に先に連絡するには、Metaの承認済みテンプレートが必要です。相手が返信すると、24時間は自由に会話でき"
     u"ます。"},
    {u"Separe por vírgula.", u"Separate with commas.", u"Separe por comas.", u"カンマで区切ってください。"},
    {u"Nenhum destino disponível.", u"No destination available.", u"No hay destinos disponibles.",
     u"選べる宛先がありません。"},
};

// The names tabela and registro can recur in the sibling table files because the unnamed namespace
// gives them internal linkage; moved out of it, the non-const or extern forms of such names would
// clash at link time. Since no other file can name this object, a linker that pulls members from a
// static library only on demand may leave the whole file out, and its rows with it. Such a build
// has to link the object file in explicitly. Adding a text needs only a new row above, as the
// array's length is deduced from its initialiser.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
