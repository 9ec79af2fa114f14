// Translation rows. Keys are compared exactly: case, accents, punctuation and
// trailing spaces count. A translation keeps the placeholders of its source.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// The texts of the whole interface.
constexpr Entrada tabelaGeral[] = {
    {u"Nova conversa", u"New chat", u"Nueva conversación", u"新しい会話"},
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
    {u"Conectado", u"Signed in", u"Conectado", u"サインイン中"},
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
    {u"Comece uma conversa nova com Ctrl+N.", u"Start a new conversation with Ctrl+N.",
     u"Empieza una conversación nueva con Ctrl+N.", u"Ctrl+N で新しい会話を始めます。"},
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
    {u"Este cliente oficial ainda não pode rodar neste aparelho.",
     u"This official client can't run on this device yet.",
     u"Este cliente oficial todavía no puede ejecutarse en este dispositivo.",
     u"この公式クライアントはまだこのデバイスで実行できません。"},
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
    {u"Nova conversa da ZU", u"New ZU conversation", u"Nueva conversación de ZU", u"ZUの新しい会話"},
    {u"Chegou uma conversa nova na sua conta.", u"A new conversation arrived in your account.",
     u"Llegó una conversación nueva a tu cuenta.", u"アカウントに新しい会話が届きました。"},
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
    {u"O modelo parou sem executar. Toque em Continuar para tentar novamente.",
     u"The model stopped without acting. Tap Continue to try again.",
     u"El modelo se detuvo sin ejecutar. Toca Continuar para intentarlo de nuevo.",
     u"モデルは実行せずに停止しました。「続行」をタップしてもう一度お試しください。"},
    {u"Resumo da conversa até aqui", u"Summary of the chat so far", u"Resumen de la conversación hasta aquí",
     u"ここまでの会話の要約"},
    {u"Este provedor não está configurado para pesquisar na internet.",
     u"This provider is not set up to search the web.",
     u"Este proveedor no está configurado para buscar en internet.",
     u"このプロバイダーはウェブ検索用に設定されていません。"},
    {u"Habilite essa capacidade nas configurações para continuar.",
     u"Turn this capability on in the settings to continue.",
     u"Activa esta capacidad en la configuración para continuar.",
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
};

// The texts of the project memory feature.
constexpr Entrada tabelaMemoriaDoProjeto[] = {
    {u"Memória do projeto", u"Project memory", u"Memoria del proyecto", u"プロジェクトメモリ"},
    {u"Recarregar", u"Refresh", u"Actualizar", u"更新"},
};

// The texts of the learning wiki and its guided tour.
constexpr Entrada tabelaGuiaAprender[] = {
    {u"Aprender", u"Learn", u"Aprender", u"学ぶ"},
    {u"Programar", u"Coding", u"Programación", u"コーディング"},
};

} // namespace

std::span<const Entrada> geral() {
    return tabelaGeral;
}

namespace {

std::vector<std::span<const Entrada>>& registradas() {
    static std::vector<std::span<const Entrada>> tabelas;
    return tabelas;
}

} // namespace

std::vector<std::span<const Entrada>> tabelasDasAreas() {
    return registradas();
}

Registro::Registro(std::span<const Entrada> tabela) {
    registradas().push_back(tabela);
}
std::span<const Entrada> memoriaDoProjeto() {
    return tabelaMemoriaDoProjeto;
}
std::span<const Entrada> guiaAprender() {
    return tabelaGuiaAprender;
}

namespace {

std::u16string_view traducao(const Entrada& e, Lingua lingua) {
    return lingua == Lingua::en ? e.en : lingua == Lingua::es ? e.es : e.ja;
}

} // namespace

Mapa indexar(std::span<const Entrada> tabela, Lingua lingua) {
    Mapa mapa;
    mapa.reserve(qsizetype(tabela.size()));
    for (const Entrada& e : tabela) {
        const std::u16string_view t = traducao(e, lingua);
        if (t.empty()) continue;
        mapa.insert(QStringView(e.pt.data(), qsizetype(e.pt.size())),
                    QStringView(t.data(), qsizetype(t.size())));
    }
    return mapa;
}

void acrescentar(Mapa& mapa, std::span<const Entrada> tabela, Lingua lingua) {
    for (const Entrada& e : tabela) {
        const std::u16string_view t = traducao(e, lingua);
        const QStringView chave(e.pt.data(), qsizetype(e.pt.size()));
        if (t.empty() || mapa.contains(chave)) continue;
        mapa.insert(chave, QStringView(t.data(), qsizetype(t.size())));
    }
}

} // namespace idioma_tabelas
