// Translation rows of the inbox's channel screens: connecting Meta pages, the LINE and
// Telegram bots, and the WhatsApp message templates.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    // Meta pages.
    {u"Não conectou; tente novamente", u"It didn't connect; try again", u"No se conectó; inténtalo de nuevo",
     u"接続できませんでした。もう一度お試しください"},
    {u"Conectada. As mensagens novas chegam em Mensagens.", u"Connected. New messages arrive in Messages.",
     u"Conectada. Los mensajes nuevos llegan a Mensajes.",
     u"接続しました。新しいメッセージはメッセージに届きます。"},
    {u"Conectadas. As mensagens novas chegam em Mensagens.", u"Connected. New messages arrive in Messages.",
     u"Conectadas. Los mensajes nuevos llegan a Mensajes.",
     u"接続しました。新しいメッセージはメッセージに届きます。"},
    {u"Conectar Messenger e Instagram", u"Connect Messenger and Instagram", u"Conectar Messenger e Instagram",
     u"MessengerとInstagramを接続"},
    {u"Entre no Facebook, escolha as Páginas e autorize. Depois, na página do navegador, digite este código.",
     u"Sign in to Facebook, choose the Pages and authorize. Then type this code on the browser page.",
     u"Entra en Facebook, elige las Páginas y autoriza. Después, en la página del navegador, escribe este "
     u"código.",
     u"Facebookにログインし、ページを選んで許可してください。その後、ブラウザーのページにこのコードを入力しま"
     u"す。"},
    {u"Falta um passo: digite este código na página que abriu no navegador.",
     u"One step left: type this code on the page that opened in the browser.",
     u"Falta un paso: escribe este código en la página que se abrió en el navegador.",
     u"あと一歩です。ブラウザーで開いたページにこのコードを入力してください。"},
    {u"Escolha as Páginas", u"Choose the Pages", u"Elige las Páginas", u"ページを選択"},
    {u"A Meta não mostrou nenhuma Página. Confira se você administra uma Página do Facebook e se marcou ela "
     u"na "
     u"autorização.",
     u"Meta showed no Page. Check that you manage a Facebook Page and that you ticked it in the "
     u"authorization.",
     u"Meta no mostró ninguna Página. Comprueba que administras una Página de Facebook y que la marcaste en "
     u"la "
     u"autorización.",
     u"Metaにページが表示されませんでした。Facebookページを管理していて、許可の際にそのページを選んだか確認し"
     u"て"
     u"ください。"},
    {u"As mensagens chegam na caixa Mensagens do Lumora.", u"Messages arrive in Lumora's Messages inbox.",
     u"Los mensajes llegan a la bandeja Mensajes de Lumora.",
     u"メッセージはLumoraのメッセージ受信箱に届きます。"},
    {u"Página oficial da Talvex: não entra na caixa do Lumora.",
     u"Talvex's official Page: it doesn't join the Lumora inbox.",
     u"Página oficial de Talvex: no entra en la bandeja de Lumora.",
     u"Talvexの公式ページ:Lumoraの受信箱には入りません。"},
    {u"Você não tem permissão para responder mensagens desta Página.",
     u"You don't have permission to answer this Page's messages.",
     u"No tienes permiso para responder mensajes de esta Página.",
     u"このページのメッセージに返信する権限がありません。"},
    {u"Sem conta profissional do Instagram ligada a esta Página.",
     u"No Instagram professional account linked to this Page.",
     u"Sin cuenta profesional de Instagram vinculada a esta Página.",
     u"このページにリンクされたInstagramプロアカウントはありません。"},
    {u"Já conectada", u"Already connected", u"Ya conectada", u"接続済み"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
