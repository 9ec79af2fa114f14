// Translation rows of the website chat screens: the chats page, the chat editor, its
// appearance controls and live preview, and the chat's keys.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    // The chats page.
    {u"Chat do site", u"Website chat", u"Chat del sitio", u"サイトチャット"},
    {u"O atendimento do seu site entra em Mensagens.", u"Your website's support arrives in Messages.",
     u"La atención de tu sitio llega a Mensajes.", u"サイトのサポートがメッセージに届きます。"},
    {u"Adicionar site", u"Add website", u"Añadir sitio", u"サイトを追加"},
    {u"Conectar canal", u"Connect channel", u"Conectar canal", u"チャネルを接続"},
    {u"Messenger e Instagram", u"Messenger and Instagram", u"Messenger e Instagram", u"MessengerとInstagram"},
    {u"WhatsApp, LINE e Telegram", u"WhatsApp, LINE and Telegram", u"WhatsApp, LINE y Telegram",
     u"WhatsApp、LINE、Telegram"},
    {u"Cole uma linha no seu site e os visitantes conversam com o seu agente. Quando precisar, uma pessoa "
     u"assume "
     u"aqui em Mensagens, canal Site. Sem cookie de rastreio: a conversa fica no navegador do visitante e "
     u"nos "
     u"aparelhos da sua equipe.",
     u"Paste one line into your website and visitors talk to your agent. When needed, a person takes over "
     u"here in "
     u"Messages, Site channel. No tracking cookie: the conversation stays in the visitor's browser and on "
     u"your "
     u"team's devices.",
     u"Pega una línea en tu sitio y los visitantes conversan con tu agente. Cuando haga falta, una persona "
     u"toma el "
     u"control aquí en Mensajes, canal Sitio. Sin cookie de rastreo: la conversación queda en el navegador "
     u"del "
     u"visitante y en los dispositivos de tu equipo.",
     u"サイトに1行貼り付けるだけで、訪問者があなたのエージェントと会話できます。必要なときは、メッセージのサ"
     u"イト"
     u"チャネルで担当者が引き継ぎます。トラッキングCookieは使わず、会話は訪問者のブラウザとチームの端末にだけ"
     u"残ります。"},
    {u"Nenhum chat do site ainda", u"No website chat yet", u"Aún no hay chat del sitio",
     u"サイトチャットはまだありません"},
    {u"Sem domínio: só abre na prévia", u"No domain: opens only in the preview",
     u"Sin dominio: solo abre en la vista previa", u"ドメインなし:プレビューでのみ開きます"},
    {u"IA responde", u"AI replies", u"La IA responde", u"AIが返信"},
    {u"IA sugere", u"AI suggests", u"La IA sugiere", u"AIが提案"},
    {u"Só pessoas", u"People only", u"Solo personas", u"担当者のみ"},
    {u"Abrir prévia", u"Open preview", u"Abrir vista previa", u"プレビューを開く"},
    {u"Código copiado. Cole antes do </body> do seu site.",
     u"Code copied. Paste it before your site's </body>.",
     u"Código copiado. Pégalo antes del </body> de tu sitio.",
     u"コードをコピーしました。サイトの</body>の前に貼り付けてください。"},

    // The editor.
    {u"Novo chat do site", u"New website chat", u"Nuevo chat del sitio", u"新しいサイトチャット"},
    {u"Editar chat do site", u"Edit website chat", u"Editar chat del sitio", u"サイトチャットを編集"},
    {u"Aparência", u"Appearance", u"Apariencia", u"外観"},
    {u"Nome que aparece no topo", u"Name shown at the top", u"Nombre que aparece arriba",
     u"上部に表示する名前"},
    {u"Frase abaixo do nome (opcional)", u"Line under the name (optional)",
     u"Frase bajo el nombre (opcional)", u"名前の下の一文(任意)"},
    {u"Respondemos em minutos", u"We reply within minutes", u"Respondemos en minutos",
     u"数分以内に返信します"},
    {u"Cor primária", u"Primary colour", u"Color principal", u"メインカラー"},
    {u"Escolher logo", u"Choose logo", u"Elegir logo", u"ロゴを選ぶ"},
    {u"Trocar logo", u"Change logo", u"Cambiar logo", u"ロゴを変更"},
    {u"Selecionada", u"Selected", u"Seleccionada", u"選択中"},
    {u"A imagem passa de 12 MB.", u"The image is larger than 12 MB.", u"La imagen supera los 12 MB.",
     u"画像が12 MBを超えています。"},
    {u"Não consegui abrir a imagem.", u"I couldn't open the image.", u"No pude abrir la imagen.",
     u"画像を開けませんでした。"},
    {u"Personalizar botão e janela", u"Customise button and window", u"Personalizar botón y ventana",
     u"ボタンとウィンドウをカスタマイズ"},
    {u"Conversa", u"Conversation", u"Conversación", u"会話"},
    {u"Saudação", u"Greeting", u"Saludo", u"あいさつ"},
    {u"Oi! Como posso ajudar?", u"Hi! How can I help?", u"¡Hola! ¿Cómo puedo ayudar?",
     u"こんにちは！ご用件をどうぞ。"},
    {u"Idioma da janela", u"Window language", u"Idioma de la ventana", u"ウィンドウの言語"},
    {u"O do navegador do visitante", u"The visitor's browser language", u"El del navegador del visitante",
     u"訪問者のブラウザの言語"},
    {u"Pedir o nome do visitante (opcional para ele)", u"Ask for the visitor's name (optional for them)",
     u"Pedir el nombre del visitante (opcional para él)", u"訪問者に名前をたずねる(回答は任意)"},
    {u"Pedir o e-mail do visitante (opcional para ele)", u"Ask for the visitor's email (optional for them)",
     u"Pedir el correo del visitante (opcional para él)", u"訪問者にメールアドレスをたずねる(回答は任意)"},
    {u"Quem responde", u"Who replies", u"Quién responde", u"誰が返信するか"},
    {u"Agente do Atendente IA", u"AI attendant agent", u"Agente del Asistente IA",
     u"AIアテンダントのエージェント"},
    {u"Nenhum: só pessoas respondem", u"None: only people reply", u"Ninguno: solo responden personas",
     u"なし:担当者のみが返信"},
    {u"Crie um agente em Mensagens › Atendente IA (informações do negócio, regras e o MCP do seu servidor, "
     u"se quiser) e "
     u"volte aqui.",
     u"Create an agent in Messages › AI attendant (business information, rules and your server's MCP, if you "
     u"want) "
     u"and come back here.",
     u"Crea un agente en Mensajes › Asistente IA (información del negocio, reglas y el MCP de tu servidor, "
     u"si "
     u"quieres) y vuelve aquí.",
     u"メッセージ › "
     u"AIアテンダントでエージェントを作成し(事業の情報、ルール、必要ならサーバーのMCP)、ここに戻って"
     u"ください。"},
    {u"Quem escreve no site é anônimo: no agente deste chat, libere só ferramentas com o que qualquer pessoa "
     u"pode saber "
     u"(catálogo, preço, horário). Nunca dados de outros clientes.",
     u"Whoever writes on the website is anonymous: give this chat's agent only tools with what anyone may "
     u"know "
     u"(catalogue, prices, hours). Never other customers' data.",
     u"Quien escribe en el sitio es anónimo: en el agente de este chat, habilita solo herramientas con lo "
     u"que "
     u"cualquiera puede saber (catálogo, precio, horario). Nunca datos de otros clientes.",
     u"サイトで書き込む人は匿名です。このチャットのエージェントには、誰が知ってもよい情報("
     u"カタログ、価格、営業時間)"
     u"のツールだけを許可してください。ほかの顧客のデータは絶対に渡さないでください。"},
    {u"A IA escreve um rascunho e uma pessoa da equipe envia.",
     u"The AI writes a draft and a team member sends it.",
     u"La IA escribe un borrador y una persona del equipo lo envía.",
     u"AIが下書きを作り、チームの担当者が送信します。"},
    {u"A IA responde sozinha com as informações do agente e chama uma pessoa quando não sabe.",
     u"The AI replies on its own with the agent's information and calls a person when it doesn't know.",
     u"La IA responde sola con la información del agente y llama a una persona cuando no sabe.",
     u"AIがエージェントの情報で自動返信し、わからないときは担当者を呼びます。"},
    {u"Horário de atendimento", u"Business hours", u"Horario de atención", u"対応時間"},
    {u"Avisar quando estiver fora do horário", u"Tell visitors when it's outside business hours",
     u"Avisar cuando esté fuera del horario", u"対応時間外であることを知らせる"},
    {u"Abre", u"Opens", u"Abre", u"開始"},
    {u"Fecha", u"Closes", u"Cierra", u"終了"},
    {u"Mensagem fora do horário (opcional)", u"Out-of-hours message (optional)",
     u"Mensaje fuera del horario (opcional)", u"時間外メッセージ(任意)"},
    {u"Onde o chat abre", u"Where the chat opens", u"Dónde se abre el chat", u"チャットを表示する場所"},
    {u"Domínios do seu site (um por linha)", u"Your website's domains (one per line)",
     u"Dominios de tu sitio (uno por línea)", u"サイトのドメイン(1行に1つ)"},
    {u"Fora destes endereços o chat não abre. Use *. para incluir os subdomínios.",
     u"The chat doesn't open outside these addresses. Use *. to include subdomains.",
     u"Fuera de estas direcciones el chat no se abre. Usa *. para incluir los subdominios.",
     u"これ以外のアドレスではチャットは開きません。サブドメインを含めるには *. を使います。"},
    {u"Chaves do chat", u"Chat keys", u"Claves del chat", u"チャットのキー"},
    {u"Gerar chave de identidade", u"Generate identity key", u"Generar clave de identidad", u"IDキーを生成"},
    {u"Gerar chave de assinatura do webhook", u"Generate webhook signing key",
     u"Generar clave de firma del webhook", u"Webhook署名キーを生成"},
    {u"Gerar chave da API de entrada", u"Generate inbound API key", u"Generar clave de la API de entrada",
     u"受信APIキーを生成"},
    {u"Privacidade", u"Privacy", u"Privacidad", u"プライバシー"},
    {u"Aviso extra ao visitante (opcional)", u"Extra notice to the visitor (optional)",
     u"Aviso extra al visitante (opcional)", u"訪問者への追加のお知らせ(任意)"},
    {u"Link da sua política de privacidade (opcional)", u"Link to your privacy policy (optional)",
     u"Enlace a tu política de privacidad (opcional)", u"プライバシーポリシーのリンク(任意)"},
    {u"Chat ligado no site", u"Chat on for the website", u"Chat activado en el sitio",
     u"サイトでチャットを有効にする"},
    {u"Dê um nome ao chat (aparece no topo da janela).",
     u"Give the chat a name (it shows at the top of the window).",
     u"Ponle un nombre al chat (aparece arriba de la ventana).",
     u"チャットに名前を付けてください(ウィンドウ上部に表示されます)。"},
    {u"Apagar este chat do site?", u"Delete this website chat?", u"¿Eliminar este chat del sitio?",
     u"このサイトチャットを削除しますか?"},
    {u"O chat some do seu site e as conversas dele saem da caixa Mensagens deste e dos outros aparelhos. "
     u"Respostas "
     u"que os visitantes ainda não receberam são descartadas.",
     u"The chat disappears from your website and its conversations leave the Messages inbox on this and "
     u"other "
     u"devices. Replies visitors haven't received yet are discarded.",
     u"El chat desaparece de tu sitio y sus conversaciones salen de la bandeja Mensajes de este y de los "
     u"otros "
     u"dispositivos. Las respuestas que los visitantes aún no recibieron se descartan.",
     u"チャットはサイトから消え、その会話はこの端末とほかの端末のメッセージ受信箱から削除されます。訪問者がま"
     u"だ受け"
     u"取っていない返信は破棄されます。"},
    {u"Salve o chat antes de gerar uma chave.", u"Save the chat before generating a key.",
     u"Guarda el chat antes de generar una clave.", u"キーを生成する前にチャットを保存してください。"},
    {u"Gerar ou substituir chave?", u"Generate or replace key?", u"¿Generar o reemplazar la clave?",
     u"キーを生成または置き換えますか?"},
    {u"A chave anterior deixa de funcionar. Guarde a nova somente no backend do seu site; nunca no script "
     u"público.",
     u"The previous key stops working. Keep the new one only in your website's backend; never in the public "
     u"script.",
     u"La clave anterior deja de funcionar. Guarda la nueva solo en el backend de tu sitio; nunca en el "
     u"script "
     u"público.",
     u"以前のキーは使えなくなります。新しいキーはサイトのバックエンドにだけ保存し、公開スクリプトには入れない"
     u"で"
     u"ください。"},
    {u"Gerar chave", u"Generate key", u"Generar clave", u"キーを生成"},
    {u"Chave exibida uma única vez", u"Key shown only once", u"Clave mostrada una sola vez",
     u"キーは一度だけ表示されます"},
    {u"Guarde no cofre do seu backend. Não envie por chat, logs ou URL.",
     u"Keep it in your backend's vault. Don't send it by chat, logs or URL.",
     u"Guárdala en la bóveda de tu backend. No la envíes por chat, registros ni URL.",
     u"バックエンドの保管庫に保存してください。チャット、ログ、URLで送らないでください。"},
    {u"Como o visitante vê, sem enviar nada.", u"How the visitor sees it, without sending anything.",
     u"Cómo lo ve el visitante, sin enviar nada.", u"訪問者からの見え方です。何も送信しません。"},

    // The appearance controls and the live preview.
    {u"Prévia ao vivo", u"Live preview", u"Vista previa en vivo", u"ライブプレビュー"},
    {u"Computador", u"Computer", u"Ordenador", u"パソコン"},
    {u"Celular", u"Phone", u"Móvil", u"スマートフォン"},
    {u"Seu site", u"Your website", u"Tu sitio", u"あなたのサイト"},
    {u"Prévia do chat, sem enviar mensagens", u"Chat preview, sends no messages",
     u"Vista previa del chat, sin enviar mensajes", u"チャットのプレビュー(メッセージは送信されません)"},
    {u"Posição no site", u"Position on the website", u"Posición en el sitio", u"サイト上の位置"},
    {u"Direita", u"Right", u"Derecha", u"右"},
    {u"Esquerda", u"Left", u"Izquierda", u"左"},
    {u"Botão do chat", u"Chat button", u"Botón del chat", u"チャットボタン"},
    {u"Bolha redonda", u"Round bubble", u"Burbuja redonda", u"丸いバブル"},
    {u"Pílula com texto", u"Pill with text", u"Píldora con texto", u"テキスト付きピル"},
    {u"Aba lateral", u"Side tab", u"Pestaña lateral", u"サイドタブ"},
    {u"Só ícone", u"Icon only", u"Solo icono", u"アイコンのみ"},
    {u"Como a conversa abre", u"How the conversation opens", u"Cómo se abre la conversación",
     u"会話の開き方"},
    {u"Mini janela flutuante", u"Small floating window", u"Mini ventana flotante",
     u"小さなフローティングウィンドウ"},
    {u"Painel que empurra para o lado", u"Panel that pushes the page aside",
     u"Panel que empuja hacia el lado", u"ページを横に押しやるパネル"},
    {u"Folha que sobe de baixo", u"Sheet that rises from the bottom", u"Hoja que sube desde abajo",
     u"下からせり上がるシート"},
    {u"Tela cheia no celular", u"Full screen on phones", u"Pantalla completa en el móvil",
     u"スマートフォンで全画面"},
    {u"Fonte do chat", u"Chat font", u"Fuente del chat", u"チャットのフォント"},
    {u"Usar a fonte do site", u"Use the website's font", u"Usar la fuente del sitio",
     u"サイトのフォントを使う"},
    {u"Fonte do sistema", u"System font", u"Fuente del sistema", u"システムフォント"},
    {u"Texto do botão", u"Button text", u"Texto del botón", u"ボタンのテキスト"},
    {u"Cor de fundo", u"Background colour", u"Color de fondo", u"背景色"},
    {u"Cor do texto", u"Text colour", u"Color del texto", u"文字色"},
    {u"Use #RRGGBB", u"Use #RRGGBB", u"Usa #RRGGBB", u"#RRGGBB の形式で入力してください"},
    {u"O contraste é ajustado automaticamente para manter a leitura.",
     u"Contrast is adjusted automatically to keep text readable.",
     u"El contraste se ajusta automáticamente para mantener la lectura.",
     u"読みやすさを保つため、コントラストは自動で調整されます。"},
    {u"Distância da lateral", u"Distance from the side", u"Distancia del lateral", u"横からの距離"},
    {u"Distância de baixo", u"Distance from the bottom", u"Distancia desde abajo", u"下からの距離"},
    {u"Cantos da janela", u"Window corners", u"Esquinas de la ventana", u"ウィンドウの角"},
    // The chat's report.
    {u"Relatório do site", u"Website report", u"Informe del sitio", u"サイトのレポート"},
    {u"{n} dias", u"{n} days", u"{n} días", u"{n}日間"},
    {u"Desde (AAAA-MM-DD)", u"From (YYYY-MM-DD)", u"Desde (AAAA-MM-DD)", u"開始日(YYYY-MM-DD)"},
    {u"Até (AAAA-MM-DD)", u"To (YYYY-MM-DD)", u"Hasta (AAAA-MM-DD)", u"終了日(YYYY-MM-DD)"},
    {u"Comparar com período anterior", u"Compare with the previous period",
     u"Comparar con el período anterior", u"前の期間と比較"},
    {u"Aplicar período", u"Apply period", u"Aplicar período", u"期間を適用"},
    {u"Exportar CSV", u"Export CSV", u"Exportar CSV", u"CSVをエクスポート"},
    {u"Conversas", u"Conversations", u"Conversaciones", u"会話"},
    {u"Visitantes", u"Visitors", u"Visitantes", u"訪問者"},
    {u"Resolvidas pela IA", u"Resolved by the AI", u"Resueltas por la IA", u"AIが解決"},
    {u"Resolvidas por pessoas", u"Resolved by people", u"Resueltas por personas", u"担当者が解決"},
    {u"Primeira resposta (segundos)", u"First reply (seconds)", u"Primera respuesta (segundos)",
     u"初回返信(秒)"},
    {u"Resolução (segundos)", u"Resolution (seconds)", u"Resolución (segundos)", u"解決まで(秒)"},
    {u"Satisfação (1 a 5)", u"Satisfaction (1 to 5)", u"Satisfacción (1 a 5)", u"満足度(1〜5)"},
    {u"Avaliações", u"Ratings", u"Valoraciones", u"評価数"},
    {u"Leads capturados", u"Leads captured", u"Leads captados", u"獲得したリード"},
    {u"Mensagens", u"Messages", u"Mensajes", u"メッセージ"},
    {u"Passagens para pessoa", u"Handovers to a person", u"Pases a una persona", u"担当者への引き継ぎ"},
    {u"Período anterior", u"Previous period", u"Período anterior", u"前の期間"},
    {u"Por setor", u"By department", u"Por sector", u"部署別"},
    {u"Por página", u"By page", u"Por página", u"ページ別"},
    {u"Por hora", u"By hour", u"Por hora", u"時間帯別"},
    {u"Apenas contagens e tempos. O relatório não exporta texto das conversas.",
     u"Only counts and times. The report exports no conversation text.",
     u"Solo recuentos y tiempos. El informe no exporta texto de las conversaciones.",
     u"件数と時間のみです。レポートに会話の本文は含まれません。"},
    // The editor's advanced sections.
    {u"Telefone", u"Phone", u"Teléfono", u"電話番号"},
    {u"1. Salve o chat. 2. Gere a chave e guarde no backend. 3. O backend verifica o login e assina uma "
     u"identidade de curta duração. 4. O script recebe apenas o token, nunca a chave.",
     u"1. Save the chat. 2. Generate the key and keep it in your backend. 3. The backend checks the login "
     u"and signs a short-lived identity. 4. The script only receives the token, never the key.",
     u"1. Guarda el chat. 2. Genera la clave y guárdala en el backend. 3. El backend verifica el inicio de "
     u"sesión y firma una identidad de corta duración. 4. El script solo recibe el token, nunca la clave.",
     u"1. チャットを保存します。2. キーを生成してバックエンドに保管します。3. "
     u"バックエンドがログインを確認し、短時間有効なIDに署名します。4. "
     u"スクリプトが受け取るのはトークンだけで、キーは受け取りません。"},
    {u"Adicionar setor", u"Add department", u"Añadir sector", u"部署を追加"},
    {u"Aguardar na fila", u"Wait in the queue", u"Esperar en la cola", u"キューで待つ"},
    {u"Avaliação", u"Rating", u"Valoración", u"評価"},
    {u"Avisar por e-mail", u"Notify by e-mail", u"Avisar por correo", u"メールで通知"},
    {u"Caminho do endpoint no seu site", u"Endpoint path on your site", u"Ruta del endpoint en tu sitio",
     u"サイト上のエンドポイントのパス"},
    {u"Campo personalizado", u"Custom field", u"Campo personalizado", u"カスタム項目"},
    {u"Conector do seu servidor", u"Connector on your server", u"Conector de tu servidor",
     u"自社サーバーのコネクタ"},
    {u"Consentimento obrigatório", u"Consent required", u"Consentimiento obligatorio", u"同意を必須にする"},
    {u"Conversa encerrada", u"Conversation closed", u"Conversación cerrada", u"会話の終了"},
    {u"Conversa iniciada", u"Conversation started", u"Conversación iniciada", u"会話の開始"},
    {u"Deixar recado", u"Leave a message", u"Dejar un recado", u"伝言を残す"},
    {u"E-mail da equipe", u"Team e-mail", u"Correo del equipo", u"チームのメールアドレス"},
    {u"E-mail obrigatório", u"E-mail required", u"Correo obligatorio", u"メールを必須にする"},
    {u"Exigir login verificado para conversar", u"Require a verified login to chat",
     u"Exigir inicio de sesión verificado para conversar", u"会話に確認済みのログインを必須にする"},
    {u"Fila geral", u"General queue", u"Cola general", u"全体のキュー"},
    {u"Formulário pré-chat", u"Pre-chat form", u"Formulario previo al chat", u"チャット前フォーム"},
    {u"Guia PHP, Node, Python e WordPress", u"PHP, Node, Python and WordPress guide",
     u"Guía de PHP, Node, Python y WordPress", u"PHP・Node・Python・WordPressのガイド"},
    {u"HMAC assinado", u"Signed HMAC", u"HMAC firmado", u"署名付きHMAC"},
    {u"IA primeiro, depois pessoas", u"AI first, then people", u"IA primero, después personas",
     u"まずAI、次に人"},
    {u"Identificador do campo", u"Field identifier", u"Identificador del campo", u"項目の識別子"},
    {u"Integre CRM, loja ou automações com chaves por chat. Webhooks levam eventos e metadados operacionais; "
     u"não enviam o texto das conversas.",
     u"Connect a CRM, a store or automations with per-chat keys. Webhooks carry events and operational "
     u"metadata; they don't send the text of conversations.",
     u"Integra CRM, tienda o automatizaciones con claves por chat. Los webhooks llevan eventos y metadatos "
     u"operativos; no envían el texto de las conversaciones.",
     u"チャットごとのキーでCRM、ストア、自動化と連携します。Webhookはイベントと運用メタデータを送り、会話の本"
     u"文は送りません。"},
    {u"JWT assinado (HS256)", u"Signed JWT (HS256)", u"JWT firmado (HS256)", u"署名付きJWT(HS256)"},
    {u"Lead capturado", u"Lead captured", u"Lead capturado", u"リードの獲得"},
    {u"Lista de opções", u"List of options", u"Lista de opciones", u"選択肢リスト"},
    {u"Login integrado do site", u"Integrated site login", u"Inicio de sesión integrado del sitio",
     u"サイトの統合ログイン"},
    {u"Membros do setor", u"Department members", u"Miembros del sector", u"部署のメンバー"},
    {u"Menos ocupado", u"Least busy", u"Menos ocupado", u"最も空いている人"},
    {u"Mensagem", u"Message", u"Mensaje", u"メッセージ"},
    {u"Método de identificação", u"Identification method", u"Método de identificación", u"識別方法"},
    {u"Nome do campo no site", u"Field name on the site", u"Nombre del campo en el sitio",
     u"サイト上の項目名"},
    {u"Nome do setor", u"Department name", u"Nombre del sector", u"部署名"},
    {u"Nome obrigatório", u"Name required", u"Nombre obligatorio", u"名前を必須にする"},
    {u"Notificações do chat", u"Chat notifications", u"Notificaciones del chat", u"チャットの通知"},
    {u"O navegador busca este caminho no próprio site, com a sessão do visitante. Deixe vazio para usar o "
     u"plugin WordPress ou a função JavaScript do guia.",
     u"The browser fetches this path on your own site, with the visitor's session. Leave it empty to use the "
     u"WordPress plugin or the guide's JavaScript function.",
     u"El navegador busca esta ruta en el propio sitio, con la sesión del visitante. Déjalo vacío para usar "
     u"el plugin de WordPress o la función JavaScript de la guía.",
     u"ブラウザーは訪問者のセッションで、サイト内のこのパスを取得します。WordPressプラグインかガイドのJavaScr"
     u"ipt関数を使う場合は空のままにしてください。"},
    {u"Obrigatório", u"Required", u"Obligatorio", u"必須"},
    {u"Ocultar chat fora do horário", u"Hide the chat outside business hours",
     u"Ocultar el chat fuera del horario", u"営業時間外はチャットを隠す"},
    {u"Opções (uma por linha)", u"Options (one per line)", u"Opciones (una por línea)", u"選択肢(1行に1つ)"},
    {u"Passou para pessoa", u"Handed to a person", u"Pasó a una persona", u"人に引き継ぎ"},
    {u"Pedir dados antes da primeira mensagem", u"Ask for details before the first message",
     u"Pedir datos antes del primer mensaje", u"最初のメッセージの前に情報を尋ねる"},
    {u"Pedir e-mail", u"Ask for e-mail", u"Pedir correo", u"メールを尋ねる"},
    {u"Pedir telefone", u"Ask for phone", u"Pedir teléfono", u"電話番号を尋ねる"},
    {u"Por padrão, a IA atende sem interromper você. Só a passagem para uma pessoa avisa. Cada membro pode "
     u"escolher suas próprias notificações no cartão do chat.",
     u"By default the AI answers without interrupting you. Only a handover to a person notifies. Each member "
     u"can choose their own notifications on the chat's card.",
     u"De forma predeterminada, la IA atiende sin interrumpirte. Solo el paso a una persona avisa. Cada "
     u"miembro puede elegir sus propias notificaciones en la tarjeta del chat.",
     u"既定では、AIはあなたの邪魔をせずに対応します。人への引き継ぎだけが通知されます。各メンバーはチャットの"
     u"カードで自分の通知を選べます。"},
    {u"Páginas bloqueadas (uma por linha)", u"Blocked pages (one per line)",
     u"Páginas bloqueadas (una por línea)", u"ブロックするページ(1行に1つ)"},
    {u"Páginas e disponibilidade", u"Pages and availability", u"Páginas y disponibilidad",
     u"ページと表示条件"},
    {u"Páginas permitidas (uma por linha)", u"Allowed pages (one per line)",
     u"Páginas permitidas (una por línea)", u"許可するページ(1行に1つ)"},
    {u"Quando ninguém puder atender", u"When nobody can answer", u"Cuando nadie pueda atender",
     u"誰も対応できないとき"},
    {u"Quando notificar", u"When to notify", u"Cuándo notificar", u"通知するタイミング"},
    {u"Rodízio", u"Round robin", u"Rotación", u"順番に割り当て"},
    {u"Rótulo do campo", u"Field label", u"Etiqueta del campo", u"項目のラベル"},
    {u"Salve o chat para escolher pessoas da equipe.", u"Save the chat to choose people of the team.",
     u"Guarda el chat para elegir personas del equipo.",
     u"チームのメンバーを選ぶには、チャットを保存してください。"},
    {u"Sempre aparece quando o formulário está ligado.", u"Always shown when the form is on.",
     u"Siempre aparece cuando el formulario está activado.", u"フォームがオンのときは常に表示されます。"},
    {u"Setor da equipe", u"Team department", u"Sector del equipo", u"チームの部署"},
    {u"Setor padrão", u"Default department", u"Sector predeterminado", u"既定の部署"},
    {u"Setores e roteamento", u"Departments and routing", u"Sectores y enrutamiento", u"部署と振り分け"},
    {u"Só IA", u"AI only", u"Solo IA", u"AIのみ"},
    {u"Telefone obrigatório", u"Phone required", u"Teléfono obligatorio", u"電話番号を必須にする"},
    {u"Texto do consentimento LGPD/GDPR", u"LGPD/GDPR consent text", u"Texto del consentimiento LGPD/GDPR",
     u"LGPD/GDPRの同意文"},
    {u"Usa o fuso horário e os dias selecionados abaixo.", u"Uses the time zone and the days selected below.",
     u"Usa la zona horaria y los días seleccionados abajo.", u"下で選んだタイムゾーンと曜日を使います。"},
    {u"Use caminhos como /loja/*; asterisco inclui qualquer trecho. Lista vazia permite todas as páginas.",
     u"Use paths like /loja/*; an asterisk matches any stretch. An empty list allows every page.",
     u"Usa rutas como /loja/*; el asterisco incluye cualquier tramo. Una lista vacía permite todas las "
     u"páginas.",
     u"/loja/* "
     u"のようなパスを使います。アスタリスクは任意の部分に一致します。空のリストはすべてのページを許可します"
     u"。"},
    {u"Vazio = o nome padrão no idioma do visitante.", u"Empty = the default name in the visitor's language.",
     u"Vacío = el nombre predeterminado en el idioma del visitante.", u"空欄 = 訪問者の言語での既定の名前。"},
    {u"Verificar visitante pelo login do seu site", u"Verify the visitor through your site's login",
     u"Verificar al visitante con el inicio de sesión de tu sitio", u"サイトのログインで訪問者を確認する"},
    {u"Webhook de saída", u"Outgoing webhook", u"Webhook de salida", u"送信Webhook"},
    {u"Webhooks e API", u"Webhooks and API", u"Webhooks y API", u"WebhookとAPI"},
    {u"WordPress", u"WordPress", u"WordPress", u"WordPress"},
};

// Registration happens as a side effect of this constructor, and the object has internal linkage,
// so no other source file can name it. That matters if this code is ever put in a static library:
// a linker normally takes from an archive only the object files that resolve a needed symbol, and
// this one offers none, so its rows could vanish without a build error. Keep the definition below
// the array, since the name tabela must be declared before it is used here.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
