// Conversations between people: the timeline, ticks, the reactions bar, the room's bubbles,
// the start of a channel and downloads of room attachments.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    {u"Ir para a última mensagem", u"Go to the latest message", u"Ir al último mensaje",
     u"最新のメッセージへ"},
    {u"Enviada", u"Sent", u"Enviado", u"送信済み"},
    {u"Entregue", u"Delivered", u"Entregado", u"配信済み"},
    {u"Lida", u"Read", u"Leído", u"既読"},
    {u"Não foi. Toque para mandar de novo.", u"Not sent. Tap to send again.",
     u"No se envió. Toca para reenviar.", u"送信できませんでした。タップして再送信します。"},
    {u"Reagir", u"React", u"Reaccionar", u"リアクション"},
    {u"Lida por", u"Read by", u"Leído por", u"既読:"},
    {u"Não rodou: o limite de uso desta conta acabou.",
     u"Didn't run: this account's usage limit has run out.",
     u"No se ejecutó: se agotó el límite de uso de esta cuenta.",
     u"実行されませんでした: このアカウントの利用上限に達しました。"},
    {u"Este é o começo de {canal}", u"This is the start of {canal}", u"Este es el comienzo de {canal}",
     u"{canal} の始まりです"},
    {u"Compartilhe novidades e converse com a equipe neste canal.",
     u"Share news and talk with the team in this channel.",
     u"Comparte novedades y conversa con el equipo en este canal.",
     u"このチャンネルでニュースを共有し、チームと話しましょう。"},
    {u"Escrever mensagem", u"Write a message", u"Escribir mensaje", u"メッセージを書く"},
    {u"O servidor demorou demais para responder. Tente sincronizar novamente.",
     u"The server took too long to answer. Try syncing again.",
     u"El servidor tardó demasiado en responder. Intenta sincronizar de nuevo.",
     u"サーバーの応答に時間がかかりすぎました。もう一度同期してください。"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
