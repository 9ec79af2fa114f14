// Translation rows of the business messaging inbox's records and store: visitor names,
// the AI author of a list preview, hidden improper content, the store's state error, the
// messaging API's sign-in error and the labels of the assistant's messaging tools ("Você" and
// "Equipe" stand in the navigation's and the composer's tables).

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// Each row holds one message in four wordings, in the order Portuguese, English, Spanish,
// Japanese; the order matters because the strings carry no language tag. Every placeholder must
// survive in all four, though its position may change: "Leu {n} mensagens de {nome}" puts the
// count first, while the Japanese text opens with {nome} and reaches {n} later, so code that fills
// them has to go by name and not by position. Figures such as 16 MB and 24 h are plain text in
// each wording, so a changed limit means editing four strings, and nothing in this table enforces
// it.
constexpr Entrada tabela[] = {
    {u"Visitante", u"Visitor", u"Visitante", u"訪問者"},
    {u"Mensagem ocultada (conteúdo impróprio)", u"Message hidden (inappropriate content)",
     u"Mensaje oculto (contenido inapropiado)", u"非表示のメッセージ(不適切な内容)"},
    {u"IA", u"AI", u"IA", u"AI"},
    {u"Não foi possível salvar", u"Couldn't save", u"No se pudo guardar", u"保存できませんでした"},
    {u"Entre na sua conta Lumora para usar Mensagens.", u"Sign in to your Lumora account to use Messages.",
     u"Inicia sesión en tu cuenta de Lumora para usar Mensajes.", u"メッセージを使うにはLumoraアカウントにログインしてください。"},
    {u"Não consegui gerar o arquivo agora.", u"I couldn't create the file right now.",
     u"No pude generar el archivo ahora.", u"今はファイルを作成できませんでした。"},
    {u"A plataforma não entregou este arquivo.", u"The platform didn't deliver this file.",
     u"La plataforma no entregó este archivo.", u"プラットフォームからこのファイルが届きませんでした。"},
    {u"Reação indisponível.", u"Reaction unavailable.", u"Reacción no disponible.", u"リアクションは使えません。"},
    {u"Encaminhamento indisponível.", u"Forwarding unavailable.", u"Reenvío no disponible.", u"転送できません。"},
    {u"Mensagem indisponível para fixar.", u"This message can't be pinned.", u"Este mensaje no se puede fijar.",
     u"このメッセージは固定できません。"},
    {u"A janela de resposta deste contato está fechada.", u"This contact's reply window is closed.",
     u"La ventana de respuesta de este contacto está cerrada.", u"この連絡先への返信期間は終了しています。"},
    {u"O envio foi aceito. Confira o histórico antes de enviar novamente.",
     u"The message was accepted. Check the history before sending it again.",
     u"El envío fue aceptado. Revisa el historial antes de enviarlo de nuevo.",
     u"送信は受け付けられました。もう一度送る前に履歴を確認してください。"},
    {u"Não foi possível confirmar o resultado. Confira a conversa antes de tentar de novo.",
     u"Couldn't confirm the outcome. Check the conversation before trying again.",
     u"No se pudo confirmar el resultado. Revisa la conversación antes de intentarlo de nuevo.",
     u"結果を確認できませんでした。もう一度試す前に会話を確認してください。"},
    {u"Tipo de mídia indisponível.", u"Media type unavailable.", u"Tipo de medio no disponible.",
     u"メディアの種類が不明です。"},
    {u"Este arquivo passa de 16 MB e não pode ser anexado.", u"This file is over 16 MB and can't be attached.",
     u"Este archivo supera los 16 MB y no se puede adjuntar.", u"このファイルは16 MBを超えているため添付できません。"},
    {u"Este arquivo está vazio.", u"This file is empty.", u"Este archivo está vacío.", u"このファイルは空です。"},
    {u"Este canal não permite anexos.", u"This channel doesn't accept attachments.",
     u"Este canal no admite archivos adjuntos.", u"このチャネルでは添付ファイルを送れません。"},
    {u"Sugerir", u"Suggest", u"Sugerir", u"提案"},
    {u"Automático", u"Automatic", u"Automático", u"自動"},
    {u"Padrão da caixa", u"Inbox default", u"Predeterminado de la bandeja", u"受信箱の既定"},
    {u"A IA não tinha a informação", u"The AI didn't have the information", u"La IA no tenía la información",
     u"AIに必要な情報がありませんでした"},
    {u"O cliente pediu uma pessoa", u"The customer asked for a person", u"El cliente pidió una persona",
     u"お客様が担当者を希望しました"},
    {u"Reclamação ou assunto sensível", u"Complaint or sensitive matter", u"Reclamo o asunto delicado",
     u"苦情またはデリケートな話題"},
    {u"Uma regra do agente mandou passar", u"An agent rule said to hand over",
     u"Una regla del agente indicó pasarla", u"エージェントのルールで引き継ぎました"},
    {u"Mensagem sem texto (áudio, foto…)", u"Message without text (audio, photo…)",
     u"Mensaje sin texto (audio, foto…)", u"テキストのないメッセージ(音声、写真…)"},
    {u"Fora da janela de resposta da plataforma", u"Outside the platform's reply window",
     u"Fuera de la ventana de respuesta de la plataforma", u"プラットフォームの返信期間外です"},
    {u"O limite de uso da IA acabou", u"The AI usage limit ran out", u"Se agotó el límite de uso de la IA",
     u"AIの利用上限に達しました"},
    {u"A IA não respondeu", u"The AI didn't answer", u"La IA no respondió", u"AIが応答しませんでした"},
    {u"Alguém da equipe assumiu", u"Someone on the team took over", u"Alguien del equipo tomó el control",
     u"チームの誰かが引き継ぎました"},
    {u"Muitas mensagens de uma vez: a IA pausou", u"Too many messages at once: the AI paused",
     u"Demasiados mensajes a la vez: la IA se detuvo", u"一度にメッセージが多すぎるためAIは一時停止しました"},
    {u"Mensagens não conectado", u"Messages not connected", u"Mensajes no conectado", u"メッセージ未接続"},
    {u"Mensagens bloqueado", u"Messages blocked", u"Mensajes bloqueado", u"メッセージはブロック中"},
    {u"Desconhecida", u"Unknown", u"Desconocida", u"不明"},
    {u"Não autorizado", u"Not authorized", u"No autorizado", u"許可されていません"},
    {u"Nenhuma conversa", u"No conversations", u"Ninguna conversación", u"会話はありません"},
    {u"Listou {n} conversas", u"Listed {n} conversations", u"Listó {n} conversaciones", u"{n}件の会話を一覧表示しました"},
    {u"Leu {n} mensagens de {nome}", u"Read {n} messages from {nome}", u"Leyó {n} mensajes de {nome}",
     u"{nome}さんのメッセージを{n}件読みました"},
    {u"Nada encontrado", u"Nothing found", u"Nada encontrado", u"見つかりませんでした"},
    {u"Achou {n}", u"Found {n}", u"Encontró {n}", u"{n}件見つかりました"},
    {u"Dia vazio", u"Empty day", u"Día vacío", u"この日は空です"},
    {u"{n} mensagens do dia", u"{n} messages of the day", u"{n} mensajes del día", u"この日のメッセージ{n}件"},
    {u"Rascunho para {nome}", u"Draft for {nome}", u"Borrador para {nome}", u"{nome}さんへの下書き"},
    {u"Rascunho mudou", u"Draft changed", u"El borrador cambió", u"下書きが変更されました"},
    {u"Sem permissão para responder", u"No permission to reply", u"Sin permiso para responder", u"返信する権限がありません"},
    {u"Fora da janela de 24 h", u"Outside the 24 h window", u"Fuera de la ventana de 24 h", u"24時間の枠外です"},
    {u"Envio cancelado", u"Sending canceled", u"Envío cancelado", u"送信を取り消しました"},
    {u"Enviou para {nome}", u"Sent to {nome}", u"Envió a {nome}", u"{nome}さんに送信しました"},
    {u"Mensagem não enviada", u"Message not sent", u"Mensaje no enviado", u"メッセージは送信されませんでした"},
    {u"Envio não confirmado", u"Sending not confirmed", u"Envío no confirmado", u"送信は未確認です"},
};

// Constructing this object is what hands the rows over; nothing else in the file reads the table,
// so without this line the messages above would sit unused. It receives the array with no separate
// row count, so adding or removing a row needs no second edit here. The array is constexpr and
// therefore ready before any dynamic initialization runs. Across source files the order of such
// initialization is unspecified, so no row should depend on another file's table having been
// registered earlier. The unnamed namespace gives both names internal linkage, which lets other
// tables reuse them.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
