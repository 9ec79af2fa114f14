// The texts of the file, search and command tools: the labels of their actions.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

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
};

const idioma_tabelas::Registro registro(tabelaFerramentasArquivos);

} // namespace
