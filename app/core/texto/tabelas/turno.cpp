// Sending and running a turn: why a chat cannot start yet, the failure texts of an
// answer, MCP choices, the tool labels and notes, and the instructions given to the model
// in the person's language.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    // Why a message cannot be sent yet ("Reconectando com", "Reconectando sozinho com" and
    // "Sem conexão com" are followed by user@host).
    {u"Nenhum modelo configurado.", u"No model set up.", u"No hay ningún modelo configurado.",
     u"モデルが設定されていません。"},
    {u"Escolha um provedor de IA para começar.", u"Choose an AI provider to get started.",
     u"Elige un proveedor de IA para empezar.", u"始めるには AI プロバイダーを選んでください。"},
    {u"Configurar", u"Set up", u"Configurar", u"設定する"},
    {u"Reconectando sua conta…", u"Reconnecting your account…", u"Reconectando tu cuenta…",
     u"アカウントに再接続中…"},
    {u"Restaurando o login da última sessão. Aguarde um instante.",
     u"Restoring the sign-in from your last session. One moment.",
     u"Restaurando el inicio de sesión de la última sesión. Espera un momento.",
     u"前回のセッションのサインインを復元しています。少々お待ちください。"},
    {u"Não conectado à sua conta Lumora.", u"Not signed in to your Lumora account.",
     u"No has iniciado sesión en tu cuenta de Lumora.", u"Lumora アカウントにサインインしていません。"},
    {u"Entre na conta para o chat e o histórico voltarem.", u"Sign in to get your chat and history back.",
     u"Inicia sesión para recuperar el chat y el historial.",
     u"チャットと履歴を戻すにはサインインしてください。"},
    {u"Entrar", u"Sign in", u"Iniciar sesión", u"サインイン"},
    {u"Escolha a pasta do projeto.", u"Choose the project folder.", u"Elige la carpeta del proyecto.",
     u"プロジェクトのフォルダーを選んでください。"},
    {u"No modo código a IA mexe em arquivos — ela precisa saber onde. Pode ser uma pasta deste aparelho, de "
     u"um "
     u"servidor por SSH ou de outro aparelho seu.",
     u"In code mode the AI edits files, so it needs to know where. It can be a folder on this device, on a "
     u"server over SSH, or on another device of yours.",
     u"En el modo código la IA modifica archivos, así que necesita saber dónde. Puede ser una carpeta de "
     u"este "
     u"dispositivo, de un servidor por SSH o de otro dispositivo tuyo.",
     u"コードモードでは AI がファイルを編集するため、場所を知る必要があります。このデバイスのフォルダー、"
     u"SSH 経由のサーバー、またはお使いの別のデバイスを指定できます。"},
    {u"Escolher pasta", u"Choose folder", u"Elegir carpeta", u"フォルダーを選ぶ"},
    {u"Reconectando com", u"Reconnecting to", u"Reconectando con", u"再接続中:"},
    {u"Abrindo uma nova sessão SSH. Isso pode levar até 15 segundos.",
     u"Opening a new SSH session. This can take up to 15 seconds.",
     u"Abriendo una nueva sesión SSH. Puede tardar hasta 15 segundos.",
     u"新しい SSH セッションを開いています。最大 15 秒かかることがあります。"},
    {u"Reconectando sozinho com", u"Reconnecting automatically to", u"Reconectando automáticamente con",
     u"自動で再接続中:"},
    {u"Sem conexão com", u"No connection to", u"Sin conexión con", u"接続なし:"},
    // The transport's words when no connection could be made ("Sem conexão com o servidor: …").
    {u"o servidor", u"the server", u"el servidor", u"サーバー"},
    {u"não conectou", u"did not connect", u"no se conectó", u"接続できませんでした"},
    {u"Falha de TLS ao conectar. Certificado inválido não é aceito.",
     u"TLS failed while connecting. An invalid certificate is not accepted.",
     u"Falló TLS al conectar. No se acepta un certificado no válido.",
     u"接続時に TLS が失敗しました。無効な証明書は受け入れられません。"},
    {u"O servidor mandou uma resposta HTTP inválida.", u"The server sent an invalid HTTP response.",
     u"El servidor envió una respuesta HTTP no válida.", u"サーバーが無効な HTTP 応答を送信しました。"},
    {u"O pedido não foi enviado: um cabeçalho tem um caractere inválido.",
     u"The request was not sent: a header has an invalid character.",
     u"No se envió la solicitud: un encabezado tiene un carácter no válido.",
     u"リクエストは送信されませんでした: ヘッダーに無効な文字があります。"},
    {u"Sem ligação com", u"No link to", u"Sin enlace con", u"リンクなし:"},
    {u"Peça o código de novo no aparelho que está compartilhando.",
     u"Ask for the code again on the device that is sharing.",
     u"Pide el código de nuevo en el dispositivo que está compartiendo.",
     u"共有している端末でもう一度コードをもらってください。"},
    {u"Reconectar", u"Reconnect", u"Reconectar", u"再接続"},
    {u"Modo Plano está disponível em conversas individuais com ferramentas locais.",
     u"Plan mode is available in one-person chats with local tools.",
     u"El modo Plan está disponible en conversaciones individuales con herramientas locales.",
     u"プランモードは、ローカルツールを使う個人の会話で利用できます。"},
    {u"Abra a Zerudad na sua conta antes de continuar.", u"Open Zerudad in your account before continuing.",
     u"Abre Zerudad en tu cuenta antes de continuar.",
     u"続ける前に、アカウントで Zerudad を開いてください。"},
    {u"Esta Zerudad está pausada.", u"This Zerudad is paused.", u"Esta Zerudad está en pausa.",
     u"この Zerudad は一時停止中です。"},
    {u"A conta mudou durante o envio.", u"The account changed while sending.",
     u"La cuenta cambió durante el envío.", u"送信中にアカウントが変わりました。"},
    {u"A conta mudou antes de iniciar a tarefa. Tente novamente na conversa atual.",
     u"The account changed before the task started. Try again in the current chat.",
     u"La cuenta cambió antes de iniciar la tarea. Inténtalo de nuevo en la conversación actual.",
     u"タスクの開始前にアカウントが変わりました。現在の会話でもう一度お試しください。"},
    // An answer that failed, as the chat shows it.
    {u"A resposta falhou. Toque em tentar de novo.", u"The answer failed. Tap Try again.",
     u"La respuesta falló. Toca Intentar de nuevo.",
     u"回答に失敗しました。「もう一度試す」をタップしてください。"},
    {u"O modelo não conseguiu responder desta vez. Tente de novo.",
     u"The model couldn't answer this time. Try again.",
     u"El modelo no pudo responder esta vez. Inténtalo de nuevo.",
     u"今回はモデルが回答できませんでした。もう一度お試しください。"},
    {u"Este motor ainda não concluiu a homologação Code neste ambiente. Abra Ajustes → Provedores, toque em "
     u"Testar e conclua as seis provas antes de alterar projetos.",
     u"This engine hasn't passed the Code certification in this environment yet. Open Settings → Providers, "
     u"tap "
     u"Test and complete the six checks before changing projects.",
     u"Este motor todavía no completó la certificación Code en este entorno. Abre Ajustes → Proveedores, "
     u"toca "
     u"Probar y completa las seis pruebas antes de modificar proyectos.",
     u"このエンジンはこの環境での Code 認定をまだ完了していません。設定 → プロバイダーを開き、「テスト」を"
     u"タップして 6 つのチェックを完了してから、プロジェクトを変更してください。"},
    {u"A resposta demorou demais e foi encerrada. Tente de novo.",
     u"The answer took too long and was ended. Try again.",
     u"La respuesta tardó demasiado y se cerró. Inténtalo de nuevo.",
     u"回答に時間がかかりすぎたため終了しました。もう一度お試しください。"},
    {u"A conexão com o servidor demorou demais e foi encerrada. Confira a rede e tente de novo.",
     u"Connecting to the server took too long and was stopped. Check the network and try again.",
     u"La conexión con el servidor tardó demasiado y se cerró. Revisa la red e inténtalo de nuevo.",
     u"サーバーへの接続に時間がかかりすぎたため終了しました。ネットワークを確認してもう一度お試しください。"},
    {u"Sem conexão com o servidor agora. Tente de novo em instantes.",
     u"No connection to the server right now. Try again in a moment.",
     u"No hay conexión con el servidor ahora. Inténtalo de nuevo en un momento.",
     u"現在サーバーに接続できません。しばらくしてからもう一度お試しください。"},
    {u"Não consegui responder agora. Tente de novo; se continuar, fale com o suporte.",
     u"I couldn't answer right now. Try again; if it keeps happening, contact support.",
     u"No pude responder ahora. Inténtalo de nuevo; si continúa, contacta con soporte.",
     u"今は回答できませんでした。もう一度お試しください。続く場合はサポートにご連絡ください。"},
    {u"Uma ferramenta parou de responder. O que já chegou está salvo — você pode retomar do último ponto "
     u"seguro.",
     u"A tool stopped responding. What arrived so far is saved — you can resume from the last safe point.",
     u"Una herramienta dejó de responder. Lo que ya llegó está guardado: puedes retomar desde el último "
     u"punto "
     u"seguro.",
     u"ツールが応答しなくなりました。届いた内容は保存されています。最後の安全なポイントから再開できます。"},
    {u"Continuando automaticamente com outro motor", u"Continuing automatically with another engine",
     u"Continuando automáticamente con otro motor", u"別のエンジンで自動的に続行しています"},
    {u"O plano excedeu 32 mil caracteres. Peça uma versão mais curta.",
     u"The plan went over 32,000 characters. Ask for a shorter version.",
     u"El plan superó los 32 mil caracteres. Pide una versión más corta.",
     u"プランが 3 万 2 千文字を超えました。短いバージョンを依頼してください。"},
    // Engines and providers of a turn.
    {u"A Zerudad não usa contas oficiais (Codex, Claude, Gemini…) porque elas não respeitam as pastas "
     u"liberadas. "
     u"Escolha um modelo do Lumora ou uma chave de API.",
     u"Zerudad doesn't use official accounts (Codex, Claude, Gemini…) because they don't respect the allowed "
     u"folders. Choose a Lumora model or an API key.",
     u"Zerudad no usa cuentas oficiales (Codex, Claude, Gemini…) porque no respetan las carpetas permitidas. "
     u"Elige un modelo de Lumora o una clave de API.",
     u"Zerudad は許可されたフォルダーを守らないため、公式アカウント（Codex、Claude、Gemini "
     u"など）を使いません。"
     u"Lumora のモデルか API キーを選んでください。"},
    {u"IA local desligada — continuando no Lumora.", u"Local AI is off — continuing with Lumora.",
     u"IA local desactivada: continuando con Lumora.", u"ローカル AI はオフです。Lumora で続行します。"},
    {u"IA local desligada — continuando em {nome}.", u"Local AI is off — continuing with {nome}.",
     u"IA local desactivada: continuando con {nome}.", u"ローカル AI はオフです。{nome} で続行します。"},
    {u"A IA local está desligada. Escolha outro modelo no topo da conversa.",
     u"Local AI is off. Choose another model at the top of the chat.",
     u"La IA local está desactivada. Elige otro modelo en la parte superior de la conversación.",
     u"ローカル AI はオフです。会話の上部で別のモデルを選んでください。"},
    {u"Nenhum modelo selecionado. Escolha um modelo no topo da conversa.",
     u"No model selected. Choose a model at the top of the chat.",
     u"No hay ningún modelo seleccionado. Elige uno en la parte superior de la conversación.",
     u"モデルが選択されていません。会話の上部でモデルを選んでください。"},
    {u"Modelo trocado pelo cliente oficial", u"Model switched by the official client",
     u"Modelo cambiado por el cliente oficial", u"公式クライアントがモデルを切り替えました"},
    {u"pedido", u"requested", u"solicitado", u"指定"},
    {u"rodou", u"ran", u"usado", u"実行"},
    // MCP servers of a conversation ("Esta conversa está ligada a" is followed by the server).
    {u"Este MCP ficou fixo nesta conversa. Para usar outro, abra uma nova conversa.",
     u"This MCP is pinned to this chat. To use another one, open a new chat.",
     u"Este MCP quedó fijado en esta conversación. Para usar otro, abre un chat nuevo.",
     u"この MCP はこの会話に固定されています。別の MCP を使うには新しいチャットを開いてください。"},
    {u"Esta conversa está ligada a", u"This chat is tied to", u"Esta conversación está vinculada a",
     u"この会話の接続先:"},
    {u"Para usar outro MCP, abra uma nova conversa.", u"To use another MCP, open a new chat.",
     u"Para usar otro MCP, abre un chat nuevo.", u"別の MCP を使うには新しいチャットを開いてください。"},
    {u"A ZU usa somente as ferramentas próprias dela. Abra um chat novo para usar MCP externo.",
     u"ZU only uses its own tools. Open a new chat to use an external MCP.",
     u"ZU solo usa sus propias herramientas. Abre un chat nuevo para usar un MCP externo.",
     u"ZU は独自のツールだけを使います。外部の MCP を使うには新しいチャットを開いてください。"},
    {u"Ative este servidor MCP em Habilidades antes de usá-lo.",
     u"Turn this MCP server on in Skills before using it.",
     u"Activa este servidor MCP en Habilidades antes de usarlo.",
     u"使う前に「スキル」でこの MCP サーバーをオンにしてください。"},
    {u"Este MCP não pode ser usado junto de servidor remoto. Altere a compatibilidade dele em Habilidades.",
     u"This MCP can't be used with a remote server. Change its compatibility in Skills.",
     u"Este MCP no se puede usar junto con un servidor remoto. Cambia su compatibilidad en Habilidades.",
     u"この MCP はリモートサーバーと一緒に使えません。「スキル」で互換性を変更してください。"},
    {u"Este MCP não pode ser usado junto de projeto local. Altere a compatibilidade dele em Habilidades.",
     u"This MCP can't be used with a local project. Change its compatibility in Skills.",
     u"Este MCP no se puede usar junto con un proyecto local. Cambia su compatibilidad en Habilidades.",
     u"この MCP はローカルプロジェクトと一緒に使えません。「スキル」で互換性を変更してください。"},
    {u"Este MCP foi instalado como processo em outro computador. Abra a conversa naquele computador para "
     u"usá-lo.",
     u"This MCP was installed as a process on another computer. Open the chat on that computer to use it.",
     u"Este MCP se instaló como proceso en otro equipo. Abre la conversación en ese equipo para usarlo.",
     u"この MCP "
     u"は別のコンピューターでプロセスとしてインストールされました。使うにはそのコンピューターで会話を"
     u"開いてください。"},
    {u"Não consegui atualizar o relatório. Tente novamente.", u"I couldn't update the report. Try again.",
     u"No pude actualizar el informe. Inténtalo de nuevo.",
     u"レポートを更新できませんでした。もう一度お試しください。"},
    {u"Não foi possível sincronizar agora", u"Couldn't sync right now", u"No se pudo sincronizar ahora",
     u"今は同期できませんでした"},
    // Tools: labels while running and when done (followed by a path or a name), and their errors.
    {u"Lendo ", u"Reading ", u"Leyendo ", u"読み込み中: "},
    {u"Listando ", u"Listing ", u"Listando ", u"一覧を取得中: "},
    {u"Consultando as tarefas", u"Checking the tasks", u"Consultando las tareas", u"タスクを確認中"},
    {u"Usando ", u"Using ", u"Usando ", u"使用中: "},
    {u"Gerou uma imagem", u"Generated an image", u"Generó una imagen", u"画像を生成しました"},
    {u"Nenhuma tarefa nesta conversa.", u"No tasks in this chat.", u"No hay tareas en esta conversación.",
     u"この会話にタスクはありません。"},
    {u"A operação precisa ficar dentro do projeto.", u"The operation must stay inside the project.",
     u"La operación debe quedar dentro del proyecto.",
     u"操作はプロジェクト内にとどめてください。"},
    {u"Arquivo não encontrado: ", u"File not found: ", u"Archivo no encontrado: ",
     u"ファイルが見つかりません: "},
    {u"Pasta não encontrada: ", u"Folder not found: ", u"Carpeta no encontrada: ",
     u"フォルダーが見つかりません: "},
    {u"Ferramenta desconhecida: ", u"Unknown tool: ", u"Herramienta desconocida: ", u"不明なツール: "},
    {u"Esta conversa não tem um projeto local para esta ferramenta.",
     u"This chat has no local project for this tool.",
     u"Esta conversación no tiene un proyecto local para esta herramienta.",
     u"この会話には、このツールで使えるローカルプロジェクトがありません。"},
    {u"Com aprovação prévia, use as ferramentas de arquivo. Comandos de terminal não oferecem aprovação por "
     u"arquivo.",
     u"With prior approval, use the file tools. Terminal commands don't offer per-file approval.",
     u"Con aprobación previa, usa las herramientas de archivos. Los comandos de terminal no ofrecen "
     u"aprobación por "
     u"archivo.",
     u"事前承認が必要な場合はファイルツールを使ってください。ターミナルコマンドはファイルごとの承認に対応して"
     u"いません。"},
    {u"Comandos em segundo plano não oferecem revisão por resposta. Use um comando e aguarde sua conclusão.",
     u"Background commands don't offer per-answer review. Run a command and wait for it to finish.",
     u"Los comandos en segundo plano no ofrecen revisión por respuesta. Usa un comando y espera a que "
     u"termine.",
     u"バックグラウンドのコマンドは回答ごとのレビューに対応していません。コマンドを実行して完了を待ってくださ"
     u"い。"},
    {u"A confirmação do checkpoint falhou. A execução não será repetida automaticamente.",
     u"The checkpoint confirmation failed. The run won't be repeated automatically.",
     u"La confirmación del punto de control falló. La ejecución no se repetirá automáticamente.",
     u"チェックポイントの確認に失敗しました。実行は自動では繰り返されません。"},
    // Notes inside the conversation sent to the model.
    {u"Documento anexado", u"Attached document", u"Documento adjunto", u"添付ドキュメント"},
    {u"o aplicativo não conseguiu ler este arquivo", u"the app couldn't read this file",
     u"la app no pudo leer este archivo", u"アプリはこのファイルを読み取れませんでした"},
    {u"formato não suportado", u"unsupported format", u"formato no compatible", u"未対応の形式"},
    {u"Diga isso a quem perguntou em vez de adivinhar o conteúdo.",
     u"Tell the person who asked instead of guessing the content.",
     u"Díselo a quien preguntó en lugar de adivinar el contenido.",
     u"内容を推測せず、質問した人にそう伝えてください。"},
    {u"documento cortado aqui: é maior que cabe numa mensagem",
     u"document cut here: it is larger than fits in a message",
     u"documento cortado aquí: es más grande de lo que cabe en un mensaje",
     u"ドキュメントはここで切れています: 1 つのメッセージに収まらない大きさです"},
    {u"fim do documento", u"end of document", u"fin del documento", u"ドキュメントの終わり"},
    // Instructions to the model.
    {u"Ferramentas disponíveis nesta resposta: ", u"Tools available in this answer: ",
     u"Herramientas disponibles en esta respuesta: ", u"この回答で使えるツール: "},
    {u". Use-as para conferir antes de afirmar; nunca invente o resultado de uma ferramenta que não "
     u"executou.",
     u". Use them to check before you state anything; never make up the result of a tool you did not run.",
     u". Úsalas para comprobar antes de afirmar algo; nunca inventes el resultado de una herramienta que no "
     u"ejecutaste.",
     u"。断定する前にこれらで確認してください。実行していないツールの結果を作り上げてはいけません。"},
    {u" Os caminhos são relativos à pasta do projeto ", u" Paths are relative to the project folder ",
     u" Las rutas son relativas a la carpeta del proyecto ",
     u" パスはプロジェクトのフォルダーからの相対パスです: "},
    {u"Durante um trabalho longo, mantenha a pessoa informada somente quando o plano, um achado importante "
     u"ou o "
     u"próximo passo mudar. Cada atualização pública deve ter de uma a três frases, em linguagem humana. Não "
     u"despeje comandos, saídas, contexto interno, raciocínio oculto nem repita o diário: a interface já "
     u"guarda os "
     u"detalhes técnicos na sanfona. Na resposta final, comece pelo resultado e resuma objetivamente o que "
     u"mudou, "
     u"como foi verificado e o que ainda falta.",
     u"During long work, keep the person informed only when the plan, an important finding or the next step "
     u"changes. Each public update should be one to three sentences in plain language. Don't dump commands, "
     u"outputs, internal context or hidden reasoning, and don't repeat the log: the interface already keeps "
     u"the "
     u"technical details in the collapsible section. In the final answer, start with the result and "
     u"summarize "
     u"objectively what changed, how it was verified and what is still missing.",
     u"Durante un trabajo largo, mantén informada a la persona solo cuando cambien el plan, un hallazgo "
     u"importante "
     u"o el siguiente paso. Cada actualización pública debe tener de una a tres frases, en lenguaje humano. "
     u"No "
     u"vuelques comandos, salidas, contexto interno ni razonamiento oculto, ni repitas el diario: la "
     u"interfaz ya "
     u"guarda los detalles técnicos en la sección desplegable. En la respuesta final, empieza por el "
     u"resultado y "
     u"resume objetivamente qué cambió, cómo se verificó y qué falta.",
     u"長い作業の間は、計画、重要な発見、次のステップが変わったときだけ相手に知らせてください。公開する"
     u"更新はそれぞれ 1〜3 "
     u"文の自然な言葉にしてください。コマンド、出力、内部コンテキスト、隠れた推論を並べたり、"
     u"作業記録を繰り返したりしないでください。技術的な詳細は画面の折りたたみ部分にすでに残っています。"
     u"最終回答では結果から始め、何が変わったか、どう検証したか、何が残っているかを客観的にまとめてください"
     u"。"},
    {u"Quando entregar um texto pronto para a pessoa reutilizar — mensagem, e-mail, carta, tradução ou "
     u"rascunho — "
     u"coloque somente a versão final num bloco cercado text; não use esse bloco para explicações nem para "
     u"código. A interface permite editar e copiar esse bloco.",
     u"When you deliver a finished text for the person to reuse — a message, e-mail, letter, translation or "
     u"draft — put only the final version in a fenced text block; don't use that block for explanations or "
     u"code. "
     u"The interface lets the person edit and copy that block.",
     u"Cuando entregues un texto listo para que la persona lo reutilice (mensaje, correo, carta, traducción "
     u"o "
     u"borrador), pon solo la versión final en un bloque cercado text; no uses ese bloque para explicaciones "
     u"ni "
     u"para código. La interfaz permite editar y copiar ese bloque.",
     u"相手が再利用するための完成した文章（メッセージ、メール、手紙、翻訳、下書き）を渡すときは、最終版だけを"
     u" "
     u"text のコードブロックに入れてください。そのブロックを説明やコードには使わないでください。画面上で"
     u"そのブロックを編集・コピーできます。"},
    {u"Memória: o que você sabe sobre esta pessoa entre conversas é a memória do Lumora, guardada na conta "
     u"dela e "
     u"visível na tela Memória do perfil, onde ela pode editar ou apagar cada lembrança. No computador, as "
     u"instruções permanentes ficam no arquivo LUMORA.md da pasta .lumora (a da pessoa e a de cada projeto). "
     u"Não "
     u"aponte arquivos de outros programas como a sua memória e nunca invente nome de usuário, pasta ou "
     u"caminho "
     u"que não tenha aparecido nesta conversa.",
     u"Memory: what you know about this person across chats is Lumora's memory, kept in their account and "
     u"visible "
     u"on the Memory screen of their profile, where they can edit or delete each memory. On the computer, "
     u"permanent instructions live in the LUMORA.md file of the .lumora folder (the person's own and each "
     u"project's). Don't point to other programs' files as your memory, and never make up a user name, "
     u"folder or "
     u"path that hasn't appeared in this chat.",
     u"Memoria: lo que sabes de esta persona entre conversaciones es la memoria de Lumora, guardada en su "
     u"cuenta y "
     u"visible en la pantalla Memoria del perfil, donde puede editar o borrar cada recuerdo. En el "
     u"ordenador, las "
     u"instrucciones permanentes están en el archivo LUMORA.md de la carpeta .lumora (la de la persona y la "
     u"de "
     u"cada proyecto). No señales archivos de otros programas como tu memoria y nunca inventes un nombre de "
     u"usuario, carpeta o ruta que no haya aparecido en esta conversación.",
     u"メモリー: 会話をまたいでこの人について知っていることは Lumora "
     u"のメモリーです。本人のアカウントに保存され、"
     u"プロフィールの「メモリー」画面で確認でき、各項目を編集・削除できます。コンピューターでは、常設の指示は"
     u" "
     u".lumora フォルダー（本人用と各プロジェクト用）の LUMORA.md "
     u"ファイルにあります。ほかのプログラムのファイルを"
     u"自分のメモリーとして示さず、この会話に出てこなかったユーザー名・フォルダー・パスを作り上げないでくださ"
     u"い。"},
    {u"Você está rodando no cliente oficial deste provedor, dentro da pasta de trabalho já selecionada. Use "
     u"as "
     u"ferramentas nativas do próprio cliente para ler, editar e testar; não procure ferramentas do Lumora "
     u"nem peça "
     u"outro plugin. Execute a tarefa até obter uma verificação real e só então conclua.",
     u"You are running in this provider's official client, inside the working folder already selected. Use "
     u"the "
     u"client's own native tools to read, edit and test; don't look for Lumora tools or ask for another "
     u"plugin. "
     u"Carry the task through to a real verification and only then finish.",
     u"Estás ejecutándote en el cliente oficial de este proveedor, dentro de la carpeta de trabajo ya "
     u"seleccionada. Usa las herramientas nativas del propio cliente para leer, editar y probar; no busques "
     u"herramientas de Lumora ni pidas otro plugin. Ejecuta la tarea hasta obtener una verificación real y "
     u"solo "
     u"entonces termina.",
     u"あなたはこのプロバイダーの公式クライアント内で、選択済みの作業フォルダーの中で動いています。読み取り・"
     u"編集・テストにはクライアント自身のネイティブツールを使い、Lumora "
     u"のツールを探したり別のプラグインを求めたり"
     u"しないでください。実際の検証が得られるまでタスクを進め、それから完了してください。"},
    {u"O Plano deste cliente por SSH ainda não tem uma ponte interna de leitura autenticada. Use uma API ou "
     u"IA "
     u"local.",
     u"This client's Plan over SSH doesn't have an authenticated internal read bridge yet. Use an API or "
     u"local AI.",
     u"El Plan de este cliente por SSH todavía no tiene un puente interno de lectura autenticado. Usa una "
     u"API o "
     u"IA local.",
     u"SSH 経由のこのクライアントのプランには、認証された内部読み取りブリッジがまだありません。API "
     u"またはローカル "
     u"AI を使ってください。"},
    {u"Para revisar com segurança, escolha um modelo por API ou a IA local.",
     u"To review safely, choose a model through an API or the local AI.",
     u"Para revisar con seguridad, elige un modelo por API o la IA local.",
     u"安全にレビューするには、API 経由のモデルかローカル AI を選んでください。"},
    {u"Para planejar com segurança, escolha um modelo por API ou a IA local.",
     u"To plan safely, choose a model through an API or the local AI.",
     u"Para planificar con seguridad, elige un modelo por API o la IA local.",
     u"安全にプランを立てるには、API 経由のモデルかローカル AI を選んでください。"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
