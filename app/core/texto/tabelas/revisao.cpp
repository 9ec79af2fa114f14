// Translation rows of reviewing what an answer changed (the review dialog, its file and
// hunk actions, the conversation's checkpoint list, the undo summaries of the cards) and
// of editing and approving a turn plan.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// Columns run Portuguese, English, Spanish, Japanese. Some rows are fragments meant to be joined
// to other text: the restored-files row starts in lower case, and in Japanese with a counter word,
// so a number goes before it, as in "3 file(s) restored."; rows ending in a colon lead into what
// follows. "O arquivo mudou depois deste turno." is also the start of a longer row, yet each is a
// complete message with its own translations. Singular "Aceito" and plural "Aceitos" are separate
// rows although both become "Accepted", so the English text cannot tell which one was meant.
// "Aplicando…" ends in one ellipsis character, not three full stops.
constexpr Entrada tabela[] = {
    // Review refusals
    {u"O arquivo mudou depois deste turno.", u"The file changed after this turn.",
     u"El archivo cambió después de este turno.", u"このターンの後にファイルが変更されました。"},
    {u"O trecho mudou depois deste turno.", u"The hunk changed after this turn.",
     u"El fragmento cambió después de este turno.", u"このターンの後にこの変更箇所が変更されました。"},
    {u"Esta alteração já foi desfeita.", u"This change has already been undone.",
     u"Este cambio ya se deshizo.", u"この変更はすでに元に戻されています。"},
    {u"O arquivo mudou depois deste turno. Revise novamente.",
     u"The file changed after this turn. Review it again.",
     u"El archivo cambió después de este turno. Revísalo de nuevo.",
     u"このターンの後にファイルが変更されました。もう一度確認してください。"},
    {u"O trecho já não existe.", u"The hunk no longer exists.", u"El fragmento ya no existe.",
     u"この変更箇所はもう存在しません。"},
    {u"Destino mudou durante o aceite; rollback bloqueado.",
     u"The destination changed during the accept; rollback blocked.",
     u"El destino cambió durante la aceptación; reversión bloqueada.",
     u"承認中に保存先が変更されたため、ロールバックを中止しました。"},
    {u"O destino mudou depois deste turno. Nada foi gravado.",
     u"The destination changed after this turn. Nothing was written.",
     u"El destino cambió después de este turno. No se escribió nada.",
     u"このターンの後に保存先が変更されました。何も書き込まれていません。"},
    {u"O destino não confirmou o conteúdo revisado.", u"The destination did not confirm the reviewed content.",
     u"El destino no confirmó el contenido revisado.", u"保存先で確認済みの内容を確かめられませんでした。"},
    {u"Referência de checkpoint inválida.", u"Invalid checkpoint reference.",
     u"Referencia de punto de control no válida.", u"チェックポイントの参照が無効です。"},
    {u"O conteúdo anterior não passou na conferência.", u"The earlier content failed its check.",
     u"El contenido anterior no pasó la verificación.", u"以前の内容が検証に通りませんでした。"},
    {u"O conteúdo anterior expirou neste aparelho.", u"The earlier content has expired on this device.",
     u"El contenido anterior caducó en este dispositivo.", u"以前の内容はこの端末で期限切れになりました。"},
    {u"O lote contém arquivo alterado, repetido ou checkpoint expirado. Nada foi aceito.",
     u"The batch holds a changed or repeated file or an expired checkpoint. Nothing was accepted.",
     u"El lote contiene un archivo modificado o repetido, o un checkpoint caducado. No se aceptó nada.",
     u"変更済みまたは重複したファイル、あるいは期限切れのチェックポイントが含まれています。何も承認されていま"
     u"せん。"},
    {u"Nenhum arquivo restaurado.", u"No file restored.", u"No se restauró ningún archivo.",
     u"復元したファイルはありません。"},
    {u"Mudaram depois deste turno e ficaram como estão:", u"Changed after this turn and left as they are:",
     u"Cambiaron después de este turno y quedaron como están:",
     u"このターンの後に変更されたため、そのままにしました:"},
    {u"Não consegui restaurar:", u"Could not restore:", u"No pude restaurar:", u"復元できませんでした:"},
    {u"arquivo(s) restaurado(s).", u"file(s) restored.", u"archivo(s) restaurado(s).",
     u"件のファイルを復元しました。"},
    // Going back to a checkpoint of the project memory
    {u"Arquivos que vão mudar:", u"Files that will change:", u"Archivos que van a cambiar:",
     u"変更されるファイル:"},
    {u"(será apagado)", u"(will be deleted)", u"(se eliminará)", u"(削除されます)"},
    {u"Nenhum arquivo vai mudar.", u"No file will change.", u"Ningún archivo va a cambiar.",
     u"変更されるファイルはありません。"},
    {u"Nenhum arquivo mudou.", u"No file changed.", u"Ningún archivo cambió.", u"変更されたファイルはありません。"},
    // Review dialog
    {u"Revisão das alterações", u"Review changes", u"Revisión de los cambios", u"変更の確認"},
    {u"arquivos protegidos pelo checkpoint", u"files protected by the checkpoint",
     u"archivos protegidos por el checkpoint", u"件のファイルがチェックポイントで保護されています"},
    {u"Aceitar tudo", u"Accept all", u"Aceptar todo", u"すべて承認"},
    {u"Recusar tudo", u"Reject all", u"Rechazar todo", u"すべて拒否"},
    {u"Recusar todas as alterações?", u"Reject all changes?", u"¿Rechazar todos los cambios?",
     u"すべての変更を拒否しますか?"},
    {u"Os arquivos deste conjunto voltarão ao estado anterior à resposta. Edições posteriores bloqueiam a "
     u"restauração.",
     u"The files in this set will go back to how they were before the answer. Later edits block the restore.",
     u"Los archivos de este conjunto volverán al estado anterior a la respuesta. Las ediciones posteriores "
     u"bloquean la restauración.",
     u"このセットのファイルは回答前の状態に戻ります。その後の編集があると復元できません。"},
    {u"Aplicando…", u"Applying…", u"Aplicando…", u"適用中…"},
    {u"Atividade", u"Activity", u"Actividad", u"アクティビティ"},
    {u"Resumo final", u"Final summary", u"Resumen final", u"最終まとめ"},
    {u"Arquivo em revisão", u"File under review", u"Archivo en revisión", u"確認中のファイル"},
    {u"Filtrar arquivos", u"Filter files", u"Filtrar archivos", u"ファイルを絞り込む"},
    {u"Aceitar arquivo", u"Accept file", u"Aceptar archivo", u"ファイルを承認"},
    {u"Desfazer arquivo", u"Undo file", u"Deshacer archivo", u"ファイルを元に戻す"},
    {u"Aceitar trecho", u"Accept hunk", u"Aceptar fragmento", u"この箇所を承認"},
    {u"Desfazer trecho", u"Undo hunk", u"Deshacer fragmento", u"この箇所を元に戻す"},
    {u"Carregando alterações…", u"Loading changes…", u"Cargando cambios…", u"変更を読み込み中…"},
    {u"Arquivo binário", u"Binary file", u"Archivo binario", u"バイナリファイル"},
    {u"Sem diferenças em relação ao estado anterior.", u"No differences from the previous state.",
     u"Sin diferencias respecto al estado anterior.", u"以前の状態との差分はありません。"},
    {u"Nenhuma ferramenta registrada nesta resposta.", u"No tools were recorded in this answer.",
     u"No se registró ninguna herramienta en esta respuesta.", u"この回答にはツールの記録がありません。"},
    {u"Aceito", u"Accepted", u"Aceptado", u"承認済み"},
    {u"Desfeito", u"Undone", u"Deshecho", u"元に戻し済み"},
    {u"Parcial", u"Partial", u"Parcial", u"一部"},
    {u"Pendente", u"Pending", u"Pendiente", u"未確認"},
    {u"Aceitos", u"Accepted", u"Aceptados", u"承認済み"},
    {u"Desfeitos", u"Undone", u"Deshechos", u"元に戻し済み"},
    {u"Estado do Git", u"Git status", u"Estado de Git", u"Git の状態"},
    {u"Indisponível", u"Unavailable", u"No disponible", u"利用できません"},
    {u"Revisar", u"Review", u"Revisar", u"確認"},
    // Plans
    {u"Não foi possível sincronizar o plano.", u"Couldn't sync the plan.", u"No se pudo sincronizar el plan.",
     u"プランを同期できませんでした。"},
    {u"Espere a conversa terminar antes de aprovar.",
     u"Wait for the conversation to finish before approving.",
     u"Espera a que termine la conversación antes de aprobar.",
     u"承認する前に会話が終わるのを待ってください。"},
    {u"Este plano não está disponível para aprovação.", u"This plan is not available for approval.",
     u"Este plan no está disponible para aprobación.", u"このプランは承認できません。"},
    {u"Execute o plano aprovado abaixo:", u"Carry out the approved plan below:",
     u"Ejecuta el plan aprobado a continuación:", u"以下の承認済みプランを実行してください:"},
    // Checkpoint list
    {u"Nenhuma alteração de arquivo nesta conversa.", u"No file changes in this conversation.",
     u"No hay cambios de archivos en esta conversación.", u"この会話ではファイルの変更はありません。"},
};

// Construction of this object is what passes the review and plan rows on; no function in the file
// does it. C++ fixes the order of such objects within one source file but not between files, so no
// static object elsewhere can count on this constructor having run already, and neither can this
// table count on coming before or after another one. The names tabela and registro can be reused
// in each table file because the unnamed namespace keeps them private to it. Moving them out into
// a shared header or giving them external linkage would make those equal names clash.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
