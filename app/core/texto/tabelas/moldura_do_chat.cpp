// Translation rows of the chat page's frame and column: the side list and its drawer, the
// app bar, the header and its queue counter, sharing by link and the drop veil.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    {u"Mostrar conversas", u"Show conversations", u"Mostrar conversaciones", u"会話を表示"},
    {u"Solte para abrir ao lado", u"Drop to open alongside", u"Suelta para abrir al lado",
     u"ドロップして横に開く"},
    {u"Ir para o fim", u"Go to the end", u"Ir al final", u"最後へ移動"},
    {u"Compartilhar link", u"Share link", u"Compartir enlace", u"リンクを共有"},
    {u"Compartilhar esta conversa?", u"Share this conversation?", u"¿Compartir esta conversación?",
     u"この会話を共有しますか?"},
    {u"Vou criar um link que mostra esta conversa como ela está agora. Conforme a sua conta, qualquer pessoa "
     u"com o link poderá ler.",
     u"I will create a link that shows this conversation as it is now. Depending on your account, anyone "
     u"with "
     u"the link will be able to read it.",
     u"Voy a crear un enlace que muestra esta conversación tal como está ahora. Según tu cuenta, cualquier "
     u"persona con el enlace podrá leerla.",
     u"この会話の現在の内容を表示するリンクを作成します。アカウントによっては、リンクを知っている人なら誰でも"
     u"読めます。"},
    {u"Criar link", u"Create link", u"Crear enlace", u"リンクを作成"},
    {u"Não consegui compartilhar.", u"I could not share it.", u"No pude compartirla.",
     u"共有できませんでした。"},
    {u"Conversa compartilhada", u"Shared conversation", u"Conversación compartida", u"共有された会話"},
    {u"Quem abrir precisa ter conta no Lumora.", u"Whoever opens it needs a Lumora account.",
     u"Quien lo abra necesita una cuenta de Lumora.", u"開くには Lumora のアカウントが必要です。"},
    {u"Qualquer pessoa com o link consegue ler.", u"Anyone with the link can read it.",
     u"Cualquier persona con el enlace puede leerla.", u"リンクを知っている人なら誰でも読めます。"},
    {u"O link mostra a conversa como ela está agora. Compartilhe de novo depois de conversar mais, para "
     u"atualizar o que aparece lá.",
     u"The link shows the conversation as it is now. Share again after chatting more to update what it "
     u"shows.",
     u"El enlace muestra la conversación tal como está ahora. Vuelve a compartir después de conversar más "
     u"para "
     u"actualizar lo que aparece.",
     u"リンクには現在の会話が表示されます。会話を続けた後にもう一度共有すると、表示内容が更新されます。"},
    {u"Parar de compartilhar", u"Stop sharing", u"Dejar de compartir", u"共有を停止"},
    {u"Link derrubado.", u"Link taken down.", u"Enlace retirado.", u"リンクを無効にしました。"},
    {u"Não consegui parar de compartilhar.", u"I could not stop sharing.", u"No pude dejar de compartir.",
     u"共有を停止できませんでした。"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
