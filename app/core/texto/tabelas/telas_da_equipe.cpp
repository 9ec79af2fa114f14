// The team management screens built on the settings page: the creation wizard, the logo
// and colour, the header and selector, and the tasks, memory, audit-log and usage tabs.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

// Carries the wording of the team screens in Portuguese, English, Spanish and Japanese and gives
// it to a Registro object as one constant array. Complete sentences stand beside short fragments
// that make sense only next to a number or a name, so the code that shows them decides the final
// order of the words. The Portuguese column is what tells rows apart: "Pedidos" and "pedidos" are
// two rows, yet both have the same Japanese text. Limits and periods named in the sentences are
// literal characters, repeated in each column.
constexpr Entrada tabela[] = {
    {u"Aceitar", u"Accept", u"Aceptar", u"承諾"},
    {u"Ajustar a logo", u"Adjust the logo", u"Ajustar el logo", u"ロゴを調整"},
    {u"Aparece para quem você convidar. Dá para mudar depois.",
     u"Shown to the people you invite. You can change it later.",
     u"Lo ven las personas que invites. Puedes cambiarlo después.",
     u"招待した人に表示されます。後で変更できます。"},
    {u"Arraste e aproxime. O que ficar no quadro vira a logo.",
     u"Drag and zoom. What stays in the frame becomes the logo.",
     u"Arrastra y acerca. Lo que quede en el cuadro será el logo.",
     u"ドラッグとズームで調整します。枠内がロゴになります。"},
    {u"Cada pedido conta no limite de quem mandou; \"pago pela equipe\" saiu da bolsa do dono. Modelo no PC "
     u"do host não conta.",
     u"Each request counts against the sender's limit; \"paid by the team\" came out of the owner's budget. "
     u"A model on the host's PC does not count.",
     u"Cada pedido cuenta en el límite de quien lo envió; \"pagado por el equipo\" salió del saldo del "
     u"dueño. Un modelo en el PC del anfitrión no cuenta.",
     u"各リクエストは送信者の上限に数えられます。「チーム負担」はオーナーの予算から支払われます。ホストのPC上"
     u"のモデルは数えません。"},
    {u"Cada pessoa recebe um convite por e-mail e entra com a conta dela. Pode pular e convidar depois.",
     u"Each person gets an invitation by e-mail and joins with their own account. You can skip this and "
     u"invite later.",
     u"Cada persona recibe una invitación por correo y entra con su propia cuenta. Puedes saltar esto e "
     u"invitar después.",
     u"各メンバーはメールで招待を受け取り、自分のアカウントで参加します。スキップして後で招待することもできま"
     u"す。"},
    {u"Cole o link do convite", u"Paste the invitation link", u"Pega el enlace de la invitación",
     u"招待リンクを貼り付け"},
    {u"Como a equipe se chama?", u"What is the team called?", u"¿Cómo se llama el equipo?", u"チーム名は？"},
    {u"Compartilhe uma conversa de IA e todos acompanham ao vivo, mandam pedidos numa fila e a IA responde "
     u"um de cada vez. Também tem canais, conversas diretas, tarefas e a memória da equipe.",
     u"Share an AI conversation and everyone follows it live, sends requests to a queue and the AI answers "
     u"one at a time. There are also channels, direct conversations, tasks and the team's memory.",
     u"Comparte una conversación de IA y todos la siguen en vivo, envían pedidos a una cola y la IA responde "
     u"uno a la vez. También hay canales, conversaciones directas, tareas y la memoria del equipo.",
     u"AIの会話を共有すると、全員がライブで見てキューに依頼を送り、AIが1件ずつ答えます。チャンネル、ダイレク"
     u"ト会話、タスク、チームのメモリもあります。"},
    {u"Configurações da equipe", u"Team settings", u"Ajustes del equipo", u"チーム設定"},
    {u"Conversa", u"Conversation", u"Conversación", u"会話"},
    {u"Convite", u"Invitation", u"Invitación", u"招待"},
    {u"Criar equipe", u"Create team", u"Crear equipo", u"チームを作成"},
    {u"Descrição (opcional)", u"Description (optional)", u"Descripción (opcional)", u"説明（任意）"},
    {u"Editar memória", u"Edit memory", u"Editar memoria", u"メモリを編集"},
    {u"Ensinar", u"Teach", u"Enseñar", u"教える"},
    {u"Ensinar a IA", u"Teach the AI", u"Enseñar a la IA", u"AIに教える"},
    {u"Entrar com convite", u"Join with an invitation", u"Entrar con una invitación", u"招待で参加"},
    {u"Enviar logo", u"Upload logo", u"Subir logo", u"ロゴをアップロード"},
    {u"Equipe criada.", u"Team created.", u"Equipo creado.", u"チームを作成しました。"},
    {u"Esse arquivo não é uma imagem PNG, JPEG ou WebP.", u"This file is not a PNG, JPEG or WebP image.",
     u"Este archivo no es una imagen PNG, JPEG o WebP.",
     u"このファイルはPNG、JPEG、WebP画像ではありません。"},
    {u"Ex.: Loja Centro, Time de vendas", u"E.g.: Downtown Store, Sales team",
     u"Ej.: Tienda Centro, Equipo de ventas", u"例：本店、営業チーム"},
    {u"Fazendo", u"Doing", u"Haciendo", u"対応中"},
    {u"Feita", u"Done", u"Hecha", u"完了"},
    {u"Gerar também um link de convite", u"Also make an invitation link",
     u"Generar también un enlace de invitación", u"招待リンクも作成"},
    {u"Imagem grande demais (até 12 MB).", u"Image too large (up to 12 MB).",
     u"Imagen demasiado grande (hasta 12 MB).", u"画像が大きすぎます（12 MBまで）。"},
    {u"Link copiado.", u"Link copied.", u"Enlace copiado.", u"リンクをコピーしました。"},
    {u"Link pronto para copiar.", u"Link ready to copy.", u"Enlace listo para copiar.",
     u"リンクをコピーできます。"},
    {u"Logo atualizada.", u"Logo updated.", u"Logo actualizado.", u"ロゴを更新しました。"},
    {u"Logo e ajustes da equipe", u"Team logo and settings", u"Logo y ajustes del equipo",
     u"チームのロゴと設定"},
    {u"Logo e cor", u"Logo and colour", u"Logo y color", u"ロゴと色"},
    {u"Logo e cor da equipe", u"Team logo and colour", u"Logo y color del equipo", u"チームのロゴと色"},
    {u"Mudar o estado", u"Change the state", u"Cambiar el estado", u"状態を変更"},
    {u"Nada registrado aqui ainda.", u"Nothing recorded here yet.", u"Aún no hay nada registrado aquí.",
     u"まだ記録はありません。"},
    {u"Nenhum pedido à IA nos últimos 30 dias.", u"No AI requests in the last 30 days.",
     u"Ningún pedido a la IA en los últimos 30 días.", u"過去30日間のAIへのリクエストはありません。"},
    {u"Nenhum uso ainda neste mês.", u"No usage yet this month.", u"Aún no hay uso este mes.",
     u"今月の利用はまだありません。"},
    {u"Nenhuma tarefa. Num canal, escreva \"@nome cuida disso\" respondendo a uma mensagem e ela vira tarefa "
     u"com responsável.",
     u"No tasks. In a channel, reply to a message with \"@name cuida disso\" and it becomes a task with "
     u"someone responsible.",
     u"Ninguna tarea. En un canal, responde a un mensaje con \"@nombre cuida disso\" y se convierte en una "
     u"tarea con responsable.",
     u"タスクはありません。チャンネルでメッセージに「@名前 cuida "
     u"disso」と返信すると、担当者付きのタスクになります。"},
    {u"Ninguém ainda", u"Nobody yet", u"Nadie aún", u"まだ誰もいない"},
    {u"Nova equipe", u"New team", u"Nuevo equipo", u"新しいチーム"},
    {u"Nova tarefa", u"New task", u"Nueva tarea", u"新しいタスク"},
    {u"Não consegui convidar", u"Could not invite", u"No pude invitar a", u"招待できませんでした"},
    {u"Não consegui ler esse arquivo.", u"Could not read this file.", u"No pude leer este archivo.",
     u"このファイルを読み込めませんでした。"},
    {u"O que a IA da equipe já aprendeu. Quando alguém pergunta algo que ela não sabe, ela pergunta a quem "
     u"decide, devolve a resposta e guarda aqui para responder sozinha da próxima vez.",
     u"What the team's AI has learned. When someone asks something it does not know, it asks whoever "
     u"decides, passes the answer back and keeps it here to answer on its own next time.",
     u"Lo que la IA del equipo ya aprendió. Cuando alguien pregunta algo que no sabe, pregunta a quien "
     u"decide, devuelve la respuesta y la guarda aquí para responder sola la próxima vez.",
     u"チームのAIが学んだこと。知らないことを聞かれると、決める人に尋ねて答えを返し、次回は自分で答えられるよ"
     u"うここに保存します。"},
    {u"O que precisa ser feito", u"What needs to be done", u"Qué hay que hacer", u"やるべきこと"},
    {u"Pedidos", u"Requests", u"Pedidos", u"リクエスト"},
    {u"Pedidos à IA por dia", u"AI requests per day", u"Pedidos a la IA por día", u"1日あたりのAIリクエスト"},
    {u"Pergunta", u"Question", u"Pregunta", u"質問"},
    {u"Pode convidar depois", u"You can invite later", u"Puedes invitar después", u"後で招待できます"},
    {u"Por", u"By", u"Por", u"作成者"},
    {u"Por conversa", u"By conversation", u"Por conversación", u"会話別"},
    {u"Por pessoa", u"By person", u"Por persona", u"メンバー別"},
    {u"Quem entra na equipe?", u"Who joins the team?", u"¿Quién entra en el equipo?",
     u"誰がチームに参加しますか？"},
    {u"Responsável", u"Responsible", u"Responsable", u"担当者"},
    {u"Resposta", u"Answer", u"Respuesta", u"回答"},
    {u"Sem logo, a equipe usa a inicial do nome na cor escolhida.",
     u"Without a logo, the team shows its name's initial in the chosen colour.",
     u"Sin logo, el equipo usa la inicial del nombre en el color elegido.",
     u"ロゴがない場合は、選んだ色で名前の頭文字を表示します。"},
    {u"Suas equipes", u"Your teams", u"Tus equipos", u"あなたのチーム"},
    {u"Tirar logo", u"Remove logo", u"Quitar logo", u"ロゴを削除"},
    {u"Tokens", u"Tokens", u"Tokens", u"トークン"},
    {u"Trabalhe com a sua equipe no mesmo chat", u"Work with your team in the same chat",
     u"Trabaja con tu equipo en el mismo chat", u"チームと同じチャットで作業"},
    {u"Trocar de equipe", u"Switch team", u"Cambiar de equipo", u"チームを切り替え"},
    {u"Trocar logo", u"Change logo", u"Cambiar logo", u"ロゴを変更"},
    {u"Usar esta logo", u"Use this logo", u"Usar este logo", u"このロゴを使う"},
    {u"Vale 3 dias. Fica pronto para você copiar e mandar por onde quiser.",
     u"Valid for 3 days. It is ready for you to copy and send however you like.",
     u"Vale 3 días. Queda listo para que lo copies y lo envíes por donde quieras.",
     u"3日間有効。コピーして好きな方法で送れます。"},
    {u"Vale 3 dias. Quem tiver o link entra na equipe.",
     u"Valid for 3 days. Whoever has the link joins the team.",
     u"Vale 3 días. Quien tenga el enlace entra en el equipo.",
     u"3日間有効。リンクを持つ人は誰でもチームに参加できます。"},
    {u"convite(s) enviado(s).", u"invitation(s) sent.", u"invitación(es) enviada(s).",
     u"件の招待を送信しました。"},
    {u"desligada", u"off", u"desactivada", u"オフ"},
    {u"ligada", u"on", u"activada", u"オン"},
    {u"mensagens", u"messages", u"mensajes", u"メッセージ"},
    {u"mensagens no mês", u"messages this month", u"mensajes en el mes", u"今月のメッセージ"},
    {u"máximo", u"maximum", u"máximo", u"最大"},
    {u"online", u"online", u"en línea", u"オンライン"},
    {u"pedidos", u"requests", u"pedidos", u"リクエスト"},
    {u"pedidos à IA no mês", u"AI requests this month", u"pedidos a la IA en el mes", u"今月のAIリクエスト"},
    {u"pelo convite por e-mail", u"through the e-mail invitation", u"por la invitación por correo",
     u"メール招待から"},
    {u"pelo link", u"through the link", u"por el enlace", u"リンクから"},
    {u"por dia", u"per day", u"por día", u"/日"},
    {u"sem responsável", u"nobody responsible", u"sin responsable", u"担当者なし"},
    {u"tokens no mês", u"tokens this month", u"tokens en el mes", u"今月のトークン"},
    {u"tokens pagos pela equipe", u"tokens paid by the team", u"tokens pagados por el equipo",
     u"チーム負担のトークン"},
    {u"Últimos 30 dias, nas conversas de IA da equipe.", u"Last 30 days, in the team's AI conversations.",
     u"Últimos 30 días, en las conversaciones de IA del equipo.", u"過去30日間、チームのAI会話で。"},
};

// Comes after the array because it needs the finished rows as its argument. The array's size
// follows from its initialiser, so rows can be added or removed without touching this line. The
// object is const and private to this translation unit: its construction is the only thing that
// makes use of the table here, and removing it would leave the rows compiled but unused.
const idioma_tabelas::Registro registro(tabela);

} // namespace
