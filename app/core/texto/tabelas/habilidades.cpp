// Translation rows of the skills page: its tabs, summaries, filters, skill rows, cards and
// sheet, the skills' detail texts, and the MCP servers list's states.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    // Tabs, summaries and filters
    {u"Ativa", u"On", u"Activa", u"オン"},
    {u"Ativas", u"On", u"Activas", u"オン"},
    {u"Disponíveis", u"Available", u"Disponibles", u"利用可能"},
    {u"Total", u"Total", u"Total", u"合計"},
    {u"Conectado", u"Connected", u"Conectado", u"接続済み"},
    {u"Contas", u"Accounts", u"Cuentas", u"アカウント"},
    {u"Servidores", u"Servers", u"Servidores", u"サーバー"},
    {u"Todos", u"All", u"Todos", u"すべて"},
    {u"Local", u"Local", u"Local", u"ローカル"},
    {u"Carregando", u"Loading", u"Cargando", u"読み込み中"},
    {u"Buscar habilidade", u"Search skills", u"Buscar habilidad", u"スキルを検索"},
    {u"Buscar conexão ou conta", u"Search connections or accounts", u"Buscar conexión o cuenta",
     u"接続またはアカウントを検索"},
    {u"Buscar servidor ou ferramenta MCP", u"Search MCP servers or tools",
     u"Buscar servidor o herramienta MCP", u"MCP サーバーまたはツールを検索"},
    {u"Entre na sua conta para escolher as habilidades.", u"Sign in to your account to choose skills.",
     u"Inicia sesión en tu cuenta para elegir las habilidades.",
     u"スキルを選ぶにはアカウントにログインしてください。"},
    {u"O servidor respondeu algo que não consegui ler.", u"The server answered something I couldn't read.",
     u"El servidor respondió algo que no pude leer.", u"サーバーの応答を読み取れませんでした。"},
    // Skill rows, cards and sheet
    {u"Indisponíveis nesta conta", u"Not available on this account", u"No disponibles en esta cuenta",
     u"このアカウントでは利用不可"},
    {u"Indisponível nesta conta", u"Not available on this account", u"No disponible en esta cuenta",
     u"このアカウントでは利用できません"},
    {u"Disponível com a permissão de arquivos", u"Available with the files permission",
     u"Disponible con el permiso de archivos", u"ファイルの権限で利用できます"},
    {u"Ver", u"View", u"Ver", u"表示"},
    {u"A habilidade mudou, mas as ferramentas da IA não foram atualizadas agora. Elas se atualizam na "
     u"próxima "
     u"conversa.",
     u"The skill changed, but the AI's tools weren't refreshed just now. They refresh in the next "
     u"conversation.",
     u"La habilidad cambió, pero las herramientas de la IA no se actualizaron ahora. Se actualizan en la "
     u"próxima "
     u"conversación.",
     u"スキルは変更されましたが、AI のツールはまだ更新されていません。次の会話で更新されます。"},
    // Detail texts
    {u"A IA procura na internet antes de responder quando a pergunta é sobre algo recente. O que ela procura "
     u"sai "
     u"daqui como texto de busca; o resultado entra na resposta.",
     u"The AI searches the internet before answering when the question is about something recent. What it "
     u"looks "
     u"for leaves here as search text; the result goes into the answer.",
     u"La IA busca en internet antes de responder cuando la pregunta trata de algo reciente. Lo que busca "
     u"sale de "
     u"aquí como texto de búsqueda; el resultado entra en la respuesta.",
     u"最近の話題についての質問では、AI "
     u"は回答前にインターネットを検索します。検索内容は検索テキストとして送信され、結果が回答に反映されます"
     u"。"},
    {u"A IA enxerga as imagens que você anexa. A foto vai para o provedor do modelo escolhido para ser lida.",
     u"The AI sees the images you attach. The photo goes to the chosen model's provider to be read.",
     u"La IA ve las imágenes que adjuntas. La foto va al proveedor del modelo elegido para ser leída.",
     u"AI "
     u"は添付した画像を見ることができます。写真は読み取りのため、選んだモデルのプロバイダーに送られます。"},
    {u"A IA anota o que vale lembrar de você entre conversas e usa nas próximas. Você vê e apaga tudo em "
     u"Perfil → "
     u"Memória.",
     u"The AI notes what is worth remembering about you between conversations and uses it in the next ones. "
     u"You "
     u"see and delete everything in Profile → Memory.",
     u"La IA anota lo que vale la pena recordar de ti entre conversaciones y lo usa en las siguientes. Ves y "
     u"borras todo en Perfil → Memoria.",
     u"AI は会話をまたいで覚えておくべきことを記録し、次の会話で使います。すべてプロフィール → "
     u"メモリーで確認・削除できます。"},
    {u"Transcreve o que você fala pelo microfone. O áudio vai para o nosso servidor, vira texto e é apagado "
     u"na "
     u"hora — nada de áudio fica guardado.",
     u"Transcribes what you say into the microphone. The audio goes to our server, becomes text and is "
     u"deleted at "
     u"once — no audio is kept.",
     u"Transcribe lo que dices por el micrófono. El audio va a nuestro servidor, se convierte en texto y se "
     u"borra "
     u"al instante: no se guarda ningún audio.",
     u"マイクで話した内容を文字に起こします。音声は当社のサーバーに送られ、テキストになった後すぐに削除されま"
     u"す。音声は保存されません。"},
    {u"A IA lê, cria, edita e exclui eventos e reuniões. Pode gerar Google Meet e convidar pessoas; toda "
     u"alteração "
     u"pede confirmação.",
     u"The AI reads, creates, edits and deletes events and meetings. It can create Google Meet links and "
     u"invite "
     u"people; every change asks for confirmation.",
     u"La IA lee, crea, edita y elimina eventos y reuniones. Puede generar Google Meet e invitar personas; "
     u"todo "
     u"cambio pide confirmación.",
     u"AI は予定や会議の閲覧・作成・編集・削除を行います。Google Meet "
     u"の作成や招待もでき、変更のたびに確認を求めます。"},
    {u"A IA procura, cria, edita e exclui contatos. Excluir é permanente no Google e sempre pede "
     u"confirmação.",
     u"The AI searches, creates, edits and deletes contacts. Deleting is permanent in Google and always asks "
     u"for "
     u"confirmation.",
     u"La IA busca, crea, edita y elimina contactos. Eliminar es permanente en Google y siempre pide "
     u"confirmación.",
     u"AI は連絡先の検索・作成・編集・削除を行います。Google "
     u"での削除は元に戻せないため、必ず確認を求めます。"},
    {u"A IA procura e lê mensagens, trabalha com rascunhos, envia, responde, marca, organiza e move para a "
     u"lixeira. "
     u"Escritas pedem confirmação.",
     u"The AI searches and reads messages, works with drafts, sends, replies, labels, organises and moves to "
     u"the "
     u"trash. Writes ask for confirmation.",
     u"La IA busca y lee mensajes, trabaja con borradores, envía, responde, marca, organiza y mueve a la "
     u"papelera. "
     u"Las escrituras piden confirmación.",
     u"AI "
     u"はメールの検索・閲覧、下書き、送信、返信、ラベル付け、整理、ゴミ箱への移動を行います。書き込みには確認"
     u"を求めます。"},
    {u"A IA procura e lê arquivos, cria pastas e arquivos, renomeia, move, edita e cria ou remove link "
     u"compartilhado. Seus arquivos não passam pelo aparelho: o pedido vai ao nosso servidor, que usa a sua "
     u"autorização e devolve só o resultado.",
     u"The AI searches and reads files, creates folders and files, renames, moves, edits and creates or "
     u"removes "
     u"share links. Your files don't pass through the device: the request goes to our server, which uses "
     u"your "
     u"authorisation and returns only the result.",
     u"La IA busca y lee archivos, crea carpetas y archivos, renombra, mueve, edita y crea o quita enlaces "
     u"compartidos. Tus archivos no pasan por el dispositivo: la solicitud va a nuestro servidor, que usa tu "
     u"autorización y devuelve solo el resultado.",
     u"AI "
     u"はファイルの検索・閲覧、フォルダーやファイルの作成、名前の変更、移動、編集、共有リンクの作成・削除を行"
     u"います。ファイルは端末を通らず、リクエストは当社のサーバーに送られ、あなたの承認で処理されて結果だけが"
     u"返ります。"},
    {u"A IA lista, cria, edita, conclui e exclui tarefas do Google Tasks. Toda mudança pede confirmação "
     u"antes de "
     u"acontecer.",
     u"The AI lists, creates, edits, completes and deletes Google Tasks. Every change asks for confirmation "
     u"first.",
     u"La IA lista, crea, edita, completa y elimina tareas de Google Tasks. Todo cambio pide confirmación "
     u"antes de "
     u"ocurrir.",
     u"AI は Google Tasks のタスクの一覧・作成・編集・完了・削除を行います。変更の前に必ず確認を求めます。"},
    {u"Conecta uma conta de domínio próprio ou qualquer provedor tradicional. IMAP lê, procura e organiza; "
     u"SMTP "
     u"envia. A IA também cria rascunhos e usa o conteúdo para resumir ou analisar. A senha fica cifrada.",
     u"Connects an account on your own domain or any traditional provider. IMAP reads, searches and "
     u"organises; "
     u"SMTP sends. The AI also creates drafts and uses the content to summarise or analyse. The password is "
     u"encrypted.",
     u"Conecta una cuenta de dominio propio o cualquier proveedor tradicional. IMAP lee, busca y organiza; "
     u"SMTP "
     u"envía. La IA también crea borradores y usa el contenido para resumir o analizar. La contraseña queda "
     u"cifrada.",
     u"独自ドメインや一般的なプロバイダーのアカウントを接続します。IMAP で閲覧・検索・整理し、SMTP "
     u"で送信します。AI は下書きの作成や要約・分析も行います。パスワードは暗号化されます。"},
    {u"Conecta PostgreSQL, MySQL ou MariaDB hospedado para a IA listar tabelas, entender colunas e executar "
     u"análises. O servidor aceita apenas uma consulta de leitura por vez, limita resultados e abre a "
     u"transação como "
     u"somente leitura. Banco local, VPN ou intranet usa MCP no computador ou remote.",
     u"Connects a hosted PostgreSQL, MySQL or MariaDB so the AI can list tables, understand columns and run "
     u"analyses. The server accepts only one read query at a time, limits results and opens the transaction "
     u"as "
     u"read-only. A local, VPN or intranet database uses MCP on the computer or remote.",
     u"Conecta PostgreSQL, MySQL o MariaDB alojado para que la IA liste tablas, entienda columnas y ejecute "
     u"análisis. El servidor acepta solo una consulta de lectura a la vez, limita los resultados y abre la "
     u"transacción como solo lectura. Una base local, VPN o intranet usa MCP en el equipo o remoto.",
     u"ホスト型の PostgreSQL、MySQL、MariaDB を接続し、AI "
     u"がテーブルの一覧、列の把握、分析を行えるようにします。サーバーは一度に 1 "
     u"件の読み取りクエリのみを受け付け、結果を制限し、読み取り専用トランザクションで実行します。ローカル、VP"
     u"N、イントラネットのデータベースは、コンピューター上またはリモートの MCP を使います。"},
    {u"Trabalha em arquivos .docx reais usando a pasta do projeto e a permissão de arquivos. Não usa "
     u"Microsoft 365: "
     u"tudo acontece no aparelho, na pasta compartilhada ou no servidor SSH escolhido.",
     u"Works on real .docx files using the project folder and the files permission. It doesn't use Microsoft "
     u"365: "
     u"everything happens on the device, in the shared folder or on the chosen SSH server.",
     u"Trabaja en archivos .docx reales usando la carpeta del proyecto y el permiso de archivos. No usa "
     u"Microsoft "
     u"365: todo ocurre en el dispositivo, en la carpeta compartida o en el servidor SSH elegido.",
     u"プロジェクトフォルダーとファイルの権限を使って実際の .docx ファイルを扱います。Microsoft 365 "
     u"は使わず、すべて端末、共有フォルダー、または選んだ SSH サーバー上で行われます。"},
    {u"Cria e altera células, valores e fórmulas em arquivos .xlsx reais. O arquivo continua local e pode "
     u"ser "
     u"aberto no Excel, LibreOffice ou aplicativo de planilhas do celular.",
     u"Creates and changes cells, values and formulas in real .xlsx files. The file stays local and can be "
     u"opened "
     u"in Excel, LibreOffice or a phone spreadsheet app.",
     u"Crea y modifica celdas, valores y fórmulas en archivos .xlsx reales. El archivo sigue siendo local y "
     u"puede "
     u"abrirse en Excel, LibreOffice o una app de hojas de cálculo del móvil.",
     u"実際の .xlsx "
     u"ファイルのセル、値、数式を作成・変更します。ファイルはローカルのままで、Excel、LibreOffice、スマートフ"
     u"ォンの表計算アプリで開けます。"},
    {u"Cria slides e altera textos em arquivos .pptx reais, preservando as outras partes do arquivo. Não "
     u"exige "
     u"conta Microsoft nem Microsoft 365.",
     u"Creates slides and changes text in real .pptx files, keeping the other parts of the file. It needs no "
     u"Microsoft account or Microsoft 365.",
     u"Crea diapositivas y modifica textos en archivos .pptx reales, conservando las demás partes del "
     u"archivo. No "
     u"exige cuenta Microsoft ni Microsoft 365.",
     u"実際の .pptx "
     u"ファイルでスライドを作成し、テキストを変更します。ファイルの他の部分はそのまま保たれます。Microsoft "
     u"アカウントや Microsoft 365 は不要です。"},
    {u"As conversas do SEU WhatsApp Business chegam na caixa Mensagens e a IA ajuda a ler, resumir e "
     u"responder "
     u"(enviar sempre com o seu sim). As conversas ficam no seu aparelho: o Lumora só repassa, cifrado. "
     u"Nunca usa "
     u"o número da Talvex.",
     u"The conversations of YOUR WhatsApp Business arrive in the Messages inbox and the AI helps read, "
     u"summarise "
     u"and reply (sending always with your yes). The conversations stay on your device: Lumora only relays "
     u"them, "
     u"encrypted. It never uses Talvex's number.",
     u"Las conversaciones de TU WhatsApp Business llegan a la bandeja Mensajes y la IA ayuda a leer, resumir "
     u"y "
     u"responder (enviar siempre con tu sí). Las conversaciones quedan en tu dispositivo: Lumora solo las "
     u"retransmite, cifradas. Nunca usa el número de Talvex.",
     u"あなたの WhatsApp Business の会話がメッセージの受信箱に届き、AI "
     u"が読む・要約する・返信するのを手伝います（送信には必ずあなたの承認が必要です）。会話はあなたの端末に保"
     u"存され、Lumora は暗号化して中継するだけです。Talvex の番号は使いません。"},
    {u"As mensagens da SUA Página do Facebook (Messenger) e do Instagram profissional ligado a ela chegam na "
     u"caixa "
     u"Mensagens, e a IA ajuda a ler, resumir e responder. As conversas ficam no seu aparelho: o Lumora só "
     u"repassa, "
     u"cifrado. Nunca usa as Páginas da Talvex.",
     u"The messages of YOUR Facebook Page (Messenger) and the professional Instagram linked to it arrive in "
     u"the "
     u"Messages inbox, and the AI helps read, summarise and reply. The conversations stay on your device: "
     u"Lumora "
     u"only relays them, encrypted. It never uses Talvex's Pages.",
     u"Los mensajes de TU Página de Facebook (Messenger) y del Instagram profesional vinculado a ella llegan "
     u"a la "
     u"bandeja Mensajes, y la IA ayuda a leer, resumir y responder. Las conversaciones quedan en tu "
     u"dispositivo: "
     u"Lumora solo las retransmite, cifradas. Nunca usa las Páginas de Talvex.",
     u"あなたの Facebook ページ（Messenger）と、それに連携したプロ用 Instagram "
     u"のメッセージがメッセージの受信箱に届き、AI "
     u"が読む・要約する・返信するのを手伝います。会話はあなたの端末に保存され、Lumora "
     u"は暗号化して中継するだけです。Talvex のページは使いません。"},
    {u"Trabalha somente nos repositórios que você escolher ao instalar o GitHub App do Lumora. Lê código, "
     u"branches, "
     u"issues, pull requests, Actions e releases. Commit, comentário, merge, execução e exclusão sempre "
     u"pedem "
     u"confirmação; excluir um repositório inteiro não é oferecido à IA.",
     u"Works only in the repositories you choose when installing Lumora's GitHub App. It reads code, "
     u"branches, "
     u"issues, pull requests, Actions and releases. Commits, comments, merges, runs and deletions always ask "
     u"for "
     u"confirmation; deleting a whole repository is not offered to the AI.",
     u"Trabaja solo en los repositorios que elijas al instalar la GitHub App de Lumora. Lee código, ramas, "
     u"issues, "
     u"pull requests, Actions y releases. Commit, comentario, merge, ejecución y eliminación siempre piden "
     u"confirmación; eliminar un repositorio entero no se ofrece a la IA.",
     u"Lumora の GitHub App "
     u"をインストールするときに選んだリポジトリだけで動作します。コード、ブランチ、Issue、プルリクエスト、Act"
     u"ions、リリースを読みます。コミット、コメント、マージ、実行、削除には必ず確認を求め、リポジトリ全体の削"
     u"除は AI に提供されません。"},
    {u"Ligada, esta habilidade fica disponível para a IA usar quando o pedido precisar dela.",
     u"When on, this skill is available for the AI to use whenever a request needs it.",
     u"Activada, esta habilidad queda disponible para que la IA la use cuando la solicitud la necesite.",
     u"オンにすると、依頼で必要なときに AI がこのスキルを使えるようになります。"},
    // The server form
    {u"Token (se precisar)", u"Token (if needed)", u"Token (si hace falta)", u"トークン（必要な場合）"},
    {u"Tempo máximo por ferramenta (minutos)", u"Maximum time per tool (minutes)",
     u"Tiempo máximo por herramienta (minutos)", u"ツールごとの最大時間（分）"},
    {u"Consultas lentas podem usar de 1 a 30 minutos. O aperto de mão continua limitado a 30 segundos.",
     u"Slow queries can use 1 to 30 minutes. The handshake is still limited to 30 seconds.",
     u"Las consultas lentas pueden usar de 1 a 30 minutos. El saludo inicial sigue limitado a 30 segundos.",
     u"時間のかかる処理には 1〜30 分を使えます。ハンドシェイクは引き続き 30 秒までです。"},
    {u"Sistema", u"System", u"Sistema", u"システム"},
    {u"O que este MCP alcança", u"What this MCP reaches", u"Lo que alcanza este MCP", u"この MCP が扱う範囲"},
    {u"Documentação, agenda, busca: pode entrar no meio de uma conversa, mas depois de usado não sai dela.",
     u"Documentation, calendar, search: it can join a conversation midway, but once used it stays in it.",
     u"Documentación, agenda, búsqueda: puede entrar en mitad de una conversación, pero una vez usado no "
     u"sale de ella.",
     u"ドキュメント、予定、検索など：会話の途中から加えられますが、一度使うと会話から外れません。"},
    {u"Máquina, VPS, banco ou painel: depois da primeira mensagem fica fixo na conversa. Para usar outro, "
     u"abra uma "
     u"nova conversa.",
     u"Machine, VPS, database or dashboard: after the first message it stays fixed in the conversation. To "
     u"use "
     u"another, open a new chat.",
     u"Máquina, VPS, base de datos o panel: tras el primer mensaje queda fijo en la conversación. Para usar "
     u"otro, "
     u"abre un nuevo chat.",
     u"マシン、VPS、データベース、管理画面など：最初のメッセージの後は会話に固定されます。別のものを使うには"
     u"新しいチャットを開いてください。"},
    {u"Uso exclusivo nesta conversa", u"Exclusive use in this conversation",
     u"Uso exclusivo en esta conversación", u"この会話で専用に使う"},
    {u"Não mistura este MCP com outras ferramentas ou conectores.",
     u"Doesn't mix this MCP with other tools or connectors.",
     u"No mezcla este MCP con otras herramientas o conectores.",
     u"この MCP を他のツールやコネクターと組み合わせません。"},
    {u"Permitir com projeto local", u"Allow with a local project", u"Permitir con proyecto local",
     u"ローカルプロジェクトで許可"},
    {u"Permitir com servidor remoto", u"Allow with a remote server", u"Permitir con servidor remoto",
     u"リモートサーバーで許可"},
    // The server's sheet
    {u"Detalhes e recursos", u"Details and resources", u"Detalles y recursos", u"詳細とリソース"},
    {u"Servidor de ferramentas que você conectou. A IA passa a poder usar o que ele oferece, sempre atrás da "
     u"permissão de Ferramentas MCP.",
     u"A tool server you connected. The AI can use what it offers, always behind the MCP Tools permission.",
     u"Servidor de herramientas que conectaste. La IA puede usar lo que ofrece, siempre tras el permiso de "
     u"Herramientas MCP.",
     u"あなたが接続したツールサーバーです。AI は、常に MCP "
     u"ツールの権限のもとで、その機能を使えるようになります。"},
    {u"Projeto local", u"Local project", u"Proyecto local", u"ローカルプロジェクト"},
    {u"Servidor remoto", u"Remote server", u"Servidor remoto", u"リモートサーバー"},
    {u"Buscar ferramenta", u"Search tools", u"Buscar herramienta", u"ツールを検索"},
    {u"O que ele sabe fazer", u"What it can do", u"Lo que sabe hacer", u"できること"},
    {u"Nenhuma ferramenta listada. O servidor pode estar desligado, fora do ar, ou ainda não respondeu.",
     u"No tools listed. The server may be off, down, or hasn't answered yet.",
     u"Ninguna herramienta listada. El servidor puede estar apagado, caído o todavía no respondió.",
     u"ツールが一覧にありません。サーバーがオフか停止中、またはまだ応答していない可能性があります。"},
    {u"Recursos opcionais deste servidor", u"This server's optional resources",
     u"Recursos opcionales de este servidor", u"このサーバーのオプションリソース"},
    {u"O comando permanece somente no computador de origem.",
     u"The command stays only on the computer it came from.",
     u"El comando permanece solo en el equipo de origen.", u"コマンドは元のコンピューターにのみ残ります。"},
    // The MCP servers list
    {u"Atualização", u"Update", u"Actualización", u"アップデート"},
    {u"Instalado e testado", u"Installed and tested", u"Instalado y probado",
     u"インストールしてテストしました"},
    {u"Conectado e testado", u"Connected and tested", u"Conectado y probado", u"接続してテストしました"},
    {u"Incompatível neste aparelho · requer o computador onde foi instalado",
     u"Not compatible with this device · needs the computer it was installed on",
     u"Incompatible con este dispositivo · requiere el equipo donde se instaló",
     u"この端末には非対応 · インストールしたコンピューターが必要です"},
    {u"Meus servidores", u"My servers", u"Mis servidores", u"マイサーバー"},
    {u"Sincronizar agora", u"Sync now", u"Sincronizar ahora", u"今すぐ同期"},
    {u"Catálogo MCP", u"MCP catalogue", u"Catálogo MCP", u"MCP カタログ"},
    {u"Remover servidor?", u"Remove server?", u"¿Quitar servidor?", u"サーバーを削除しますか？"},
    {u"Entre na conta para sincronizar MCPs remotos.", u"Sign in to sync remote MCPs.",
     u"Inicia sesión para sincronizar los MCP remotos.",
     u"リモート MCP を同期するにはサインインしてください。"},
    {u"Sincronizando MCPs da conta…", u"Syncing the account's MCPs…", u"Sincronizando los MCP de la cuenta…",
     u"アカウントの MCP を同期中…"},
    {u"MCPs remotos sincronizados com a sua conta.", u"Remote MCPs synced with your account.",
     u"MCP remotos sincronizados con tu cuenta.", u"リモート MCP はアカウントと同期済みです。"},
    {u"Incompatível neste aparelho", u"Not compatible with this device", u"Incompatible con este dispositivo",
     u"この端末には非対応"},
    {u"opcionais", u"optional", u"opcionales", u"オプション"},
    {u"Em breve", u"Coming soon", u"Próximamente", u"近日公開"},
    {u"O que isto faz", u"What this does", u"Qué hace", u"これでできること"},
    {u"Revisado por", u"Reviewed by", u"Revisado por", u"レビュー担当"},
    {u"Remoto (URL)", u"Remote (URL)", u"Remoto (URL)", u"リモート（URL）"},
    {u"Local (comando)", u"Local (command)", u"Local (comando)", u"ローカル（コマンド）"},
    {u"MCP remoto acompanha a sua conta e o token fica cifrado no cofre. MCP por comando continua somente "
     u"neste "
     u"computador. Cada uso passa pela sua permissão.",
     u"A remote MCP follows your account and its token is encrypted in the vault. A command MCP stays on "
     u"this "
     u"computer only. Every use goes through your permission.",
     u"El MCP remoto acompaña a tu cuenta y el token queda cifrado en la bóveda. El MCP por comando sigue "
     u"solo en "
     u"este equipo. Cada uso pasa por tu permiso.",
     u"リモート MCP はアカウントに連動し、トークンは保管庫で暗号化されます。コマンド MCP "
     u"はこのコンピューターだけに残ります。"
     u"使うたびにあなたの許可を通ります。"},
    {u"Entre na sua conta para sincronizar MCPs remotos entre os seus aparelhos. MCP por comando continua "
     u"somente "
     u"neste computador.",
     u"Sign in to sync remote MCPs across your devices. A command MCP stays on this computer only.",
     u"Inicia sesión para sincronizar los MCP remotos entre tus dispositivos. El MCP por comando sigue solo "
     u"en este "
     u"equipo.",
     u"サインインすると、リモート MCP を端末間で同期できます。コマンド MCP "
     u"はこのコンピューターだけに残ります。"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
