// Texts of command tasks on SSH hosts: their isolation and their launch (an interruption for a
// resource limit says what a local one says).

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

// Gives the Portuguese, English, Spanish and Japanese wording for what isolates a remote command
// task and for what happened when its start got no answer. The first two rows are alternatives:
// limits enforced by the task's cgroup, or a task that is merely followed because the user's
// systemd session is missing. The next three separate a plain lack of answer from the more serious
// case in which the task may still be running. The array is then passed whole to a Registro
// object.
constexpr Entrada tabela[] = {
    {u"CPU, memória, processos filhos e encerramento são impostos pelo cgroup da tarefa.",
     u"CPU, memory, child processes and termination are enforced by the task's cgroup.",
     u"La CPU, la memoria, los procesos hijos y la terminación los impone el cgroup de la tarea.",
     u"CPU、メモリ、子プロセス、終了はタスクの cgroup によって強制されます。"},
    {u"A sessão systemd do usuário não está disponível; o Lumora acompanha a tarefa sem prometer uma cerca nativa.",
     u"The user's systemd session is not available; Lumora follows the task without promising a native fence.",
     u"La sesión systemd del usuario no está disponible; Lumora sigue la tarea sin prometer una barrera nativa.",
     u"ユーザーの systemd セッションを利用できません。Lumora はネイティブな囲いを約束せずにタスクを見守ります。"},
    {u"O servidor SSH não respondeu ao iniciar a tarefa.", u"The SSH server did not answer while starting the task.",
     u"El servidor SSH no respondió al iniciar la tarea.", u"タスクの開始中に SSH サーバーが応答しませんでした。"},
    {u"O servidor SSH não respondeu ao iniciar a tarefa e não confirmou que ela parou: ela pode ainda "
     u"estar rodando no servidor, na unidade %1.",
     u"The SSH server did not answer while starting the task and did not confirm that it stopped: it may "
     u"still be running on the server, in the unit %1.",
     u"El servidor SSH no respondió al iniciar la tarea y no confirmó que se detuvo: puede seguir "
     u"ejecutándose en el servidor, en la unidad %1.",
     u"タスクの開始中に SSH サーバーが応答せず、停止も確認できませんでした。サーバー上のユニット %1 "
     u"でまだ実行中の可能性があります。"},
    {u"O servidor SSH não respondeu ao iniciar a tarefa e não confirmou que ela parou: ela pode ainda "
     u"estar rodando no servidor, a partir de %1.",
     u"The SSH server did not answer while starting the task and did not confirm that it stopped: it may "
     u"still be running on the server, from %1.",
     u"El servidor SSH no respondió al iniciar la tarea y no confirmó que se detuvo: puede seguir "
     u"ejecutándose en el servidor, desde %1.",
     u"タスクの開始中に SSH サーバーが応答せず、停止も確認できませんでした。サーバー上の %1 "
     u"からまだ実行中の可能性があります。"},
};

// The type is written with its namespace because the using-declaration above brings in Entrada
// alone, and this code sits in an unnamed namespace at global scope. The array has static storage,
// so it outlives any use that this object makes of it.
const idioma_tabelas::Registro registro(tabela);

} // namespace
