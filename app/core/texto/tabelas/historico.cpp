// Translation rows of the chat history: message actions and their dialogs, the cards under
// an answer (plan, task, delivery, edited files, tools), the stages of a turn, the work
// strip, the work area's panels and the notices of the chat page.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    // Message actions
    {u"Citar", u"Quote", u"Citar", u"引用"},
    {u"Criar tarefa", u"Create task", u"Crear tarea", u"タスクを作成"},
    {u"Revise a tarefa. Ela será preparada no compositor para você enviar.",
     u"Review the task. It will be prepared in the composer for you to send.",
     u"Revisa la tarea. Se preparará en el compositor para que la envíes.",
     u"タスクを確認してください。送信できるように入力欄に用意されます。"},
    {u"Preparar", u"Prepare", u"Preparar", u"用意する"},
    {u"Editar mensagem", u"Edit message", u"Editar mensaje", u"メッセージを編集"},
    {u"Salvar e reenviar", u"Save and resend", u"Guardar y reenviar", u"保存して再送信"},
    // Delivery of a finished task
    {u"Arquivos do projeto", u"Project files", u"Archivos del proyecto", u"プロジェクトのファイル"},
    {u"Testar no navegador", u"Test in browser", u"Probar en el navegador", u"ブラウザでテスト"},
    {u"Não consegui abrir a pasta", u"Couldn't open the folder", u"No pude abrir la carpeta",
     u"フォルダを開けませんでした"},
    // Cards under an answer
    {u"Área temporária do Lumora", u"Lumora temporary area", u"Área temporal de Lumora",
     u"Lumora の一時領域"},
    {u"Projeto", u"Project", u"Proyecto", u"プロジェクト"},
    {u"Desfazer alterações deste turno", u"Undo this turn's changes", u"Deshacer los cambios de este turno",
     u"このターンの変更を元に戻す"},
    {u"Continuar com segurança", u"Continue safely", u"Continuar con seguridad", u"安全に続行"},
    {u"Não consegui retomar esta tarefa agora.", u"I could not resume this task now.",
     u"No pude reanudar esta tarea ahora.", u"今はこのタスクを再開できませんでした。"},
    {u"Cancelar retomada", u"Cancel resumption", u"Cancelar la reanudación", u"再開を取り消す"},
    {u"Abrir tarefas", u"Open tasks", u"Abrir tareas", u"タスクを開く"},
    {u"Abrir área isolada", u"Open isolated area", u"Abrir área aislada", u"分離領域を開く"},
    {u"Não consegui abrir a área isolada", u"Couldn't open the isolated area", u"No pude abrir el área aislada",
     u"分離領域を開けませんでした"},
    {u"Editou 1 arquivo", u"Edited 1 file", u"Editó 1 archivo", u"1 件のファイルを編集"},
    {u"Editou", u"Edited", u"Editó", u"編集したファイル:"},
    {u"ferramenta", u"tool", u"herramienta", u"個のツール"},
    {u"falha", u"failure", u"fallo", u"件の失敗"},
    {u"falhas", u"failures", u"fallos", u"件の失敗"},
    // Stages of a turn
    {u"Respondendo", u"Answering", u"Respondiendo", u"応答中"},
    {u"Analisando a tarefa", u"Analysing the task", u"Analizando la tarea", u"タスクを分析中"},
    {u"Planejando a execução", u"Planning the run", u"Planificando la ejecución", u"実行を計画中"},
    {u"Executando a tarefa", u"Running the task", u"Ejecutando la tarea", u"タスクを実行中"},
    {u"Verificando o resultado", u"Checking the result", u"Verificando el resultado", u"結果を確認中"},
    {u"Revisando a conclusão", u"Reviewing the outcome", u"Revisando la conclusión", u"完了内容を確認中"},
    {u"Continuando com outro motor", u"Continuing with another engine", u"Continuando con otro motor",
     u"別のエンジンで続行中"},
    {u"Execução pronta para retomar", u"Run ready to resume", u"Ejecución lista para reanudar",
     u"再開できる実行があります"},
    {u"Execução retomada no turno seguinte", u"Run resumed in the next turn",
     u"Ejecución reanudada en el turno siguiente", u"次のターンで実行を再開しました"},
    {u"Retomada cancelada", u"Resumption cancelled", u"Reanudación cancelada", u"再開を取り消しました"},
    {u"Tarefa concluída e verificada", u"Task completed and verified", u"Tarea completada y verificada",
     u"タスクは完了し、確認済みです"},
    {u"Alterações desfeitas", u"Changes undone", u"Cambios deshechos", u"変更を元に戻しました"},
    {u"A tarefa falhou", u"The task failed", u"La tarea falló", u"タスクが失敗しました"},
    {u"O modelo parou sem executar.", u"The model stopped without acting.",
     u"El modelo se detuvo sin ejecutar.", u"モデルは実行せずに停止しました。"},
    {u"Tarefa bloqueada", u"Task blocked", u"Tarea bloqueada", u"タスクがブロックされました"},
    {u"Pronto", u"Ready", u"Listo", u"準備完了"},
    // Work strip
    {u"Onde esta tarefa acontece", u"Where this task happens", u"Dónde ocurre esta tarea",
     u"このタスクを実行する場所"},
    {u"Aguardando projeto", u"Waiting for a project", u"Esperando un proyecto", u"プロジェクト待ち"},
    {u"Remoto", u"Remote", u"Remoto", u"リモート"},
    // Work area panels
    {u"Visualizador", u"Viewer", u"Visor", u"ビューアー"},
    {u"Biblioteca", u"Library", u"Biblioteca", u"ライブラリ"},
    {u"Resumo", u"Summary", u"Resumen", u"要約"},
    {u"Terminal", u"Terminal", u"Terminal", u"ターミナル"},
    {u"Navegador", u"Browser", u"Navegador", u"ブラウザ"},
    // Notices of the chat page
    {u"Abrir em outro chat", u"Open in another chat", u"Abrir en otro chat", u"別のチャットで開く"},
    {u"Dispensar", u"Dismiss", u"Descartar", u"閉じる"},
    {u"Conexão restabelecida.", u"Connection restored.", u"Conexión restablecida.", u"接続が回復しました。"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
