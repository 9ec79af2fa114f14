// The texts of the conversation, git and validation tools (the labels a person sees under
// an answer) and of the review of a turn's changes.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

// Rows with %1 or %2 carry the same numbers in each language, so a translation may move a marker
// but not drop or renumber it. With A and B, the row on a changed project reads "changed files in
// A, but the conversation now uses B". Other rows are pieces: "O projeto ", a name and " não está
// disponível neste aparelho." make one sentence, while the row without a name is a separate full
// text. "Consultou o banco (" leaves its parenthesis open in all four languages, so the closing
// one has to come from whoever completes the label. Long texts are adjacent literals that the
// compiler joins, so a space at a break must be written inside the quotes.
constexpr Entrada tabela[] = {
    // Conversation tools.
    {u"Sem resposta da pessoa", u"No answer from the person", u"Sin respuesta de la persona",
     u"相手からの回答なし"},
    {u"Pessoa respondeu: ", u"The person answered: ", u"La persona respondió: ", u"回答: "},
    {u"Sugeriu um chat: ", u"Suggested a chat: ", u"Sugirió un chat: ", u"チャットを提案: "},
    {u"Sem entrega entre conversas", u"No delivery between conversations",
     u"Sin entrega entre conversaciones", u"会話間の送信はありません"},
    {u"Mandou para ", u"Sent to ", u"Envió a ", u"送信先: "},
    {u"Não entreguei", u"Not delivered", u"No se entregó", u"送信できませんでした"},
    {u"Para qual conversa vai esta mensagem?", u"Which conversation should this message go to?",
     u"¿A qué conversación va este mensaje?", u"このメッセージをどの会話に送りますか?"},
    {u"Conversa sem título", u"Untitled conversation", u"Conversación sin título", u"無題の会話"},
    {u"Plano: ", u"Plan: ", u"Plan: ", u"プラン: "},
    // Git tools.
    {u"Não é um repositório Git", u"Not a Git repository", u"No es un repositorio Git",
     u"Git リポジトリではありません"},
    {u"Branch protegida", u"Protected branch", u"Rama protegida", u"保護されたブランチ"},
    {u"Git", u"Git", u"Git", u"Git"},
    {u"gh não autenticado", u"gh not signed in", u"gh sin sesión iniciada", u"gh にサインインしていません"},
    {u"Git e revisão", u"Git and review", u"Git y revisión", u"Git とレビュー"},
    // Validation.
    {u"Nenhum validador encontrado", u"No validator found", u"No se encontró ningún validador",
     u"検証ツールが見つかりません"},
    {u"Falhou validação", u"Validation failed", u"Falló la validación", u"検証に失敗しました"},
    {u"Projeto validado", u"Project validated", u"Proyecto validado", u"プロジェクトを検証しました"},
    // The project's memory file and database queries.
    {u"Leu a memória do projeto", u"Read the project's memory", u"Leyó la memoria del proyecto",
     u"プロジェクトのメモリを読みました"},
    {u"Projeto sem memória", u"Project without memory", u"Proyecto sin memoria", u"プロジェクトにメモリがありません"},
    {u"Reescreveu a memória do projeto", u"Rewrote the project's memory", u"Reescribió la memoria del proyecto",
     u"プロジェクトのメモリを書き直しました"},
    {u"Guardou na memória do projeto", u"Saved to the project's memory", u"Guardó en la memoria del proyecto",
     u"プロジェクトのメモリに保存しました"},
    {u"Consulta recusada", u"Query refused", u"Consulta rechazada", u"クエリを拒否しました"},
    {u"Não achei como falar com o banco", u"Found no way to reach the database",
     u"No encontré cómo hablar con la base de datos", u"データベースへの接続方法が見つかりません"},
    {u"Não consultei", u"Did not query", u"No consulté", u"クエリを実行しませんでした"},
    {u"Consultou o banco (", u"Queried the database (", u"Consultó la base de datos (", u"データベースを照会しました ("},
    // Review and undo of a turn's changes.
    {u"Arquivos estão bloqueados. Libere a porta em Ajustes → Permissões.",
     u"Files are blocked. Open the door in Settings → Permissions.",
     u"Los archivos están bloqueados. Abre la puerta en Ajustes → Permisos.",
     u"ファイルはブロックされています。設定 → 権限 で許可してください。"},
    {u"Fora das pastas permitidas: ", u"Outside the allowed folders: ", u"Fuera de las carpetas permitidas: ",
     u"許可されたフォルダーの外です: "},
    {u"Arquivo fora deste checkpoint.", u"File outside this checkpoint.",
     u"Archivo fuera de este punto de control.", u"このチェックポイントに含まれないファイルです。"},
    {u"Um comando desta resposta ainda roda em segundo plano. Espere ele terminar antes de desfazer a resposta.",
     u"A command of this answer is still running in the background. Wait for it to finish before undoing the answer.",
     u"Un comando de esta respuesta sigue ejecutándose en segundo plano. Espera a que termine antes de deshacer la "
     u"respuesta.",
     u"この応答のコマンドがまだバックグラウンドで実行中です。応答を元に戻す前に、終了するまでお待ちください。"},
    {u"Um comando desta resposta terminou sem checkpoint; o que ele mudou não foi desfeito.",
     u"A command of this answer ended without a checkpoint; what it changed was not undone.",
     u"Un comando de esta respuesta terminó sin punto de control; lo que cambió no se deshizo.",
     u"この応答のコマンドはチェックポイントなしで終了しました。その変更は元に戻されていません。"},
    {u"Um comando desta resposta mudou arquivos que o checkpoint não guarda (segredos, caminhos sensíveis ou "
     u"ignorados pelo Git); eles não foram restaurados: %1",
     u"A command of this answer changed files the checkpoint does not keep (secrets, sensitive paths or files Git "
     u"ignores); they were not restored: %1",
     u"Un comando de esta respuesta cambió archivos que el punto de control no guarda (secretos, rutas sensibles o "
     u"ignorados por Git); no se restauraron: %1",
     u"この応答のコマンドが、チェックポイントに保存されないファイル（秘密情報、機密パス、Git が無視するファイル）を"
     u"変更しました。これらは復元されていません: %1"},
    {u"Aguarde a resposta terminar antes de revisar alterações.",
     u"Wait for the answer to finish before reviewing changes.",
     u"Espera a que termine la respuesta antes de revisar los cambios.",
     u"変更を確認する前に、応答が終わるまでお待ちください。"},
    {u"Conversa não encontrada.", u"Conversation not found.", u"Conversación no encontrada.",
     u"会話が見つかりません。"},
    {u"Esta resposta não tem alterações protegidas.", u"This answer has no protected changes.",
     u"Esta respuesta no tiene cambios protegidos.", u"この応答には保護された変更がありません。"},
    {u"O projeto ", u"The project ", u"El proyecto ", u"プロジェクト "},
    {u" não está disponível neste aparelho.", u" is not available on this device.",
     u" no está disponible en este dispositivo.", u" はこのデバイスでは利用できません。"},
    {u"O projeto não está disponível neste aparelho.", u"The project is not available on this device.",
     u"El proyecto no está disponible en este dispositivo.",
     u"このプロジェクトはこのデバイスでは利用できません。"},
    {u"Esta resposta mudou arquivos em %1, mas a conversa agora usa %2; nada foi alterado.",
     u"This answer changed files in %1, but the conversation now uses %2; nothing was changed.",
     u"Esta respuesta cambió archivos en %1, pero la conversación ahora usa %2; no se cambió nada.",
     u"この応答は %1 のファイルを変更しましたが、会話は現在 %2 を使っています。何も変更していません。"},
    {u"este computador", u"this computer", u"este equipo", u"このコンピューター"},
};

// The names tabela and registro also appear in other table files. They do not clash at link time,
// because the unnamed namespace, like const at namespace scope, gives them internal linkage, so
// each file has its own pair. The array has static storage duration, so a reference or pointer to
// its rows stays valid for the whole run, which would not hold for a table built inside a
// function. The texts about checkpoints, running commands and unrestored files state what the undo
// did or left alone; when that behaviour changes, the sentence has to change in all four columns
// together.
const idioma_tabelas::Registro registro(tabela);

} // namespace
