// Translation rows. Keys are compared exactly: case, accents, punctuation and
// trailing spaces count. A translation keeps the placeholders of its source.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// The texts of the whole interface.
constexpr Entrada tabelaGeral[] = {
    {u"Nova conversa", u"New chat", u"Nuevo chat", u"新しいチャット"},
    {u"Baixar", u"Download", u"Descargar", u"ダウンロード"},
    {u"Copiar comando", u"Copy command", u"Copiar comando", u"コマンドをコピー"},
    {u"Como o aparelho", u"Follow the device", u"Como el aparato", u"端末に合わせる"},
    {u"Parte {atual} de {total}", u"Part {atual} of {total}", u"Parte {atual} de {total}",
     u"{total} ページ中 {atual} ページ"},
    {u"O servidor recusou esta mensagem. Revise o conteúdo antes de enviar novamente.",
     u"The server rejected this message. Review its content before sending it again.",
     u"El servidor rechazó este mensaje. Revisa su contenido antes de enviarlo de nuevo.",
     u"サーバーがこのメッセージを拒否しました。もう一度送信する前に内容を確認してください。"},
    {u"Faltam", u"Missing", u"Faltan", u"不足:"},
    {u"programas.", u"programs.", u"programas.", u"個のプログラム。"},
    {u"Recarregar", u"Reload", u"Recargar", u"再読み込み"},
    {u"Programar", u"Write code", u"Programar", u"コードを書く"},
    {u"Modo foco ativado para proteger este computador.", u"Focus mode turned on to protect this computer.",
     u"Modo foco activado para proteger este equipo.",
     u"このコンピューターを守るためにフォーカスモードをオンにしました。"},
    // The start: splash stages and the failure screen.
    {u"Lendo a versão do app", u"Reading the app version", u"Leyendo la versión de la app",
     u"アプリのバージョンを読み込み中"},
    {u"Abrindo suas preferências", u"Opening your preferences", u"Abriendo tus preferencias",
     u"設定を開いています"},
    {u"Restaurando tarefas salvas", u"Restoring saved tasks", u"Restaurando tareas guardadas",
     u"保存したタスクを復元中"},
    {u"Abrindo suas conversas", u"Opening your chats", u"Abriendo tus conversaciones", u"会話を開いています"},
    {u"Preparando a tela inicial", u"Preparing the home screen", u"Preparando la pantalla inicial",
     u"ホーム画面を準備中"},
    {u"O app não conseguiu abrir", u"The app could not open", u"La app no pudo abrirse",
     u"アプリを開けませんでした"},
    {u"O app não conseguiu abrir. Feche e abra novamente. Se continuar, envie o detalhe abaixo ao suporte.",
     u"The app could not open. Close it and open it again. If it keeps happening, send the detail below to "
     u"support.",
     u"La app no pudo abrirse. Ciérrala y ábrela de nuevo. Si continúa, envía el detalle de abajo al "
     u"soporte.",
     u"アプリを開けませんでした。閉じてもう一度開いてください。続く場合は、下の詳細をサポートに送ってください"
     u"。"},
    // Automatic connections.
    {u"Conectando automaticamente…", u"Connecting automatically…", u"Conectando automáticamente…",
     u"自動接続中…"},
    {u"Conectado automaticamente", u"Connected automatically", u"Conectado automáticamente", u"自動接続済み"},
    {u"Sem conexão; tentando de novo em breve", u"No connection; trying again soon",
     u"Sin conexión; se reintentará pronto", u"接続なし。まもなく再試行します"},
    {u"Corrigir credencial", u"Fix credential", u"Corregir credencial", u"認証情報を修正"},
    {u"Conexão automática pausada", u"Automatic connection paused", u"Conexión automática en pausa",
     u"自動接続を一時停止中"},
    {u"Conectar automaticamente ao abrir o Lumora", u"Connect automatically when Lumora opens",
     u"Conectar automáticamente al abrir Lumora", u"Lumora を開いたときに自動接続"},
    {u"Desligado em Ajustes para todas as conexões", u"Turned off in Settings for all connections",
     u"Desactivado en Ajustes para todas las conexiones", u"設定ですべての接続に対してオフになっています"},
    {u"Usa só a chave ou senha já guardada neste aparelho",
     u"Uses only the key or password already saved on this device",
     u"Usa solo la clave o contraseña ya guardada en este dispositivo",
     u"この端末に保存済みの鍵またはパスワードのみを使用します"},
    {u"Tentar agora", u"Try now", u"Intentar ahora", u"今すぐ再試行"},
    {u"Para as conexões SSH marcadas, inclusive quando o Lumora inicia com o sistema. Escolha cada uma no "
     u"menu da pasta ou em Conexões.",
     u"For the marked SSH connections, also when Lumora starts with the system. Choose each one in the "
     u"folder menu or in Connections.",
     u"Para las conexiones SSH marcadas, también cuando Lumora se inicia con el sistema. Elige cada una en "
     u"el menú de la carpeta o en Conexiones.",
     u"チェックした SSH 接続に適用されます。Lumora がシステムと一緒に起動したときも含みます。"
     u"フォルダーのメニューか「接続」でそれぞれ選んでください。"},
    // The desktop shell: tray, quit, notices, root screens.
    {u"Mensagem nova", u"New message", u"Mensaje nuevo", u"新しいメッセージ"},
    {u"Abrir", u"Open", u"Abrir", u"開く"},
    {u"Uso e limites", u"Usage and limits", u"Uso y límites", u"使用量と上限"},
    {u"Sair do Lumora", u"Quit Lumora", u"Salir de Lumora", u"Lumora を終了"},
    {u"Sair do Lumora?", u"Quit Lumora?", u"¿Salir de Lumora?", u"Lumora を終了しますか？"},
    {u"Conectado", u"Connected", u"Conectado", u"接続済み"},
    {u"conta conectada", u"account connected", u"cuenta conectada", u"アカウント接続済み"},
    {u"modo local, sem conta", u"local mode, no account", u"modo local, sin cuenta",
     u"ローカルモード、アカウントなし"},
    {u"Plano", u"Plan", u"Plan", u"プラン"},
    {u"Hoje", u"Today", u"Hoy", u"今日"},
    {u"tokens", u"tokens", u"tokens", u"トークン"},
    {u"sem limite", u"no limit", u"sin límite", u"上限なし"},
    {u"restante", u"remaining", u"restante", u"残り"},
    {u"mi", u"M", u"M", u"百万"},
    {u"mil", u"K", u"mil", u"千"},
    {u"Você tem 1 chat trabalhando agora.", u"You have 1 chat working right now.",
     u"Tienes 1 chat trabajando ahora.", u"現在 1 件のチャットが作業中です。"},
    {u"Você tem {quantidade} chats trabalhando agora.", u"You have {quantidade} chats working right now.",
     u"Tienes {quantidade} chats trabajando ahora.", u"現在 {quantidade} 件のチャットが作業中です。"},
    {u"Se sair, as respostas e ferramentas em execução serão interrompidas. Realmente deseja fechar o "
     u"Lumora?",
     u"If you quit, the answers and tools that are running will stop. Do you really want to close Lumora?",
     u"Si sales, las respuestas y herramientas en ejecución se interrumpirán. ¿Realmente quieres cerrar "
     u"Lumora?",
     u"終了すると、実行中の回答とツールは中断されます。本当に Lumora を閉じますか？"},
    {u"Continuar trabalhando", u"Keep working", u"Seguir trabajando", u"作業を続ける"},
    {u"Mensagens", u"Messages", u"Mensajes", u"メッセージ"},
    {u"Seu espaço de conversa, código e ferramentas de IA.",
     u"Your space for conversation, code and AI tools.",
     u"Tu espacio de conversación, código y herramientas de IA.",
     u"会話、コード、AI ツールのためのあなたのスペース。"},
    {u"Sobre o Lumora", u"About Lumora", u"Acerca de Lumora", u"Lumora について"},
    {u"Voltar", u"Back", u"Volver", u"戻る"},
    {u"Novo chat", u"New chat", u"Nuevo chat", u"新しいチャット"},
    {u"Relatar um problema", u"Report a problem", u"Informar un problema", u"問題を報告"},
    {u"Ajustes", u"Settings", u"Ajustes", u"設定"},
    {u"Mostrar ou ocultar as conversas", u"Show or hide conversations",
     u"Mostrar u ocultar las conversaciones", u"会話の表示を切り替え"},
    {u"Conversas", u"Conversations", u"Conversaciones", u"会話"},
    {u"Nenhuma conversa ainda.", u"No conversations yet.", u"Aún no hay conversaciones.",
     u"まだ会話はありません。"},
    {u"Como posso ajudar?", u"How can I help?", u"¿Cómo puedo ayudar?", u"何をお手伝いしましょうか？"},
    {u"Comece uma conversa nova com Ctrl+N.", u"Start a new chat with Ctrl+N.",
     u"Empieza un chat nuevo con Ctrl+N.", u"Ctrl+N で新しいチャットを始めます。"},
    {u"Boas-vindas ao Lumora", u"Welcome to Lumora", u"Te damos la bienvenida a Lumora",
     u"Lumora へようこそ"},
    {u"Configure um provedor de IA para começar a conversar. Suas conversas ficam neste computador.",
     u"Set up an AI provider to start chatting. Your conversations stay on this computer.",
     u"Configura un proveedor de IA para empezar a conversar. Tus conversaciones se quedan en este equipo.",
     u"AI プロバイダーを設定して会話を始めましょう。会話はこのコンピューターに保存されます。"},
    {u"Conta", u"Account", u"Cuenta", u"アカウント"},
    {u"Modo local, sem conta", u"Local mode, no account", u"Modo local, sin cuenta",
     u"ローカルモード、アカウントなし"},
    {u"Entre na conta para ver o uso de hoje.", u"Sign in to see today's usage.",
     u"Inicia sesión para ver el uso de hoy.", u"今日の使用量を見るにはサインインしてください。"},
    {u"Conte o que aconteceu; o relato vai com os detalhes técnicos.",
     u"Tell us what happened; the report carries the technical details.",
     u"Cuenta lo que pasó; el informe lleva los detalles técnicos.",
     u"何が起きたか教えてください。レポートには技術的な詳細が含まれます。"},
    {u"Conectado à janela principal.", u"Connected to the main window.", u"Conectado a la ventana principal.",
     u"メインウィンドウに接続しました。"},
    {u"Fechar", u"Close", u"Cerrar", u"閉じる"},
    {u"Não consegui concluir mesmo depois de revisar as falhas automaticamente. O que deu certo foi "
     u"preservado; confira abaixo o que ainda ficou pendente.",
     u"I couldn't finish even after reviewing the failures automatically. What worked was kept; see "
     u"below what is still pending.",
     u"No pude terminar ni después de revisar los fallos automáticamente. Lo que salió bien se "
     u"conservó; revisa abajo lo que quedó pendiente.",
     u"失敗を自動で見直しても完了できませんでした。うまくいった部分は保持しています。"
     u"残っている作業は下で確認してください。"},
    {u"O modelo parou sem executar. Toque em Continuar para tentar novamente.",
     u"The model stopped without acting. Tap Continue to try again.",
     u"El modelo se detuvo sin ejecutar. Toca Continuar para intentarlo de nuevo.",
     u"モデルは実行せずに止まりました。もう一度試すには「続ける」をタップしてください。"},
    {u"Revendo o que falhou e continuando automaticamente…",
     u"Reviewing what failed and continuing automatically…",
     u"Revisando lo que falló y continuando automáticamente…", u"失敗した箇所を見直して自動で続けています…"},
    {u"Escolha um projeto antes de usar Code com esta conta.", u"Choose a project before using Code with this account.",
     u"Elige un proyecto antes de usar Code con esta cuenta.", u"このアカウントで Code を使う前にプロジェクトを選んでください。"},
    {u"A pasta do projeto não existe neste aparelho.", u"The project folder does not exist on this device.",
     u"La carpeta del proyecto no existe en este dispositivo.", u"プロジェクトのフォルダーはこのデバイスにありません。"},
    {u"A proteção de arquivos está incompleta.", u"The file protection is incomplete.",
     u"La protección de archivos está incompleta.", u"ファイルの保護が不完全です。"},
    {u"Este cliente não oferece aprovação de arquivos pelo aplicativo. Escolha um cliente compatível antes de gravar.",
     u"This client does not offer file approval through the app. Choose a compatible client before writing.",
     u"Este cliente no ofrece aprobación de archivos desde la aplicación. Elige un cliente compatible antes de guardar.",
     u"このクライアントはアプリでのファイル承認に対応していません。書き込む前に対応するクライアントを選んでください。"},
    {u"O cliente oficial ultrapassou o tempo seguro.", u"The official client exceeded the safe time.",
     u"El cliente oficial superó el tiempo seguro.", u"公式クライアントが安全な時間を超えました。"},
    {u"O cliente oficial escreveu uma linha grande demais.", u"The official client wrote a line that is too long.",
     u"El cliente oficial escribió una línea demasiado larga.", u"公式クライアントが長すぎる行を出力しました。"},
    {u"Não consegui criar uma pasta temporária para o cliente.", u"I couldn't create a temporary folder for the client.",
     u"No pude crear una carpeta temporal para el cliente.", u"クライアント用の一時フォルダーを作成できませんでした。"},
    {u"Não consegui iniciar {id}: ", u"I couldn't start {id}: ", u"No pude iniciar {id}: ", u"{id} を開始できませんでした: "},
    {u"O cliente {id} falhou durante a execução: ", u"The {id} client failed while running: ",
     u"El cliente {id} falló durante la ejecución: ", u"{id} クライアントが実行中に失敗しました: "},
    {u"O cliente remoto ultrapassou o tempo seguro.", u"The remote client exceeded the safe time.",
     u"El cliente remoto superó el tiempo seguro.", u"リモートのクライアントが安全な時間を超えました。"},
    {u"O cliente remoto não retornou uma resposta legível.", u"The remote client didn't return a readable answer.",
     u"El cliente remoto no devolvió una respuesta legible.", u"リモートのクライアントから読み取れる応答が返りませんでした。"},
    {u"Não consegui executar o cliente no servidor.", u"I couldn't run the client on the server.",
     u"No pude ejecutar el cliente en el servidor.", u"サーバーでクライアントを実行できませんでした。"},
    {u"O canal de arquivos do servidor não respondeu a tempo.", u"The server's file channel didn't answer in time.",
     u"El canal de archivos del servidor no respondió a tiempo.", u"サーバーのファイルチャネルが時間内に応答しませんでした。"},
    {u"Nenhum provedor com sincronização ativa.", u"No provider with sync turned on.",
     u"Ningún proveedor con sincronización activa.", u"同期が有効なプロバイダーがありません。"},
    {u"Algumas conversas não responderam e serão tentadas de novo.",
     u"Some conversations did not respond and will be tried again.",
     u"Algunas conversaciones no respondieron y se intentarán de nuevo.",
     u"応答しなかった会話があります。もう一度試します。"},
    {u"Não consegui falar com o servidor agora. Vou tentar de novo sozinho.",
     u"I couldn't reach the server right now. I'll try again on my own.",
     u"No pude comunicarme con el servidor ahora. Lo intentaré de nuevo automáticamente.",
     u"今はサーバーに接続できませんでした。自動的にもう一度試します。"},
    {u"Sua sessão expirou. Entre de novo na conta para sincronizar.",
     u"Your session expired. Sign in again to sync.",
     u"Tu sesión expiró. Vuelve a iniciar sesión para sincronizar.",
     u"セッションの有効期限が切れました。同期するにはもう一度サインインしてください。"},
    {u"Não consegui terminar a sincronização agora. Vou tentar de novo sozinho.",
     u"I couldn't finish syncing right now. I'll try again on my own.",
     u"No pude terminar la sincronización ahora. Lo intentaré de nuevo automáticamente.",
     u"今は同期を完了できませんでした。自動的にもう一度試します。"},
    {u"A conexão falhou. Seu texto continua na caixa. Confira a internet e tente novamente.",
     u"The connection failed. Your text is still in the box. Check the internet and try again.",
     u"La conexión falló. Tu texto sigue en el cuadro. Revisa internet e inténtalo de nuevo.",
     u"接続に失敗しました。テキストは入力欄に残っています。インターネットを確認してもう一度お試しください。"},
    {u"Sua sessão expirou. Seu texto continua na caixa. Entre novamente em Ajustes → Conta.",
     u"Your session expired. Your text is still in the box. Sign in again in Settings → Account.",
     u"Tu sesión expiró. Tu texto sigue en el cuadro. Vuelve a iniciar sesión en Ajustes → Cuenta.",
     u"セッションの有効期限が切れました。テキストは入力欄に残っています。設定 → "
     u"アカウントでもう一度サインインしてください。"},
    {u"Não consegui preparar a mensagem. Seu texto continua na caixa. Revise os anexos antes de tentar "
     u"novamente.",
     u"I couldn't prepare the message. Your text is still in the box. Check the attachments before trying "
     u"again.",
     u"No pude preparar el mensaje. Tu texto sigue en el cuadro. Revisa los adjuntos antes de intentarlo de "
     u"nuevo.",
     u"メッセージを準備できませんでした。テキストは入力欄に残っています。もう一度試す前に添付ファイルを確認し"
     u"てください。"},
    {u"Nova conversa da ZU", u"New ZU chat", u"Nuevo chat de ZU", u"ZUの新しいチャット"},
    {u"Chegou uma conversa nova na sua conta.", u"A new chat arrived in your account.",
     u"Llegó un chat nuevo a tu cuenta.", u"アカウントに新しいチャットが届きました。"},
    {u"O nome mudou aqui, mas não no servidor.", u"The name changed here, but not on the server.",
     u"El nombre cambió aquí, pero no en el servidor.",
     u"名前はここで変わりましたが、サーバーでは変わっていません。"},
    {u"Esta conversa trabalha nesse servidor. Estou tentando reconectar sozinho — se quiser não esperar, use "
     u"o botão.",
     u"This conversation works on that server. I'm trying to reconnect on my own — if you'd rather not wait, "
     u"use the button.",
     u"Esta conversación trabaja en ese servidor. Estoy intentando reconectar solo — si no quieres esperar, "
     u"usa el botón.",
     u"この会話はそのサーバーで動作します。自動で再接続しています。待たない場合はボタンを使ってください。"},
    {u"Esta conversa trabalha nesse servidor. Corrija o motivo e reconecte para continuar.",
     u"This conversation works on that server. Fix the cause and reconnect to continue.",
     u"Esta conversación trabaja en ese servidor. Corrige el motivo y vuelve a conectar para continuar.",
     u"この会話はそのサーバーで動作します。原因を直して再接続すると続けられます。"},
    {u"Motivo da falha:", u"Reason for the failure:", u"Motivo del fallo:", u"失敗の理由:"},
    // The message view: prompts, answers, their actions and blocks.
    {u"código", u"code", u"código", u"コード"},
    {u"Copiar código", u"Copy code", u"Copiar código", u"コードをコピー"},
    {u"Imagem sensível", u"Sensitive image", u"Imagen sensible", u"センシティブな画像"},
    {u"Imagem", u"Image", u"Imagen", u"画像"},
    {u"Abrir imagem", u"Open image", u"Abrir imagen", u"画像を開く"},
    {u"Guardar imagem", u"Keep image", u"Guardar imagen", u"画像を保存"},
    {u"Resumo da conversa até aqui", u"Summary of the chat so far", u"Resumen de la conversación hasta aquí",
     u"ここまでの会話の要約"},
    {u"Este provedor não está configurado para pesquisar na internet.",
     u"This provider is not set up to search the web.",
     u"Este proveedor no está configurado para buscar en internet.",
     u"このプロバイダーはウェブ検索用に設定されていません。"},
    {u"Habilite essa capacidade nas configurações para continuar.",
     u"Turn this capability on in the settings to continue.",
     u"Activa esta capacidad en Ajustes para continuar.",
     u"続行するには設定でこの機能をオンにしてください。"},
    {u"A pesquisa na internet não está liberada nesta conversa.", u"Web search is not allowed in this chat.",
     u"La búsqueda en internet no está permitida en esta conversación.",
     u"この会話ではウェブ検索が許可されていません。"},
    {u"Se você quiser, ative aqui e eu continuo esta pesquisa para você.",
     u"If you like, turn it on here and I will carry on with this search for you.",
     u"Si quieres, actívala aquí y continúo esta búsqueda por ti.",
     u"よろしければここでオンにしてください。この検索を続けます。"},
    {u"Ativar e pesquisar", u"Turn on and search", u"Activar y buscar", u"オンにして検索"},
    {u"{n} mídias excluídas", u"{n} media deleted", u"{n} medios eliminados", u"{n} 件のメディアを削除済み"},
    {u"Mensagem fixada", u"Pinned message", u"Mensaje fijado", u"固定されたメッセージ"},
    {u"Editar e reenviar", u"Edit and resend", u"Editar y reenviar", u"編集して再送信"},
    {u"Gostei", u"Good answer", u"Me gusta", u"良い回答"},
    {u"Não gostei", u"Bad answer", u"No me gusta", u"良くない回答"},
    {u"Regenerar", u"Regenerate", u"Regenerar", u"再生成"},
    {u"Interromper", u"Stop", u"Detener", u"停止"},
    {u"Assistente", u"Assistant", u"Asistente", u"アシスタント"},
    {u"Pensando…", u"Thinking…", u"Pensando…", u"考えています…"},
    {u"Raciocinando…", u"Reasoning…", u"Razonando…", u"推論しています…"},
    {u"Raciocínio", u"Reasoning", u"Razonamiento", u"推論"},
    {u"Interrompido por você.", u"Stopped by you.", u"Detenido por ti.", u"あなたが停止しました。"},
    {u"modelo", u"model", u"modelo", u"モデル"},
    {u"tokens de saída", u"output tokens", u"tokens de salida", u"出力トークン"},
    {u"em %1", u"in %1", u"en %1", u"%1で完了"},
    {u"tokens: %1 de entrada, %2 de saída", u"tokens: %1 in, %2 out", u"tokens: %1 de entrada, %2 de salida",
     u"トークン: 入力 %1、出力 %2"},
    {u"IA da equipe", u"Team AI", u"IA del equipo", u"チームのAI"},
    {u"Alguém", u"Someone", u"Alguien", u"誰か"},
    {u"Encaminhada", u"Forwarded", u"Reenviado", u"転送"},
    {u"Falhou. Mande de novo.", u"Failed. Send it again.", u"Falló. Envíalo de nuevo.",
     u"失敗しました。もう一度送信してください。"},
    {u"Copiar", u"Copy", u"Copiar", u"コピー"},
    {u"Continuar", u"Continue", u"Continuar", u"続行"},
    {u"Entrar", u"Sign in", u"Iniciar sesión", u"サインイン"},
    {u"Mais", u"More", u"Más", u"その他"},
    {u"Configurar", u"Set up", u"Configurar", u"設定する"},
    {u"Parar", u"Stop", u"Detener", u"停止"},
    // Provider pages: the editor, its pickers, the official accounts, the install dialog and the cards.
    {u"Novo provedor", u"New provider", u"Nuevo proveedor", u"新しいプロバイダー"},
    {u"Editar provedor", u"Edit provider", u"Editar proveedor", u"プロバイダーを編集"},
    {u"Assinaturas oficiais", u"Official subscriptions", u"Suscripciones oficiales",
     u"公式サブスクリプション"},
    {u"Remover", u"Remove", u"Eliminar", u"削除"},
    {u"Remover provedor?", u"Remove provider?", u"¿Eliminar proveedor?", u"プロバイダーを削除しますか?"},
    {u"A chave salva neste aparelho também será apagada.",
     u"The key saved on this device will also be deleted.",
     u"La clave guardada en este dispositivo también se borrará.",
     u"この端末に保存されたキーも削除されます。"},
    {u"Cancelar", u"Cancel", u"Cancelar", u"キャンセル"},
    {u"Lumora é o provedor da Talvex. Crie sua conta em {host}, gere a chave pessoal no perfil e cole "
     u"abaixo.",
     u"Lumora is Talvex's provider. Create your account at {host}, generate your personal key in your "
     u"profile and "
     u"paste it below.",
     u"Lumora es el proveedor de Talvex. Crea tu cuenta en {host}, genera la clave personal en el perfil y "
     u"pégala "
     u"abajo.",
     u"Lumora は Talvex のプロバイダーです。{host} "
     u"でアカウントを作成し、プロフィールで個人キーを発行して下に貼り付けて"
     u"ください。"},
    {u"Este é o Lumora que vem no app. Endereço e chave são nossos: ao entrar na sua conta, a chave troca "
     u"sozinha e "
     u"suas conversas passam a sincronizar. Para apontar para outro lugar, adicione um provedor seu.",
     u"This is the Lumora that comes with the app. The address and key are ours: when you sign in to your "
     u"account, "
     u"the key changes by itself and your chats start syncing. To point somewhere else, add a provider of "
     u"your own.",
     u"Este es el Lumora que viene con la app. La dirección y la clave son nuestras: al iniciar sesión en tu "
     u"cuenta, "
     u"la clave cambia sola y tus conversaciones empiezan a sincronizarse. Para apuntar a otro lugar, añade "
     u"un "
     u"proveedor propio.",
     u"これはアプリに付属する Lumora "
     u"です。アドレスとキーは私たちのものです。アカウントにサインインするとキーは自動で"
     u"切り替わり、会話の同期が始まります。別の場所を使うには、自分のプロバイダーを追加してください。"},
    {u"Identidade", u"Identity", u"Identidad", u"基本情報"},
    {u"Nome", u"Name", u"Nombre", u"名前"},
    {u"URL base", u"Base URL", u"URL base", u"ベース URL"},
    {u"Chave de API", u"API key", u"Clave de API", u"API キー"},
    {u"Guardada criptografada no aparelho. Nunca sai daqui a não ser para o provedor.",
     u"Stored encrypted on this device. It never leaves it except to go to the provider.",
     u"Guardada cifrada en el dispositivo. Nunca sale de aquí salvo hacia el proveedor.",
     u"端末に暗号化して保存されます。プロバイダーに送る以外、外に出ることはありません。"},
    {u"Mostrar chave", u"Show key", u"Mostrar clave", u"キーを表示"},
    {u"Esconder chave", u"Hide key", u"Ocultar clave", u"キーを隠す"},
    {u"Pegar uma chave em", u"Get a key at", u"Obtener una clave en", u"キーの取得先:"},
    {u"Encontrar automaticamente", u"Find automatically", u"Encontrar automáticamente", u"自動で探す"},
    {u"Comportamento", u"Behaviour", u"Comportamiento", u"動作"},
    {u"Modelo padrão", u"Default model", u"Modelo predeterminado", u"既定のモデル"},
    {u"Buscar modelos", u"Fetch models", u"Buscar modelos", u"モデルを取得"},
    {u"1 modelo", u"1 model", u"1 modelo", u"1 件のモデル"},
    {u"%1 modelos", u"%1 models", u"%1 modelos", u"%1 件のモデル"},
    {u"%1/%2 modelos", u"%1/%2 models", u"%1/%2 modelos", u"%1/%2 件のモデル"},
    {u"Modelos que aparecem", u"Models shown", u"Modelos que aparecen", u"表示するモデル"},
    {u"Todos", u"All", u"Todos", u"すべて"},
    {u"Instrução de sistema (opcional)", u"System instruction (optional)",
     u"Instrucción de sistema (opcional)", u"システム指示(任意)"},
    {u"Enviar imagens (visão)", u"Send images (vision)", u"Enviar imágenes (visión)",
     u"画像を送信(ビジョン)"},
    {u"Desligue se o modelo não aceitar imagens.", u"Turn off if the model does not accept images.",
     u"Desactívalo si el modelo no acepta imágenes.",
     u"モデルが画像に対応していない場合はオフにしてください。"},
    {u"Temperatura", u"Temperature", u"Temperatura", u"温度"},
    {u"Pesquisar na internet", u"Search the web", u"Buscar en internet", u"ウェブ検索"},
    {u"Oferece busca web quando ela estiver ligada na conversa.",
     u"Offers web search when it is turned on in the chat.",
     u"Ofrece búsqueda web cuando esté activada en la conversación.",
     u"会話でウェブ検索がオンのときに利用できます。"},
    {u"Gerar imagens", u"Generate images", u"Generar imágenes", u"画像を生成"},
    {u"Usa /v1/images/generations com o mesmo modelo selecionado no chat.",
     u"Uses /v1/images/generations with the same model selected in the chat.",
     u"Usa /v1/images/generations con el mismo modelo seleccionado en el chat.",
     u"チャットで選んだモデルで /v1/images/generations を使います。"},
    {u"Usar quando os créditos do motor acabarem", u"Use when the engine's credits run out",
     u"Usar cuando se acaben los créditos del motor", u"エンジンのクレジットが尽きたときに使う"},
    {u"O Lumora só muda para este provedor quando a rota escolhida confirmar crédito ou cota esgotados.",
     u"Lumora only switches to this provider when the chosen route confirms that its credit or quota ran "
     u"out.",
     u"Lumora solo cambia a este proveedor cuando la ruta elegida confirma que se agotó el crédito o la "
     u"cuota.",
     u"選んだルートでクレジットまたは利用枠の終了が確認されたときだけ、Lumora "
     u"はこのプロバイダーに切り替えます。"},
    {u"Avançado", u"Advanced", u"Avanzado", u"詳細設定"},
    {u"recomendado", u"recommended", u"recomendado", u"推奨値"},
    {u"Resumir conversa longa automaticamente", u"Summarise long chats automatically",
     u"Resumir conversaciones largas automáticamente", u"長い会話を自動で要約"},
    {u"O começo da conversa vira um resumo e para de ser reenviado a cada pergunta.",
     u"The start of the chat becomes a summary and is no longer sent again with every question.",
     u"El comienzo de la conversación se convierte en un resumen y deja de reenviarse en cada pregunta.",
     u"会話の冒頭を要約にし、質問のたびに再送しないようにします。"},
    {u"Resumir a partir de", u"Summarise from", u"Resumir a partir de", u"要約を始める長さ"},
    {u"{n} mil tokens", u"{n} thousand tokens", u"{n} mil tokens", u"{n} 千トークン"},
    {u"Voltas de ferramenta (opcional)", u"Tool rounds (optional)", u"Rondas de herramientas (opcional)",
     u"ツールの往復回数(任意)"},
    {u"Tempo máximo do ciclo em minutos (opcional)", u"Maximum cycle time in minutes (optional)",
     u"Tiempo máximo del ciclo en minutos (opcional)", u"サイクルの最大時間(分・任意)"},
    {u"Deixe em branco para usar o limite automático. Estes campos existem principalmente para proteger "
     u"modelos "
     u"locais; provedores da casa e oficiais já recebem limites maiores por modo.",
     u"Leave blank to use the automatic limit. These fields exist mainly to protect local models; house and "
     u"official providers already get larger limits per mode.",
     u"Déjalo en blanco para usar el límite automático. Estos campos existen sobre todo para proteger "
     u"modelos "
     u"locales; los proveedores de la casa y los oficiales ya reciben límites mayores por modo.",
     u"空欄なら自動の上限を使います。これらの項目は主にローカルモデルを守るためのものです。ハウスと公式のプロ"
     u"バイダーに"
     u"はモードごとにより大きな上限がすでにあります。"},
    {u"Testar", u"Test", u"Probar", u"テスト"},
    {u"Salvar", u"Save", u"Guardar", u"保存"},
    {u"Algo deu errado.", u"Something went wrong.", u"Algo salió mal.", u"問題が発生しました。"},
    {u"{n} modelo(s) disponíveis.", u"{n} model(s) available.", u"{n} modelo(s) disponibles.",
     u"利用できるモデル: {n} 件。"},
    {u"Conta reconhecida: dá para sincronizar o histórico.",
     u"Account recognised: your history can be synced.",
     u"Cuenta reconocida: se puede sincronizar el historial.",
     u"アカウントを認識しました。履歴を同期できます。"},
    {u"Pesquisa na internet habilitada.", u"Web search enabled.", u"Búsqueda en internet habilitada.",
     u"ウェブ検索を有効にしました。"},
    {u"Geração de imagens habilitada em /v1/images/generations.",
     u"Image generation enabled at /v1/images/generations.",
     u"Generación de imágenes habilitada en /v1/images/generations.",
     u"/v1/images/generations で画像生成を有効にしました。"},
    {u"homologação completa", u"full certification", u"homologación completa", u"完全認定"},
    {u"aprovação básica", u"basic approval", u"aprobación básica", u"基本承認"},
    {u"não aprovado", u"not approved", u"no aprobado", u"未承認"},
    {u"Informe a URL base (ex.: {url}).", u"Enter the base URL (e.g. {url}).",
     u"Indica la URL base (p. ej.: {url}).", u"ベース URL を入力してください(例: {url})。"},
    {u"O cofre de senhas do sistema não respondeu — a chave não foi guardada.",
     u"The system's password vault did not answer — the key was not saved.",
     u"El almacén de contraseñas del sistema no respondió — la clave no se guardó.",
     u"システムのパスワード保管庫が応答しませんでした — キーは保存されていません。"},
    {u"O chaveiro padrão do sistema está trancado ou ainda não existe — a chave não foi guardada. Crie ou "
     u"desbloqueie o chaveiro padrão da sua sessão e tente de novo.",
     u"The system's default keyring is locked or does not exist yet — the key was not saved. Create or unlock "
     u"your session's default keyring and try again.",
     u"El llavero predeterminado del sistema está bloqueado o aún no existe — la clave no se guardó. Crea o "
     u"desbloquea el llavero predeterminado de tu sesión e inténtalo de nuevo.",
     u"システムの既定のキーリングがロックされているか、まだありません — キーは保存されていません。"
     u"セッションの既定のキーリングを作成するかロックを解除して、もう一度お試しください。"},
    {u"O cofre de senhas do sistema não respondeu — a chave guardada não foi apagada.",
     u"The system's password vault did not answer — the saved key was not deleted.",
     u"El almacén de contraseñas del sistema no respondió — la clave guardada no se borró.",
     u"システムのパスワード保管庫が応答しませんでした — 保存済みのキーは削除されていません。"},
    {u"O cofre de senhas do sistema não respondeu — nada foi enviado sem a chave. Desbloqueie o cofre e tente "
     u"de novo.",
     u"The system's password vault did not answer — nothing was sent without the key. Unlock the vault and try "
     u"again.",
     u"El almacén de contraseñas del sistema no respondió — no se envió nada sin la clave. Desbloquea el "
     u"almacén e inténtalo de nuevo.",
     u"システムのパスワード保管庫が応答しませんでした — キーなしでは何も送信していません。保管庫のロックを解除して、"
     u"もう一度お試しください。"},
    {u"Chave guardada no cofre, que não abriu agora. Digite só para trocar.",
     u"Key kept in the vault, which did not open now. Type only to replace it.",
     u"Clave guardada en el almacén, que no se abrió ahora. Escribe solo para cambiarla.",
     u"キーは保管庫にありますが、今は開けませんでした。変更する場合のみ入力してください。"},
    {u"O cofre de senhas do sistema não apagou a chave — o provedor não foi removido.",
     u"The system's password vault did not delete the key — the provider was not removed.",
     u"El almacén de contraseñas del sistema no borró la clave — el proveedor no se quitó.",
     u"システムのパスワード保管庫がキーを削除しませんでした — プロバイダーは削除されていません。"},
    {u"Não consegui ler o cofre de senhas do sistema. A chave guardada fica como está, a menos que você "
     u"digite outra.",
     u"I could not read the system's password vault. The saved key stays as it is unless you type another "
     u"one.",
     u"No pude leer el almacén de contraseñas del sistema. La clave guardada se queda como está, salvo que "
     u"escribas otra.",
     u"システムのパスワード保管庫を読み込めませんでした。別のキーを入力しない限り、保存済みのキーはそのまま残ります。"},
    {u"Procurando servidores neste computador…", u"Looking for servers on this computer…",
     u"Buscando servidores en este equipo…", u"このコンピューターでサーバーを探しています…"},
    {u"Não encontrei esse servidor no computador. Abra o programa, inicie o servidor local e tente "
     u"novamente.",
     u"I couldn't find that server on this computer. Open the program, start its local server and try again.",
     u"No encontré ese servidor en el equipo. Abre el programa, inicia el servidor local e inténtalo de "
     u"nuevo.",
     u"このコンピューターにそのサーバーが見つかりません。プログラムを開いてローカルサーバーを起動し、もう一度"
     u"お試しくだ"
     u"さい。"},
    {u"{nome} encontrado · {n} modelo(s).", u"{nome} found · {n} model(s).",
     u"{nome} encontrado · {n} modelo(s).", u"{nome} が見つかりました · モデル {n} 件。"},
    {u"{nome} encontrado.", u"{nome} found.", u"{nome} encontrado.", u"{nome} が見つかりました。"},
    {u"Filtrar modelos", u"Filter models", u"Filtrar modelos", u"モデルを絞り込む"},
    {u"Escolha quais modelos aparecem no seletor.", u"Choose which models appear in the picker.",
     u"Elige qué modelos aparecen en el selector.", u"セレクターに表示するモデルを選んでください。"},
    {u"Marcar todos", u"Select all", u"Marcar todos", u"すべて選択"},
    {u"Desmarcar todos", u"Clear all", u"Desmarcar todos", u"すべて解除"},
    {u"Marque pelo menos um modelo.", u"Select at least one model.", u"Marca al menos un modelo.",
     u"少なくとも 1 つのモデルを選んでください。"},
    {u"Aplicar", u"Apply", u"Aplicar", u"適用"},
    {u"Homologação Code", u"Code certification", u"Homologación Code", u"Code 認定"},
    {u"Última verificação", u"Last check", u"Última verificación", u"最終確認"},
    {u"Ferramentas", u"Tools", u"Herramientas", u"ツール"},
    {u"Streaming", u"Streaming", u"Transmisión", u"ストリーミング"},
    {u"Cancelamento", u"Cancellation", u"Cancelación", u"キャンセル処理"},
    {u"Contexto longo", u"Long context", u"Contexto largo", u"長いコンテキスト"},
    {u"Tempo limite", u"Timeout", u"Tiempo límite", u"タイムアウト"},
    {u"Retomada", u"Resumption", u"Reanudación", u"再開"},
    {u"Não verificado", u"Not checked", u"No verificado", u"未確認"},
    {u"Aprovado", u"Passed", u"Aprobado", u"合格"},
    {u"Reprovado", u"Failed", u"Reprobado", u"不合格"},
    {u"Matriz Code completa comprovada neste ambiente.", u"Full Code matrix proven in this environment.",
     u"Matriz Code completa comprobada en este entorno.", u"この環境で Code マトリクス全体を確認済みです。"},
    {u"A homologação pertence a outro ambiente ou versão do cliente.",
     u"The certification belongs to another environment or client version.",
     u"La homologación pertenece a otro entorno o versión del cliente.",
     u"この認定は別の環境またはクライアントのバージョンのものです。"},
    {u"A aprovação antiga não contém as seis provas exigidas.",
     u"The old approval does not include the six required probes.",
     u"La aprobación antigua no contiene las seis pruebas exigidas.",
     u"以前の承認には必要な 6 つのテストが含まれていません。"},
    {u"A sonda não recebeu tool calling.", u"The probe received no tool calls.",
     u"La sonda no recibió llamadas a herramientas.", u"テストでツール呼び出しを受け取れませんでした。"},
    {u"O provedor declarou que este modelo não usa ferramentas.",
     u"The provider declared that this model does not use tools.",
     u"El proveedor declaró que este modelo no usa herramientas.",
     u"プロバイダーはこのモデルがツールを使わないと宣言しています。"},
    {u"O servidor declarou ferramentas, mas a sonda ainda não rodou.",
     u"The server declared tools, but the probe has not run yet.",
     u"El servidor declaró herramientas, pero la sonda aún no se ejecutó.",
     u"サーバーはツール対応を宣言していますが、テストはまだ実行されていません。"},
    {u"Ainda não foi comprovado que este modelo chama ferramentas.",
     u"It has not yet been proven that this model calls tools.",
     u"Aún no se ha comprobado que este modelo llame a herramientas.",
     u"このモデルがツールを呼び出せることはまだ確認されていません。"},
    // The official accounts.
    {u"Conta não conectada", u"Account not connected", u"Cuenta no conectada", u"アカウント未接続"},
    {u"Conta não conectada.", u"Account not connected.", u"Cuenta no conectada.",
     u"アカウントが接続されていません。"},
    {u"Cliente oficial não instalado", u"Official client not installed", u"Cliente oficial no instalado",
     u"公式クライアント未インストール"},
    {u"Conectado como", u"Connected as", u"Conectado como", u"接続中のアカウント:"},
    {u"plano", u"plan", u"plan", u"プラン"},
    {u"Conectar", u"Connect", u"Conectar", u"接続"},
    {u"Instalar", u"Install", u"Instalar", u"インストール"},
    {u"Desconectar", u"Disconnect", u"Desconectar", u"切断"},
    {u"A assinatura e o token permanecem no cliente oficial deste computador.",
     u"The subscription and the token stay in the official client on this computer.",
     u"La suscripción y el token permanecen en el cliente oficial de este equipo.",
     u"サブスクリプションとトークンはこのコンピューターの公式クライアントに残ります。"},
    {u"Modelos disponíveis", u"Available models", u"Modelos disponibles", u"利用できるモデル"},
    {u"Atualizar status", u"Refresh status", u"Actualizar estado", u"状態を更新"},
    {u"Testar Code", u"Test Code", u"Probar Code", u"Code をテスト"},
    {u"Este perfil usa somente o cliente oficial. Modelos, autenticação e limites são definidos pelo "
     u"provedor; não "
     u"há URL, chave de API, temperatura ou ajustes de modelo para editar aqui.",
     u"This profile uses only the official client. Models, sign-in and limits are set by the provider; there "
     u"is no "
     u"URL, API key, temperature or model setting to edit here.",
     u"Este perfil usa solo el cliente oficial. Los modelos, la autenticación y los límites los define el "
     u"proveedor; aquí no hay URL, clave de API, temperatura ni ajustes de modelo que editar.",
     u"このプロファイルは公式クライアントだけを使います。モデル、認証、上限はプロバイダーが決めるため、ここで"
     u"編集する "
     u"URL、API キー、温度、モデル設定はありません。"},
    {u"Conta já conectada no cliente oficial. ", u"Account already connected in the official client. ",
     u"Cuenta ya conectada en el cliente oficial. ",
     u"公式クライアントでアカウントはすでに接続されています。"},
    {u"Conta validada pelo cliente oficial; o Lumora não copiou seu token.",
     u"Account validated by the official client; Lumora did not copy your token.",
     u"Cuenta validada por el cliente oficial; Lumora no copió tu token.",
     u"公式クライアントでアカウントを確認しました。Lumora はトークンをコピーしていません。"},
    {u"Autenticação oficial aberta no navegador. Ao concluir, volte e toque em Testar.",
     u"Official sign-in opened in the browser. When you finish, come back and tap Test.",
     u"Autenticación oficial abierta en el navegador. Al terminar, vuelve y toca Probar.",
     u"公式のサインインをブラウザーで開きました。完了したら戻って「テスト」を押してください。"},
    {u"Autenticação iniciada pelo cliente oficial. Ao concluir, volte e toque em Testar.",
     u"Sign-in started by the official client. When you finish, come back and tap Test.",
     u"Autenticación iniciada por el cliente oficial. Al terminar, vuelve y toca Probar.",
     u"公式クライアントでサインインを開始しました。完了したら戻って「テスト」を押してください。"},
    {u"O Gemini oficial foi aberto. Escolha “Sign in with Google”; ao concluir, volte e toque em Testar.",
     u"The official Gemini opened. Choose “Sign in with Google”; when you finish, come back and tap Test.",
     u"Se abrió el Gemini oficial. Elige “Sign in with Google”; al terminar, vuelve y toca Probar.",
     u"公式の Gemini を開きました。「Sign in with Google」を選び、完了したら戻って「テスト」を押してください。"},
    {u"O Qwen Code foi aberto. Digite /auth e escolha Alibaba ModelStudio e o seu plano; ao concluir, volte e "
     u"toque em Testar.",
     u"Qwen Code opened. Type /auth and choose Alibaba ModelStudio and your plan; when you finish, come back "
     u"and tap Test.",
     u"Se abrió Qwen Code. Escribe /auth y elige Alibaba ModelStudio y tu plan; al terminar, vuelve y toca "
     u"Probar.",
     u"Qwen Code を開きました。/auth と入力し、Alibaba ModelStudio とご利用のプランを選んでください。完了したら"
     u"戻って「テスト」を押してください。"},
    {u"O Qwen Code foi aberto neste perfil Z.ai. Digite /auth, escolha Third-party Providers e Z.AI; ao "
     u"concluir, volte e toque em Testar.",
     u"Qwen Code opened in this Z.ai profile. Type /auth, choose Third-party Providers and Z.AI; when you "
     u"finish, come back and tap Test.",
     u"Se abrió Qwen Code en este perfil de Z.ai. Escribe /auth, elige Third-party Providers y Z.AI; al "
     u"terminar, vuelve y toca Probar.",
     u"この Z.ai プロファイルで Qwen Code を開きました。/auth と入力し、Third-party Providers と Z.AI を選んで"
     u"ください。完了したら戻って「テスト」を押してください。"},
    {u"O Qwen Code foi aberto neste perfil DeepSeek. Digite /auth, escolha Third-party Providers e DeepSeek; "
     u"ao concluir, volte e toque em Testar.",
     u"Qwen Code opened in this DeepSeek profile. Type /auth, choose Third-party Providers and DeepSeek; when "
     u"you finish, come back and tap Test.",
     u"Se abrió Qwen Code en este perfil de DeepSeek. Escribe /auth, elige Third-party Providers y DeepSeek; "
     u"al terminar, vuelve y toca Probar.",
     u"この DeepSeek プロファイルで Qwen Code を開きました。/auth と入力し、Third-party Providers と DeepSeek "
     u"を選んでください。完了したら戻って「テスト」を押してください。"},
    {u"O cliente Codex encerrou antes de abrir o OAuth.", u"The Codex client closed before opening the sign-in.",
     u"El cliente Codex se cerró antes de abrir el inicio de sesión.",
     u"Codex クライアントがサインインを開く前に終了しました。"},
    {u"O cliente Codex não respondeu a tempo.", u"The Codex client did not answer in time.",
     u"El cliente Codex no respondió a tiempo.", u"Codex クライアントが時間内に応答しませんでした。"},
    {u"O Codex não devolveu uma URL de autenticação.", u"Codex did not return a sign-in address.",
     u"Codex no devolvió una dirección de inicio de sesión.", u"Codex がサインインのアドレスを返しませんでした。"},
    {u"O Codex devolveu uma URL OAuth inválida.", u"Codex returned an invalid sign-in address.",
     u"Codex devolvió una dirección de inicio de sesión no válida.",
     u"Codex が無効なサインインのアドレスを返しました。"},
    {u"Não encontrei um terminal para abrir o cliente oficial. Rode {comando} no terminal e entre na sua "
     u"conta por "
     u"lá.",
     u"I couldn't find a terminal to open the official client. Run {comando} in a terminal and sign in "
     u"there.",
     u"No encontré una terminal para abrir el cliente oficial. Ejecuta {comando} en la terminal e inicia "
     u"sesión "
     u"allí.",
     u"公式クライアントを開くターミナルが見つかりません。ターミナルで {comando} "
     u"を実行してサインインしてください。"},
    {u"Não consegui abrir a página oficial de login.", u"I couldn't open the official sign-in page.",
     u"No pude abrir la página oficial de inicio de sesión.", u"公式のサインインページを開けませんでした。"},
    {u"O endereço de login recebido não é seguro e não foi aberto.",
     u"The sign-in address received is not secure and was not opened.",
     u"La dirección de inicio de sesión recibida no es segura y no se abrió.",
     u"受け取ったサインインのアドレスは安全ではないため、開きませんでした。"},
    {u"Desconectar conta oficial?", u"Disconnect the official account?", u"¿Desconectar la cuenta oficial?",
     u"公式アカウントを切断しますか?"},
    {u"Isso encerra a sessão deste provedor neste computador. O cliente continua instalado e você pode "
     u"conectar "
     u"novamente quando quiser.",
     u"This ends this provider's session on this computer. The client stays installed and you can connect "
     u"again "
     u"whenever you like.",
     u"Esto cierra la sesión de este proveedor en este equipo. El cliente sigue instalado y puedes volver a "
     u"conectarte cuando quieras.",
     u"このコンピューターでのこのプロバイダーのセッションを終了します。クライアントはインストールされたままで"
     u"、いつで"
     u"も再接続できます。"},
    {u"Conta desconectada do cliente oficial neste computador.",
     u"Account disconnected from the official client on this computer.",
     u"Cuenta desconectada del cliente oficial en este equipo.",
     u"このコンピューターの公式クライアントからアカウントを切断しました。"},
    {u"Conta desconectada deste perfil do Qwen Code no Lumora.",
     u"Account disconnected from this Qwen Code profile in Lumora.",
     u"Cuenta desconectada de este perfil de Qwen Code en Lumora.",
     u"Lumora のこの Qwen Code プロファイルからアカウントを切断しました。"},
    {u"O Gemini oficial foi aberto. Digite /logout para desconectar a conta e depois volte ao Lumora.",
     u"The official Gemini was opened. Type /logout to disconnect the account, then come back to Lumora.",
     u"Se abrió el Gemini oficial. Escribe /logout para desconectar la cuenta y luego vuelve a Lumora.",
     u"公式の Gemini を開きました。/logout と入力してアカウントを切断し、Lumora に戻ってください。"},
    {u"O cliente oficial recusou a desconexão (código {codigo}).",
     u"The official client refused to disconnect (code {codigo}).",
     u"El cliente oficial rechazó la desconexión (código {codigo}).",
     u"公式クライアントが切断を拒否しました(コード {codigo})。"},
    {u"Cliente oficial {id} não encontrado.", u"Official client {id} not found.",
     u"Cliente oficial {id} no encontrado.", u"公式クライアント {id} が見つかりません。"},
    {u"Cliente oficial {id} não encontrado neste computador.",
     u"Official client {id} not found on this computer.",
     u"Cliente oficial {id} no encontrado en este equipo.",
     u"このコンピューターに公式クライアント {id} が見つかりません。"},
    {u"Cliente Codex instalado; conta ainda não conectada.",
     u"Codex client installed; account not connected yet.",
     u"Cliente Codex instalado; la cuenta aún no está conectada.",
     u"Codex クライアントはインストール済みですが、アカウントはまだ接続されていません。"},
    {u"Não consegui consultar a conta Codex: ", u"I couldn't read the Codex account: ",
     u"No pude consultar la cuenta Codex: ", u"Codex アカウントを確認できませんでした: "},
    {u"o cliente encerrou antes de responder.", u"the client ended before answering.",
     u"el cliente terminó antes de responder.", u"クライアントが応答する前に終了しました。"},
    {u"o cliente não respondeu a tempo.", u"the client did not answer in time.",
     u"el cliente no respondió a tiempo.", u"クライアントが時間内に応答しませんでした。"},
    {u"O cliente oficial não respondeu a tempo.", u"The official client did not answer in time.",
     u"El cliente oficial no respondió a tiempo.", u"公式クライアントが時間内に応答しませんでした。"},
    {u"O cliente oficial não pôde ser aberto.", u"The official client could not be opened.",
     u"No se pudo abrir el cliente oficial.", u"公式クライアントを開けませんでした。"},
    {u"Cliente pronto.", u"Client ready.", u"Cliente listo.", u"クライアントの準備ができました。"},
    {u"O cliente abriu, mas a conta não devolveu uma resposta. Confira assinatura e limite.",
     u"The client opened, but the account returned no answer. Check your subscription and limit.",
     u"El cliente se abrió, pero la cuenta no devolvió respuesta. Revisa la suscripción y el límite.",
     u"クライアントは開きましたが、アカウントから応答がありませんでした。サブスクリプションと上限を確認してく"
     u"ださい。"},
    {u"Usa a assinatura conectada no cliente oficial Codex.",
     u"Uses the subscription connected in the official Codex client.",
     u"Usa la suscripción conectada en el cliente oficial Codex.",
     u"公式 Codex クライアントで接続したサブスクリプションを使います。"},
    {u"Usa a assinatura conectada no cliente oficial Claude Code.",
     u"Uses the subscription connected in the official Claude Code client.",
     u"Usa la suscripción conectada en el cliente oficial Claude Code.",
     u"公式 Claude Code クライアントで接続したサブスクリプションを使います。"},
    {u"Usa a conta Google conectada no Gemini CLI oficial.",
     u"Uses the Google account connected in the official Gemini CLI.",
     u"Usa la cuenta de Google conectada en el Gemini CLI oficial.",
     u"公式 Gemini CLI で接続した Google アカウントを使います。"},
    {u"Usa a assinatura da conta autenticada no GitHub Copilot CLI.",
     u"Uses the subscription of the account signed in to the GitHub Copilot CLI.",
     u"Usa la suscripción de la cuenta autenticada en GitHub Copilot CLI.",
     u"GitHub Copilot CLI にサインインしたアカウントのサブスクリプションを使います。"},
    {u"Usa o Coding Plan ou a chave da Alibaba configurados no Qwen Code oficial.",
     u"Uses the Coding Plan or the Alibaba key set up in the official Qwen Code.",
     u"Usa el Coding Plan o la clave de Alibaba configurados en el Qwen Code oficial.",
     u"公式 Qwen Code に設定した Coding Plan または Alibaba のキーを使います。"},
    {u"Usa a conta Z.ai configurada como provedor oficial de terceiros no Qwen Code.",
     u"Uses the Z.ai account set up as an official third-party provider in Qwen Code.",
     u"Usa la cuenta de Z.ai configurada como proveedor oficial de terceros en Qwen Code.",
     u"Qwen Code にサードパーティの公式プロバイダーとして設定した Z.ai アカウントを使います。"},
    {u"Usa a conta DeepSeek configurada como provedor oficial de terceiros no Qwen Code.",
     u"Uses the DeepSeek account set up as an official third-party provider in Qwen Code.",
     u"Usa la cuenta de DeepSeek configurada como proveedor oficial de terceros en Qwen Code.",
     u"Qwen Code にサードパーティの公式プロバイダーとして設定した DeepSeek アカウントを使います。"},
    {u"Usa a conta Meta conectada no cliente oficial Muse Code.",
     u"Uses the Meta account connected in the official Muse Code client.",
     u"Usa la cuenta de Meta conectada en el cliente oficial Muse Code.",
     u"公式 Muse Code クライアントで接続した Meta アカウントを使います。"},
    // The official client's installation.
    {u"Instalar {nome}", u"Install {nome}", u"Instalar {nome}", u"{nome} をインストール"},
    {u"O Lumora usa somente o instalador oficial do fabricante. Senha e token continuam fora do Lumora.",
     u"Lumora uses only the maker's official installer. Password and token stay outside Lumora.",
     u"Lumora usa solo el instalador oficial del fabricante. La contraseña y el token quedan fuera de "
     u"Lumora.",
     u"Lumora はメーカー公式のインストーラーだけを使います。パスワードとトークンは Lumora の外に残ります。"},
    {u"Preparando instalação", u"Preparing installation", u"Preparando la instalación",
     u"インストールを準備中"},
    {u"Conectando ao instalador oficial do fabricante…", u"Connecting to the maker's official installer…",
     u"Conectando con el instalador oficial del fabricante…",
     u"メーカー公式のインストーラーに接続しています…"},
    {u"Instalando", u"Installing", u"Instalando", u"インストール中"},
    {u"Verificando instalação", u"Checking installation", u"Verificando la instalación",
     u"インストールを確認中"},
    {u"Conferindo o cliente instalado…", u"Checking the installed client…",
     u"Comprobando el cliente instalado…", u"インストールしたクライアントを確認しています…"},
    {u"Instalação concluída", u"Installation complete", u"Instalación completada", u"インストール完了"},
    {u"Cliente oficial pronto neste computador.", u"Official client ready on this computer.",
     u"Cliente oficial listo en este equipo.", u"このコンピューターで公式クライアントの準備ができました。"},
    {u"A instalação falhou", u"The installation failed", u"La instalación falló",
     u"インストールに失敗しました"},
    {u"Interrompido", u"Interrupted", u"Interrumpido", u"中断"},
    {u"estimado", u"estimated", u"estimado", u"推定"},
    {u"{p}% · estimado", u"{p}% · estimated", u"{p}% · estimado", u"{p}% · 推定"},
    {u"Etapa {n} de 3", u"Step {n} of 3", u"Paso {n} de 3", u"ステップ {n}/3"},
    {u"{tempo} decorrido", u"{tempo} elapsed", u"{tempo} transcurrido", u"{tempo} 経過"},
    {u"~{tempo} restante", u"~{tempo} left", u"~{tempo} restante", u"残り約 {tempo}"},
    {u"Finalizando…", u"Finishing…", u"Finalizando…", u"仕上げ中…"},
    {u"O instalador oficial não informa bytes; percentual e tempo são estimados.",
     u"The official installer does not report bytes; percentage and time are estimates.",
     u"El instalador oficial no informa bytes; el porcentaje y el tiempo son estimados.",
     u"公式インストーラーはバイト数を報告しないため、割合と時間は推定です。"},
    {u"Tentar novamente", u"Try again", u"Intentar de nuevo", u"もう一度試す"},
    {u"Cliente oficial instalado com sucesso.", u"Official client installed successfully.",
     u"Cliente oficial instalado correctamente.", u"公式クライアントをインストールしました。"},
    {u"Cliente oficial já estava instalado e está pronto para usar.",
     u"The official client was already installed and is ready to use.",
     u"El cliente oficial ya estaba instalado y está listo para usar.",
     u"公式クライアントはすでにインストールされており、すぐに使えます。"},
    {u"Cliente oficial {id} já está instalado.", u"Official client {id} is already installed.",
     u"El cliente oficial {id} ya está instalado.",
     u"公式クライアント {id} はすでにインストールされています。"},
    {u"Instalação cancelada.", u"Installation cancelled.", u"Instalación cancelada.",
     u"インストールをキャンセルしました。"},
    {u"Já existe uma instalação em andamento.", u"An installation is already in progress.",
     u"Ya hay una instalación en curso.", u"すでにインストールが進行中です。"},
    {u"O instalador oficial encerrou com código {codigo}.",
     u"The official installer ended with code {codigo}.",
     u"El instalador oficial terminó con el código {codigo}.",
     u"公式インストーラーがコード {codigo} で終了しました。"},
    {u"O instalador terminou, mas o cliente ainda não foi encontrado. Reinicie o Lumora e tente novamente.",
     u"The installer finished, but the client was not found yet. Restart Lumora and try again.",
     u"El instalador terminó, pero aún no se encontró el cliente. Reinicia Lumora e inténtalo de nuevo.",
     u"インストーラーは終了しましたが、クライアントがまだ見つかりません。Lumora "
     u"を再起動してもう一度お試しください。"},
    {u"Este cliente não oferece instalação automática neste computador.",
     u"This client offers no automatic installation on this computer.",
     u"Este cliente no ofrece instalación automática en este equipo.",
     u"このクライアントはこのコンピューターでの自動インストールに対応していません。"},
    {u"O instalador oficial usa o npm, que não foi encontrado neste computador. Instale o Node.js e tente "
     u"novamente.",
     u"The official installer uses npm, which was not found on this computer. Install Node.js and try again.",
     u"El instalador oficial usa npm, que no se encontró en este equipo. Instala Node.js e inténtalo de "
     u"nuevo.",
     u"公式インストーラーは npm を使いますが、このコンピューターに見つかりません。Node.js "
     u"をインストールしてもう一度"
     u"お試しください。"},
    // The provider-runtime version block.
    {u"Atualização disponível", u"Update available", u"Actualización disponible", u"アップデートあり"},
    {u"atualizado", u"up to date", u"actualizado", u"最新"},
    {u"Atualizar provedor", u"Update provider", u"Actualizar proveedor", u"プロバイダーを更新"},
    {u"No terminal, rode:", u"In a terminal, run:", u"En la terminal, ejecuta:", u"ターミナルで実行:"},
    // The provider card.
    {u"Conta oficial", u"Official account", u"Cuenta oficial", u"公式アカウント"},
    {u"Chave própria", u"Own key", u"Clave propia", u"自分のキー"},
    {u"Local", u"Local", u"Local", u"ローカル"},
    {u"em uso", u"in use", u"en uso", u"使用中"},
    {u"Nenhum modelo carregado ainda.", u"No models loaded yet.", u"Todavía no se cargó ningún modelo.",
     u"まだモデルが読み込まれていません。"},
    {u"Modelos ativos", u"Active models", u"Modelos activos", u"有効なモデル"},
    {u"Atualizar modelos", u"Refresh models", u"Actualizar modelos", u"モデルを更新"},
    {u"Atualizando modelos…", u"Refreshing models…", u"Actualizando modelos…", u"モデルを更新中…"},
    {u"Lista atualizada às %1 · modelos: %2", u"List refreshed at %1 · models: %2",
     u"Lista actualizada a las %1 · modelos: %2", u"%1 に一覧を更新 · モデル: %2"},
    {u"Lista atualizada às %1: o servidor não listou nenhum modelo.",
     u"List refreshed at %1: the server listed no models.",
     u"Lista actualizada a las %1: el servidor no listó ningún modelo.",
     u"%1 に一覧を更新: サーバーはモデルを返しませんでした。"},
};

// The texts of the learning wiki and its guided tour.
constexpr Entrada tabelaGuiaAprender[] = {
    {u"Aprender", u"Learn", u"Aprender", u"学ぶ"},
    {u"Programar", u"Coding", u"Programación", u"コーディング"},
};

} // namespace

// Gives code outside this source file its way to the general table, whose array has internal
// linkage because it sits in an unnamed namespace. The span is a pointer to the first row plus a
// row count that the compiler takes from the array's type, so a row added to the array needs no
// number changed here. The array is a constant expression: it is ready before any dynamic
// initialisation runs, and it lasts until the process ends. The span may therefore be requested
// from the constructor of a static object and kept for as long as the caller likes.
std::span<const Entrada> geral() {
    // The array converts to the span without copying a row, so repeated calls cost next to nothing
    // and give the same pointer and length. Rows are seen as const, so a receiver can read them
    // but not edit a translation. They come out in source order, starting with "Nova conversa".
    // That order has no effect on lookup unless two rows carry the same Portuguese sentence.
    return tabelaGeral;
}

namespace {

// Holds the tables added through `Registro`, apart from the two arrays above. The unnamed
// namespace keeps this reference inside this source file, where just two places use it: the
// `Registro` constructor, which appends, and `tabelasDasAreas`, which copies. The list can
// therefore grow but never shrinks or gets reordered, and a table's position is fixed from the
// moment it is added. Keep the mutable reference private to preserve that; code elsewhere gets a
// copy.
std::vector<std::span<const Entrada>>& registradas() {
    // The vector is local to the function so that it is built on the first call, whoever makes it.
    // C++ does not fix the order in which static objects of different source files are
    // initialised. With a vector at namespace scope, a static `Registro` elsewhere could append to
    // it before its constructor had run. Built here, it exists by the time the first `push_back`
    // needs it. It also finishes construction before the static object that triggered it does, so
    // at exit it is destroyed after that object.
    static std::vector<std::span<const Entrada>> tabelas;
    // Returning a reference is what makes registration work: each call reaches the same vector,
    // while a return by value would have `push_back` fill a temporary and lose the table. The
    // reference stays valid until static objects are destroyed at exit. References or iterators to
    // single elements do not, because an append may move the vector's storage. The rows that the
    // spans point at stay where they are in either case.
    return tabelas;
}

} // namespace

// Gives the registered tables in the order in which their `Registro` objects were constructed.
// Within one source file, static objects are constructed in the order of their definitions;
// between source files that order is not something to rely on. A caller that lets the first table
// win a shared key should therefore not expect one area's file to beat another's. With nothing
// registered, the result is an empty vector, and a loop over it simply does nothing.
std::vector<std::span<const Entrada>> tabelasDasAreas() {
    // The return type is a value, so the reference is copied here. What gets copied is the list of
    // spans, a pointer and a length per table, and not the rows. The caller can loop over its copy
    // even if another `Registro` is constructed meanwhile, since that append touches the inner
    // vector alone. The other side of this is that the copy is a snapshot: a table registered
    // afterwards shows up on the next call, not in a copy already taken. Each call with registered
    // tables also allocates, so it suits building an index better than looking up a single text.
    return registradas();
}

// Constructing the object is the whole registration; no separate call has to follow. A `Registro`
// defined at namespace scope thus adds its table during static initialisation, without this file
// having to name that table. A table must be registered before the caller takes the list from
// `tabelasDasAreas`, or that copy will not have it. Nothing here locks the list, so construct
// these objects where no other thread is registering or reading tables.
Registro::Registro(std::span<const Entrada> tabela) {
    // Only the span is stored, so the rows behind it must live at least as long as the list is
    // used. A constant array at namespace scope, like the two in this file, meets that; an array
    // local to a function would leave a dangling pointer once the function returned. The table is
    // taken as it comes: an empty one is kept and later adds no keys, and one registered twice
    // appears twice. In `acrescentar` the second appearance changes nothing, because its keys are
    // already present.
    registradas().push_back(tabela);
}
// Gives the table of the learning guide separately from the general one because the two disagree
// on a key. "Programar" is "Write code" in the general table and "Coding" here, and in Spanish
// "Programar" against "Programación". Joining both arrays into one would put two rows with the
// same key in it. Kept apart, the caller decides which form is found, by the order in which it
// consults or merges the tables.
std::span<const Entrada> guiaAprender() {
    // As with the general table, the span covers the static array itself, so it stays valid for
    // the whole run and nothing is allocated. Its length also follows the array: with the present
    // rows it is 2, "Aprender" and "Programar". The first exists in this table alone, while the
    // second also exists in the general one, which makes this small table a handy check of what a
    // merge does with new and with repeated keys.
    return tabelaGuiaAprender;
}

namespace {

// Picks one language's form from a row, so that `indexar` and `acrescentar` share a single rule
// for which column belongs to which language. It returns a view of the row's characters and not a
// new string, which is why both can store the result in a map without owning any text. An empty
// form is returned as it is; deciding what emptiness means is left to the callers, and both skip
// the row. Portuguese needs no case here, since it is the key and is shown without a lookup.
std::u16string_view traducao(const Entrada& e, Lingua lingua) {
    // The row "Baixar" gives "Download" for `Lingua::en`, "Descargar" for `Lingua::es` and
    // "ダウンロード" for what remains. Japanese is the final branch and is not tested by name, so a
    // value added to `Lingua` would compile and quietly produce Japanese text. Anyone adding a
    // language has to extend this expression together with the rows.
    return lingua == Lingua::en ? e.en : lingua == Lingua::es ? e.es : e.ja;
}

} // namespace

// Builds the lookup map of one table in one language: the Portuguese sentence leads to its
// translation. The whole table is walked once, so that later lookups need not compare a sentence
// against row after row. The map holds views into the constant texts, so the table's characters
// must outlive it, as they do for the arrays in this file. One map serves one language; changing
// the language takes another call. Rows of further tables can then be added with `acrescentar`,
// using the same language.
Mapa indexar(std::span<const Entrada> tabela, Lingua lingua) {
    // The map starts empty on each call, so nothing from a previous language can remain in the
    // result. Were an old map reused, a sentence without a form in the new language would keep
    // showing its translation in the old one. It would not be missing, and so would not fall back
    // to Portuguese.
    Mapa mapa;
    // The number of rows is an upper limit for the number of entries, because a row adds at most
    // one key. Reserving it up front avoids growing the map repeatedly while a table of several
    // hundred rows is loaded. It is only a size hint: rows skipped below leave some room unused,
    // and correctness does not depend on it. The cast is there because a span counts in the
    // unsigned `size_t`, while Qt sizes are the signed `qsizetype`.
    mapa.reserve(qsizetype(tabela.size()));
    // Rows are taken by reference, so the loop copies none of them. The views stored below do not
    // depend on this reference: they take the address of the characters, which belong to the
    // string literals, and so remain good after the loop moves on. An empty table skips the loop
    // altogether. For the guide table the loop runs twice, first for "Aprender" and then for
    // "Programar".
    for (const Entrada& e : tabela) {
        // The form is fetched before anything is done with the key, because whether the row enters
        // the map depends on it alone. In the guide table with `Lingua::es`, the two passes yield
        // "Aprender" and "Programación". The first is spelled exactly like its Portuguese key, and
        // that is a real translation, not a gap: only an empty form counts as missing.
        const std::u16string_view t = traducao(e, lingua);
        // A sentence without a form in this language has to stay out of the map, so that looking
        // it up finds nothing and the Portuguese text is shown. Inserted with an empty value, it
        // would be found, and the interface would show a blank label or button. Skipping it also
        // leaves the key open, so a table merged later by `acrescentar` can still supply the
        // translation. Here `continue` drops this one row and the loop goes on with the next.
        if (t.empty()) continue;
        // Both views are made from a pointer and a length, so no characters are copied and no
        // terminator is searched for: "Baixar" becomes a view of 6 UTF-16 units and "Download" one
        // of 8. Placeholders go in untouched. The key is "{n} modelo(s) disponíveis." with its
        // braces, so the text must be looked up before the number is filled in; "3 modelo(s)
        // disponíveis." would match no row. Unlike `acrescentar`, this insertion does not first
        // ask whether the key is there, so keep each Portuguese sentence to one row per table.
        mapa.insert(QStringView(e.pt.data(), qsizetype(e.pt.size())),
                    QStringView(t.data(), qsizetype(t.size())));
    }
    // Handing the map over by value gives the caller its own index, which it may extend or replace
    // without affecting any other map. Moving it leaves the stored views correct, since they point
    // at the constant texts and not into the map. The guide table in English comes back with 2
    // entries, "Aprender" to "Learn" and "Programar" to "Coding". An empty table, or one with no
    // form in the requested language, gives an empty map, with which every text stays in
    // Portuguese.
    return mapa;
}

// Adds a further table to an existing map without changing what is already there, so the order of
// the calls sets the priority. Take the general table indexed in English and the guide table added
// to it: "Programar" stays "Write code" and "Aprender" comes in as "Learn". Start from the guide
// table and add the general one, and "Programar" is "Coding" instead. The map does not record its
// language, so `lingua` must be the one it was built with; another value would mix two languages
// in one interface.
void acrescentar(Mapa& mapa, std::span<const Entrada> tabela, Lingua lingua) {
    // The map is changed in place row by row, and each insertion is visible to the rows after it.
    // The rule that the first one wins therefore also holds inside a single table: if a sentence
    // appeared twice, its earlier row would stay. Running the same table through again with the
    // same language adds nothing, as each key with a form is already present. An empty table
    // leaves the map as it was. No room is reserved here, so the map grows as needed.
    for (const Entrada& e : tabela) {
        // The form comes from the same function that `indexar` uses, so a merged table reads its
        // columns exactly as the first one did. The view refers to the literal's own characters,
        // which matters here because the map outlives this call: a local string would be gone by
        // the time the map was consulted.
        const std::u16string_view t = traducao(e, lingua);
        // The key gets a name because it is used twice, to ask whether the sentence is known and
        // then to store it. Using one view for both guarantees that the sentence checked is the
        // sentence inserted. It is built even for rows that end up skipped, which costs a pointer
        // and a length and no allocation. Letter case counts: "Plano" and "plano" are separate
        // rows in the general table, giving "Plan" and "plan", and a merge keeps them as two keys.
        const QStringView chave(e.pt.data(), qsizetype(e.pt.size()));
        // Two different reasons skip a row. An empty form must not enter the map, or the sentence
        // would show as blank instead of falling back to Portuguese. A known key must keep its
        // present value, or a table added later would override an earlier one: "Programar" would
        // turn from "Write code" into "Coding" wherever the interface uses it. The emptiness test
        // comes first because it is the cheaper one and spares the map lookup. A key that an
        // earlier table left without a form is not in the map, so it passes and gets filled here.
        if (t.empty() || mapa.contains(chave)) continue;
        // Reached only with a non-empty form and a key the map does not have, so this adds an
        // entry and never replaces one. In the English example this is where "Aprender" gets
        // "Learn", while "Programar" has already been turned away. The map may rearrange its
        // storage as it grows, which is harmless to the texts because it holds only views of them.
        // It does mean that iterators or references into the map taken before the merge should not
        // be used after it.
        mapa.insert(chave, QStringView(t.data(), qsizetype(t.size())));
    }
}

} // namespace idioma_tabelas
