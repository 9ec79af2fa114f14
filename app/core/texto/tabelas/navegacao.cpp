// Texts of the navigation shell: the banners at the top, the title bar and its menus, the
// drawer's conversation menu with its dialogs, the place card of a folder and the notice
// destinations.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

// Each row holds one interface text in four UTF-16 versions, in the fixed order Portuguese,
// English, Spanish, Japanese, and the whole array goes to the object at the end of the file. The
// order carries the language, so swapped strings still compile and show the wrong one. Long texts
// are split into adjacent literals that the compiler joins: a piece needs its own trailing space,
// while Japanese pieces have none because it would show mid-word. A comma dropped between two
// columns joins two languages into one string. Some rows are fragments: "novas" becomes 件の新着,
// which follows a number, as in 3件の新着.
constexpr Entrada tabela[] = {
    // Banners.
    {u"Aviso", u"Notice", u"Aviso", u"お知らせ"},
    {u"novas", u"new", u"nuevas", u"件の新着"},
    // Title bar.
    {u"Avançar", u"Forward", u"Adelante", u"進む"},
    {u"Mostrar ou ocultar conversas", u"Show or hide chats", u"Mostrar u ocultar conversaciones",
     u"会話の表示/非表示"},
    {u"Arquivo", u"File", u"Archivo", u"ファイル"},
    {u"Editar", u"Edit", u"Editar", u"編集"},
    {u"Exibir", u"View", u"Ver", u"表示"},
    {u"Ajuda", u"Help", u"Ayuda", u"ヘルプ"},
    {u"Minimizar", u"Minimize", u"Minimizar", u"最小化"},
    {u"Maximizar", u"Maximize", u"Maximizar", u"最大化"},
    {u"Fechar janela", u"Close window", u"Cerrar ventana", u"ウィンドウを閉じる"},
    {u"Configurações", u"Settings", u"Ajustes", u"設定"},
    {u"Desfazer", u"Undo", u"Deshacer", u"元に戻す"},
    {u"Refazer", u"Redo", u"Rehacer", u"やり直す"},
    {u"Recortar", u"Cut", u"Cortar", u"切り取り"},
    {u"Colar", u"Paste", u"Pegar", u"貼り付け"},
    {u"Selecionar tudo", u"Select all", u"Seleccionar todo", u"すべて選択"},
    {u"Tela cheia", u"Full screen", u"Pantalla completa", u"全画面表示"},
    // The drawer's conversation menu.
    {u"Abrir ao lado", u"Open side by side", u"Abrir al lado", u"横に開く"},
    {u"Fixar", u"Pin", u"Fijar", u"ピン留め"},
    {u"Desafixar", u"Unpin", u"Desfijar", u"ピン留めを解除"},
    {u"Mover para pasta...", u"Move to folder...", u"Mover a carpeta...", u"フォルダーに移動..."},
    {u"Renomear", u"Rename", u"Cambiar nombre", u"名前を変更"},
    {u"Adicionar pessoas", u"Add people", u"Añadir personas", u"メンバーを追加"},
    {u"Mandar para a nuvem", u"Send to the cloud", u"Enviar a la nube", u"クラウドに送る"},
    {u"Tirar da nuvem", u"Remove from the cloud", u"Quitar de la nube", u"クラウドから外す"},
    {u"Arquivar", u"Archive", u"Archivar", u"アーカイブ"},
    {u"Exportar", u"Export", u"Exportar", u"エクスポート"},
    {u"Apagar conversa", u"Delete chat", u"Eliminar conversación", u"会話を削除"},
    {u"Você", u"You", u"Tú", u"あなた"},
    {u"Não foi possível concluir esta ação. Tente de novo.", u"This action couldn't be completed. Try again.",
     u"No se pudo completar esta acción. Inténtalo de nuevo.",
     u"この操作を完了できませんでした。もう一度お試しください。"},
    {u"Apagar conversa?", u"Delete chat?", u"¿Eliminar conversación?", u"会話を削除しますか？"},
    {u"Esta conversa está sincronizada. Ao apagar, ela será removida da sua conta e dos outros aparelhos "
     u"para não "
     u"voltar na próxima sincronização.",
     u"This chat is synced. Deleting it removes it from your account and your other devices so it doesn't "
     u"come "
     u"back at the next sync.",
     u"Esta conversación está sincronizada. Al eliminarla, se quitará de tu cuenta y de tus otros "
     u"dispositivos "
     u"para que no vuelva en la próxima sincronización.",
     u"この会話は同期されています。削除すると、次の同期で戻らないように、アカウントと他のデバイスからも削除さ"
     u"れます。"},
    {u"Isso remove as mensagens deste aparelho.", u"This removes the messages from this device.",
     u"Esto elimina los mensajes de este dispositivo.", u"このデバイスからメッセージを削除します。"},
    {u"Apagar em todos os aparelhos", u"Delete on all devices", u"Eliminar en todos los dispositivos",
     u"すべてのデバイスで削除"},
    {u"Apagar", u"Delete", u"Eliminar", u"削除"},
    {u"Não foi possível apagar a conversa.", u"The chat couldn't be deleted.",
     u"No se pudo eliminar la conversación.", u"会話を削除できませんでした。"},
    {u"Renomear conversa", u"Rename chat", u"Cambiar nombre de la conversación", u"会話の名前を変更"},
    {u"Mover para pasta", u"Move to folder", u"Mover a carpeta", u"フォルダーに移動"},
    {u"Sem pasta", u"No folder", u"Sin carpeta", u"フォルダーなし"},
    {u"Nova pasta...", u"New folder...", u"Nueva carpeta...", u"新しいフォルダー..."},
    {u"Nova pasta", u"New folder", u"Nueva carpeta", u"新しいフォルダー"},
    {u"Nome da pasta", u"Folder name", u"Nombre de la carpeta", u"フォルダー名"},
    {u"Criar", u"Create", u"Crear", u"作成"},
    {u"Tirar da nuvem?", u"Remove from the cloud?", u"¿Quitar de la nube?", u"クラウドから外しますか？"},
    {u"Mandar para a nuvem?", u"Send to the cloud?", u"¿Enviar a la nube?", u"クラウドに送りますか？"},
    {u"Esta conversa passa a viver só neste aparelho. O que já subiu continua na sua conta, mas para de ser "
     u"baixado por cima daqui.",
     u"This chat will live only on this device. What was already uploaded stays in your account, but it will "
     u"no "
     u"longer be downloaded over the copy here.",
     u"Esta conversación pasará a vivir solo en este dispositivo. Lo que ya se subió sigue en tu cuenta, "
     u"pero "
     u"deja de descargarse sobre la copia de aquí.",
     u"この会話はこのデバイスだけに保存されます。アップロード済みの内容はアカウントに残りますが、ここにある内"
     u"容に上書きでダウンロードされなくなります。"},
    {u"Esta conversa sobe para a sua conta como uma conversa NOVA. A versão antiga, se existir, continua lá "
     u"separada — juntar as duas exigiria escolher qual mensagem vale.",
     u"This chat goes up to your account as a NEW chat. The old version, if there is one, stays there "
     u"separately — merging the two would mean choosing which message counts.",
     u"Esta conversación sube a tu cuenta como un chat NUEVO. La versión antigua, si existe, sigue "
     u"allí "
     u"por separado: unir las dos exigiría elegir qué mensaje vale.",
     u"この会話は新しいチャットとしてアカウントにアップロードされます。古いバージョンがある場合は別に残ります — "
     u"2つを統合するには、どのメッセージを採用するか選ぶ必要があります。"},
    {u"Tirar", u"Remove", u"Quitar", u"外す"},
    {u"Mandar", u"Send", u"Enviar", u"送る"},
    // The place card.
    {u"Pasta", u"Folder", u"Carpeta", u"フォルダー"},
    {u"Projeto remoto (SSH)", u"Remote project (SSH)", u"Proyecto remoto (SSH)",
     u"リモートプロジェクト（SSH）"},
    {u"Projeto compartilhado por outro aparelho", u"Project shared by another device",
     u"Proyecto compartido por otro dispositivo", u"他のデバイスが共有しているプロジェクト"},
    {u"Projeto neste aparelho", u"Project on this device", u"Proyecto en este dispositivo",
     u"このデバイスのプロジェクト"},
    {u"Projeto de outro aparelho", u"Project from another device", u"Proyecto de otro dispositivo",
     u"他のデバイスのプロジェクト"},
    {u"Estado indisponível", u"Status unavailable", u"Estado no disponible", u"状態を取得できません"},
    {u"Desconectado", u"Disconnected", u"Desconectado", u"未接続"},
    {u"Compartilhado", u"Shared", u"Compartido", u"共有中"},
    {u"Neste aparelho", u"On this device", u"En este dispositivo", u"このデバイス"},
    {u"Outro aparelho", u"Another device", u"Otro dispositivo", u"他のデバイス"},
    {u"Computador Windows", u"Windows computer", u"Computadora Windows", u"Windowsパソコン"},
    {u"Mais antiga", u"Oldest", u"Más antigua", u"最も古い"},
    {u"Última atividade", u"Last activity", u"Última actividad", u"最終アクティビティ"},
    {u"Última conexão", u"Last connection", u"Última conexión", u"最終接続"},
    {u"Aparelho", u"Device", u"Dispositivo", u"デバイス"},
    {u"Pasta no aparelho", u"Folder on the device", u"Carpeta en el dispositivo", u"デバイス上のフォルダー"},
    {u"Servidor", u"Server", u"Servidor", u"サーバー"},
    {u"Hospedado por", u"Hosted by", u"Alojado por", u"ホスト"},
    {u"Nuvem", u"Cloud", u"Nube", u"クラウド"},
    {u"Este aparelho", u"This device", u"Este dispositivo", u"このデバイス"},
    {u"Ciclo", u"Cycle", u"Ciclo", u"サイクル"},
    {u"Executor", u"Executor", u"Ejecutor", u"実行者"},
    {u"Último checkpoint", u"Last checkpoint", u"Último punto de control", u"最後のチェックポイント"},
    {u"Próximo passo", u"Next step", u"Siguiente paso", u"次のステップ"},
    {u"Tarefas", u"Tasks", u"Tareas", u"タスク"},
    {u"Lendo detalhes do projeto...", u"Reading project details...", u"Leyendo detalles del proyecto...",
     u"プロジェクトの詳細を読み込んでいます..."},
    {u"As métricas aparecem quando a pasta ou o servidor está acessível.",
     u"Metrics appear when the folder or the server can be reached.",
     u"Las métricas aparecen cuando la carpeta o el servidor están accesibles.",
     u"フォルダーまたはサーバーにアクセスできるときに指標が表示されます。"},
    {u"arquivos", u"files", u"archivos", u"ファイル"},
    {u"no projeto", u"in the project", u"en el proyecto", u"（プロジェクト内）"},
    {u"livres", u"free", u"libres", u"空き"},
    {u"alterações locais", u"local changes", u"cambios locales", u"件のローカル変更"},
    {u"Última edição", u"Last edit", u"Última edición", u"最終編集"},
    {u"Totais parciais: a pasta é grande e continua disponível normalmente.",
     u"Partial totals: the folder is large and remains available as usual.",
     u"Totales parciales: la carpeta es grande y sigue disponible con normalidad.",
     u"合計は一部のみです：フォルダーが大きいためですが、通常どおり利用できます。"},
    {u"Renomear esta conexão", u"Rename this connection", u"Cambiar nombre de esta conexión",
     u"この接続の名前を変更"},
    {u"Nome que você vê", u"Name you see", u"Nombre que ves", u"表示される名前"},
    {u"Em branco, volta a ser \"%s\".", u"If left blank, it goes back to \"%s\".",
     u"En blanco, vuelve a ser \"%s\".", u"空欄にすると「%s」に戻ります。"},
    {u"Apelido muito longo (máximo 60 caracteres).", u"Nickname too long (60 characters at most).",
     u"Apodo demasiado largo (máximo 60 caracteres).", u"ニックネームが長すぎます（最大60文字）。"},
    {u"Não achei essa conexão para renomear.", u"I couldn't find that connection to rename.",
     u"No encontré esa conexión para cambiarle el nombre.", u"名前を変更する接続が見つかりませんでした。"},
    // Notice destinations.
    {u"Entre na conta que recebeu este aviso para abrir a conversa.",
     u"Sign in to the account that received this notice to open the chat.",
     u"Inicia sesión en la cuenta que recibió este aviso para abrir la conversación.",
     u"この通知を受け取ったアカウントにサインインすると会話を開けます。"},
    {u"Autorizar este computador?", u"Authorise this computer?", u"¿Autorizar este ordenador?",
     u"このコンピューターを許可しますか？"},
    {u"Um link pede que este computador execute as ferramentas de uma conversa conduzida pelo painel web. "
     u"Autorize somente se foi você quem abriu este link.",
     u"A link asks this computer to run the tools of a chat driven from the web panel. Authorise it only if "
     u"you opened this link yourself.",
     u"Un enlace pide que este ordenador ejecute las herramientas de una conversación dirigida desde el "
     u"panel "
     u"web. Autorízalo solo si fuiste tú quien abrió este enlace.",
     u"Web パネルから操作している会話のツールを、このコンピューターで実行するようリンクが求めています。"
     u"このリンクを自分で開いた場合にのみ許可してください。"},
    {u"Agora não", u"Not now", u"Ahora no", u"今はしない"},
    {u"Autorizar", u"Authorise", u"Autorizar", u"許可する"},
};

// Building this object is the only use the file makes of the table, and nothing below refers to it
// by name. It looks unused, but without it the rows above would reach no other code. It has to
// stay below the array it takes. The array is constexpr, so its rows are already in place when
// this constructor runs, even during program start-up. When editing rows, keep placeholders alike
// in all columns: the row about leaving the name blank has exactly one %s per language, and the
// nickname limit of 60 is written out in all four texts, so it changes in four places.
const idioma_tabelas::Registro registro(tabela);

} // namespace
