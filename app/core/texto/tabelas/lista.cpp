// Texts of the conversation list: archived conversations, deleting and sharing a
// conversation, and the engine notices of an opened conversation.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

// The row "Não apaguei: a conta não confirmou a exclusão. " ends in a space in Portuguese, English
// and Spanish, which leaves room for more text after it; the Japanese ends at its own full stop,
// which needs no space. Three rows explain a deletion that did not happen, and they must stay
// distinct because the person's next step differs: connect the account, wait and try again, or see
// that the account did not confirm.
constexpr Entrada tabela[] = {
    {u"Arquivadas", u"Archived", u"Archivadas", u"アーカイブ済み"},
    {u"Nenhuma conversa arquivada", u"No archived chats", u"No hay conversaciones archivadas",
     u"アーカイブした会話はありません"},
    {u"Desarquivar", u"Unarchive", u"Desarchivar", u"アーカイブを解除"},
    {u"Não consegui abrir as conversas arquivadas.", u"I couldn't open the archived chats.",
     u"No pude abrir las conversaciones archivadas.", u"アーカイブした会話を開けませんでした。"},
    {u"Não apaguei: conecte a conta para confirmar a exclusão em todos os aparelhos.",
     u"Not deleted: connect your account to confirm the deletion on all devices.",
     u"No la eliminé: conecta tu cuenta para confirmar la eliminación en todos los dispositivos.",
     u"削除していません: すべての端末で削除を確定するにはアカウントに接続してください。"},
    {u"A conversa estava mudando em outro aparelho e ainda não foi apagada. Tente apagar de novo em "
     u"instantes.",
     u"The chat was changing on another device and hasn't been deleted yet. Try deleting it again in a "
     u"moment.",
     u"La conversación estaba cambiando en otro dispositivo y aún no se eliminó. Intenta eliminarla de nuevo "
     u"en "
     u"unos instantes.",
     u"会話が別の端末で変更中だったため、まだ削除されていません。しばらくしてからもう一度削除してください。"},
    {u"Não apaguei: a conta não confirmou a exclusão. ",
     u"Not deleted: the account didn't confirm the deletion. ",
     u"No la eliminé: la cuenta no confirmó la eliminación. ",
     u"削除していません: アカウントが削除を確認しませんでした。"},
    {u"Abra uma conversa primeiro.", u"Open a chat first.", u"Abre una conversación primero.",
     u"先に会話を開いてください。"},
    {u"Entre na sua conta para compartilhar uma conversa.", u"Sign in to your account to share a chat.",
     u"Inicia sesión en tu cuenta para compartir una conversación.",
     u"会話を共有するにはアカウントにサインインしてください。"},
    {u"Esta conversa ainda não subiu para a sua conta.",
     u"This chat hasn't been uploaded to your account yet.",
     u"Esta conversación aún no se subió a tu cuenta.",
     u"この会話はまだアカウントにアップロードされていません。"},
};

// The array's length is deduced from its rows and the array is passed by name, so a new row needs
// no count changed here or above. Registro needs its full name since only Entrada has a using
// declaration.
const idioma_tabelas::Registro registro(tabela);

} // namespace
