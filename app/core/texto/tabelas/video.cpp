// Translation rows of generated videos: the card's phases, progress and hints, the player,
// the transparency card, and saving or sharing a copy.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// Columns run Portuguese, English, Spanish, Japanese. The Portuguese text is the key given to
// idioma::t, so changing one letter of it here means changing it where it is shown too. Markers
// such as {n} and {s} are spelt the same in the four columns, so a value fits whichever language
// was picked: 3 for {n} gives "3º na fila" or "#3 in the queue". "Ela volta para o seu vídeo
// sozinha." takes its subject from the row before it, so reword the two together.
constexpr Entrada tabela[] = {
    {u"{n}º na fila", u"#{n} in the queue", u"{n}.º en la cola", u"待ち順 {n} 番目"},
    {u"Próximo da fila", u"Next in the queue", u"Siguiente en la cola", u"次の順番です"},
    {u"Aguardando informação da fila", u"Waiting for queue information", u"Esperando información de la cola",
     u"待ち行列の情報を待っています"},
    {u"Esperando a placa", u"Waiting for the GPU", u"Esperando la GPU", u"GPU を待っています"},
    {u"Gerando o vídeo", u"Generating the video", u"Generando el video", u"動画を生成しています"},
    {u"Finalizando o vídeo", u"Finishing the video", u"Finalizando el video", u"動画を仕上げています"},
    {u"Vídeo pronto", u"Video ready", u"Video listo", u"動画ができました"},
    {u"Vídeo cancelado", u"Video cancelled", u"Video cancelado", u"動画はキャンセルされました"},
    {u"Vídeo expirado", u"Video expired", u"Video caducado", u"動画の期限が切れました"},
    {u"O vídeo não saiu", u"The video didn't come out", u"El video no salió", u"動画を作れませんでした"},
    {u"Baixando o vídeo", u"Downloading the video", u"Descargando el video", u"動画をダウンロードしています"},
    {u"A placa faz um vídeo por vez.", u"The GPU makes one video at a time.",
     u"La GPU hace un video a la vez.", u"GPU は一度に 1 本ずつ動画を作ります。"},
    {u"A placa está ocupada com outra tarefa.", u"The GPU is busy with another task.",
     u"La GPU está ocupada con otra tarea.", u"GPU は別の作業中です。"},
    {u"Ela volta para o seu vídeo sozinha.", u"It will come back to your video on its own.",
     u"Volverá a tu video sola.", u"終わりしだい、自動であなたの動画に戻ります。"},
    {u"Não consegui baixar o vídeo agora.", u"Couldn't download the video right now.",
     u"No pude descargar el video ahora.", u"今は動画をダウンロードできませんでした。"},
    {u"Sem conexão com o servidor. Tente de novo.", u"No connection to the server. Try again.",
     u"Sin conexión con el servidor. Inténtalo de nuevo.",
     u"サーバーに接続できません。もう一度お試しください。"},
    {u"Baixar", u"Download", u"Descargar", u"ダウンロード"},
    {u"Toque para ver", u"Tap to view", u"Toca para ver", u"タップして表示"},
    {u"cerca de {s} s", u"about {s} s", u"unos {s} s", u"約 {s} 秒"},
    {u"Feito no servidor do Lumora, na placa de vídeo da casa.",
     u"Made on Lumora's server, on the house GPU.", u"Hecho en el servidor de Lumora, en la GPU de la casa.",
     u"Lumora のサーバーの GPU で作成しています。"},
    {u"Não consegui compartilhar o arquivo", u"Couldn't share the file", u"No pude compartir el archivo",
     u"ファイルを共有できませんでした"},
};

// Nothing calls this object by name: constructing it during static initialisation is what hands
// the rows over. Deleting it would still compile, but the table would reach nobody. If this code
// is linked from a static library, the linker may drop an object file that nothing refers to, and
// the rows with it.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
