// The texts of the file, search and command tools: the labels of their actions.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

// Columns run Portuguese, English, Spanish, Japanese, and only position tells them apart: all are
// u"" literals, so two swapped strings give no type error. The spaces at the edges are part of the
// text, because many rows are pieces set around a value. With 12 and foo, "Encontrou " and " para
// " give "Encontrou 12 para foo", "Found 12 for foo" and "検出 12 件: foo", where the counter and
// colon come from the Japanese pieces. "Editado " and "Editou " share their English and Japanese
// but not their Spanish ("Editado ", "Editó "), so merging the two rows would lose a form, and the
// English alone cannot tell which row it came from.
constexpr Entrada tabelaFerramentasArquivos[] = {
    // Files.
    {u"Olhou ", u"Looked at ", u"Miró ", u"確認: "},
    {u"Criado ", u"Created ", u"Creado ", u"作成: "},
    {u"Editado ", u"Edited ", u"Editado ", u"編集: "},
    {u"Editou ", u"Edited ", u"Editó ", u"編集: "},
    // The Office tools' labels, followed by the file's name.
    {u"Criou planilha ", u"Created spreadsheet ", u"Creó la hoja de cálculo ", u"スプレッドシートを作成: "},
    {u"Substituiu planilha ", u"Replaced spreadsheet ", u"Reemplazó la hoja de cálculo ", u"スプレッドシートを置き換え: "},
    {u"Editou planilha ", u"Edited spreadsheet ", u"Editó la hoja de cálculo ", u"スプレッドシートを編集: "},
    {u"Criou documento ", u"Created document ", u"Creó el documento ", u"文書を作成: "},
    {u"Substituiu documento ", u"Replaced document ", u"Reemplazó el documento ", u"文書を置き換え: "},
    {u"Editou documento ", u"Edited document ", u"Editó el documento ", u"文書を編集: "},
    {u"Criou apresentação ", u"Created presentation ", u"Creó la presentación ", u"プレゼンテーションを作成: "},
    {u"Substituiu apresentação ", u"Replaced presentation ", u"Reemplazó la presentación ",
     u"プレゼンテーションを置き換え: "},
    {u"Editou apresentação ", u"Edited presentation ", u"Editó la presentación ", u"プレゼンテーションを編集: "},
    {u" trocas", u" replacements", u" reemplazos", u" 件置換"},
    {u"Removeu ", u"Removed ", u"Eliminó ", u"削除: "},
    {u"Aplicou alterações", u"Applied changes", u"Aplicó cambios", u"変更を適用"},
    // Search.
    {u"Buscou por ", u"Searched for ", u"Buscó ", u"検索: "},
    {u"Encontrou ", u"Found ", u"Encontró ", u"検出 "},
    {u" para ", u" for ", u" para ", u" 件: "},
    {u" (busca cortada)", u" (search cut short)", u" (búsqueda cortada)", u"（検索を打ち切り）"},
    // Commands and tasks.
    {u"Prévia não aberta automaticamente", u"Preview not opened automatically",
     u"Vista previa no abierta automáticamente", u"プレビューは自動で開きませんでした"},
    {u"Servidor local atrás: ", u"Local server in the background: ", u"Servidor local en segundo plano: ",
     u"バックグラウンドのローカルサーバー: "},
    {u"Não rodou ", u"Did not run ", u"No se ejecutó ", u"実行できませんでした: "},
    {u"Executou ", u"Ran ", u"Ejecutó ", u"実行: "},
    {u"Falhou ", u"Failed ", u"Falló ", u"失敗: "},
    {u"Rodando atrás: ", u"Running in the background: ", u"Ejecutando en segundo plano: ",
     u"バックグラウンドで実行中: "},
    {u"Tempo esgotado: ", u"Timed out: ", u"Tiempo agotado: ", u"タイムアウト: "},
    {u"Tarefa ", u"Task ", u"Tarea ", u"タスク "},
    {u" não existe", u" does not exist", u" no existe", u" は存在しません"},
    {u" tarefa(s)", u" task(s)", u" tarea(s)", u" 件のタスク"},
    {u"Parou ", u"Stopped ", u"Detuvo ", u"停止: "},
    {u"Nada a parar em ", u"Nothing to stop in ", u"Nada que detener en ", u"停止対象なし: "},
    {u"Respondeu no terminal", u"Answered in the terminal", u"Respondió en la terminal",
     u"ターミナルで応答しました"},
    // Background workers and agent teams.
    {u"Não delegou o trabalho", u"Did not delegate the work", u"No delegó el trabajo", u"作業を委任しませんでした"},
    {u"Não abriu outro trabalhador", u"Did not open another worker", u"No abrió otro trabajador",
     u"別のワーカーは開きませんでした"},
    {u"Delegou ", u"Delegated ", u"Delegó ", u"委任: "},
    {u"Trabalhador ", u"Worker ", u"Trabajador ", u"ワーカー "},
    {u" não encontrado", u" not found", u" no encontrado", u" が見つかりません"},
    {u" trabalhador(es)", u" worker(s)", u" trabajador(es)", u" 件のワーカー"},
    {u"Orientou ", u"Guided ", u"Orientó ", u"指示: "},
    {u"Não orientou ", u"Did not guide ", u"No orientó ", u"指示できませんでした: "},
    {u"Cancelou ", u"Cancelled ", u"Canceló ", u"キャンセル: "},
    {u"Não cancelou ", u"Did not cancel ", u"No canceló ", u"キャンセルできませんでした: "},
    {u"Não criou a equipe", u"Did not create the team", u"No creó el equipo", u"チームを作成しませんでした"},
    {u"Criou equipe com ", u"Created a team with ", u"Creó un equipo con ", u"チームを作成: "},
    {u" frentes", u" fronts", u" frentes", u" 件の担当"},
    {u"Nenhuma equipe ativa", u"No active team", u"Ningún equipo activo", u"アクティブなチームはありません"},
    {u"Consultou a equipe", u"Looked at the team", u"Consultó el equipo", u"チームを確認しました"},
    {u"Mensagem de equipe recusada", u"Team message refused", u"Mensaje de equipo rechazado",
     u"チームメッセージは拒否されました"},
    {u"Equipe não encontrada", u"Team not found", u"Equipo no encontrado", u"チームが見つかりません"},
    {u"Mensagem enviada para ", u"Message sent to ", u"Mensaje enviado a ", u"メッセージ送信先: "},
};

// Constructing this object is the step that hands the rows to Registro; no function in the file
// does it. It happens during static initialization, and the table is already complete then because
// constexpr makes it a compile-time constant. The array is passed without a count and its size is
// deduced from the braces, so a new row needs no other edit here. The definition has to stay below
// the table, whose name must be declared before it is used. Taking this line out would still
// compile, but the labels above would no longer be handed over.
const idioma_tabelas::Registro registro(tabelaFerramentasArquivos);

} // namespace
