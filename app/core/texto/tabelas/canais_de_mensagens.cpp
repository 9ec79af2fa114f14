// Translation rows of the inbox's channel screens: connecting Meta pages, the LINE and
// Telegram bots, and the WhatsApp message templates.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// Groups the wordings by screen: Meta pages, then WhatsApp templates, then LINE and Telegram bots.
// "Conectada." and "Conectadas." are separate rows although their English and Japanese texts are
// identical, because Portuguese and Spanish mark the plural; merging them would lose that. Double
// braces such as {{1}} are text the user is meant to see and type, unlike {nome}, which marks a
// value to be filled in. The sample lembrete_pedido stays the same in every language, since a
// translated one with accents or Japanese characters would break the naming rule it illustrates.
// The limits of 1024 and 60 characters are only stated here, so they must match the code that
// checks them.
constexpr Entrada tabela[] = {
    // Meta pages.
    {u"Canais de Mensagens", u"Messaging channels", u"Canales de Mensajes", u"メッセージのチャネル"},
    {u"Messenger e Instagram das suas Páginas", u"Messenger and Instagram of your Pages",
     u"Messenger e Instagram de tus Páginas", u"あなたのページのMessengerとInstagram"},
    {u"Não conectou; tente novamente", u"It didn't connect; try again", u"No se conectó; inténtalo de nuevo",
     u"接続できませんでした。もう一度お試しください"},
    {u"Conectada. As mensagens novas chegam em Mensagens.", u"Connected. New messages arrive in Messages.",
     u"Conectada. Los mensajes nuevos llegan a Mensajes.",
     u"接続しました。新しいメッセージはメッセージに届きます。"},
    {u"Conectadas. As mensagens novas chegam em Mensagens.", u"Connected. New messages arrive in Messages.",
     u"Conectadas. Los mensajes nuevos llegan a Mensajes.",
     u"接続しました。新しいメッセージはメッセージに届きます。"},
    {u"Conectar Messenger e Instagram", u"Connect Messenger and Instagram", u"Conectar Messenger e Instagram",
     u"MessengerとInstagramを接続"},
    {u"Entre no Facebook, escolha as Páginas e autorize. Depois, na página do navegador, digite este código.",
     u"Sign in to Facebook, choose the Pages and authorize. Then type this code on the browser page.",
     u"Entra en Facebook, elige las Páginas y autoriza. Después, en la página del navegador, escribe este "
     u"código.",
     u"Facebookにログインし、ページを選んで許可してください。その後、ブラウザーのページにこのコードを入力しま"
     u"す。"},
    {u"Falta um passo: digite este código na página que abriu no navegador.",
     u"One step left: type this code on the page that opened in the browser.",
     u"Falta un paso: escribe este código en la página que se abrió en el navegador.",
     u"あと一歩です。ブラウザーで開いたページにこのコードを入力してください。"},
    {u"Escolha as Páginas", u"Choose the Pages", u"Elige las Páginas", u"ページを選択"},
    {u"A Meta não mostrou nenhuma Página. Confira se você administra uma Página do Facebook e se marcou ela "
     u"na "
     u"autorização.",
     u"Meta showed no Page. Check that you manage a Facebook Page and that you ticked it in the "
     u"authorization.",
     u"Meta no mostró ninguna Página. Comprueba que administras una Página de Facebook y que la marcaste en "
     u"la "
     u"autorización.",
     u"Metaにページが表示されませんでした。Facebookページを管理していて、許可の際にそのページを選んだか確認し"
     u"て"
     u"ください。"},
    {u"As mensagens chegam na caixa Mensagens do Lumora.", u"Messages arrive in Lumora's Messages inbox.",
     u"Los mensajes llegan a la bandeja Mensajes de Lumora.",
     u"メッセージはLumoraのメッセージ受信箱に届きます。"},
    {u"Página oficial da Talvex: não entra na caixa do Lumora.",
     u"Talvex's official Page: it doesn't join the Lumora inbox.",
     u"Página oficial de Talvex: no entra en la bandeja de Lumora.",
     u"Talvexの公式ページ:Lumoraの受信箱には入りません。"},
    {u"Você não tem permissão para responder mensagens desta Página.",
     u"You don't have permission to answer this Page's messages.",
     u"No tienes permiso para responder mensajes de esta Página.",
     u"このページのメッセージに返信する権限がありません。"},
    {u"Sem conta profissional do Instagram ligada a esta Página.",
     u"No Instagram professional account linked to this Page.",
     u"Sin cuenta profesional de Instagram vinculada a esta Página.",
     u"このページにリンクされたInstagramプロアカウントはありません。"},
    {u"Já conectada", u"Already connected", u"Ya conectada", u"接続済み"},
    // WhatsApp templates.
    {u"Modelos de mensagem", u"Message templates", u"Plantillas de mensaje", u"メッセージテンプレート"},
    {u"Novo modelo", u"New template", u"Nueva plantilla", u"新しいテンプレート"},
    {u"Fora da janela de 24 horas, a Meta só deixa enviar um modelo aprovado. Crie aqui e envie para "
     u"aprovação; o "
     u"resultado costuma sair em minutos.",
     u"Outside the 24-hour window, Meta only lets you send an approved template. Create one here and send it "
     u"for "
     u"approval; the result usually comes within minutes.",
     u"Fuera de la ventana de 24 horas, Meta solo deja enviar una plantilla aprobada. Créala aquí y envíala "
     u"a "
     u"aprobación; el resultado suele salir en minutos.",
     u"24時間の枠を過ぎると、Metaは承認済みのテンプレートしか送信できません。ここで作成して承認に送ってくださ"
     u"い。"
     u"結果は通常数分で出ます。"},
    {u"Nenhum modelo nesta conta ainda.", u"No templates in this account yet.",
     u"Todavía no hay plantillas en esta cuenta.", u"このアカウントにはまだテンプレートがありません。"},
    {u"Motivo da Meta", u"Meta's reason", u"Motivo de Meta", u"Metaの理由"},
    {u"Aprovado pela Meta", u"Approved by Meta", u"Aprobada por Meta", u"Metaが承認"},
    {u"Rejeitado", u"Rejected", u"Rechazada", u"却下"},
    {u"Desativado", u"Disabled", u"Desactivada", u"無効"},
    {u"Em análise", u"In review", u"En revisión", u"審査中"},
    {u"Marketing", u"Marketing", u"Marketing", u"マーケティング"},
    {u"Autenticação", u"Authentication", u"Autenticación", u"認証"},
    {u"Apagar o modelo?", u"Delete the template?", u"¿Eliminar la plantilla?",
     u"テンプレートを削除しますか?"},
    {u"O modelo {nome} sai da sua conta na Meta, em todos os idiomas. Não dá para criar outro com o mesmo "
     u"nome por 4 "
     u"semanas.",
     u"The template {nome} leaves your Meta account, in every language. You can't create another with the "
     u"same "
     u"name for 4 weeks.",
     u"La plantilla {nome} sale de tu cuenta de Meta, en todos los idiomas. No se puede crear otra con el "
     u"mismo "
     u"nombre durante 4 semanas.",
     u"テンプレート{nome}"
     u"はすべての言語でMetaアカウントから削除されます。同じ名前のテンプレートは4週間作成できま"
     u"せん。"},
    {u"Modelo enviado para a aprovação da Meta.", u"Template sent for Meta's approval.",
     u"Plantilla enviada para la aprobación de Meta.", u"テンプレートをMetaの承認に送りました。"},
    {u"Nome do modelo", u"Template name", u"Nombre de la plantilla", u"テンプレート名"},
    {u"Vai como", u"Sent as", u"Se envía como", u"送信名"},
    {u"Só letras minúsculas, números e _ (ex.: lembrete_pedido).",
     u"Only lower-case letters, digits and _ (e.g. lembrete_pedido).",
     u"Solo minúsculas, números y _ (ej.: lembrete_pedido).", u"小文字、数字、_ のみ(例: lembrete_pedido)。"},
    {u"Categoria", u"Category", u"Categoría", u"カテゴリ"},
    {u"Avisos sobre um pedido, conta ou atendimento que a pessoa já tem com você.",
     u"Notices about an order, account or service the person already has with you.",
     u"Avisos sobre un pedido, cuenta o atención que la persona ya tiene contigo.",
     u"相手がすでにあなたと取引している注文、アカウント、サポートについてのお知らせ。"},
    {u"Ofertas, novidades e convites.", u"Offers, news and invitations.",
     u"Ofertas, novedades e invitaciones.", u"特典、お知らせ、招待。"},
    {u"Cabeçalho (opcional)", u"Header (optional)", u"Encabezado (opcional)", u"ヘッダー(任意)"},
    {u"Texto da mensagem", u"Message text", u"Texto del mensaje", u"メッセージ本文"},
    {u"Use {{1}}, {{2}}… para o que muda em cada envio (nome, número do pedido).",
     u"Use {{1}}, {{2}}… for what changes in each send (name, order number).",
     u"Usa {{1}}, {{2}}… para lo que cambia en cada envío (nombre, número de pedido).",
     u"送信ごとに変わる部分(名前、注文番号)には {{1}}、{{2}}… を使います。"},
    {u"Adicionar variável", u"Add variable", u"Añadir variable", u"変数を追加"},
    {u"Exemplo para {{n}}", u"Example for {{n}}", u"Ejemplo para {{n}}", u"{{n}} の例"},
    {u"Rodapé (opcional)", u"Footer (optional)", u"Pie (opcional)", u"フッター(任意)"},
    {u"Enviar para aprovação", u"Send for approval", u"Enviar a aprobación", u"承認に送信"},
    {u"O nome do modelo usa só letras minúsculas, números e _ (ex.: lembrete_pedido).",
     u"The template name uses only lower-case letters, digits and _ (e.g. lembrete_pedido).",
     u"El nombre de la plantilla usa solo minúsculas, números y _ (ej.: lembrete_pedido).",
     u"テンプレート名に使えるのは小文字、数字、_ だけです(例: lembrete_pedido)。"},
    {u"Escreva o texto do modelo (até 1024 caracteres).",
     u"Write the template's text (up to 1024 characters).",
     u"Escribe el texto de la plantilla (hasta 1024 caracteres).",
     u"テンプレートの本文を書いてください(1024文字まで)。"},
    {u"As variáveis precisam ser {{1}}, {{2}}… em sequência.",
     u"The variables must be {{1}}, {{2}}… in sequence.",
     u"Las variables deben ser {{1}}, {{2}}… en secuencia.", u"変数は {{1}}、{{2}}… の順番にしてください。"},
    {u"A Meta não aceita o texto começando ou terminando com uma variável.",
     u"Meta doesn't accept text that begins or ends with a variable.",
     u"Meta no acepta un texto que empiece o termine con una variable.",
     u"Metaは変数で始まる、または終わる本文を受け付けません。"},
    {u"Dê um exemplo para cada variável; a Meta usa na análise.",
     u"Give an example for each variable; Meta uses it in the review.",
     u"Da un ejemplo para cada variable; Meta lo usa en la revisión.",
     u"変数ごとに例を入れてください。Metaが審査で使います。"},
    {u"Cabeçalho e rodapé: até 60 caracteres, sem variáveis.",
     u"Header and footer: up to 60 characters, no variables.",
     u"Encabezado y pie: hasta 60 caracteres, sin variables.", u"ヘッダーとフッター:60文字まで、変数なし。"},
    // LINE and Telegram bots.
    {u"LINE WORKS usa um bot da empresa. Não permite ler conversas entre pessoas.",
     u"LINE WORKS uses a company bot. It can't read conversations between people.",
     u"LINE WORKS usa un bot de la empresa. No permite leer conversaciones entre personas.",
     u"LINE WORKSは会社のボットを使います。人同士の会話は読めません。"},
    {u"Desconectar este mensageiro?", u"Disconnect this messenger?", u"¿Desconectar este mensajero?",
     u"このメッセンジャーの接続を解除しますか?"},
    {u"A conta mudou. Abra a conexão novamente.", u"The account changed. Open the connection again.",
     u"La cuenta cambió. Abre la conexión de nuevo.",
     u"アカウントが変わりました。接続をもう一度開いてください。"},
    {u"Conexão pronta", u"Connection ready", u"Conexión lista", u"接続の準備ができました"},
    {u"LINE pessoal não tem API. Conecte uma LINE Official Account com Messaging API.",
     u"Personal LINE has no API. Connect a LINE Official Account with the Messaging API.",
     u"LINE personal no tiene API. Conecta una LINE Official Account con Messaging API.",
     u"個人のLINEにはAPIがありません。Messaging APIを使うLINE公式アカウントを接続してください。"},
    {u"O bot não lê suas conversas pessoais. A pessoa precisa iniciar a conversa com ele.",
     u"The bot doesn't read your personal conversations. The person has to start the conversation with it.",
     u"El bot no lee tus conversaciones personales. La persona tiene que iniciar la conversación con él.",
     u"ボットはあなたの個人的な会話を読みません。相手がボットとの会話を始める必要があります。"},
    {u"No LINE Developers, abra o canal Messaging API e copie Channel ID, Channel secret e o token de acesso "
     u"longo.",
     u"In LINE Developers, open the Messaging API channel and copy the Channel ID, the Channel secret and "
     u"the "
     u"long-lived access token.",
     u"En LINE Developers, abre el canal Messaging API y copia el Channel ID, el Channel secret y el token "
     u"de "
     u"acceso de larga duración.",
     u"LINE DevelopersでMessaging APIチャネルを開き、Channel ID、Channel "
     u"secret、長期のアクセストークンをコピー"
     u"してください。"},
    {u"Crie seu bot no @BotFather e cole o token. O Lumora recebe mensagens enviadas ao bot, inclusive em "
     u"grupos "
     u"onde ele participa. O modo de privacidade do bot limita o que chega dos grupos.",
     u"Create your bot with @BotFather and paste the token. Lumora receives messages sent to the bot, "
     u"including "
     u"in groups it takes part in. The bot's privacy mode limits what arrives from groups.",
     u"Crea tu bot en @BotFather y pega el token. Lumora recibe los mensajes enviados al bot, también en los "
     u"grupos donde participa. El modo de privacidad del bot limita lo que llega de los grupos.",
     u"@BotFatherでボットを作成し、トークンを貼り付けてください。Lumoraはボットに送られたメッセージを受け取り"
     u"ます。ボットが参加しているグループも含みます。ボットのプライバシーモードにより、グループから届く内容は"
     u"制限されます。"},
    {u"Apelido da conta", u"Account nickname", u"Apodo de la cuenta", u"アカウントのニックネーム"},
    {u"Token de acesso longo", u"Long-lived access token", u"Token de acceso de larga duración",
     u"長期のアクセストークン"},
    {u"Token do bot", u"Bot token", u"Token del bot", u"ボットのトークン"},
    {u"Depois de conectar, copie o webhook abaixo no LINE Official Account Manager e ative Usar webhook. "
     u"Mantenha o modo Chat ligado.",
     u"After connecting, copy the webhook below into LINE Official Account Manager and turn on Use webhook. "
     u"Keep "
     u"Chat mode on.",
     u"Después de conectar, copia el webhook de abajo en LINE Official Account Manager y activa Usar "
     u"webhook. "
     u"Mantén el modo Chat activado.",
     u"接続後、下のWebhookをLINE Official Account Managerにコピーし、「Webhookを利用」をオンにしてください。"
     u"チャットモードはオンのままにしてください。"},
    {u"Webhook da conta", u"Account webhook", u"Webhook de la cuenta", u"アカウントのWebhook"},
    {u"Preencha todos os campos.", u"Fill in every field.", u"Completa todos los campos.",
     u"すべての項目を入力してください。"},
    {u"Confira o formato dos dados da conta.", u"Check the format of the account details.",
     u"Revisa el formato de los datos de la cuenta.", u"アカウント情報の形式を確認してください。"},
    {u"Não consegui conectar. Confira os dados e tente novamente.",
     u"I couldn't connect. Check the details and try again.",
     u"No pude conectar. Revisa los datos e inténtalo de nuevo.",
     u"接続できませんでした。内容を確認して、もう一度お試しください。"},
};

// Registration covers all three groups at once, because they share one array and the comments
// between them have no effect on it; a row can move between groups without changing what is handed
// over. This happens as a side effect of initializing a namespace-scope object, with no function
// to call from elsewhere. Since no other line in the file mentions the object, it may look
// removable, but deleting it would leave the channel screens' wordings unregistered.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
