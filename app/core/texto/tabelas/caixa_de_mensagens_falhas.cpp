// Translation rows of what the account client and the business inbox say when a peer or this
// device fails them: a redirect refused, a store that cannot be opened or written, envelopes
// that came sealed for a key this device no longer has.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// Supplies four-language wordings, again in the order Portuguese, English, Spanish, Japanese, and
// passes them on through the object built after the table. Long messages are split into adjacent
// literals that the compiler joins with nothing in between, so a space must be written inside one
// of the pieces: "num banco cifrado " followed by "com uma chave" gives "cifrado com". Japanese
// pieces join without spaces and may break inside a word, as where "フ" and "ァイル" form "ファイル", so a
// text search can miss it. A comma ends a wording; a stray one inside a message would shift the
// later languages along.
constexpr Entrada tabela[] = {
    {u"O servidor da conta respondeu com um redirecionamento (%1), que não é seguido.",
     u"The account server answered with a redirect (%1), which is not followed.",
     u"El servidor de la cuenta respondió con una redirección (%1), que no se sigue.",
     u"アカウントサーバーがリダイレクト(%1)で応答しました。リダイレクトには従いません。"},
    {u"As conversas da caixa Mensagens (WhatsApp e outros canais) ficam neste aparelho num banco cifrado "
     u"com uma chave do cofre do sistema; só o conteúdo é cifrado: os identificadores das contas, das "
     u"conversas e das mensagens, as horas, as contagens de não lidas e os estados de envio ficam legíveis "
     u"para quem abrir o arquivo.",
     u"The conversations of the Messages inbox (WhatsApp and other channels) stay on this device in a "
     u"database encrypted with a key from the system keychain; only the content is encrypted: the ids of "
     u"accounts, conversations and messages, the times, the unread counts and the delivery states can be "
     u"read by anyone who opens the file.",
     u"Las conversaciones de la bandeja Mensajes (WhatsApp y otros canales) se quedan en este dispositivo en "
     u"una base cifrada con una clave del llavero del sistema; solo el contenido está cifrado: los "
     u"identificadores de las cuentas, las conversaciones y los mensajes, las horas, los recuentos de no "
     u"leídos y los estados de envío los puede leer quien abra el archivo.",
     u"メッセージ受信箱(WhatsAppなどのチャネル)"
     u"の会話は、システムのキーチェーンの鍵で暗号化されたデータベースとしてこのデバイスに"
     u"保存されます。暗号化されるのは内容だけで、アカウント・会話・メッセージのID、時刻、未読数、送信状態はフ"
     u"ァイルを開けば"
     u"誰でも読めます。"},
    {u"As mensagens guardadas neste aparelho não puderam ser abertas. Nada foi apagado; as mensagens novas "
     u"esperam no servidor.",
     u"The messages kept on this device could not be opened. Nothing was deleted; new messages wait on the "
     u"server.",
     u"No se pudieron abrir los mensajes guardados en este dispositivo. No se borró nada; los mensajes "
     u"nuevos "
     u"esperan en el servidor.",
     u"このデバイスに保存されたメッセージを開けませんでした。何も削除されていません。新しいメッセージはサーバ"
     u"ーで待機しています。"},
    {u"Não há espaço (ou permissão) para guardar as mensagens novas neste aparelho. Elas esperam no servidor "
     u"e "
     u"chegam quando houver espaço.",
     u"There is no room (or permission) to keep new messages on this device. They wait on the server and "
     u"arrive once there is room.",
     u"No hay espacio (o permiso) para guardar los mensajes nuevos en este dispositivo. Esperan en el "
     u"servidor "
     u"y llegan cuando haya espacio.",
     u"このデバイスに新しいメッセージを保存する空き容量(または権限)"
     u"がありません。メッセージはサーバーで待機し、空きができ次第届きます。"},
    {u"{n} mensagens chegaram seladas para uma chave que este aparelho não tem e não puderam ser abertas.",
     u"{n} messages arrived sealed for a key this device doesn't have and could not be opened.",
     u"{n} mensajes llegaron sellados para una clave que este dispositivo no tiene y no se pudieron abrir.",
     u"このデバイスにない鍵で封印された{n}件のメッセージが届き、開けませんでした。"},
    {u"Um pedido nas Mensagens espera a sua confirmação.",
     u"A request in Messages is waiting for your confirmation.",
     u"Una solicitud en Mensajes espera tu confirmación.",
     u"メッセージでのリクエストがあなたの確認を待っています。"},
    {u"Esta opção expirou ou já foi usada. Abra a lista de novo e escolha outra vez.",
     u"This option expired or was already used. Open the list again and choose once more.",
     u"Esta opción caducó o ya se usó. Abre la lista de nuevo y elige otra vez.",
     u"この選択肢は期限切れか、すでに使われています。もう一度リストを開いて選び直してください。"},
};

// The table must be declared above this line, since the constructor takes it by name, and its
// static storage keeps the rows alive for the whole run. Two placeholder styles pass through here
// unchanged: the redirect message carries %1 and the sealed-messages one carries {n}. They are not
// interchangeable, because whatever fills a message has to look for the exact marker written in
// it, so a reworded row should keep its own style in all four languages.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
