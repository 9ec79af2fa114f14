// Translation rows of the prompt queue: the queue panel under the messages, its sheet, the
// label of each waiting prompt with its menu and dialogs, and the queue's notices (also the
// refusals of the shared queue).

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// Two placeholder styles live in this table. The counters use named markers: with n = 3 and max =
// 20, the first row gives "3 in queue (max 20)" and "3 件待機中（最大 20 件）". The shared queue's key uses
// the numbered %1. The marker names are not words to translate, so {n} and {max} stay the same in
// each column. "Cancelar mensagem" and "Cancelar mensagem?" are separate rows, one an action and
// one a question, and the Japanese differs by more than the mark. "Orientar" is "Steer" in
// English, but the Spanish and Japanese speak of giving priority, which matches the notices about
// a prioritized message.
constexpr Entrada tabela[] = {
    {u"{n} na fila (máx. {max})", u"{n} in queue (max {max})", u"{n} en cola (máx. {max})",
     u"{n} 件待機中（最大 {max} 件）"},
    {u"{n} prompts esperando, de até {max} que a fila comporta", u"{n} prompts waiting, of up to {max} the queue holds",
     u"{n} prompts en espera, de hasta {max} que admite la cola", u"待機中のプロンプト {n} 件（キューの上限は {max} 件）"},
    {u"Em pausa", u"Paused", u"En pausa", u"一時停止中"},
    {u"Fila de prompts", u"Prompt queue", u"Cola de prompts", u"プロンプトキュー"},
    {u"Pausar fila", u"Pause queue", u"Pausar cola", u"キューを一時停止"},
    {u"Parar em erro", u"Stop on error", u"Detener ante un error", u"エラーで停止"},
    {u"Avisar ao terminar", u"Notify when done", u"Avisar al terminar", u"完了時に通知"},
    {u"Aguardando sincronização. O executor precisa estar conectado.",
     u"Waiting for sync. The executor needs to be connected.",
     u"Esperando la sincronización. El ejecutor debe estar conectado.",
     u"同期を待っています。実行デバイスが接続されている必要があります。"},
    {u"Executando no aparelho vinculado", u"Running on the linked device",
     u"Ejecutándose en el dispositivo vinculado", u"リンクされたデバイスで実行中"},
    {u"Mensagem com anexos", u"Message with attachments", u"Mensaje con adjuntos",
     u"添付ファイル付きメッセージ"},
    {u"Próxima na fila", u"Next in queue", u"Siguiente en la cola", u"次に実行"},
    {u"Na fila", u"In queue", u"En cola", u"待機中"},
    {u"Orientar", u"Steer", u"Priorizar", u"優先する"},
    {u"Rodar agora", u"Run now", u"Ejecutar ahora", u"今すぐ実行"},
    {u"Cancelar mensagem", u"Cancel message", u"Cancelar mensaje", u"メッセージを取り消す"},
    {u"Opções da fila", u"Queue options", u"Opciones de la cola", u"キューのオプション"},
    {u"Abrir no chat lateral", u"Open in side chat", u"Abrir en el chat lateral", u"サイドチャットで開く"},
    {u"Ativar fila", u"Turn queue on", u"Activar cola", u"キューを有効にする"},
    {u"Desativar fila", u"Turn queue off", u"Desactivar cola", u"キューを無効にする"},
    {u"Mover para baixo", u"Move down", u"Mover hacia abajo", u"下に移動"},
    {u"Esta já é a última mensagem da fila.", u"This is already the last message in the queue.",
     u"Este ya es el último mensaje de la cola.", u"これはすでにキューの最後のメッセージです。"},
    {u"Mensagem priorizada e enviada como próxima.", u"Message prioritized and sent next.",
     u"Mensaje priorizado y enviado como el siguiente.", u"メッセージを優先し、次に送信しました。"},
    {u"A mensagem foi priorizada e aguarda a resposta atual encerrar.",
     u"The message was prioritized and is waiting for the current answer to finish.",
     u"El mensaje se priorizó y espera a que termine la respuesta actual.",
     u"メッセージを優先しました。現在の回答が終わるのを待っています。"},
    {u"Cancelar mensagem?", u"Cancel message?", u"¿Cancelar mensaje?", u"メッセージを取り消しますか？"},
    {u"Ela ainda não foi enviada. As outras mensagens da fila serão preservadas.",
     u"It has not been sent yet. The other messages in the queue will be kept.",
     u"Todavía no se envió. Los demás mensajes de la cola se conservarán.",
     u"このメッセージはまだ送信されていません。キュー内のほかのメッセージはそのまま残ります。"},
    {u"Editar mensagem da fila", u"Edit queued message", u"Editar mensaje de la cola",
     u"キューのメッセージを編集"},
    {u"A mensagem vazia não foi salva.", u"The empty message was not saved.",
     u"El mensaje vacío no se guardó.", u"空のメッセージは保存されませんでした。"},
    {u"A fila mudou ou está offline. Confira a ordem e tente novamente.",
     u"The queue changed or is offline. Check the order and try again.",
     u"La cola cambió o está sin conexión. Revisa el orden e inténtalo de nuevo.",
     u"キューが変更されたか、オフラインです。順番を確認して、もう一度お試しください。"},
    {u"O servidor entregou chaves diferentes das guardadas neste aparelho para esta fila compartilhada. "
     u"As chaves guardadas foram mantidas.",
     u"The server delivered keys for this shared queue that differ from the ones kept on this device. "
     u"The kept keys were left in place.",
     u"El servidor entregó claves distintas de las guardadas en este dispositivo para esta cola compartida. "
     u"Se conservaron las claves guardadas.",
     u"サーバーがこの共有キューに、このデバイスに保存されているものと異なるキーを届けました。"
     u"保存済みのキーをそのまま使います。"},
    {u"Chave desta fila compartilhada: %1. Confira se os outros aparelhos mostram a mesma.",
     u"Key of this shared queue: %1. Check that your other devices show the same.",
     u"Clave de esta cola compartida: %1. Comprueba que tus otros dispositivos muestren la misma.",
     u"この共有キューのキー: %1。ほかのデバイスにも同じものが表示されているか確認してください。"},
    {u"Alguns pedidos da fila compartilhada não puderam ser abertos neste aparelho e ficaram de fora.",
     u"Some prompts of the shared queue could not be opened on this device and were left out.",
     u"Algunos prompts de la cola compartida no se pudieron abrir en este dispositivo y quedaron fuera.",
     u"共有キューの一部のプロンプトはこのデバイスで開けなかったため、除外されました。"},
    {u"Use o computador executor ou envie uma cópia deste arquivo.",
     u"Use the executor computer or send a copy of this file.",
     u"Usa la computadora ejecutora o envía una copia de este archivo.",
     u"実行用のコンピューターを使うか、このファイルのコピーを送信してください。"},
    {u"O pedido saiu da fila compartilhada sem ser executado.",
     u"The prompt left the shared queue without being run.",
     u"La solicitud salió de la cola compartida sin ejecutarse.",
     u"このプロンプトは実行されないまま共有キューから外れました。"},
    {u"Envie anexos grandes pelo aparelho executor.", u"Send large attachments from the executor device.",
     u"Envía los archivos adjuntos grandes desde el dispositivo ejecutor.",
     u"大きな添付ファイルは実行端末から送信してください。"},
    {u"O prompt excede o tamanho permitido na fila compartilhada.",
     u"The prompt exceeds the size allowed in the shared queue.",
     u"El prompt supera el tamaño permitido en la cola compartida.",
     u"プロンプトが共有キューで許可されているサイズを超えています。"},
    {u"Atualize o executor para usar o modo Plano na fila compartilhada.",
     u"Update the executor to use Plan mode in the shared queue.",
     u"Actualiza el ejecutor para usar el modo Plan en la cola compartida.",
     u"共有キューでプランモードを使うには、実行端末を更新してください。"},
};

// Registro and Entrada need no qualifier or using declaration here, because this file opens
// idioma_tabelas itself and puts its unnamed namespace inside it. Moving these definitions out to
// the global level, as the other tables have them, would require the qualified names. The nesting
// does not make tabela or registro visible elsewhere: they stay local to this file, so they can
// share their names with those of other tables. Some notices above describe outcomes, such as
// stored keys being kept when the server delivers different ones, or a prompt leaving the queue
// without being run; they hold only while the queue behaves that way.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
