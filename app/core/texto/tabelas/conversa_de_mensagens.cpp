// Translation rows of a business conversation's screen: its header, menu, banners, thread,
// bubbles, media and the dialogs of its website-chat actions.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// Several rows are pieces of a sentence, not whole ones, and their wording depends on what is
// placed beside them. "está respondendo esta conversa agora." starts in lowercase and its Japanese
// starts with the particle が, so a name has to come first: "Ana está respondendo esta conversa
// agora." "Atribuída a" needs the name after it, and "A janela de 24 horas fecha em" needs the
// time left, which Japanese introduces with a colon. The two rows starting "Depois disso" state
// different rules, a person's reply for up to 7 days or approved templates only, so they can't be
// merged.
constexpr Entrada tabela[] = {
    {u"gravando áudio…", u"recording audio…", u"grabando audio…", u"音声を録音中…"},
    {u"IA pensando…", u"AI thinking…", u"IA pensando…", u"AIが考えています…"},
    {u"Conferindo informações…", u"Checking information…", u"Comprobando información…",
     u"情報を確認しています…"},
    {u"IA escrevendo…", u"AI writing…", u"IA escribiendo…", u"AIが入力中…"},
    {u"digitando…", u"typing…", u"escribiendo…", u"入力中…"},
    {u"Atribuída a", u"Assigned to", u"Asignada a", u"担当:"},
    {u"está respondendo esta conversa agora.", u"is answering this conversation now.",
     u"está respondiendo esta conversación ahora.", u"がこの会話に今返信しています。"},
    {u"Quando o token de resposta não estiver disponível, o envio usa push e conta na cota mensal do seu "
     u"plano LINE.",
     u"When the reply token is not available, sending uses push and counts toward your LINE plan's monthly "
     u"quota.",
     u"Cuando el token de respuesta no está disponible, el envío usa push y cuenta en la cuota mensual de tu "
     u"plan "
     u"LINE.",
     u"返信トークンが使えないときはプッシュで送信され、LINEプランの月間上限に数えられます。"},
    {u"A janela de 24 horas fecha em", u"The 24-hour window closes in",
     u"La ventana de 24 horas se cierra en", u"24時間の返信期間の残り:"},
    {u"Depois disso, só uma pessoa responde, como atendimento humano, por até 7 dias.",
     u"After that, only a person can reply, as a human agent, for up to 7 days.",
     u"Después, solo una persona responde, como atención humana, hasta por 7 días.",
     u"その後は、人による対応として最大7日間だけ返信できます。"},
    {u"Depois disso, só modelos aprovados.", u"After that, only approved templates.",
     u"Después, solo plantillas aprobadas.", u"その後は承認済みテンプレートのみ送信できます。"},
    {u"Passaram 24 horas: a sua resposta vai como atendimento humano (a Meta permite até 7 dias). A IA não "
     u"responde esta conversa agora.",
     u"24 hours have passed: your reply goes as a human agent's (Meta allows up to 7 days). The AI is not "
     u"answering this conversation now.",
     u"Pasaron 24 horas: tu respuesta va como atención humana (Meta permite hasta 7 días). La IA no responde "
     u"esta "
     u"conversación ahora.",
     u"24時間が過ぎました。返信は人による対応として送られます(Metaは最大7日まで許可)"
     u"。AIは今この会話に返信しません。"},
    {u"A IA não responde esta conversa até você devolver.",
     u"The AI won't answer this conversation until you hand it back.",
     u"La IA no responde esta conversación hasta que la devuelvas.",
     u"あなたが戻すまで、AIはこの会話に返信しません。"},
    {u"Reabrir", u"Reopen", u"Reabrir", u"再開"},
    {u"Devolver à IA", u"Hand back to AI", u"Devolver a la IA", u"AIに戻す"},
    {u"Assumir", u"Take over", u"Asumir", u"引き継ぐ"},
    {u"Transferir", u"Transfer", u"Transferir", u"転送"},
    {u"Concluir", u"Conclude", u"Concluir", u"完了"},
    {u"Etiquetas", u"Labels", u"Etiquetas", u"ラベル"},
    {u"Spam / Bloquear", u"Spam / Block", u"Spam / Bloquear", u"スパム / ブロック"},
    {u"Resumir conversa", u"Summarise conversation", u"Resumir conversación", u"会話を要約"},
    {u"Nota interna", u"Internal note", u"Nota interna", u"社内メモ"},
    {u"Áudio", u"Audio", u"Audio", u"音声"},
    {u"Vídeo", u"Video", u"Vídeo", u"動画"},
    {u"Ver mensagem", u"Show message", u"Ver mensaje", u"メッセージを表示"},
    {u"Ocultar", u"Hide", u"Ocultar", u"隠す"},
    {u"Mensagem citada", u"Quoted message", u"Mensaje citado", u"引用されたメッセージ"},
    {u"Mensagem que o Lumora ainda não mostra", u"A message Lumora can't show yet",
     u"Mensaje que Lumora aún no muestra", u"Lumoraではまだ表示できないメッセージ"},
    {u"pelo celular", u"from the phone", u"desde el celular", u"スマートフォンから"},
    {u"Responder", u"Reply", u"Responder", u"返信"},
    {u"Nenhuma mensagem neste aparelho ainda.", u"No messages on this device yet.",
     u"Aún no hay mensajes en este dispositivo.", u"このデバイスにはまだメッセージがありません。"},
    {u"Mensagens anteriores", u"Earlier messages", u"Mensajes anteriores", u"以前のメッセージ"},
    {u"Ninguém (tirar atribuição)", u"No one (remove assignment)", u"Nadie (quitar asignación)",
     u"担当なし(割り当てを解除)"},
    {u"Atribuir", u"Assign", u"Asignar", u"割り当て"},
    {u"Motivo do encerramento", u"Reason for closing", u"Motivo del cierre", u"終了の理由"},
    {u"Resolvida", u"Resolved", u"Resuelta", u"解決済み"},
    {u"Sem resposta", u"No reply", u"Sin respuesta", u"応答なし"},
    {u"Outro motivo", u"Other reason", u"Otro motivo", u"その他の理由"},
    {u"Bloquear visitante", u"Block visitor", u"Bloquear visitante", u"訪問者をブロック"},
    {u"Marcar como spam e silenciar esta sessão por 24 horas?",
     u"Mark as spam and mute this session for 24 hours?",
     u"¿Marcar como spam y silenciar esta sesión durante 24 horas?",
     u"スパムとして報告し、このセッションを24時間ミュートしますか?"},
    {u"Separe as etiquetas com vírgulas", u"Separate labels with commas", u"Separa las etiquetas con comas",
     u"ラベルはカンマで区切ってください"},
    {u"Mensagens não lidas", u"Unread messages", u"Mensajes no leídos", u"未読メッセージ"},
};

// Passes the rows on when this object is constructed, with no function here to call. Since no
// other line mentions the object, it can look removable, but deleting it would leave the table
// above unused. If this source is ever linked from a static library, a linker normally takes in
// only the object files that something else refers to, and a file whose names are all local offers
// nothing to refer to.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
