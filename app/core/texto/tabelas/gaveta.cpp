// The conversation drawer (header, tabs, organisation menu, rows, group headers, list
// states) and the local prompt queue.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

// Fragments such as "Aberta por", "só em" and "mais" have no space at their edges, so whoever
// joins them to a name or number must add it. Near twins differ on purpose: "Fixadas" and "Fixada"
// are both "Pinned" in English, but Spanish keeps plural and singular and Japanese has two
// wordings. Long literals may break inside a word or right after {nome}; the compiler joins the
// parts, so with notas.exe the Japanese begins "「notas.exe」は". A comma added at such a break would
// split one translation into two strings and push the rest out of their columns, while a comma
// missing between languages would fuse two of them.
constexpr Entrada tabela[] = {
    // Header and organisation.
    {u"Buscar no histórico", u"Search history", u"Buscar en el historial", u"履歴を検索"},
    {u"Organizar conversas", u"Organize conversations", u"Organizar conversaciones", u"会話を整理"},
    {u"Ocultar conversas", u"Hide conversations", u"Ocultar conversaciones", u"会話を隠す"},
    {u"Estilo dos chats", u"Chat style", u"Estilo de los chats", u"チャットの表示"},
    {u"Chats e pastas", u"Chats and folders", u"Chats y carpetas", u"チャットとフォルダー"},
    {u"Abas Chats/Local/Remoto", u"Chats/Local/Remote tabs", u"Pestañas Chats/Local/Remoto",
     u"チャット/ローカル/リモートのタブ"},
    {u"Mostrar arquivados", u"Show archived", u"Mostrar archivados", u"アーカイブ済みを表示"},
    // Tabs and list.
    {u"Chats", u"Chats", u"Chats", u"チャット"},
    {u"Remoto", u"Remote", u"Remoto", u"リモート"},
    {u"Carregar mais", u"Load more", u"Cargar más", u"さらに読み込む"},
    {u"mais", u"more", u"más", u"さらに"},
    {u"Nenhuma conversa encontrada.", u"No conversation matches.", u"Ninguna conversación coincide.",
     u"一致する会話はありません。"},
    // Group labels.
    {u"Fixadas", u"Pinned", u"Fijadas", u"ピン留め"},
    {u"Ontem", u"Yesterday", u"Ayer", u"昨日"},
    {u"agora", u"now", u"ahora", u"今"},
    {u"Últimos 7 dias", u"Last 7 days", u"Últimos 7 días", u"過去 7 日間"},
    {u"Este mês", u"This month", u"Este mes", u"今月"},
    {u"Janeiro", u"January", u"Enero", u"1月"},
    {u"Fevereiro", u"February", u"Febrero", u"2月"},
    {u"Março", u"March", u"Marzo", u"3月"},
    {u"Abril", u"April", u"Abril", u"4月"},
    {u"Maio", u"May", u"Mayo", u"5月"},
    {u"Junho", u"June", u"Junio", u"6月"},
    {u"Julho", u"July", u"Julio", u"7月"},
    {u"Agosto", u"August", u"Agosto", u"8月"},
    {u"Setembro", u"September", u"Septiembre", u"9月"},
    {u"Outubro", u"October", u"Octubre", u"10月"},
    {u"Novembro", u"November", u"Noviembre", u"11月"},
    {u"Dezembro", u"December", u"Diciembre", u"12月"},
    // Rows and group headers.
    {u"Aberta por", u"Opened by", u"Abierta por", u"開いた人"},
    {u"Agentes encontrados", u"Found agents", u"Agentes encontrados", u"見つかったエージェント"},
    {u"Fixada", u"Pinned", u"Fijada", u"ピン留め済み"},
    {u"Mais opções", u"More options", u"Más opciones", u"その他のオプション"},
    {u"Pasta não encontrada", u"Folder not found", u"Carpeta no encontrada", u"フォルダーが見つかりません"},
    {u"Não foi possível acessar a pasta.", u"The folder could not be accessed.", u"No se pudo acceder a la carpeta.",
     u"フォルダーにアクセスできませんでした。"},
    {u"Arquivados", u"Archived", u"Archivados", u"アーカイブ済み"},
    {u"{n} rodando", u"{n} running", u"{n} en ejecución", u"{n} 件実行中"},
    {u"não consegui perguntar agora", u"couldn't ask right now", u"no pude preguntar ahora",
     u"今は確認できませんでした"},
    {u"só o computador que hospeda sabe", u"only the host computer knows",
     u"solo lo sabe el equipo anfitrión", u"ホストのコンピューターだけが知っています"},
    {u"só em", u"only on", u"solo en", u"限定"},
    {u"Novo chat na pasta", u"New chat in folder", u"Nuevo chat en la carpeta",
     u"フォルダーに新しいチャット"},
    {u"Opções da pasta", u"Folder options", u"Opciones de la carpeta", u"フォルダーのオプション"},
    {u"recolhido", u"collapsed", u"contraído", u"折りたたみ"},
    {u"expandido", u"expanded", u"expandido", u"展開"},
    {u"Regras do projeto ativas", u"Project rules active", u"Reglas del proyecto activas",
     u"プロジェクトのルールが有効"},
    // List states.
    {u"Terminou", u"Finished", u"Terminó", u"完了"},
    {u"Trabalhando", u"Working", u"Trabajando", u"作業中"},
    {u"Precisa de você", u"Needs you", u"Te necesita", u"対応が必要"},
    // Prompt queue.
    {u"Item expirado antes de executar", u"Item expired before it ran",
     u"El elemento caducó antes de ejecutarse", u"実行前に期限切れになりました"},
    {u"Item interrompido ou com falha", u"Item interrupted or failed", u"Elemento interrumpido o con error",
     u"中断または失敗した項目"},
    // Navigation rail and account menu.
    {u"Início", u"Home", u"Inicio", u"ホーム"},
    {u"Biblioteca da conta", u"Account library", u"Biblioteca de la cuenta", u"アカウントのライブラリ"},
    {u"Acompanhar tarefas", u"Follow tasks", u"Seguir tareas", u"タスクを追跡"},
    {u"Conexões", u"Connections", u"Conexiones", u"接続"},
    {u"Personalizar", u"Customize", u"Personalizar", u"カスタマイズ"},
    {u"IA local", u"Local AI", u"IA local", u"ローカル AI"},
    {u"Aprender", u"Learn", u"Aprender", u"学ぶ"},
    {u"Administração", u"Administration", u"Administración", u"管理"},
    {u"Atalhos", u"Shortcuts", u"Atajos", u"ショートカット"},
    {u"Brivola, produtores e financeiro", u"Brivola, producers and finance",
     u"Brivola, productores y finanzas", u"Brivola、プロデューサー、経理"},
    {u"Conta e configurações", u"Account and settings", u"Cuenta y ajustes", u"アカウントと設定"},
    {u"gerente", u"manager", u"gerente", u"マネージャー"},
    {u"Convidado", u"Guest", u"Invitado", u"ゲスト"},
    {u"modo local", u"local mode", u"modo local", u"ローカルモード"},
    {u"Sincronize suas conversas e libere mais ferramentas.",
     u"Sync your conversations and unlock more tools.",
     u"Sincroniza tus conversaciones y desbloquea más herramientas.",
     u"会話を同期して、さらに多くのツールを使えるようにします。"},
    {u"Uso", u"Usage", u"Uso", u"使用状況"},
    {u"Sair", u"Sign out", u"Cerrar sesión", u"サインアウト"},
    {u"Sair da conta?", u"Sign out of your account?", u"¿Cerrar sesión?",
     u"アカウントからサインアウトしますか?"},
    {u"A chave é apagada deste aparelho. As conversas já baixadas continuam aqui, e nada é apagado no "
     u"servidor.",
     u"The key is erased from this device. Conversations already downloaded stay here, and nothing is "
     u"deleted on the "
     u"server.",
     u"La clave se borra de este dispositivo. Las conversaciones ya descargadas siguen aquí y no se borra "
     u"nada en el "
     u"servidor.",
     u"このデバイスからキーが削除されます。ダウンロード済みの会話はここに残り、サーバー上では何も削除されませ"
     u"ん。"},
    {u"Não consegui abrir este endereço.", u"I couldn't open this address.", u"No pude abrir esta dirección.",
     u"このアドレスを開けませんでした。"},
    // The desktop file menu.
    {u"Abrir este arquivo?", u"Open this file?", u"¿Abrir este archivo?", u"このファイルを開きますか?"},
    {u"“{nome}” é de um tipo que pode executar programas neste computador. Abra só se confiar em quem o "
     u"enviou.",
     u"“{nome}” is a type of file that can run programs on this computer. Open it only if you trust whoever "
     u"sent it.",
     u"“{nome}” es de un tipo que puede ejecutar programas en este equipo. Ábrelo solo si confías en quien "
     u"lo envió.",
     u"「{nome}"
     u"」はこのコンピューターでプログラムを実行できる種類のファイルです。送信者を信頼できる場合にのみ開いてく"
     u"ださい。"},
};

// Nothing defined in this file has external linkage, so no other source file can refer to it by
// name. The object file therefore has to be linked in directly: a linker taking members from a
// static library normally picks only those that resolve a needed symbol, and would leave this
// table out without an error. A static object in another source file also cannot rely on these
// rows during its own initialization, since the order between files is not fixed. The sign-out
// text above promises that the key is erased, downloaded conversations stay and the server loses
// nothing, so it must change along with that behaviour.
const idioma_tabelas::Registro registro(tabela);

} // namespace
