// Translation rows of long missions: why a mission waits, pauses or stops, and why a resume of an
// interrupted execution was refused.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    // Why a mission waits, pauses or stops
    {u"Aguardando a tarefa {id} terminar.", u"Waiting for task {id} to finish.", u"Esperando a que termine la tarea {id}.",
     u"タスク {id} の終了を待っています。"},
    {u"Aguardando {n} tarefa(s) durável(is) terminar(em).", u"Waiting for {n} durable task(s) to finish.",
     u"Esperando a que terminen {n} tarea(s) duradera(s).", u"{n} 件の永続タスクの終了を待っています。"},
    {u"Outras tarefas duráveis ainda estão em execução.", u"Other durable tasks are still running.",
     u"Otras tareas duraderas siguen en ejecución.", u"他の永続タスクがまだ実行中です。"},
    {u"Tarefas concluídas; conferindo o resultado antes de prosseguir.",
     u"Tasks finished; checking the result before going on.",
     u"Tareas terminadas; revisando el resultado antes de continuar.",
     u"タスクが完了しました。続行する前に結果を確認しています。"},
    {u"O projeto da conversa mudou durante a missão. Restaure o projeto original antes de continuar.",
     u"The conversation's project changed during the mission. Restore the original project before continuing.",
     u"El proyecto de la conversación cambió durante la misión. Restaura el proyecto original antes de continuar.",
     u"ミッション中に会話のプロジェクトが変わりました。続行する前に元のプロジェクトに戻してください。"},
    {u"O executor da conversa mudou durante a missão. Reconecte o executor original antes de continuar.",
     u"The conversation's executor changed during the mission. Reconnect the original executor before continuing.",
     u"El ejecutor de la conversación cambió durante la misión. Vuelve a conectar el ejecutor original antes de "
     u"continuar.",
     u"ミッション中に会話の実行先が変わりました。続行する前に元の実行先に再接続してください。"},
    {u"A execução foi transferida; falta incorporar e verificar o resultado do trabalhador.",
     u"The run was handed over; the worker's result still has to be brought in and verified.",
     u"La ejecución se transfirió; falta incorporar y verificar el resultado del trabajador.",
     u"実行は引き継がれました。ワーカーの結果を取り込んで検証する必要があります。"},
    {u"A resposta terminou sem comprovante e sem nenhuma ação executada; a missão aguarda a próxima instrução.",
     u"The answer ended without proof and without any action run; the mission waits for the next instruction.",
     u"La respuesta terminó sin comprobante y sin ninguna acción ejecutada; la misión espera la próxima "
     u"instrucción.",
     u"回答は証明も実行されたアクションもなく終了しました。ミッションは次の指示を待っています。"},
    {u"A resposta terminou sem comprovante verificável de persistência e teste.",
     u"The answer ended without verifiable proof that changes were saved and tested.",
     u"La respuesta terminó sin comprobante verificable de persistencia y prueba.",
     u"回答は保存とテストの検証可能な証明なしに終了しました。"},
    {u"A pessoa interrompeu a execução.", u"The person interrupted the run.", u"La persona interrumpió la ejecución.",
     u"ユーザーが実行を中断しました。"},
    {u"A continuação automática está desligada.", u"Automatic continuation is off.",
     u"La continuación automática está desactivada.", u"自動継続はオフです。"},
    {u"A missão alcançou o tempo máximo configurado.", u"The mission reached the configured time limit.",
     u"La misión alcanzó el tiempo máximo configurado.", u"ミッションが設定された最大時間に達しました。"},
    {u"A missão alcançou o orçamento máximo configurado.", u"The mission reached the configured budget.",
     u"La misión alcanzó el presupuesto máximo configurado.", u"ミッションが設定された最大予算に達しました。"},
    {u"Não existe um ponto seguro confirmado para retomar.", u"There is no confirmed safe point to resume from.",
     u"No hay un punto seguro confirmado desde el que reanudar.", u"再開できる確認済みの安全な地点がありません。"},
    {u"A rede caiu; a política configurada exige retomada manual.",
     u"The network went down; the configured policy requires a manual resume.",
     u"La red se cayó; la política configurada exige reanudar manualmente.",
     u"ネットワークが切断されました。設定されたポリシーでは手動での再開が必要です。"},
    {u"O SSH caiu; a política configurada exige retomada manual.",
     u"SSH went down; the configured policy requires a manual resume.",
     u"El SSH se cayó; la política configurada exige reanudar manualmente.",
     u"SSH が切断されました。設定されたポリシーでは手動での再開が必要です。"},
    {u"O ciclo não confirmou progresso material.", u"The cycle confirmed no material progress.",
     u"El ciclo no confirmó progreso material.", u"このサイクルでは実質的な進捗が確認されませんでした。"},
    {u"Dois ciclos terminaram no mesmo checkpoint; revise antes de repetir.",
     u"Two cycles ended at the same checkpoint; review before repeating.",
     u"Dos ciclos terminaron en el mismo punto de control; revisa antes de repetir.",
     u"2 つのサイクルが同じチェックポイントで終了しました。繰り返す前に確認してください。"},
    {u"O limite de missões simultâneas foi alcançado.", u"The limit of simultaneous missions was reached.",
     u"Se alcanzó el límite de misiones simultáneas.", u"同時に実行できるミッションの上限に達しました。"},
    {u"A retomada automática não conseguiu continuar. Revise o diário antes de seguir.",
     u"The automatic resume could not continue. Review the journal before going on.",
     u"La reanudación automática no pudo continuar. Revisa el diario antes de seguir.",
     u"自動再開を続行できませんでした。先に進む前にジャーナルを確認してください。"},
    {u"O SSH caiu e a conversa não tem um projeto remoto vinculado para reconectar com segurança.",
     u"SSH went down and the conversation has no linked remote project to reconnect to safely.",
     u"El SSH se cayó y la conversación no tiene un proyecto remoto vinculado para reconectar con seguridad.",
     u"SSH が切断され、この会話には安全に再接続できるリモートプロジェクトがリンクされていません。"},
    {u"A conversa Code desta missão não está disponível.", u"This mission's Code conversation is not available.",
     u"La conversación Code de esta misión no está disponible.", u"このミッションの Code 会話は利用できません。"},
    {u"Uma tarefa durável vinculada não foi encontrada no reinício. Revise o diagnóstico antes de repetir "
     u"qualquer comando.",
     u"A linked durable task was not found after the restart. Review the diagnosis before repeating any command.",
     u"No se encontró una tarea duradera vinculada al reiniciar. Revisa el diagnóstico antes de repetir cualquier "
     u"comando.",
     u"再起動後、リンクされた永続タスクが見つかりませんでした。コマンドを繰り返す前に診断を確認してください。"},
    {u"Nenhum checkpoint recuperável foi encontrado no reinício.", u"No recoverable checkpoint was found after the restart.",
     u"No se encontró ningún punto de control recuperable al reiniciar.",
     u"再起動後、復元できるチェックポイントが見つかりませんでした。"},
    {u"Um processo ficou minutos sem nenhuma saída e foi encerrado. Revise e retome quando quiser.",
     u"A process went minutes without any output and was stopped. Review it and resume whenever you like.",
     u"Un proceso pasó minutos sin ninguna salida y se detuvo. Revísalo y reanuda cuando quieras.",
     u"プロセスが数分間何も出力しなかったため停止しました。確認して、いつでも再開してください。"},
    {u"Encerrado ao concluir a resposta final: o processo ainda rodava.",
     u"Stopped when the final answer finished: the process was still running.",
     u"Detenido al terminar la respuesta final: el proceso seguía en ejecución.",
     u"最終回答の完了時に停止しました。プロセスはまだ実行中でした。"},

    // Why a resume was refused
    {u"A conversa ainda está terminando a resposta anterior.", u"The conversation is still finishing its previous answer.",
     u"La conversación todavía está terminando la respuesta anterior.", u"会話はまだ前の回答を終えているところです。"},
    {u"A tarefa longa já seguiu por outra rodada.", u"The long task already moved on in another round.",
     u"La tarea larga ya siguió en otra ronda.", u"長時間タスクはすでに別のラウンドに進んでいます。"},
    {u"A conversa desta tarefa não está mais neste aparelho.", u"This task's conversation is no longer on this device.",
     u"La conversación de esta tarea ya no está en este dispositivo.", u"このタスクの会話はもうこのデバイスにありません。"},
    {u"A conversa desta tarefa não está mais no modo Code.", u"This task's conversation is no longer in Code mode.",
     u"La conversación de esta tarea ya no está en modo Code.", u"このタスクの会話はもう Code モードではありません。"},
    {u"O projeto ou executor desta missão mudou. Reconecte o destino original antes de retomar.",
     u"This mission's project or executor changed. Reconnect the original destination before resuming.",
     u"El proyecto o el ejecutor de esta misión cambió. Vuelve a conectar el destino original antes de reanudar.",
     u"このミッションのプロジェクトまたは実行先が変わりました。再開する前に元の接続先に再接続してください。"},
    {u"O ponto de retomada desta tarefa não foi encontrado na conversa.",
     u"This task's resume point was not found in the conversation.",
     u"No se encontró el punto de reanudación de esta tarea en la conversación.",
     u"このタスクの再開地点が会話内に見つかりませんでした。"},
    {u"Este ponto de retomada já foi usado ou cancelado.", u"This resume point was already used or cancelled.",
     u"Este punto de reanudación ya se usó o se canceló.", u"この再開地点はすでに使用されたか、キャンセルされました。"},
    {u"A retomada foi pausada porque voltou ao mesmo bloqueio sem progresso verificável. Revise o diário e envie "
     u"uma nova orientação para mudar a estratégia.",
     u"The resume was paused because it came back to the same block without verifiable progress. Review the "
     u"journal and send new guidance to change the strategy.",
     u"La reanudación se pausó porque volvió al mismo bloqueo sin progreso verificable. Revisa el diario y envía "
     u"una nueva orientación para cambiar la estrategia.",
     u"検証可能な進捗がないまま同じ障害に戻ったため、再開を一時停止しました。ジャーナルを確認し、戦略を変える新しい指示を送ってください。"},
    {u"Nenhum motor configurado para continuar esta tarefa.", u"No engine is set up to continue this task.",
     u"No hay ningún motor configurado para continuar esta tarea.", u"このタスクを続行するエンジンが設定されていません。"},
    {u"O motor desta conversa não tem um modelo escolhido.", u"This conversation's engine has no model chosen.",
     u"El motor de esta conversación no tiene un modelo elegido.", u"この会話のエンジンにはモデルが選択されていません。"},
    {u"A execução continua no turno seguinte.", u"The run continues in the next turn.",
     u"La ejecución continúa en el turno siguiente.", u"実行は次のターンで続きます。"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
