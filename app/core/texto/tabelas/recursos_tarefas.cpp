// Translation rows of long tasks' resources: why a task was interrupted or refused, and why
// it or its mission was paused to spare this computer.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// Each row gives one message four times, always in the order Portuguese, English, Spanish,
// Japanese. Nothing in a row labels its language, so two swapped columns still compile and show
// the wrong language. Long texts are split into adjacent literals that the compiler joins as they
// stand: "pelo " keeps its final space so that it meets "último" as "pelo último", and a comma
// added at the split would start a new column. Two refusals quote the name of the Long tasks
// screen, so renaming it means editing both rows in four languages. The focus mode row covers full
// screen and battery in one text.
constexpr Entrada tabela[] = {
    // A running task past its limits
    {u"Tarefa interrompida porque o espaço livre caiu abaixo da reserva configurada. Libere espaço e retome pelo "
     u"último checkpoint seguro.",
     u"Task interrupted because free space fell below the configured reserve. Free up space and resume from the "
     u"last safe checkpoint.",
     u"Tarea interrumpida porque el espacio libre bajó de la reserva configurada. Libera espacio y reanuda desde el "
     u"último punto de control seguro.",
     u"空き容量が設定した予備領域を下回ったため、タスクを中断しました。空き容量を確保し、最後の安全なチェックポイントから再開してください。"},
    {u"Tarefa interrompida porque a árvore de processos ultrapassou o limite de memória configurado. Ajuste o "
     u"limite ou retome pelo último checkpoint seguro.",
     u"Task interrupted because its process tree went over the configured memory limit. Adjust the limit or resume "
     u"from the last safe checkpoint.",
     u"Tarea interrumpida porque su árbol de procesos superó el límite de memoria configurado. Ajusta el límite o "
     u"reanuda desde el último punto de control seguro.",
     u"プロセスツリーが設定したメモリ上限を超えたため、タスクを中断しました。上限を調整するか、最後の安全なチェックポイントから再開してください。"},
    {u"Tarefa interrompida porque a árvore de processos manteve uso de CPU acima do limite configurado. Ajuste o "
     u"limite ou retome pelo último checkpoint seguro.",
     u"Task interrupted because its process tree kept its CPU use above the configured limit. Adjust the limit or "
     u"resume from the last safe checkpoint.",
     u"Tarea interrumpida porque su árbol de procesos mantuvo el uso de CPU por encima del límite configurado. "
     u"Ajusta el límite o reanuda desde el último punto de control seguro.",
     u"プロセスツリーの CPU 使用率が設定した上限を超え続けたため、タスクを中断しました。上限を調整するか、最後の安全なチェックポイントから再開してください。"},
    {u"Tarefa interrompida porque a árvore abriu mais processos que o limite configurado. Ajuste o limite ou "
     u"retome pelo último checkpoint seguro.",
     u"Task interrupted because its tree opened more processes than the configured limit. Adjust the limit or "
     u"resume from the last safe checkpoint.",
     u"Tarea interrumpida porque su árbol abrió más procesos que el límite configurado. Ajusta el límite o reanuda "
     u"desde el último punto de control seguro.",
     u"プロセスツリーが設定した上限より多くのプロセスを開いたため、タスクを中断しました。上限を調整するか、最後の安全なチェックポイントから再開してください。"},
    // A start refused
    {u"Pouco espaço livre para iniciar a tarefa. Libere espaço ou reduza a reserva em Tarefas longas.",
     u"Not enough free space to start the task. Free up space or lower the reserve in Long tasks.",
     u"No hay espacio libre suficiente para iniciar la tarea. Libera espacio o reduce la reserva en Tareas largas.",
     u"タスクを開始するための空き容量が足りません。空き容量を確保するか、「長時間タスク」で予備領域を減らしてください。"},
    {u"Limite de processos locais atingido. Aguarde uma tarefa terminar ou aumente o limite em Tarefas longas.",
     u"Local process limit reached. Wait for a task to finish or raise the limit in Long tasks.",
     u"Se alcanzó el límite de procesos locales. Espera a que termine una tarea o aumenta el límite en Tareas largas.",
     u"ローカルプロセスの上限に達しました。タスクの終了を待つか、「長時間タスク」で上限を上げてください。"},
    {u"Limite de tarefas do host SSH atingido. Aguarde uma tarefa terminar.",
     u"The SSH host's task limit was reached. Wait for a task to finish.",
     u"Se alcanzó el límite de tareas del host SSH. Espera a que termine una tarea.",
     u"SSH ホストのタスク上限に達しました。タスクの終了を待ってください。"},
    {u"O perfil de recursos está sendo aplicado. Aguarde um instante.",
     u"The resource profile is being applied. Wait a moment.",
     u"Se está aplicando el perfil de recursos. Espera un momento.",
     u"リソースプロファイルを適用しています。しばらくお待ちください。"},
    // Pauses that spare this computer
    {u"Modo foco: tarefa pausada durante tela cheia ou uso da bateria.",
     u"Focus mode: task paused while in full screen or on battery.",
     u"Modo foco: tarea pausada durante la pantalla completa o el uso de la batería.",
     u"フォーカスモード: 全画面表示中またはバッテリー使用中のためタスクを一時停止しました。"},
    {u"Tarefa pausada para respeitar o perfil de recursos escolhido.",
     u"Task paused to respect the chosen resource profile.",
     u"Tarea pausada para respetar el perfil de recursos elegido.",
     u"選択したリソースプロファイルを守るためにタスクを一時停止しました。"},
    {u"Perfil não aplicado a todas as tarefas.", u"The profile was not applied to every task.",
     u"El perfil no se aplicó a todas las tareas.", u"プロファイルをすべてのタスクに適用できませんでした。"},
};

// Hands the rows to Registro while the program's static objects are being set up, before anything
// could ask for this object by name. This is the only use of tabela in the file, so removing
// registro because it looks unused would leave the rows compiled but never passed on. It has to
// stand below the table, since the name must be declared first. The array holds only compile-time
// constants, so it is complete before this constructor runs, and its storage lasts until the
// program ends, which keeps a reference to it valid throughout. A new row needs no change here.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
