// Translation rows of the chat page and its composer: sending, mentions, saved commands and
// attachments in preparation.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// Each row holds Portuguese, English, Spanish and Japanese in that order; all four are plain
// UTF-16 literals, so the compiler cannot notice two languages swapped. Some rows are whole
// sentences and others are fragments that start in lower case. "passa do teto de" is left open at
// its end for an amount: with 5 MB after it, the English gives "is over the limit of 5 MB", while
// the Japanese closes with a colon so that the amount can still come last. Keep that open ending
// when rewording, and keep it distinct from "passa do teto de tamanho", which is complete without
// an amount.
constexpr Entrada tabela[] = {
    // The answer's live status words.
    {u"procurando na internet...", u"searching the web...", u"buscando en internet...", u"ウェブを検索中..."},
    {u"digitando...", u"typing...", u"escribiendo...", u"入力中..."},
    {u"lendo sua mensagem...", u"reading your message...", u"leyendo tu mensaje...", u"メッセージを読んでいます..."},
    {u"pensando...", u"thinking...", u"pensando...", u"考えています..."},
    {u"terminando de pensar...", u"finishing thinking...", u"terminando de pensar...", u"考えをまとめています..."},
    {u"pensando com calma...", u"thinking it through...", u"pensándolo con calma...", u"じっくり考えています..."},
    {u"A fila está cheia", u"The queue is full", u"La cola está llena", u"キューがいっぱいです"},
    {u"Espere terminar ou limpe a fila.", u"Wait for it to finish or clear the queue.",
     u"Espera a que termine o vacía la cola.", u"完了を待つか、キューを空にしてください。"},
    {u"Entrou na fila — mas a fila está em pausa. Toque em Continuar.",
     u"Added to the queue — but the queue is paused. Tap Continue.",
     u"Entró en la cola, pero la cola está en pausa. Toca Continuar.",
     u"キューに追加しました。ただしキューは一時停止中です。「続行」をタップしてください。"},
    {u"Um anexo não ficou pronto. Tente de novo ou remova antes de enviar.",
     u"An attachment is not ready. Try again or remove it before sending.",
     u"Un adjunto no quedó listo. Inténtalo de nuevo o quítalo antes de enviar.",
     u"準備できていない添付ファイルがあります。もう一度試すか、削除してから送信してください。"},
    {u"Anexar arquivos", u"Attach files", u"Adjuntar archivos", u"ファイルを添付"},
    {u"Arquivos", u"Files", u"Archivos", u"ファイル"},
    {u"Cancelar envio", u"Cancel sending", u"Cancelar envío", u"送信をキャンセル"},
    {u"Enviando quando os anexos ficarem prontos...", u"Sending once the attachments are ready...",
     u"Se enviará cuando los adjuntos estén listos...", u"添付ファイルの準備ができたら送信します..."},
    {u"Enviar", u"Send", u"Enviar", u"送信"},
    {u"Escreva sua mensagem", u"Write your message", u"Escribe tu mensaje", u"メッセージを入力"},
    {u"Falhou", u"Failed", u"Falló", u"失敗"},
    {u"Não consegui abrir o seletor de arquivos", u"I could not open the file picker",
     u"No pude abrir el selector de archivos", u"ファイル選択を開けませんでした"},
    {u"Não consegui preparar o anexo", u"I could not prepare the attachment", u"No pude preparar el adjunto",
     u"添付ファイルを準備できませんでした"},
    {u"Preparando...", u"Preparing...", u"Preparando...", u"準備中..."},
    {u"Remover anexo", u"Remove attachment", u"Quitar adjunto", u"添付ファイルを削除"},
    {u"Remover menção", u"Remove mention", u"Quitar mención", u"メンションを削除"},
    {u"Tentar de novo", u"Try again", u"Intentar de nuevo", u"もう一度試す"},
    {u"do projeto", u"from the project", u"del proyecto", u"プロジェクトから"},
    {u"não consegui abrir o arquivo", u"I could not open the file", u"no pude abrir el archivo",
     u"ファイルを開けませんでした"},
    {u"o arquivo sumiu da pasta", u"the file is no longer in its folder",
     u"el archivo ya no está en la carpeta", u"ファイルがフォルダーから消えました"},
    {u"passa do teto de tamanho", u"is over the size limit", u"supera el límite de tamaño",
     u"サイズの上限を超えています"},
    {u"passa do teto de", u"is over the limit of", u"supera el límite de", u"上限を超えています:"},
    {u"tipo de arquivo não suportado", u"file type not supported", u"tipo de archivo no compatible",
     u"対応していないファイル形式"},
    {u"Selecione uma conversa.", u"Select a chat.", u"Selecciona una conversación.",
     u"会話を選択してください。"},
    {u"Referência bloqueada.", u"Reference blocked.", u"Referencia bloqueada.",
     u"参照はブロックされました。"},
    {u"A conta mudou durante o envio.", u"The account changed while sending.",
     u"La cuenta cambió durante el envío.", u"送信中にアカウントが変わりました。"},
    {u"Não foi possível ler a referência.", u"The reference could not be read.",
     u"No fue posible leer la referencia.", u"参照を読み込めませんでした。"},
    {u"Arquivo grande demais para uma menção.", u"File too large for a mention.",
     u"Archivo demasiado grande para una mención.", u"メンションするにはファイルが大きすぎます。"},
    {u"As menções de arquivos exigem um projeto neste aparelho.",
     u"File mentions need a project on this device.",
     u"Las menciones de archivos requieren un proyecto en este dispositivo.",
     u"ファイルのメンションには、この端末上のプロジェクトが必要です。"},
    {u"Referência fora do projeto.", u"Reference outside the project.", u"Referencia fuera del proyecto.",
     u"プロジェクト外の参照です。"},
    {u"A fila compartilhada aguarda conexão e pareamento com o executor.",
     u"The shared queue is waiting for a connection and pairing with the executor.",
     u"La cola compartida espera conexión y emparejamiento con el ejecutor.",
     u"共有キューは実行端末との接続とペアリングを待っています。"},
    {u"Aguarde a resposta e a fila deste aparelho terminarem antes de enviar ao computador.",
     u"Wait for the answer and this device's queue to finish before sending to the computer.",
     u"Espera a que terminen la respuesta y la cola de este dispositivo antes de enviar al ordenador.",
     u"この端末の応答とキューが終わるまで待ってから、コンピューターに送信してください。"},
    {u"O nome do comando aceita letras minúsculas, números, - e _.",
     u"The command name accepts lowercase letters, numbers, - and _.",
     u"El nombre del comando acepta letras minúsculas, números, - y _.",
     u"コマンド名に使えるのは小文字、数字、- と _ です。"},
    {u"O comando precisa de um texto.", u"The command needs a text.", u"El comando necesita un texto.",
     u"コマンドにはテキストが必要です。"},
};

// The names tabela and registro are reused by the other tables, and this one even shares its
// enclosing namespace with another. The unnamed namespace gives each source file its own private
// pair; without it, two definitions of idioma_tabelas::registro would collide at link time. Being
// inside idioma_tabelas is also why Entrada and Registro need no qualifier or using declaration
// here. The array's length comes from its initializer and no count is written in this call, so a
// new row needs no change on this line.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
