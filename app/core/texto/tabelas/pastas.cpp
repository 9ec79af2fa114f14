// Texts of the drawer's folders: the folder menu, deleting, renaming, reconnecting,
// managing the files of a place and the project panel.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    // The folder menu.
    {u"Remover da lista", u"Remove from list", u"Quitar de la lista", u"リストから削除"},
    {u"Localizar…", u"Locate…", u"Localizar…", u"場所を指定…"},
    {u"Detalhes", u"Details", u"Detalles", u"詳細"},
    {u"Gerenciar arquivos", u"Manage files", u"Administrar archivos", u"ファイルを管理"},
    {u"Renomear pasta", u"Rename folder", u"Cambiar nombre de la carpeta", u"フォルダ名を変更"},
    {u"Não conectar ao abrir o Lumora", u"Don't connect when Lumora opens", u"No conectar al abrir Lumora",
     u"Lumora の起動時に接続しない"},
    {u"Ressincronizar", u"Resync", u"Volver a sincronizar", u"再同期"},
    {u"Puxa pastas e projetos da sua conta de novo", u"Pulls folders and projects from your account again",
     u"Vuelve a traer carpetas y proyectos de tu cuenta",
     u"アカウントからフォルダとプロジェクトを再取得します"},
    {u"Excluir pasta", u"Delete folder", u"Eliminar carpeta", u"フォルダを削除"},
    {u"Só quando estiver vazia", u"Only when it is empty", u"Solo cuando esté vacía", u"空のときのみ"},
    {u"Sincronizado.", u"Synced.", u"Sincronizado.", u"同期しました。"},
    // Deleting.
    {u"Excluir pasta?", u"Delete folder?", u"¿Eliminar carpeta?", u"フォルダを削除しますか？"},
    {u"A pasta", u"The folder", u"La carpeta", u"フォルダ"},
    {u"está vazia e será removida.", u"is empty and will be removed.", u"está vacía y se eliminará.",
     u"は空なので削除されます。"},
    {u"Excluir", u"Delete", u"Eliminar", u"削除"},
    {u"Não dá para excluir", u"Can't delete", u"No se puede eliminar", u"削除できません"},
    {u"Esta pasta tem conversas dentro", u"This folder has chats in it", u"Esta carpeta tiene conversaciones",
     u"このフォルダには会話があります"},
    {u"guarda", u"holds", u"contiene", u"の会話数:"},
    {u"conversa", u"chat", u"conversación", u"件"},
    {u"conversas", u"chats", u"conversaciones", u"件"},
    {u"O que faço com elas?", u"What should I do with them?", u"¿Qué hago con ellas?", u"どうしますか？"},
    {u"Tirar da pasta e excluir", u"Move out and delete", u"Sacar de la carpeta y eliminar",
     u"フォルダから出して削除"},
    {u"Excluir tudo", u"Delete everything", u"Eliminar todo", u"すべて削除"},
    {u"Esta pasta é uma conexão. Para tirá-la daqui, exclua a conexão em Conexões remotas.",
     u"This folder is a connection. To remove it from here, delete the connection in Remote connections.",
     u"Esta carpeta es una conexión. Para quitarla de aquí, elimina la conexión en Conexiones remotas.",
     u"このフォルダは接続です。ここから外すには、「リモート接続」で接続を削除してください。"},
    {u"Esta pasta tem conversas dentro. Mova ou exclua as conversas antes de excluir a pasta.",
     u"This folder has chats in it. Move or delete the chats before deleting the folder.",
     u"Esta carpeta tiene conversaciones. Mueve o elimina las conversaciones antes de eliminar la carpeta.",
     u"このフォルダには会話があります。フォルダを削除する前に会話を移動または削除してください。"},
    // Reconnecting.
    {u"Não consegui reconectar", u"Couldn't reconnect", u"No pude volver a conectar",
     u"再接続できませんでした"},
    {u"Não consegui conectar e o servidor não disse por quê.",
     u"Couldn't connect and the server didn't say why.", u"No pude conectar y el servidor no dijo por qué.",
     u"接続できませんでした。サーバーは理由を返しませんでした。"},
    {u"Corrigir credencial", u"Fix credential", u"Corregir credencial", u"認証情報を修正"},
    {u"Senha", u"Password", u"Contraseña", u"パスワード"},
    // Opening and managing files.
    {u"Não consegui abrir a pasta", u"Couldn't open the folder", u"No pude abrir la carpeta",
     u"フォルダを開けませんでした"},
    {u"Fechar", u"Close", u"Cerrar", u"閉じる"},
    {u"Carregando…", u"Loading…", u"Cargando…", u"読み込み中…"},
    {u"Pasta vazia", u"Empty folder", u"Carpeta vacía", u"空のフォルダ"},
    {u"Sem conexão com o servidor.", u"No connection to the server.", u"Sin conexión con el servidor.",
     u"サーバーに接続していません。"},
    {u"A Zerudad só usa pastas locais liberadas.", u"Zerudad only uses local folders you released.",
     u"Zerudad solo usa carpetas locales liberadas.", u"Zerudad は許可されたローカルフォルダーだけを使います。"},
    {u"Checkpoint bloqueado: caminho com link simbólico.", u"Checkpoint blocked: the path has a symbolic link.",
     u"Punto de control bloqueado: la ruta tiene un enlace simbólico.",
     u"チェックポイントをブロックしました: パスにシンボリックリンクがあります。"},
    {u"O arquivo mudou durante a aprovação. Nada foi gravado.",
     u"The file changed during the approval. Nothing was written.",
     u"El archivo cambió durante la aprobación. No se guardó nada.",
     u"承認の間にファイルが変更されました。何も書き込んでいません。"},
    {u"Por segurança, a IA não grava dentro da pasta .git do projeto.",
     u"For safety, the AI doesn't write inside the project's .git folder.",
     u"Por seguridad, la IA no escribe dentro de la carpeta .git del proyecto.",
     u"安全のため、AI はプロジェクトの .git フォルダーの中には書き込みません。"},
    {u"Sem ligação com o outro aparelho.", u"No link to the other device.",
     u"Sin enlace con el otro dispositivo.", u"もう一方のデバイスとつながっていません。"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
