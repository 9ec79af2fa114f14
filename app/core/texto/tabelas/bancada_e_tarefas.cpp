// Translation rows of the chat's work area: the empty conversation screen, the project
// chooser, the long task's chip and card, the tasks panel and the side-panel bench.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// Rows keep the order Portuguese, English, Spanish, Japanese. The starter suggestions come in
// pairs, a short label and then an opening sentence: "Corrigir um bug" is followed by "Encontre,
// corrija e teste este problema: ". Those sentences, like "A tarefa não começou: ", end in a colon
// and a space in every column so that more text can follow directly; trimming the space would glue
// the two together. Near twins are separate strings: "Continuar merge ou rebase" is the action and
// the same words with "?" ask for confirmation. "agente" and "agentes" both become エージェント, since
// Japanese does not mark the plural here. {nome} must stay identical in all columns.
constexpr Entrada tabela[] = {
    // The empty conversation screen
    {u"Você está em", u"You are in", u"Estás en", u"現在のモード:"},
    {u"Conecte um provedor para começar", u"Connect a provider to get started",
     u"Conecta un proveedor para empezar", u"はじめるにはプロバイダーを接続してください"},
    {u"Como você quer usar o Lumora hoje?", u"How do you want to use Lumora today?",
     u"¿Cómo quieres usar Lumora hoy?", u"今日は Lumora をどのように使いますか？"},
    {u"Adicionar chave de API", u"Add API key", u"Añadir clave de API", u"API キーを追加"},
    {u"Me conte o que você quer criar, corrigir ou testar.", u"Tell me what you want to build, fix or test.",
     u"Cuéntame qué quieres crear, corregir o probar.",
     u"作りたいもの、直したいもの、テストしたいものを教えてください。"},
    {u"Me conte o que você quer conversar, escrever ou entender.",
     u"Tell me what you want to talk about, write or understand.",
     u"Cuéntame de qué quieres hablar, qué quieres escribir o entender.",
     u"話したいこと、書きたいこと、理解したいことを教えてください。"},
    {u"Me conte como a ZU pode ajudar você hoje.", u"Tell me how ZU can help you today.",
     u"Cuéntame cómo puede ayudarte ZU hoy.", u"今日は ZU が何をお手伝いできるか教えてください。"},
    {u"Consultar vendas", u"Check sales", u"Consultar ventas", u"売上を確認"},
    {u"Consulte as vendas e me mostre: ", u"Check the sales and show me: ",
     u"Consulta las ventas y muéstrame: ", u"売上を確認して、次を見せてください: "},
    {u"Gerenciar eventos", u"Manage events", u"Gestionar eventos", u"イベントを管理"},
    {u"Preciso cuidar deste evento: ", u"I need to take care of this event: ",
     u"Necesito ocuparme de este evento: ", u"このイベントの対応が必要です: "},
    {u"Hospedagem e suporte", u"Hosting and support", u"Alojamiento y soporte", u"ホスティングとサポート"},
    {u"Preciso de ajuda com hospedagem ou suporte: ", u"I need help with hosting or support: ",
     u"Necesito ayuda con alojamiento o soporte: ", u"ホスティングまたはサポートについて助けが必要です: "},
    {u"Criar um relatório", u"Create a report", u"Crear un informe", u"レポートを作成"},
    {u"Crie um relatório sobre: ", u"Create a report on: ", u"Crea un informe sobre: ",
     u"次についてのレポートを作成してください: "},
    {u"Explicar um assunto", u"Explain a topic", u"Explicar un tema", u"テーマを説明"},
    {u"Me explique de um jeito claro e no meu nível: ", u"Explain clearly and at my level: ",
     u"Explícame de forma clara y a mi nivel: ", u"わかりやすく、私のレベルに合わせて説明してください: "},
    {u"Escrever ou revisar", u"Write or revise", u"Escribir o revisar", u"書く・見直す"},
    {u"Escreva ou revise este texto: ", u"Write or revise this text: ", u"Escribe o revisa este texto: ",
     u"この文章を書くか見直してください: "},
    {u"Resumir e organizar", u"Summarise and organise", u"Resumir y organizar", u"要約して整理"},
    {u"Resuma e organize em tópicos: ", u"Summarise and organise into topics: ",
     u"Resume y organiza en temas: ", u"要約して項目ごとに整理してください: "},
    {u"Planejar uma ideia", u"Plan an idea", u"Planificar una idea", u"アイデアを計画"},
    {u"Me ajude a planejar esta ideia: ", u"Help me plan this idea: ", u"Ayúdame a planificar esta idea: ",
     u"このアイデアの計画を手伝ってください: "},
    {u"Criar uma funcionalidade", u"Build a feature", u"Crear una funcionalidad", u"機能を作る"},
    {u"Quero criar esta funcionalidade: ", u"I want to build this feature: ",
     u"Quiero crear esta funcionalidad: ", u"この機能を作りたいです: "},
    {u"Corrigir um bug", u"Fix a bug", u"Corregir un error", u"バグを修正"},
    {u"Encontre, corrija e teste este problema: ", u"Find, fix and test this problem: ",
     u"Encuentra, corrige y prueba este problema: ", u"この問題を見つけて、修正し、テストしてください: "},
    {u"Revisar um projeto", u"Review a project", u"Revisar un proyecto", u"プロジェクトをレビュー"},
    {u"Revise este projeto e sugira melhorias: ", u"Review this project and suggest improvements: ",
     u"Revisa este proyecto y sugiere mejoras: ",
     u"このプロジェクトをレビューして改善点を提案してください: "},
    {u"Testar e melhorar", u"Test and improve", u"Probar y mejorar", u"テストして改善"},
    {u"Teste o que já existe e corrija as falhas: ", u"Test what already exists and fix the failures: ",
     u"Prueba lo que ya existe y corrige los fallos: ", u"既存のものをテストし、不具合を修正してください: "},
    {u"Vou só conversar", u"I'll just chat", u"Solo voy a conversar", u"会話だけする"},
    {u"Perguntar, escrever, resumir, entender. Sem mexer em nada na sua máquina.",
     u"Ask, write, summarise, understand. Nothing on your computer is touched.",
     u"Preguntar, escribir, resumir, entender. Sin tocar nada en tu equipo.",
     u"質問する、書く、要約する、理解する。パソコンの中のものには触れません。"},
    {u"Vou codar", u"I'll code", u"Voy a programar", u"コードを書く"},
    {u"A IA mexe em arquivos e roda comando. Você escolhe a pasta: deste aparelho, de um servidor ou de "
     u"outro "
     u"aparelho seu.",
     u"The AI edits files and runs commands. You choose the folder: on this device, on a server or on "
     u"another of "
     u"your devices.",
     u"La IA modifica archivos y ejecuta comandos. Tú eliges la carpeta: de este dispositivo, de un servidor "
     u"o de "
     u"otro dispositivo tuyo.",
     u"AI "
     u"がファイルを編集し、コマンドを実行します。フォルダーは、このデバイス、サーバー、またはお使いの別のデバ"
     u"イスから選べます。"},
    {u"Vou falar com a ZU", u"I'll talk to ZU", u"Voy a hablar con ZU", u"ZU と話す"},
    {u"Atendimento, eventos, vendas e serviços da sua conta, com as ferramentas da ZU.",
     u"Customer service, events, sales and your account's services, with ZU's tools.",
     u"Atención, eventos, ventas y servicios de tu cuenta, con las herramientas de ZU.",
     u"ZU のツールで、アカウントのサポート、イベント、売上、サービスを扱います。"},
    {u"Vou usar um MCP", u"I'll use an MCP", u"Voy a usar un MCP", u"MCP を使う"},
    {u"Escolha quais conectores e ferramentas externas ficam disponíveis nesta conversa.",
     u"Choose which connectors and external tools are available in this conversation.",
     u"Elige qué conectores y herramientas externas estarán disponibles en esta conversación.",
     u"この会話で使えるコネクターと外部ツールを選びます。"},
    {u"Oi, eu sou {nome}.", u"Hi, I'm {nome}.", u"Hola, soy {nome}.", u"こんにちは、{nome} です。"},

    // The project chooser
    {u"Onde a IA vai trabalhar", u"Where the AI will work", u"Dónde trabajará la IA", u"AI が作業する場所"},
    {u"Nenhum projeto", u"No project", u"Ningún proyecto", u"プロジェクトなし"},
    {u"Adicionar pasta deste aparelho", u"Add a folder on this device", u"Añadir carpeta de este dispositivo",
     u"このデバイスのフォルダーを追加"},

    // The long task's chip and card
    {u"Tarefa longa", u"Long task", u"Tarea larga", u"長時間タスク"},
    {u"aguardando processo", u"waiting for a process", u"esperando un proceso", u"プロセス待ち"},
    {u"aguardando rede", u"waiting for the network", u"esperando la red", u"ネットワーク待ち"},
    {u"aguardando SSH", u"waiting for SSH", u"esperando SSH", u"SSH 待ち"},
    {u"Aguardando continuação", u"Waiting to continue", u"Esperando para continuar", u"続行待ち"},
    {u"pausada", u"paused", u"en pausa", u"一時停止中"},
    {u"concluída", u"completed", u"completada", u"完了"},
    {u"no limite", u"at its limit", u"en el límite", u"上限に到達"},
    {u"descartada", u"discarded", u"descartada", u"破棄済み"},
    {u"Abrir no painel de Tarefas", u"Open in the Tasks panel", u"Abrir en el panel de Tareas",
     u"タスクパネルで開く"},
    {u"Nenhuma tarefa longa nesta conversa. Quando a IA trabalha em várias rodadas no modo Code, a meta, o "
     u"progresso e os controles aparecem aqui.",
     u"No long task in this conversation. When the AI works over several rounds in Code mode, the goal, the "
     u"progress and the controls appear here.",
     u"No hay ninguna tarea larga en esta conversación. Cuando la IA trabaja en varias rondas en el modo "
     u"Code, "
     u"el objetivo, el progreso y los controles aparecen aquí.",
     u"この会話に長時間タスクはありません。Code モードで AI "
     u"が複数のラウンドにわたって作業すると、目標・進捗・操作がここに表示されます。"},
    {u"agente", u"agent", u"agente", u"エージェント"},
    {u"agentes", u"agents", u"agentes", u"エージェント"},
    {u"Retomar", u"Resume", u"Reanudar", u"再開"},
    {u"Descartar", u"Discard", u"Descartar", u"破棄"},
    {u"Pausada pela pessoa. Retome pelo último checkpoint seguro.",
     u"Paused by you. Resume from the last safe checkpoint.",
     u"Pausada por la persona. Reanúdala desde el último punto de control seguro.",
     u"ユーザーが一時停止しました。最後の安全なチェックポイントから再開してください。"},
    {u"Tarefa longa descartada pela pessoa.", u"Long task discarded by you.",
     u"Tarea larga descartada por la persona.", u"ユーザーが長時間タスクを破棄しました。"},
    {u"Não há um checkpoint seguro disponível para retomar.", u"There is no safe checkpoint to resume from.",
     u"No hay ningún punto de control seguro disponible para reanudar.",
     u"再開できる安全なチェックポイントがありません。"},
    {u"Descartar a tarefa longa?", u"Discard the long task?", u"¿Descartar la tarea larga?",
     u"長時間タスクを破棄しますか？"},
    {u"A tarefa longa e os agentes desta conversa serão interrompidos. O histórico e os checkpoints "
     u"permanecem "
     u"salvos.",
     u"The long task and the agents of this conversation will be stopped. The history and the checkpoints "
     u"stay "
     u"saved.",
     u"La tarea larga y los agentes de esta conversación se detendrán. El historial y los puntos de control "
     u"quedan guardados.",
     u"この会話の長時間タスクとエージェントは停止されます。履歴とチェックポイントは保存されたままです。"},
    {u"Editar meta", u"Edit goal", u"Editar objetivo", u"目標を編集"},
    {u"Editar a meta", u"Edit the goal", u"Editar el objetivo", u"目標の編集"},
    {u"Descreva o resultado que precisa ser concluído", u"Describe the result that needs to be done",
     u"Describe el resultado que hay que lograr", u"完了させる必要がある結果を説明してください"},
    {u"Retomada cancelada pela pessoa.", u"Resumption cancelled by you.",
     u"Reanudación cancelada por la persona.", u"ユーザーが再開を取り消しました。"},
    {u"A conversa ainda está trabalhando. Espere o turno atual terminar para retomar.",
     u"The conversation is still working. Wait for the current turn to finish to resume.",
     u"La conversación todavía está trabajando. Espera a que termine el turno actual para reanudar.",
     u"会話はまだ処理中です。現在のターンが終わってから再開してください。"},

    // The tasks panel
    {u"Agora", u"Now", u"Ahora", u"現在"},
    {u"rodando", u"running", u"en ejecución", u"実行中"},
    {u"Nenhuma tarefa em andamento nesta conversa.", u"No task in progress in this conversation.",
     u"No hay ninguna tarea en curso en esta conversación.", u"この会話で進行中のタスクはありません。"},
    {u"Em paralelo", u"In parallel", u"En paralelo", u"並行"},
    {u"Nenhuma tarefa em paralelo.", u"No parallel tasks.", u"No hay tareas en paralelo.", u"並行タスクはありません。"},
    {u"Esperando vaga", u"Waiting for a slot", u"Esperando un hueco", u"空き待ち"},
    {u"Espera estimada", u"Estimated wait", u"Espera estimada", u"予想待ち時間"},
    {u"Sem previsão ainda", u"No estimate yet", u"Aún sin estimación", u"まだ見込みはありません"},
    {u"Nova tarefa em paralelo", u"New parallel task", u"Nueva tarea en paralelo", u"新しい並行タスク"},
    {u"Nome da tarefa", u"Task name", u"Nombre de la tarea", u"タスク名"},
    {u"O que o agente deve fazer", u"What the agent should do", u"Qué debe hacer el agente",
     u"エージェントにしてほしいこと"},
    // The git page of a parallel task.
    {u"Branch da tarefa", u"Task branch", u"Rama de la tarea", u"タスクのブランチ"},
    {u"Projeto original", u"Original project", u"Proyecto original", u"元のプロジェクト"},
    {u"Status", u"Status", u"Estado", u"ステータス"},
    {u"Diff preparado", u"Staged diff", u"Diff preparado", u"ステージ済みの差分"},
    {u"Juntar ao projeto", u"Merge into the project", u"Unir al proyecto", u"プロジェクトに統合"},
    {u"Rebase sobre a base", u"Rebase onto the base", u"Rebase sobre la base", u"ベースにリベース"},
    {u"Continuar merge ou rebase", u"Continue merge or rebase", u"Continuar merge o rebase",
     u"マージまたはリベースを続行"},
    {u"Abortar merge ou rebase", u"Abort merge or rebase", u"Abortar merge o rebase", u"マージまたはリベースを中止"},
    {u"Registrar commit da tarefa?", u"Commit the task's changes?", u"¿Registrar el commit de la tarea?",
     u"タスクの変更をコミットしますか?"},
    {u"Rebase da tarefa sobre a base?", u"Rebase the task onto the base?", u"¿Hacer rebase de la tarea sobre la base?",
     u"タスクをベースにリベースしますか?"},
    {u"Juntar a tarefa ao projeto original?", u"Merge the task into the original project?",
     u"¿Unir la tarea al proyecto original?", u"タスクを元のプロジェクトに統合しますか?"},
    {u"Continuar merge ou rebase?", u"Continue the merge or rebase?", u"¿Continuar el merge o rebase?",
     u"マージまたはリベースを続行しますか?"},
    {u"Abortar merge ou rebase?", u"Abort the merge or rebase?", u"¿Abortar el merge o rebase?",
     u"マージまたはリベースを中止しますか?"},
    {u"Salvar resolução e marcar no Git?", u"Save the resolution and mark it in Git?",
     u"¿Guardar la resolución y marcarla en Git?", u"解決内容を保存して Git でマークしますか?"},
    {u"Versão recebida", u"Incoming version", u"Versión recibida", u"受け取った版"},
    {u"Base do conflito", u"Conflict base", u"Base del conflicto", u"競合のベース"},
    {u"Resultado do conflito", u"Conflict result", u"Resultado del conflicto", u"競合の解決結果"},
    {u"Marcar como resolvido", u"Mark as resolved", u"Marcar como resuelto", u"解決済みにする"},
    {u"Histórico", u"History", u"Historial", u"履歴"},
    {u"Nada rodando agora. Quando a IA rodar algo demorado ou delegar uma frente a outro trabalhador, acompanhe "
     u"por aqui.",
     u"Nothing running now. When the AI runs something long or hands a front to another worker, follow it here.",
     u"Nada en ejecución ahora. Cuando la IA ejecute algo largo o delegue un frente a otro trabajador, síguelo "
     u"aquí.",
     u"現在実行中のものはありません。AI が時間のかかる処理を実行したり、別のワーカーに作業を任せたりすると、ここで確認できます。"},
    {u"Nenhuma tarefa longa em andamento.", u"No long task in progress.", u"No hay ninguna tarea larga en curso.",
     u"進行中の長時間タスクはありません。"},
    {u"Ver saída", u"Show output", u"Ver salida", u"出力を表示"},
    {u"Esconder saída", u"Hide output", u"Ocultar salida", u"出力を隠す"},
    {u"Corrija o rumo ou acrescente uma instrução…", u"Correct the course or add an instruction…",
     u"Corrige el rumbo o añade una instrucción…", u"方向を修正するか、指示を追加してください…"},
    {u"Enviar orientação", u"Send guidance", u"Enviar orientación", u"指示を送信"},
    {u"Não foi possível orientar este trabalhador.", u"This worker could not be guided.",
     u"No se pudo orientar a este trabajador.", u"このワーカーに指示を送れませんでした。"},
    {u"Escopo", u"Scope", u"Alcance", u"範囲"},
    {u"Tokens usados", u"Tokens used", u"Tokens usados", u"使用トークン"},
    {u"Orientar trabalhador", u"Guide worker", u"Orientar al trabajador", u"ワーカーに指示"},
    {u"Eventos recentes", u"Recent events", u"Eventos recientes", u"最近のイベント"},
    {u"Evidências", u"Evidence", u"Evidencias", u"根拠"},
    {u"Nada por aqui ainda.", u"Nothing here yet.", u"Nada por aquí todavía.", u"まだ何もありません。"},
    {u"Limpar terminadas", u"Clear finished", u"Limpiar terminadas", u"終了したものを消去"},
    {u"Agente auxiliar", u"Helper agent", u"Agente auxiliar", u"補助エージェント"},
    {u"eventos", u"events", u"eventos", u"件のイベント"},
    {u"Orientação", u"Guidance", u"Orientación", u"指示"},
    {u"Agente", u"Agent", u"Agente", u"エージェント"},
    {u"O agente está preparando o primeiro retorno.", u"The agent is preparing its first reply.",
     u"El agente está preparando su primera respuesta.", u"エージェントが最初の返答を準備しています。"},
    {u"Diário do agente", u"Agent diary", u"Diario del agente", u"エージェントの記録"},
    {u"Oriente este agente…", u"Guide this agent…", u"Orienta a este agente…", u"このエージェントに指示…"},
    {u"Equipe de agentes", u"Agent team", u"Equipo de agentes", u"エージェントチーム"},
    {u"Síntese da equipe", u"Team summary", u"Síntesis del equipo", u"チームのまとめ"},
    {u"Mensagens da equipe", u"Team messages", u"Mensajes del equipo", u"チームのメッセージ"},

    // Command tasks: their launch, their end and the proof of a protected end
    {u"A missão exige rede bloqueada, mas este sistema não ofereceu uma cerca de rede verificável. A tarefa "
     u"não foi iniciada.",
     u"The mission requires a blocked network, but this system offered no verifiable network fence. The task "
     u"was not started.",
     u"La misión exige la red bloqueada, pero este sistema no ofreció una barrera de red verificable. La tarea "
     u"no se inició.",
     u"ミッションはネットワークの遮断を求めていますが、このシステムには検証できるネットワーク遮断がありません。"
     u"タスクは開始されませんでした。"},
    {u"A tarefa não começou: ", u"The task did not start: ", u"La tarea no empezó: ", u"タスクは開始されませんでした: "},
    {u"Monitores não encerraram no prazo de 60 segundos.", u"Monitors did not finish within 60 seconds.",
     u"Los monitores no terminaron en 60 segundos.", u"モニターが 60 秒以内に終了しませんでした。"},
    {u"Não foi possível comprovar o término do cliente e de seus subprocessos. O checkpoint permanece "
     u"incompleto.",
     u"The end of the client and its subprocesses could not be proven. The checkpoint remains incomplete.",
     u"No se pudo comprobar el fin del cliente y de sus subprocesos. El checkpoint sigue incompleto.",
     u"クライアントとそのサブプロセスの終了を確認できませんでした。チェックポイントは未完了のままです。"},
    {u"O cliente não iniciou em um grupo de processos protegido.",
     u"The client did not start in a protected process group.",
     u"El cliente no se inició en un grupo de procesos protegido.",
     u"クライアントは保護されたプロセスグループで開始されませんでした。"},
    {u"O comando não registrou o próprio código de saída: o processo que o inicia terminou antes.",
     u"The command did not record its own exit code: the process that starts it ended first.",
     u"El comando no registró su propio código de salida: el proceso que lo inicia terminó antes.",
     u"コマンドは自身の終了コードを記録しませんでした。起動したプロセスが先に終了しました。"},
    {u"O iniciador não deixou mensagem de erro.", u"The launcher left no error message.",
     u"El iniciador no dejó ningún mensaje de error.", u"起動プロセスはエラーメッセージを残しませんでした。"},
    {u"Este sistema não oferece uma cerca nativa portátil ao aplicativo; CPU, memória e filhos são monitorados e "
     u"encerrados pelo Lumora.",
     u"This system offers the app no portable native fence; CPU, memory and child processes are monitored and "
     u"ended by Lumora.",
     u"Este sistema no ofrece a la aplicación una barrera nativa portátil; Lumora vigila y termina la CPU, la "
     u"memoria y los procesos hijos.",
     u"このシステムはアプリに移植可能なネイティブの隔離を提供しません。CPU、メモリ、子プロセスは Lumora が監視し終了させます。"},

    // The side-panel bench
    {u"Fechar painel", u"Close panel", u"Cerrar panel", u"パネルを閉じる"},
    {u"Abra um arquivo da conversa ou do projeto para visualizar.",
     u"Open a file from the conversation or the project to view it.",
     u"Abre un archivo de la conversación o del proyecto para verlo.",
     u"表示するには、会話またはプロジェクトのファイルを開いてください。"},
    {u"Este painel ainda não está disponível neste aparelho.",
     u"This panel is not available on this device yet.",
     u"Este panel todavía no está disponible en este dispositivo.",
     u"このパネルはこのデバイスではまだ利用できません。"},
};

// Nothing outside this file can name this object, so no symbol reference pulls the file into a
// program. If the tables were ever packed into a static library, a linker could leave this object
// file out unless told to keep it whole, and the rows would then not be registered, with no
// compile error to show it. The argument must remain the array itself, because the call passes no
// length beside it. The array is constexpr at namespace scope, so its rows last for the whole run
// of the program and outlive any use made of them during construction.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
