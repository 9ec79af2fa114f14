// Texts of the terminals: their notices on the screen and the cut notices of their output.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    {u"caracteres omitidos nesta linha", u"characters omitted from this line", u"caracteres omitidos en esta línea",
     u"文字がこの行から省略されました"},
    {u"caracteres da saída passaram rápido demais para a tela; o fim continua abaixo",
     u"output characters went by too fast for the screen; the end continues below",
     u"caracteres de la salida pasaron demasiado rápido para la pantalla; el final sigue abajo",
     u"文字の出力が速すぎて画面に表示できませんでした。続きは下にあります"},
    {u"Identificador de comando inválido.", u"Invalid command identifier.", u"Identificador de comando no válido.",
     u"コマンドの識別子が無効です。"},
    {u"[sessão encerrada]", u"[session ended]", u"[sesión terminada]", u"[セッション終了]"},
    {u"Bloqueado: ", u"Blocked: ", u"Bloqueado: ", u"ブロック中: "},
    {u" está desligado nos Ajustes.", u" is turned off in Settings.", u" está desactivado en Ajustes.",
     u" は設定でオフになっています。"},
    {u"O terminal não está aberto.", u"The terminal is not open.", u"El terminal no está abierto.",
     u"ターミナルが開いていません。"},
    {u"Sem conexão. Escolha um servidor primeiro.", u"Not connected. Choose a server first.",
     u"Sin conexión. Elige un servidor primero.", u"接続していません。先にサーバーを選んでください。"},
    {u"O terminal está ocupado com outro programa. Peça à pessoa para encerrá-lo antes de rodar outro comando.",
     u"The terminal is busy with another program. Ask the person to close it before running another command.",
     u"El terminal está ocupado con otro programa. Pide a la persona que lo cierre antes de ejecutar otro comando.",
     u"ターミナルは別のプログラムで使用中です。別のコマンドを実行する前に、そのプログラムを終了するよう依頼してください。"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
