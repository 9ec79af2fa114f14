// Texts of command tasks on SSH hosts: their isolation, their launch and their interruption
// for a resource limit.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    {u"CPU, memória, processos filhos e encerramento são impostos pelo cgroup da tarefa.",
     u"CPU, memory, child processes and termination are enforced by the task's cgroup.",
     u"La CPU, la memoria, los procesos hijos y la terminación los impone el cgroup de la tarea.",
     u"CPU、メモリ、子プロセス、終了はタスクの cgroup によって強制されます。"},
    {u"A sessão systemd do usuário não está disponível; o Lumora acompanha a tarefa sem prometer uma cerca nativa.",
     u"The user's systemd session is not available; Lumora follows the task without promising a native fence.",
     u"La sesión systemd del usuario no está disponible; Lumora sigue la tarea sin prometer una barrera nativa.",
     u"ユーザーの systemd セッションを利用できません。Lumora はネイティブな囲いを約束せずにタスクを見守ります。"},
    {u"A conclusão protegida ainda não é oferecida em servidores SSH. Rode o comando sem aguardar a prova.",
     u"Protected completion is not offered on SSH servers yet. Run the command without waiting for the proof.",
     u"La conclusión protegida aún no se ofrece en servidores SSH. Ejecuta el comando sin esperar la prueba.",
     u"保護された完了は SSH サーバーではまだ提供されていません。証明を待たずにコマンドを実行してください。"},
    {u"O servidor SSH não respondeu ao iniciar a tarefa.", u"The SSH server did not answer while starting the task.",
     u"El servidor SSH no respondió al iniciar la tarea.", u"タスクの開始中に SSH サーバーが応答しませんでした。"},
    {u"Tarefa interrompida porque o espaço livre caiu abaixo da reserva configurada. Libere espaço e retome pelo "
     u"último checkpoint seguro.",
     u"Task interrupted because free space fell below the configured reserve. Free up space and resume from the "
     u"last safe checkpoint.",
     u"Tarea interrumpida porque el espacio libre cayó por debajo de la reserva configurada. Libera espacio y "
     u"retoma desde el último checkpoint seguro.",
     u"空き容量が設定した予備容量を下回ったため、タスクを中断しました。空き容量を確保し、最後の安全なチェックポイントから再開してください。"},
    {u"Tarefa interrompida porque a árvore de processos ultrapassou o limite de memória configurado. Ajuste o "
     u"limite ou retome pelo último checkpoint seguro.",
     u"Task interrupted because the process tree went over the configured memory limit. Adjust the limit or "
     u"resume from the last safe checkpoint.",
     u"Tarea interrumpida porque el árbol de procesos superó el límite de memoria configurado. Ajusta el límite "
     u"o retoma desde el último checkpoint seguro.",
     u"プロセスツリーが設定したメモリ上限を超えたため、タスクを中断しました。上限を調整するか、最後の安全なチェックポイントから再開してください。"},
    {u"Tarefa interrompida porque a árvore de processos manteve uso de CPU acima do limite configurado. Ajuste o "
     u"limite ou retome pelo último checkpoint seguro.",
     u"Task interrupted because the process tree kept its CPU use above the configured limit. Adjust the limit "
     u"or resume from the last safe checkpoint.",
     u"Tarea interrumpida porque el árbol de procesos mantuvo el uso de CPU por encima del límite configurado. "
     u"Ajusta el límite o retoma desde el último checkpoint seguro.",
     u"プロセスツリーの CPU 使用率が設定した上限を超え続けたため、タスクを中断しました。上限を調整するか、最後の安全なチェックポイントから再開してください。"},
    {u"Tarefa interrompida porque a árvore abriu mais processos que o limite configurado. Ajuste o limite ou "
     u"retome pelo último checkpoint seguro.",
     u"Task interrupted because the tree opened more processes than the configured limit. Adjust the limit or "
     u"resume from the last safe checkpoint.",
     u"Tarea interrumpida porque el árbol abrió más procesos que el límite configurado. Ajusta el límite o "
     u"retoma desde el último checkpoint seguro.",
     u"プロセスツリーが設定した上限より多くのプロセスを開いたため、タスクを中断しました。上限を調整するか、最後の安全なチェックポイントから再開してください。"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
