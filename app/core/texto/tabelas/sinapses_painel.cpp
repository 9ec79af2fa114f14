// Translation rows of a companion's panel: its cards, the routine editor, the ready-made
// routines, the logbook and the changes a companion's operations write.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// Holds the panel's wording in four parallel columns, Portuguese, English, Spanish and Japanese,
// and passes it to a Registro object in a single step. Two kinds of text travel the same way:
// labels and sentences that a person reads, and long instructions written for the model. The
// instructions contain bracketed markers and a named placeholder that are part of a protocol and
// not of the prose, so they stay identical across the columns while everything around them is
// translated. Rows are grouped by where they appear, not sorted, so nothing may assume an
// alphabetical order.
constexpr Entrada tabela[] = {
    // Cards.
    {u"Computadores", u"Computers", u"Computadoras", u"コンピューター"},
    {u"Pronto · rotinas sem o seu PC", u"Ready · routines without your PC", u"Listo · rutinas sin tu PC",
     u"準備完了 · PC なしでルーティン"},
    {u"Não conectado", u"Not connected", u"No conectado", u"未接続"},
    {u"Rotinas no PC rodam quando um PC com o Lumora estiver ligado",
     u"PC routines run when a PC with Lumora is on",
     u"Las rutinas en el PC se ejecutan cuando un PC con Lumora está encendido",
     u"PC のルーティンは Lumora が入った PC の電源が入っているときに実行されます"},
    {u"Contas conectadas", u"Connected accounts", u"Cuentas conectadas", u"接続済みアカウント"},
    {u"Conectar o Google", u"Connect Google", u"Conectar Google", u"Google を接続"},
    {u"Avisar sobre e-mails importantes", u"Tell me about important e-mails",
     u"Avisar sobre correos importantes", u"重要なメールを知らせる"},
    {u"Agenda de amanhã", u"Tomorrow's calendar", u"Agenda de mañana", u"明日の予定"},
    {u"Procurar no Drive", u"Search Drive", u"Buscar en Drive", u"ドライブを検索"},
    {u"Ela só lê. Para escrever no e-mail ou na agenda, ela pede sua confirmação na conversa.",
     u"It only reads. To write in your e-mail or calendar, it asks for your confirmation in the "
     u"conversation.",
     u"Solo lee. Para escribir en el correo o la agenda, pide tu confirmación en la conversación.",
     u"読み取りのみです。メールや予定に書き込むときは、会話で確認を求めます。"},
    {u"Objetivos", u"Goals", u"Objetivos", u"目標"},
    {u"Trabalhar nisso até terminar", u"Work on this until done", u"Trabajar en esto hasta terminar",
     u"終わるまで取り組む"},
    {u"Adicionar objetivo", u"Add goal", u"Añadir objetivo", u"目標を追加"},
    {u"Rotinas", u"Routines", u"Rutinas", u"ルーティン"},
    {u"Em outro computador", u"On another computer", u"En otra computadora", u"別のコンピューター"},
    {u"Pastas que ela pode usar", u"Folders it may use", u"Carpetas que puede usar", u"使用できるフォルダー"},
    {u"Atividade recente", u"Recent activity", u"Actividad reciente", u"最近のアクティビティ"},
    {u"Ainda não há atividade.", u"No activity yet.", u"Todavía no hay actividad.",
     u"まだアクティビティはありません。"},
    {u"No celular", u"On the phone", u"En el móvil", u"スマートフォンで"},
    {u"No PC", u"On the PC", u"En el PC", u"PC で"},
    {u"Resultados", u"Results", u"Resultados", u"結果"},
    {u"Os resultados ficam na conversa desta Zerudad.", u"Results stay in this Zerudad's conversation.",
     u"Los resultados quedan en la conversación de esta Zerudad.", u"結果はこの Zerudad の会話に残ります。"},
    {u"Diário de bordo", u"Logbook", u"Diario de a bordo", u"航海日誌"},
    {u"Não foi possível ler o diário local.", u"Couldn't read the local logbook.",
     u"No se pudo leer el diario local.", u"ローカルの日誌を読み込めませんでした。"},
    {u"O diário começa na primeira rodada da missão.", u"The logbook starts with the mission's first round.",
     u"El diario empieza en la primera ronda de la misión.",
     u"日誌はミッションの最初のラウンドから始まります。"},
    {u"Ver todo o diário", u"See the whole logbook", u"Ver todo el diario", u"日誌をすべて表示"},

    // The routine editor.
    {u"Rotina da Zerudad", u"Zerudad routine", u"Rutina de la Zerudad", u"Zerudad のルーティン"},
    {u"O que fazer", u"What to do", u"Qué hacer", u"やること"},
    {u"A cada X minutos/horas", u"Every X minutes/hours", u"Cada X minutos/horas", u"X 分/時間ごと"},
    {u"Intervalo", u"Interval", u"Intervalo", u"間隔"},
    {u"Hora (HH:MM)", u"Time (HH:MM)", u"Hora (HH:MM)", u"時刻 (HH:MM)"},
    {u"Dia da semana", u"Day of the week", u"Día de la semana", u"曜日"},
    {u"Onde roda", u"Where it runs", u"Dónde se ejecuta", u"実行場所"},

    // The ready-made routines (the model reads them in the person's language).
    {u"E-mails importantes", u"Important e-mails", u"Correos importantes", u"重要なメール"},
    {u"Procure no Gmail os e-mails recebidos desde a última rodada (no máximo as últimas 4 horas) que "
     u"precisam da "
     u"pessoa: pedidos, prazos, cobranças, respostas esperadas e promessas de envio sem anexo. Resuma cada "
     u"um em "
     u"uma linha com remetente e o que fazer. Se não houver nada importante, responda exatamente "
     u"[SEM_NOVIDADE].",
     u"Look in Gmail for the e-mails received since the last round (at most the last 4 hours) that need the "
     u"person: requests, deadlines, bills, expected replies and promised attachments that are missing. "
     u"Summarise "
     u"each in one line with the sender and what to do. If there is nothing important, answer exactly "
     u"[SEM_NOVIDADE].",
     u"Busca en Gmail los correos recibidos desde la última ronda (como máximo las últimas 4 horas) que "
     u"necesitan "
     u"a la persona: pedidos, plazos, cobros, respuestas esperadas y promesas de envío sin adjunto. Resume "
     u"cada uno "
     u"en una línea con el remitente y qué hacer. Si no hay nada importante, responde exactamente "
     u"[SEM_NOVIDADE].",
     u"前回のラウンド以降（最大で直近 4 "
     u"時間）に受信したメールのうち、本人の対応が必要なもの（依頼、期限、請求、"
     u"返信待ち、添付のない送付の約束）を Gmail で探してください。それぞれ送信者とやることを 1 "
     u"行で要約してください。"
     u"重要なものがなければ、正確に [SEM_NOVIDADE] と答えてください。"},
    {u"Leia a Google Agenda de amanhã e faça um resumo curto: horários, com quem e o que preparar antes. "
     u"Lembre "
     u"também o que ficou pendente dos objetivos. Se a agenda estiver vazia e não houver pendência, responda "
     u"exatamente [SEM_NOVIDADE].",
     u"Read tomorrow's Google Calendar and write a short summary: times, with whom and what to prepare. Also "
     u"mention what is still pending from the goals. If the calendar is empty and nothing is pending, answer "
     u"exactly [SEM_NOVIDADE].",
     u"Lee la Google Agenda de mañana y haz un resumen corto: horarios, con quién y qué preparar antes. "
     u"Recuerda "
     u"también lo pendiente de los objetivos. Si la agenda está vacía y no hay pendientes, responde "
     u"exactamente "
     u"[SEM_NOVIDADE].",
     u"明日の Google カレンダーを読み、時間、相手、事前に準備することを短くまとめてください。目標の未完了分も"
     u"思い出させてください。予定が空で未完了もなければ、正確に [SEM_NOVIDADE] と答えてください。"},
    {u"Procure no meu Google Drive os arquivos mexidos nesta semana e me diga o que parece pendente.",
     u"Look in my Google Drive for the files changed this week and tell me what seems pending.",
     u"Busca en mi Google Drive los archivos modificados esta semana y dime qué parece pendiente.",
     u"今週変更された Google ドライブのファイルを探して、未完了に見えるものを教えてください。"},

    // Missions and companion changes.
    {u"Missão: {objetivo}", u"Mission: {objetivo}", u"Misión: {objetivo}", u"ミッション: {objetivo}"},
    {u"Trabalhe no objetivo: {objetivo}. Avance por etapas seguras. Verifique o estado atual antes de "
     u"qualquer "
     u"ação; não repita efeitos já confirmados. Ao terminar a rodada, resuma o que fez e escreva \"Próximo "
     u"passo:\" seguido do que falta. Somente quando o objetivo inteiro estiver cumprido, escreva "
     u"[MISSAO_CONCLUIDA].",
     u"Work on the goal: {objetivo}. Move in safe steps. Check the current state before any action; do not "
     u"repeat "
     u"effects already confirmed. At the end of the round, summarise what you did and write \"Next step:\" "
     u"followed by what is left. Only when the whole goal is reached, write [MISSAO_CONCLUIDA].",
     u"Trabaja en el objetivo: {objetivo}. Avanza por etapas seguras. Verifica el estado actual antes de "
     u"cualquier "
     u"acción; no repitas efectos ya confirmados. Al terminar la ronda, resume lo que hiciste y escribe "
     u"\"Próximo "
     u"paso:\" seguido de lo que falta. Solo cuando el objetivo entero esté cumplido, escribe "
     u"[MISSAO_CONCLUIDA].",
     u"目標に取り組んでください: {objetivo}。安全な手順で進めてください。どの操作の前にも現在の状態を確認し、"
     u"確認済みの効果を繰り返さないでください。ラウンドの終わりに、やったことを要約し、\"次の手順:\" に続けて"
     u"残りを書いてください。目標全体が達成されたときだけ [MISSAO_CONCLUIDA] と書いてください。"},
    {u"Criar outra Zerudad", u"Create another Zerudad", u"Crear otra Zerudad", u"別の Zerudad を作成"},

    // The drawer's companions.
    {u"Criar sua Zerudad", u"Create your Zerudad", u"Crea tu Zerudad", u"Zerudad を作成"},
    {u"Reiniciar", u"Restart", u"Reiniciar", u"リセット"},
    {u"Excluir Zerudad?", u"Delete Zerudad?", u"¿Eliminar Zerudad?", u"Zerudad を削除しますか？"},
    {u"A configuração desta Zerudad será apagada.", u"This Zerudad's settings will be erased.",
     u"Se borrará la configuración de esta Zerudad.", u"この Zerudad の設定は消去されます。"},
    {u"Reiniciar Zerudad?", u"Restart Zerudad?", u"¿Reiniciar Zerudad?", u"Zerudad をリセットしますか？"},
    {u"Limpa a atividade, os resultados pendentes e os objetivos concluídos.",
     u"Clears the activity, pending results and finished goals.",
     u"Borra la actividad, los resultados pendientes y los objetivos cumplidos.",
     u"アクティビティ、保留中の結果、完了した目標を消去します。"},
    {u"Retomar Zerudad?", u"Resume Zerudad?", u"¿Reanudar Zerudad?", u"Zerudad を再開しますか？"},
    {u"Pausar Zerudad?", u"Pause Zerudad?", u"¿Pausar Zerudad?", u"Zerudad を一時停止しますか？"},
    {u"Você pode mudar esta escolha depois.", u"You can change this later.", u"Puedes cambiar esto después.",
     u"この選択は後で変更できます。"},
    {u"Sem conexão com a sua conta. Tente novamente.", u"No connection to your account. Try again.",
     u"Sin conexión con tu cuenta. Inténtalo de nuevo.",
     u"アカウントに接続できません。もう一度お試しください。"},
};
// The constructor receives the complete array, and the array's bound comes from its initialiser,
// so adding a row above needs no count to be updated here. C++ gives no fixed order between static
// objects of different translation units: if this one is initialised dynamically, a static object
// elsewhere that asks for a text in its own constructor may run before these rows have been handed
// over. Texts should be requested after start-up.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
