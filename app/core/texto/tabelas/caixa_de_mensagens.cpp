// Translation rows of the business messaging inbox's records and store: visitor names,
// the AI author of a list preview, hidden improper content, the store's state error, the
// messaging API's sign-in error and the labels of the assistant's messaging tools ("Você" and
// "Equipe" stand in the navigation's and the composer's tables).

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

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
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
